// Colours: colour transforms, the 5-byte colour records, item colours and dyes, team colours,
// guild-cape colours and colour shifts.
#pragma once
#include "Const/ConstTypes.h"

// Applied by the view to a texture; the identity is {0, 1, 0, 1, 1}.
struct ConstColorTransform {
    float offset;
    float scale;
    float hue;          // radians
    float saturation;
    float lightness;
};
static_assert(sizeof(ConstColorTransform) == 20);

struct ConstColorShift {
    float angle;
    float scale1;
    float scale2;
};

struct ConstTabardColor {
    uint32_t hue;     // 0-15
    uint32_t shade;   // 0-15
};

constexpr uint32_t CONST_ITEM_FLAG_DYED = 0x20000000;   // the colour word is a dye code
constexpr uint32_t CONST_ITEM_COLOR_DEFAULT = 57400;    // the packed identity
constexpr uint32_t CONST_TEAM_COLORS = 7;               // teams 1-7

// A 5-byte colour record (dyes, skin and hair colours) as a transform.
ConstColorTransform ConstDecodeItemColor(const uint8_t record[5]);
// The swatch of a dye record: three bytes blue, green, red.
void                ConstDecodeDyeColor(const uint8_t record[5], uint8_t bgr[3]);
ConstColorShift     ConstDecodeColorShift(const int8_t bytes[3]);
// A dye mix when `itemFlags` holds CONST_ITEM_FLAG_DYED, else the packed colour in the low 16
// bits; shades above 49 count as 1.
ConstColorTransform ConstGetItemColorValues(uint32_t colorWord, uint32_t itemFlags, uint32_t shade);
bool                ConstIsDefaultItemColor(uint32_t colorWord, uint32_t itemFlags);
// The dye offered at character creation for choice 0-7; 0 for any other choice.
uint32_t            ConstGetItemColorSlot(uint32_t choice);

// Team 1-7 (higher teams answer team 7); ARGB.
uint32_t            ConstGetTeamColor(uint32_t team);
uint32_t            ConstGetTeamColor2(uint32_t team);
TextId              ConstGetTeamColorText(uint32_t team);
ConstColorTransform ConstGetTeamColorRecord(uint32_t team);

uint32_t            ConstPackTabardColor(ConstTabardColor color);
ConstTabardColor    ConstUnpackTabardColor(uint32_t packed);
ConstColorTransform ConstGetTabardColor(ConstTabardColor color);
ConstColorTransform ConstGetTabardColorPacked(uint32_t packed);
