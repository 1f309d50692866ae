// The four colours of a colour block, shared by the encoder's trials and every decoder; inline
// because the encoder builds one palette per endpoint pair it tries.
#pragma once
#include "Engine/Image/ImgPrec.h"

#include <cstdint>

namespace IImgDxtPalette {

// A 565 colour widened to 8 bits per channel, in three 10-bit fields (red, green, blue), so
// that sums of a few of them cannot carry into the next field.
inline uint32_t Fields(uint32_t c) {
    return ImgPrecExpand5To8[c >> 11 & 31] << 20 | ImgPrecExpand6To8[c >> 5 & 63] << 10 | ImgPrecExpand5To8[c & 31];
}

inline uint32_t FieldsToRgb(uint32_t f, uint32_t divisor) {
    return (f >> 20 & 0x3FF) / divisor << 16 | (f >> 10 & 0x3FF) / divisor << 8 | (f & 0x3FF) / divisor;
}

constexpr uint32_t kOnes = 1u << 20 | 1u << 10 | 1u;

} // namespace IImgDxtPalette

// The entries of the 565 endpoints c0 and c1 as 0x00RRGGBB: four colours when c0 > c1, else
// three with the midpoint twice (entries 2 and 3).
inline void ImgDxtColorPalette(uint32_t rgb[4], uint32_t c0, uint32_t c1) {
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
