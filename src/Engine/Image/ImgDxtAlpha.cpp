/*
 * Packs the alpha of sixteen ARGB pixels into eight-byte blocks and puts it back, leaving the
 * colour bits alone. One form stores a 4-bit value per pixel; the other stores two end values and
 * 48 bits of 3-bit codes, pixel 0 lowest. In the second form the order of the end values selects
 * the palette, so the encoder's end values and code tables must stay in step with the palette
 * function the decoder uses.
 */
#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgDxtChannels.h"
#include "Engine/Image/ImgPixelIo.h"
#include "Engine/Image/ImgPrec.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cstring>

namespace IImgDxt {

// x / r, truncated, by one multiplication for the x below 2^11 and r below 256 of the alpha
// encoder: the rounding of 2^32 / r adds less than the distance to the next integer quotient.
uint64_t Reciprocal(uint32_t r) {
    return ((uint64_t(1) << 32) + r - 1) / r;
}

uint32_t Divide(uint32_t x, uint64_t reciprocal) {
    return uint32_t(x * reciprocal >> 32);
}

} // namespace IImgDxt

void ImgDxtEncodeAlpha4(uint8_t block[8], const uint32_t pixels[16]) {
    for (uint32_t i = 0; i < 8; ++i) {
        uint32_t lowNibble = (15 * IImgDxt::Alpha(pixels[2 * i]) + 128) / 255;
        uint32_t highNibble = (15 * IImgDxt::Alpha(pixels[2 * i + 1]) + 128) / 255;
        block[i] = uint8_t(lowNibble | highNibble << 4);
    }
}

void ImgDxtEncodeAlpha8(uint8_t block[8], const uint32_t pixels[16]) {
    using IImgDxt::Alpha;
    uint32_t tmin = 255, tmax = 0, lo = 255, hi = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        uint32_t a = Alpha(pixels[i]);
        tmin = std::min(tmin, a);
        tmax = std::max(tmax, a);
        // Zero and 255 have codes of their own in the six-value mode, so lo skips zeros and hi
        // skips 255s.
        if (a != 0)
            lo = std::min(lo, a);
        if (a != 255)
            hi = std::max(hi, a);
    }
    uint32_t a0, a1;
    // The mode whose step is finer wins; ties go to eight values.
    const bool eight = hi > lo && 5 * (tmax - tmin) <= 7 * (hi - lo);
    if (eight) {
        a0 = tmax;
        a1 = tmin;
    } else {
        // Keeps a0 below a1, which selects this mode and keeps r above zero: if every alpha is
        // 255, lo is 255 and hi 0, giving 254 and 255.
        a0 = std::min(lo, 254u);
        a1 = std::max(hi, a0 + 1);
    }
    const uint32_t r = eight ? a0 - a1 : a1 - a0;
    const uint64_t reciprocal = IImgDxt::Reciprocal(r);
    auto code = [&](uint32_t a) -> uint32_t {
        // Indexed by sevenths above a1, since the codes do not run in value order: with ends 240
        // and 30, alpha 100 gives 7 * (70 + 15) / 210 = 2, so code 6, which decodes to 90.
        static constexpr uint32_t kEight[8] = {1, 7, 6, 5, 4, 3, 2, 0};
        static constexpr uint32_t kSix[6] = {0, 2, 3, 4, 5, 1};
        if (eight)
            return kEight[IImgDxt::Divide(7 * (a - a1 + r / 14), reciprocal)];
        return a == 0 ? 6 : a == 255 ? 7 : kSix[IImgDxt::Divide(5 * (a - a0 + r / 10), reciprocal)];
    };
    uint64_t codes = 0;
    if (tmin == tmax) {
        // One alpha throughout (opaque areas): one code, repeated.
        codes = code(tmin) * 0x249249249249ull;
    } else {
        for (uint32_t i = 0; i < 16; ++i)
            codes |= uint64_t(code(Alpha(pixels[i]))) << (3 * i);
    }
    block[0] = uint8_t(a0);
    block[1] = uint8_t(a1);
    ImgStore48(block + 2, codes);
}

void ImgDxtApplyAlpha4(uint32_t pixels[16], const uint8_t block[8]) {
    for (uint32_t i = 0; i < 16; ++i)
        pixels[i] = (pixels[i] & 0xFFFFFF) | ImgAlphaExpand4[block[i / 2] >> (4 * (i % 2)) & 15];
}

void ImgDxtApplyAlpha8(uint32_t pixels[16], const uint8_t block[8]) {
    uint32_t values[8];
    ImgDxtAlphaPalette(values, block[0], block[1]);
    uint64_t codes = ImgLoad48(block + 2);
    for (uint32_t i = 0; i < 16; ++i)
        pixels[i] = (pixels[i] & 0xFFFFFF) | values[codes >> (3 * i) & 7] << 24;
}

void ImgDxtSolidAlphaBlock(uint8_t block[8], uint32_t alpha) {
    ASSERT(alpha < 256);
    // Equal ends select the six-value palette, where code 0 is a0 itself.
    block[0] = block[1] = uint8_t(alpha);
    std::memset(block + 2, 0, 6);
}

void ImgDxtAlphaPalette(uint32_t values[8], uint32_t a0, uint32_t a1) {
    values[0] = a0;
    values[1] = a1;
    if (a0 > a1) {
        // The weights sum to seven; adding 3 rounds to nearest.
        for (uint32_t k = 2; k < 8; ++k)
            values[k] = ((8 - k) * a0 + (k - 1) * a1 + 3) / 7;
    } else {
        for (uint32_t k = 2; k < 6; ++k)
            values[k] = ((6 - k) * a0 + (k - 1) * a1 + 2) / 5;
        values[6] = 0;
        values[7] = 255;
    }
}
