/*
 * Resamples 32-bit images with 4 x 4 taps, each weighted by a row weight times a column weight.
 * ImgScaleCubic prepares the taps of the output columns once, then walks the output rows and
 * passes blocks of pixels to FilterBlock; ImgScaleHalf uses one fixed weight set and calls Filter
 * pixel by pixel. Both paths gather plain and alpha-weighted sums, which Finish turns into a
 * pixel. Output is written while the source is still being read, so the two buffers must not
 * overlap.
 */
#include "Engine/Image/ImgScale.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/RtlMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace IImgScale {

bool IsPowerOfTwo(uint32_t v) {
    return v && !(v & (v - 1));
}

float Clamp255(float v) {
    return v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v;
}

// A pixel from its plain sums and its alpha-weighted colour sums.
uint32_t Finish(float a, float r, float g, float b, float ra, float ga, float ba) {
    // The outer taps can weigh negative, so sums may leave 0..255 and are clamped before rounding.
    a = Clamp255(a);
    uint32_t alpha = MathRoundToUnsigned(a);
    // A rounded alpha of at least 1 also keeps the divisor away from zero. At 0 and 255 the plain
    // colour sums stand.
    if (alpha != 0 && alpha != 255) {
        // Transparent neighbours must not darken a partly transparent result.
        r = ra / a;
        g = ga / a;
        b = ba / a;
    }
    return alpha << 24 | MathRoundToUnsigned(Clamp255(r)) << 16 | MathRoundToUnsigned(Clamp255(g)) << 8 |
           MathRoundToUnsigned(Clamp255(b));
}

// One output pixel from 4 rows of 4 samples and their weights.
uint32_t Filter(const uint32_t * const rows[4], const uint32_t columns[4], const float wy[4], const float wx[4]) {
    float a = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f;  // plain sums
    float ra = 0.0f, ga = 0.0f, ba = 0.0f;         // alpha-weighted sums
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            uint32_t c = rows[i][columns[j]];
            float w = wy[i] * wx[j];
            float ca = float(c >> 24);
            float wa = w * ca;
            a += wa;
            r += w * float(c >> 16 & 0xFF);
            g += w * float(c >> 8 & 0xFF);
            b += w * float(c & 0xFF);
            ra += wa * float(c >> 16 & 0xFF);
            ga += wa * float(c >> 8 & 0xFF);
            ba += wa * float(c & 0xFF);
        }
    }
    return Finish(a, r, g, b, ra, ga, ba);
}

constexpr uint32_t BLOCK = 8;

// The source columns and weights of every output column, tap by tap, padded to whole blocks.
struct ColumnTaps {
    std::vector<uint32_t> at[4];
    std::vector<float>    w[4];
};

// BLOCK neighbouring output pixels of a row: Filter's sums in Filter's order, one pixel per
// lane, so that the compiler vectorises across pixels and every result stays exactly Filter's.
void FilterBlock(uint32_t * dst, uint32_t count, const uint32_t * const rows[4], const ColumnTaps & taps,
                 uint32_t first, const float wy[4]) {
    float a[BLOCK] = {}, r[BLOCK] = {}, g[BLOCK] = {}, b[BLOCK] = {};
    float ra[BLOCK] = {}, ga[BLOCK] = {}, ba[BLOCK] = {};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const uint32_t * at = &taps.at[j][first];
            const float * wx = &taps.w[j][first];
            int32_t ca[BLOCK], cr[BLOCK], cg[BLOCK], cb[BLOCK];
            // The table lookups have a loop of their own, which leaves only arithmetic on whole
            // lanes for the next one.
            for (uint32_t p = 0; p < BLOCK; ++p) {
                uint32_t c = rows[i][at[p]];
                ca[p] = int32_t(c >> 24);
                cr[p] = int32_t(c >> 16 & 0xFF);
                cg[p] = int32_t(c >> 8 & 0xFF);
                cb[p] = int32_t(c & 0xFF);
            }
            for (uint32_t p = 0; p < BLOCK; ++p) {
                float w = wy[i] * wx[p];
                float wa = w * float(ca[p]);
                a[p] += wa;
                r[p] += w * float(cr[p]);
                g[p] += w * float(cg[p]);
                b[p] += w * float(cb[p]);
                ra[p] += wa * float(cr[p]);
                ga[p] += wa * float(cg[p]);
                ba[p] += wa * float(cb[p]);
            }
        }
    }
    // Lanes from count on hold padding; writing them would run past the end of the row.
    for (uint32_t p = 0; p < count; ++p)
        dst[p] = Finish(a[p], r[p], g[p], b[p], ra[p], ga[p], ba[p]);
}

// k taken modulo n into 0..n - 1.
uint32_t Wrap(int32_t k, uint32_t n) {
    // The remainder takes the sign of k: -1 % 4 is -1, which becomes 3, the last index.
    int32_t m = k % int32_t(n);
    return uint32_t(m < 0 ? m + int32_t(n) : m);
}

} // namespace IImgScale

// The four weights sum to 1 for every t and e, so flat areas keep their value. At t = 0 they are
// 0, 1, 0, 0; at t = 0.5 with e = 1 they are -0.125, 0.625, 0.625, -0.125.
void ImgScaleWeights(float w[4], float t, float e) {
    float t2 = t * t, t3 = t2 * t;
    w[0] = -e * t * (1.0f - t) * (1.0f - t);
    w[1] = (2.0f - e) * t3 + (e - 3.0f) * t2 + 1.0f;
    w[2] = (e - 2.0f) * t3 + (3.0f - 2.0f * e) * t2 + e * t;
    w[3] = e * t3 - e * t2;
}

void ImgScaleHalfOrGeneric(uint32_t * dst, ImgSize dstSize, const uint32_t * src, ImgSize srcSize, float sharpness) {
    using IImgScale::IsPowerOfTwo;
    // Both sides must halve exactly, since ImgScaleHalf takes no destination size and wraps with
    // masks.
    if (IsPowerOfTwo(dstSize.width) && IsPowerOfTwo(dstSize.height) && srcSize.width == 2 * dstSize.width &&
        srcSize.height == 2 * dstSize.height)
        ImgScaleHalf(dst, src, srcSize, sharpness);
    else
        ImgScaleCubic(dst, dstSize, src, srcSize, sharpness);
}

void ImgScaleCubic(uint32_t * dst, ImgSize dstSize, const uint32_t * src, ImgSize srcSize, float sharpness) {
    using namespace IImgScale;
    ASSERT(srcSize.width && srcSize.height);
    float stepY = float(srcSize.height) * (1.0f / float(dstSize.height));
    float stepX = float(srcSize.width) * (1.0f / float(dstSize.width));
    // Every row takes the same columns and weights; the padding repeats column 0 with no weight.
    const uint32_t padded = (dstSize.width + BLOCK - 1) / BLOCK * BLOCK;
    ColumnTaps taps;
    for (int c = 0; c < 4; ++c) {
        taps.at[c].assign(padded, 0);
        taps.w[c].assign(padded, 0.0f);
    }
    for (uint32_t j = 0; j < dstSize.width; ++j) {
        // Pixel centres are matched, hence the halves. Going from 4 columns to 2, output 0 lies at
        // 0.5 * 2 - 0.5 = 0.5: kx is 0, t is 0.5, and the taps are columns 3 (wrapped from -1), 0,
        // 1 and 2.
        float x = (float(j) + 0.5f) * stepX - 0.5f;
        int32_t kx = MathFloorToInt(x);
        float wx[4];
        ImgScaleWeights(wx, x - float(kx), sharpness);
        for (int c = 0; c < 4; ++c) {
            taps.at[c][j] = Wrap(kx - 1 + c, srcSize.width);
            taps.w[c][j] = wx[c];
        }
    }
    for (uint32_t i = 0; i < dstSize.height; ++i) {
        float y = (float(i) + 0.5f) * stepY - 0.5f;
        // Rounds down, not towards zero: enlarging makes y negative in the first rows, and the
        // fraction must stay in 0..1.
        int32_t ky = MathFloorToInt(y);
        float wy[4];
        ImgScaleWeights(wy, y - float(ky), sharpness);
        const uint32_t * rows[4];
        for (int r = 0; r < 4; ++r)
            rows[r] = src + size_t(Wrap(ky - 1 + r, srcSize.height)) * srcSize.width;
        // The last block may be partial: a width of 10 is padded to 16, and the second block
        // writes 2 pixels.
        for (uint32_t j = 0; j < dstSize.width; j += BLOCK)
            FilterBlock(dst + size_t(i) * dstSize.width + j, std::min(BLOCK, dstSize.width - j), rows, taps, j, wy);
    }
}

void ImgScaleHalf(uint32_t * dst, const uint32_t * src, ImgSize srcSize, float sharpness) {
    using IImgScale::IsPowerOfTwo;
    // Wrapping with a mask works only for powers of two.
    ASSERT(IsPowerOfTwo(srcSize.width) && IsPowerOfTwo(srcSize.height) && srcSize.width >= 2 && srcSize.height >= 2);
    float c = 0.5f + sharpness / 8.0f;
    float d = -sharpness / 8.0f;
    float kernel[4];
    ImgScaleWeights(kernel, 0.5f, sharpness);
    // Every output pixel lies midway between two source pixels, so the short forms of c and d must
    // agree with the general weights at t = 0.5.
    ASSERT(std::fabs(kernel[0] - d) <= 1e-6f && std::fabs(kernel[1] - c) <= 1e-6f);
    const float w[4] = {d, c, c, d};
    // For row 0, 2 * y - 1 wraps to 0xFFFFFFFF, and the mask turns that into the last row: with 8
    // rows, 7.
    uint32_t xMask = srcSize.width - 1, yMask = srcSize.height - 1;
    for (uint32_t y = 0; y < srcSize.height / 2; ++y) {
        const uint32_t * rows[4];
        for (uint32_t r = 0; r < 4; ++r)
            rows[r] = src + size_t((2 * y - 1 + r) & yMask) * srcSize.width;
        for (uint32_t x = 0; x < srcSize.width / 2; ++x) {
            uint32_t columns[4];
            for (uint32_t k = 0; k < 4; ++k)
                columns[k] = (2 * x - 1 + k) & xMask;
            *dst++ = IImgScale::Filter(rows, columns, w, w);
        }
    }
}
