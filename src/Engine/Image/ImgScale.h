// Bicubic rescaling of "ARGB 8888" images; edges wrap around (images are tiles) and colour is
// weighted by alpha where the result is partly transparent. `sharpness` 0 blends the two
// middle samples smoothly; 1 is sharper.
#pragma once
#include "Engine/Image/ImgFmt.h"

#include <cstdint>

// The four tap weights of fractional position t (0 <= t < 1).
void ImgScaleWeights(float weights[4], float t, float sharpness);
// The 2:1 path when the destination is a power of two and exactly half the source; else the general one.
void ImgScaleHalfOrGeneric(uint32_t * dst, ImgSize dstSize, const uint32_t * src, ImgSize srcSize, float sharpness);
void ImgScaleCubic(uint32_t * dst, ImgSize dstSize, const uint32_t * src, ImgSize srcSize, float sharpness);
// The source sides are powers of two of at least 2; the destination is half of each.
void ImgScaleHalf(uint32_t * dst, const uint32_t * src, ImgSize srcSize, float sharpness);
