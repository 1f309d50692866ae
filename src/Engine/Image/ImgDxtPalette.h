// The four colours of a colour block, shared by the encoder's trials and every decoder; inline
// because the encoder builds one palette per endpoint pair it tries, and constexpr because its
// search tables are built from it.
#pragma once
#include "Engine/Image/ImgPrec.h"

#include <cstdint>

namespace IImgDxtPalette {

// A 565 colour widened to 8 bits per channel, in three 10-bit fields (red, green, blue), so
// that sums of a few of them cannot carry into the next field.
constexpr uint32_t Fields(uint32_t c) {
    return ImgPrecExpand(c >> 11 & 31, 5, 8) << 20 | ImgPrecExpand(c >> 5 & 63, 6, 8) << 10 | ImgPrecExpand(c & 31, 5, 8);
}

constexpr uint32_t FieldsToRgb(uint32_t f, uint32_t divisor) {
    return (f >> 20 & 0x3FF) / divisor << 16 | (f >> 10 & 0x3FF) / divisor << 8 | (f & 0x3FF) / divisor;
}

constexpr uint32_t kOnes = 1u << 20 | 1u << 10 | 1u;

} // namespace IImgDxtPalette

// The entries of the 565 endpoints c0 and c1 as 0x00RRGGBB: four colours when c0 > c1, else
// three with the midpoint twice (entries 2 and 3). The encoder's tables are made from it too.
constexpr void ImgDxtColorPalette(uint32_t rgb[4], uint32_t c0, uint32_t c1) {
    using namespace IImgDxtPalette;
    uint32_t e0 = Fields(c0), e1 = Fields(c1);
    rgb[0] = FieldsToRgb(e0, 1);
    rgb[1] = FieldsToRgb(e1, 1);
    if (c0 > c1) {
        rgb[2] = FieldsToRgb(2 * e0 + e1 + kOnes, 3);
        rgb[3] = FieldsToRgb(e0 + 2 * e1 + kOnes, 3);
    } else {
        rgb[2] = rgb[3] = FieldsToRgb(e0 + e1 + kOnes, 2);
    }
}
