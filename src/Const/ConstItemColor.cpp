// Item colours: the packed 16-bit form, dye swatches and dye mixes, and the dyes offered at
// character creation.
#include "Const/ConstColor.h"
#include "Const/ConstItem.h"
#include "Base/rtl/Color.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace IConstItemColor {

// One bit field of the packed colour: width bits starting at bit shift, scaled linearly so that
// raw 0 gives low and all ones gives high.
struct PackedField {
    uint32_t shift;
    uint32_t width;
    float    low;
    float    high;
};

// In the transform's field order.
const PackedField PACKED_FIELDS[5] = {
    {14, 2, -0.25f, 0.0f},
    {12, 2, 0.5f, 1.25f},
    {7, 5, 0.0f, 6.2831855f},
    {2, 5, 0.0f, 2.214f},
    {0, 2, 1.0f, 1.3f},
};

// Sizes the swatch array in MixDyes, so it bounds the number of dyes averaged.
constexpr uint32_t MIX_MAX = 4;
// Replaces a shade that is out of range.
constexpr uint32_t FIRST_SHADE = 1;
constexpr uint32_t SLOT_DYES[] = {9, 2, 3, 4, 5, 6, 7, 8};

// Rounds before clamping, and clamps before the cast, so an overshoot such as 255.6 ends as 255
// instead of wrapping to 0.
uint8_t ToByte(float value) {
    return uint8_t(std::clamp(std::lround(value), 0l, 255l));
}

// Dye 0 stands for undyed and does not count in a mix; nibbles 14 and 15 name no dye.
bool IsMixedDye(uint32_t dye) {
    return dye >= 1 && dye < CONST_DYES;
}

ConstColorTransform DecodePacked(uint32_t packed) {
    float values[5];
    for (uint32_t f = 0; f < 5; ++f) {
        const PackedField & field = PACKED_FIELDS[f];
        uint32_t steps = (1u << field.width) - 1;
        uint32_t raw = (packed >> field.shift) & steps;
        // For the second field, raw 2 of 3 steps gives 0.5 + 2 * 0.75 / 3 = 1.0.
        values[f] = field.low + float(raw) * (field.high - field.low) / float(steps);
    }
    return {values[0], values[1], values[2], values[3], values[4]};
}

// Codes come from servers: dyes past the fourth are dropped with a log line, and a code without
// any valid dye, or a single code naming no dye, is undyed.
ConstColorTransform MixDyes(uint32_t code, uint32_t shade) {
    // A code that fits in one nibble is a single dye and uses its table record directly; 14 and 15
    // fall back to dye 0.
    if (code <= 15)
        return ConstDecodeItemColor(ConstGetDyeColorValue(code < CONST_DYES ? code : 0, shade));
    Color24 swatches[MIX_MAX];
    uint32_t count = 0, sum0 = 0, sum1 = 0;
    // Dyes are read from the low nibble up: 0x522 yields 2, 2 and 5, so a repeated dye weighs more
    // in the mean.
    for (uint32_t rest = code; rest; rest >>= 4) {
        uint32_t dye = rest & 15;
        if (!IsMixedDye(dye))
            continue;
        // Tested before the swatch is written, and only for a valid dye, so trailing empty nibbles
        // do not log.
        if (count == MIX_MAX) {
            LogPrintA(LOG_LEVEL_ERROR, "ConstGetItemColorValues: dye code 0x%x has more than %u dyes; mixing the first %u",
                      code, MIX_MAX, MIX_MAX);
            break;
        }
        const uint8_t * record = ConstGetDyeColorValue(dye, shade);
        ConstDecodeDyeColor(record, swatches[count].channel);
        sum0 += record[0];
        sum1 += record[1];
        ++count;
    }
    // Reached by codes such as 0xE0, whose nibbles 0 and 14 are both skipped; it also keeps the
    // divisions below from dividing by zero.
    if (!count)
        return ConstDecodeItemColor(ConstGetDyeColorValue(0, shade));
    Color24 mean;
    ColorAverageRgb(count, swatches, &mean);
    float hue, saturation, lightness;
    // Swatch channels are stored blue, green, red, so channel 2 is passed as red.
    ColorRgbToHsl(&hue, &saturation, mean.channel[2] / 255.0f, mean.channel[1] / 255.0f, mean.channel[0] / 255.0f,
                  &lightness);
    // The scale byte would pass 255 for the palest dyes; it stops there.
    const uint8_t record[5] = {
        uint8_t(sum0 / count),
        uint8_t(std::min(10 + sum1 / count, 255u)),
        ToByte(hue * 255.0f),
        ToByte((saturation + 0.1f) * 63.75f),
        ToByte(lightness * 255.0f),
    };
    return ConstDecodeItemColor(record);
}

} // namespace IConstItemColor

using namespace IConstItemColor;

void ConstDecodeDyeColor(const uint8_t record[5], uint8_t bgr[3]) {
    ASSERT(record && bgr);
    float red, green, blue;
    // Saturation is already full at byte 64, and the lightness byte spans only 0.25 to 0.75, so no
    // swatch comes out pure black or white.
    ColorHslToRgb(&red, &green, &blue, record[2] / 255.0f, std::min(record[3] / 64.0f, 1.0f),
                  record[4] / 510.0f + 0.25f);
    bgr[0] = ToByte(blue * 255.0f);
    bgr[1] = ToByte(green * 255.0f);
    bgr[2] = ToByte(red * 255.0f);
}

// The dyed flag decides how the same word is read: as dye nibbles, or as packed fields in the low
// 16 bits. Shade matters only for dyed items.
ConstColorTransform ConstGetItemColorValues(uint32_t colorWord, uint32_t itemFlags, uint32_t shade) {
    if (!(itemFlags & CONST_ITEM_FLAG_DYED))
        return DecodePacked(colorWord & 0xFFFF);
    return MixDyes(colorWord, shade < CONST_DYE_SHADES ? shade : FIRST_SHADE);
}

bool ConstIsDefaultItemColor(uint32_t colorWord, uint32_t itemFlags) {
    return (itemFlags & CONST_ITEM_FLAG_DYED) ? colorWord == 0 : (colorWord & 0xFFFF) == CONST_ITEM_COLOR_DEFAULT;
}

// Choice 0 gives dye 9 and choices 1 to 7 give dyes 2 to 8; a choice past the list gives dye 0.
uint32_t ConstGetItemColorSlot(uint32_t choice) {
    return choice < std::size(SLOT_DYES) ? SLOT_DYES[choice] : 0;
}
