// Colour records, team colours, guild-cape colours and colour shifts.
#include "Const/ConstColor.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <numbers>

namespace IConstColor {

// Turns compact colour data into the float transforms and shifts used elsewhere. Byte records are
// scaled field by field, teams come from a fixed table, and a guild-cape colour is a hue row plus
// a shade that slides the offset between the row's two ends. The packed cape form is one number
// below 256 that unpacks to the same pair.
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

struct Team {
    uint32_t            color;
    uint32_t            color2;
    TextId              text;
    ConstColorTransform transform;
};

const Team TEAMS[CONST_TEAM_COLORS] = {
    {0xFF0000FF, 0xFF99CCFF, 2174, {0, 1, 3.89f, 0.59f, 1}},
    {0xFFFF0000, 0xFFFF9999, 2175, {0, 1, 0, 1.01f, 1}},
    {0xFFFFFF00, 0xFFFFFF99, 2176, {0, 1, 1.05f, 1.18f, 1.08f}},
    {0xFF00FFFF, 0xFF99FFFF, 2177, {0, 1, 3.0f, 0.73f, 1}},
    {0xFFFF00FF, 0xFFFF99FF, 2178, {0, 1, 4.68f, 0.66f, 1.09f}},
    {0xFF00FF00, 0xFF99FF99, 2179, {0, 1, 1.89f, 0.73f, 1}},
    {0xFF606060, 0xFFCCCCCC, 2180, {0, 1, 0, 0, 1}},
};

// Low and high bound the offset; the other three fields pass unchanged into the transform.
struct CapeHue {
    float low;
    float high;
    float hue;
    float saturation;
    float lightness;
};

constexpr uint32_t TABARD_STEPS = 16;

const CapeHue CAPE_HUES[TABARD_STEPS] = {
    {-0.4f, 0.4f, 0, 1.0f, 1.0f},      {-0.1f, 0.3f, 0.6f, 1.0f, 1.0f},   {-0.15f, 0.3f, 0.73f, 0.8f, 0.7f},
    {-0.1f, 0.7f, 0.96f, 1.0f, 0.5f},  {-1.0f, 0.1f, 1.41f, 1.0f, 0.2f},  {-0.1f, 0.3f, 1.8f, 0.6f, 1.0f},
    {0.1f, 0.5f, 0.9f, 1.0f, 1.0f},    {-0.1f, 0.35f, 2.78f, 0.8f, 0.8f}, {-0.3f, 0.3f, 4.16f, 1.0f, 1.0f},
    {-0.5f, 0, 3.84f, 0.9f, 0.8f},     {-0.1f, 0.6f, 3.42f, 1.0f, 1.0f},  {-0.3f, 0.3f, 5.32f, 0.8f, 0.4f},
    {-0.1f, 0.5f, 4.83f, 0.8f, 0.69f}, {-0.4f, 0.7f, 5.55f, 1.0f, 0.15f}, {-0.05f, 0.5f, 5.9f, 0.8f, 0.6f},
    {-0.2f, 0.6f, 0, 0, 1.0f},
};

// Team 0 has no row and would wrap in the subtraction. Teams above 7 are clamped, so team 9 reads
// row 6.
const Team & FindTeam(uint32_t team) {
    ASSERT(team != 0);
    return TEAMS[std::min(team, CONST_TEAM_COLORS) - 1];
}

} // namespace IConstColor

using namespace IConstColor;

ConstColorTransform ConstDecodeItemColor(const uint8_t record[5]) {
    ASSERT(record);
    // The first byte is signed around 128. The record {128, 64, 0, 64, 128} decodes to the
    // identity {0, 1, 0, 1, 1}.
    return {
        float(int(record[0]) - 128) / 255.0f,
        4.0f * record[1] / 256.0f,
        kTwoPi * record[2] / 256.0f,
        4.0f * record[3] / 256.0f,
        2.0f * record[4] / 256.0f,
    };
}

ConstColorShift ConstDecodeColorShift(const int8_t bytes[3]) {
    ASSERT(bytes);
    // The angle is in hundredths of a turn, and negative ones count back from a full turn: -25
    // becomes 75, or 270 degrees.
    int angle = bytes[0] < 0 ? bytes[0] + 100 : bytes[0];
    // The other bytes are percentages around 1, so -20 gives 0.8.
    return {angle * kTwoPi / 100.0f, 1.0f + bytes[1] * 0.01f, 1.0f + bytes[2] * 0.01f};
}

uint32_t ConstGetTeamColor(uint32_t team)               { return FindTeam(team).color; }
uint32_t ConstGetTeamColor2(uint32_t team)              { return FindTeam(team).color2; }
TextId ConstGetTeamColorText(uint32_t team)             { return FindTeam(team).text; }
ConstColorTransform ConstGetTeamColorRecord(uint32_t team) { return FindTeam(team).transform; }

uint32_t ConstPackTabardColor(ConstTabardColor color) {
    ASSERT(color.hue < TABARD_STEPS && color.shade < TABARD_STEPS);
    // Hue 3 with shade 5 packs to 53; unpacking divides by 16 for the hue and keeps the remainder
    // as shade.
    return color.hue * TABARD_STEPS + color.shade;
}

ConstTabardColor ConstUnpackTabardColor(uint32_t packed) {
    ASSERT(packed < TABARD_STEPS * TABARD_STEPS);
    return {packed / TABARD_STEPS, packed % TABARD_STEPS};
}

ConstColorTransform ConstGetTabardColor(ConstTabardColor color) {
    ASSERT(color.hue < TABARD_STEPS && color.shade < TABARD_STEPS);
    const CapeHue & row = CAPE_HUES[color.hue];
    // Divides by 15, not 16, so that shade 15 lands on high just as shade 0 lands on low. Hue row
    // 3 runs from -0.1 to 0.7.
    float offset = row.low + (row.high - row.low) * float(color.shade) / float(TABARD_STEPS - 1);
    return {offset, 1.0f, row.hue, row.saturation, row.lightness};
}

ConstColorTransform ConstGetTabardColorPacked(uint32_t packed) {
    return ConstGetTabardColor(ConstUnpackTabardColor(packed));
}
