#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgDxtPalette.h"
#include "Engine/Image/ImgPixelIo.h"
#include "Engine/Image/ImgPrec.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cpuid.h>

namespace IImgDxt {

constexpr uint32_t kPixels = 16;
// Pairs remembered by one block's search; a longer search only tries the later ones again.
constexpr uint32_t kTriedPairs = 32;

uint32_t Alpha(uint32_t pixel) { return pixel >> 24; }
uint32_t Red(uint32_t pixel) { return pixel >> 16 & 0xFF; }
uint32_t Green(uint32_t pixel) { return pixel >> 8 & 0xFF; }
uint32_t Blue(uint32_t pixel) { return pixel & 0xFF; }

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}


// x / r, truncated, by one multiplication for the x below 2^11 and r below 256 of the alpha
// encoder: the rounding of 2^32 / r adds less than the distance to the next integer quotient.
uint64_t Reciprocal(uint32_t r) {
    return ((uint64_t(1) << 32) + r - 1) / r;
}

uint32_t Divide(uint32_t x, uint64_t reciprocal) {
    return uint32_t(x * reciprocal >> 32);
}

// An endpoint pair is kept in one word, colour0 | colour1 << 16, as the block stores it: held in
// a register, a changed endpoint is never read back from memory.
uint32_t Pair(uint32_t colour0, uint32_t colour1) {
    return colour0 | colour1 << 16;
}

// colour0 > colour1 (four colours) exactly when every pixel takes part.
uint32_t Order(uint32_t pair, uint32_t count) {
    const uint32_t colour0 = pair & 0xFFFF, colour1 = pair >> 16;
    return (colour0 < colour1) != (count < kPixels) ? Pair(colour1, colour0) : pair;
}

uint32_t Quantise(const ImgDxtRgb & c, uint32_t round) {
    return (31 * c.r + round) / 255 << 11 | (63 * c.g + round) / 255 << 5 | (31 * c.b + round) / 255;
}

// The pixels a colour block is fitted to (alpha at least the threshold), compacted, in Y'CbCr
// component arrays; the slots past the count repeat the last pixel so that loops run over 16.
struct Masked {
    uint32_t count;
    uint32_t comp[3][kPixels];    // Y, Cb, Cr
    int32_t  scaled[3][kPixels];  // 8 Y, 4 Cb, 4 Cr: distances in the trials' form (below)
    int32_t  valid[kPixels];      // all bits set in the slots of pixels
    uint8_t  position[kPixels];
    uint32_t outside;             // index 3 at every pixel left out
    bool     uniform;             // every pixel of the count has the same colour
    int32_t  sum[3];              // blue, green and red summed over the pixels
};

#ifdef __i386__
// The 32-bit Windows stack is only 4-byte aligned; vector spills need 16.
#define IMG_DXT_ALIGN [[gnu::force_align_arg_pointer]]
#else
#define IMG_DXT_ALIGN
#endif

// Processors with SSE4.1 run the vector work with one instruction for each absolute value,
// minimum and 32-bit product; the portable variants are kept for the others.
bool CpuHasSse41() {
    unsigned eax, ebx, ecx, edx;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_SSE4_1);
}

bool s_sse41 = CpuHasSse41();

// Four 32-bit lanes; the compiler picks the instructions the calling function is built for.
typedef int32_t Lanes __attribute__((vector_size(16)));

// Unaligned: 32-bit stacks keep 4-byte alignment.
Lanes Load(const int32_t * p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

Lanes Abs(Lanes v) {
    return v < 0 ? -v : v;
}

// The pixels of the mask, with their colours converted sixteen at once. When every pixel takes
// part (the common case) the vectors are stored as they are; otherwise the pixels that take part
// are moved together without a branch per pixel, since alpha often changes from pixel to pixel.
// Inlined into the instruction-set variants below.
[[gnu::always_inline]] inline void MaskOf(Masked & block, const uint32_t pixels[kPixels], uint32_t threshold) {
    Lanes p[4], in[4], outside = {0, 0, 0, 0}, inside = outside;
    for (uint32_t g = 0; g < 4; ++g) {
        p[g] = Load(reinterpret_cast<const int32_t *>(pixels) + 4 * g);
        in[g] = (p[g] >> 24 & 0xFF) >= int32_t(threshold);
        outside |= ~in[g];
        inside |= in[g];
    }
    // Nothing to fit when every pixel is left out (transparent areas).
    if (!(inside[0] | inside[1] | inside[2] | inside[3])) {
        block.count = 0;
        return;
    }
    const int32_t first = int32_t(pixels[0] & 0xFFFFFF);
    Lanes sumB = {0, 0, 0, 0}, sumG = sumB, sumR = sumB, differ = sumB;
    uint32_t comp[3][kPixels];
    for (uint32_t g = 0; g < 4; ++g) {
        Lanes r = p[g] >> 16 & 0xFF, gr = p[g] >> 8 & 0xFF, b = p[g] & 0xFF;
        Lanes y = 13992 * r + 47053 * gr + 4748 * b;
        Lanes cb = 32897 * b - 7540 * r - 25356 * gr + 8388480;
        Lanes cr = 32897 * r - 29881 * gr - 3015 * b + 8388480;
        std::memcpy(&comp[0][4 * g], &y, sizeof y);
        std::memcpy(&comp[1][4 * g], &cb, sizeof cb);
        std::memcpy(&comp[2][4 * g], &cr, sizeof cr);
        Lanes y8 = 8 * y, cb4 = 4 * cb, cr4 = 4 * cr;
        std::memcpy(&block.scaled[0][4 * g], &y8, sizeof y8);
        std::memcpy(&block.scaled[1][4 * g], &cb4, sizeof cb4);
        std::memcpy(&block.scaled[2][4 * g], &cr4, sizeof cr4);
        sumB += b & in[g];
        sumG += gr & in[g];
        sumR += r & in[g];
        differ |= (p[g] & 0xFFFFFF) != first;
    }
    block.sum[0] = sumB[0] + sumB[1] + sumB[2] + sumB[3];
    block.sum[1] = sumG[0] + sumG[1] + sumG[2] + sumG[3];
    block.sum[2] = sumR[0] + sumR[1] + sumR[2] + sumR[3];
    if (!(outside[0] | outside[1] | outside[2] | outside[3])) {
        std::memcpy(block.comp, comp, sizeof comp);
        block.count = kPixels;
        block.outside = 0;
        block.uniform = !(differ[0] | differ[1] | differ[2] | differ[3]);
        for (uint32_t i = 0; i < kPixels; ++i)
            block.position[i] = uint8_t(i);
        return;
    }
    // Each pixel is written at the next free slot, which only advances when it takes part.
    uint32_t count = 0, outsideBits = 0, last = 0;
    bool uniform = true;
    for (uint32_t i = 0; i < kPixels; ++i) {
        const uint32_t pixel = pixels[i], inside = Alpha(pixel) >= threshold;
        uniform &= !(inside & (count != 0) & (((pixel ^ last) & 0xFFFFFF) != 0));
        last = inside ? pixel : last;
        block.comp[0][count] = comp[0][i];
        block.comp[1][count] = comp[1][i];
        block.comp[2][count] = comp[2][i];
        block.scaled[0][count] = int32_t(8 * comp[0][i]);
        block.scaled[1][count] = int32_t(4 * comp[1][i]);
        block.scaled[2][count] = int32_t(4 * comp[2][i]);
        block.position[count] = uint8_t(i);
        outsideBits |= (inside ^ 1) * 3 << (2 * i);
        count += inside;
    }
    block.count = count;
    block.outside = outsideBits;
    block.uniform = uniform;
}

IMG_DXT_ALIGN void MaskPortable(Masked & block, const uint32_t pixels[kPixels], uint32_t threshold) {
    MaskOf(block, pixels, threshold);
}

[[gnu::target("sse4.1")]] IMG_DXT_ALIGN void MaskSse41(Masked & block, const uint32_t pixels[kPixels],
                                                       uint32_t threshold) {
    MaskOf(block, pixels, threshold);
}

void Mask(Masked & block, const uint32_t pixels[kPixels], uint32_t threshold) {
    s_sse41 ? MaskSse41(block, pixels, threshold) : MaskPortable(block, pixels, threshold);
}

// Least-squares lines q = slope x p + intercept through the pixels, p on the main axis.
struct Line {
    double slope, intercept;
};

struct Fit {
    double sumP, meanP, spp;
};

// Sums of components in integers: every partial sum is below 2^53, so it is the double sum exactly.
double Sum(const uint32_t v[], uint32_t count) {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += v[i];
    return double(sum);
}

Fit FitAxis(const uint32_t p[], uint32_t count) {
    double sumP = Sum(p, count);
    double meanP = sumP / count;
    double spp = 0;
    for (uint32_t i = 0; i < count; ++i)
        spp += (p[i] - meanP) * (p[i] - meanP);
    return {sumP, meanP, spp};
}

Line FitLine(const Fit & axis, const uint32_t p[], const uint32_t q[], uint32_t count) {
    double sumQ = Sum(q, count), spq = 0;
    for (uint32_t i = 0; i < count; ++i)
        spq += q[i] * (p[i] - axis.meanP);
    if (axis.spp >= 1) {
        double slope = spq / axis.spp;
        if (slope >= -100 && slope <= 100)
            return {slope, (sumQ - slope * axis.sumP) / count};
    }
    return {0, sumQ / count};
}

uint32_t Evaluate(const Line & line, uint32_t p) {
    double value = line.slope * p + line.intercept;
    return uint32_t(std::clamp(value, 0.0, 4294967295.0));
}

// Endpoints from the box of the pixels and lines fitted along its longest axis.
uint32_t FitEndpoints(const Masked & block) {
    uint32_t count = block.count;
    uint32_t low[3], high[3];
    // Over all sixteen slots: those past the count repeat a pixel. One colour is its own box.
    for (int c = 0; c < 3; ++c) {
        low[c] = high[c] = block.comp[c][0];
        for (uint32_t i = 1; i < kPixels && !block.uniform; ++i) {
            low[c] = std::min(low[c], block.comp[c][i]);
            high[c] = std::max(high[c], block.comp[c][i]);
        }
    }
    uint32_t extent[3] = {2 * (high[0] - low[0]), high[1] - low[1], high[2] - low[2]};
    int main = 0;
    for (int c = 1; c < 3; ++c) {
        if (extent[c] > extent[main])
            main = c;
    }
    // The main axis takes the box's ends, the others the fitted lines at them; with one colour
    // throughout the lines are flat through it and need no fitting.
    uint32_t a[3] = {low[0], low[1], low[2]}, b[3] = {high[0], high[1], high[2]};
    if (extent[main]) {
        Fit axis = FitAxis(block.comp[main], count);
        for (int c = 0; c < 3; ++c) {
            if (c == main)
                continue;
            Line line = FitLine(axis, block.comp[main], block.comp[c], count);
            a[c] = Evaluate(line, low[main]);
            b[c] = Evaluate(line, high[main]);
        }
    }
    const ImgDxtRgb rgbA = ImgDxtYccToRgb({a[0], a[1], a[2]});
    const ImgDxtRgb rgbB = block.uniform ? rgbA : ImgDxtYccToRgb({b[0], b[1], b[2]});
    uint32_t colour0 = Quantise(rgbA, 0), colour1 = Quantise(rgbB, 254);
    if (colour0 == colour1) {
        if ((colour1 & 31) == 31)
            colour0 = (colour0 - 1) & 0xFFFF;
        else
            colour1 = (colour1 + 1) & 0xFFFF;
    }
    return Order(Pair(colour0, colour1), count);
}

// The block error of one endpoint pair, with each pixel's entry: 2|dY| + |dCb| + |dCr| to the
// nearest candidate, the first of equals.
struct Trial {
    uint32_t error;
    int32_t  nearest[kPixels];  // 4 x distance + entry
    uint32_t palette[4];        // 0x00RRGGBB
};

uint32_t Entry(const Trial & trial, uint32_t i) {
    return uint32_t(trial.nearest[i]) & 3;
}

// The candidate count fixed at compile time, so that the loop over them unrolls into registers.
// Inlined into each of the instruction-set variants below.
template <uint32_t candidates>
[[gnu::always_inline]] inline Trial AssignIndicesOf(uint32_t pair, const Masked & block, uint32_t bound) {
    Trial trial;
    // The entries are converted from the copy in registers: read back from memory as a vector, the
    // palette would wait for its stores.
    uint32_t palette[4];
    ImgDxtColorPalette(palette, pair & 0xFFFF, pair >> 16);
    std::memcpy(trial.palette, palette, sizeof palette);
    if (block.uniform) {
        // One colour throughout: every pixel takes the same entry, at the same distance.
        uint32_t nearest = 0, which = 0;
        for (uint32_t k = 0; k < candidates; ++k) {
            const ImgDxtYcc e = ImgDxtRgbToYcc(Red(palette[k]), Green(palette[k]), Blue(palette[k]));
            auto diff = [](uint32_t a, uint32_t b) { return a > b ? a - b : b - a; };
            uint32_t d = 2 * diff(block.comp[0][0], e.y) + diff(block.comp[1][0], e.cb) + diff(block.comp[2][0], e.cr);
            if (k == 0 || d < nearest) {
                nearest = d;
                which = k;
            }
        }
        trial.error = nearest * block.count;
        std::fill(trial.nearest, trial.nearest + kPixels, int32_t(which));
        return trial;
    }
    // The distance scaled by 4 with the entry number in the low two bits: the smallest value is the
    // nearest entry, the first of equals. Every value stays below 2^29, so signed lanes hold them.
    // The four entries are converted together, one per lane, and each is then spread over a vector.
    const Lanes rgb = {int32_t(palette[0]), int32_t(palette[1]), int32_t(palette[2]), int32_t(palette[3])};
    const Lanes r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    const Lanes y8 = 8 * (13992 * r + 47053 * g + 4748 * b);
    const Lanes cb4 = 4 * (32897 * b - 7540 * r - 25356 * g + 8388480);
    const Lanes cr4 = 4 * (32897 * r - 29881 * g - 3015 * b + 8388480);
    Lanes entryY[candidates], entryCb[candidates], entryCr[candidates];
    for (uint32_t k = 0; k < candidates; ++k) {
        entryY[k] = Lanes{y8[k], y8[k], y8[k], y8[k]};
        entryCb[k] = Lanes{cb4[k], cb4[k], cb4[k], cb4[k]};
        entryCr[k] = Lanes{cr4[k], cr4[k], cr4[k], cr4[k]};
    }
    // A trial whose error reaches the bound is rejected before its last pixels are assigned.
    Lanes total = {0, 0, 0, 0};
    for (uint32_t i = 0; i < kPixels; i += 4) {
        Lanes y = Load(&block.scaled[0][i]), cb = Load(&block.scaled[1][i]), cr = Load(&block.scaled[2][i]);
        Lanes nearest = Abs(y - entryY[0]) + Abs(cb - entryCb[0]) + Abs(cr - entryCr[0]);
        for (uint32_t k = 1; k < candidates; ++k) {
            Lanes d = Abs(y - entryY[k]) + Abs(cb - entryCb[k]) + Abs(cr - entryCr[k]) + int32_t(k);
            nearest = d < nearest ? d : nearest;
        }
        std::memcpy(&trial.nearest[i], &nearest, sizeof nearest);
        total += (nearest >> 2) & Load(&block.valid[i]);
        trial.error = uint32_t(total[0] + total[1] + total[2] + total[3]);
        if (trial.error >= bound)
            break;
    }
    return trial;
}

IMG_DXT_ALIGN Trial AssignIndicesPortable(uint32_t pair, const Masked & block, uint32_t bound) {
    return block.count == kPixels ? AssignIndicesOf<4>(pair, block, bound) : AssignIndicesOf<3>(pair, block, bound);
}

[[gnu::target("sse4.1")]] IMG_DXT_ALIGN Trial AssignIndicesSse41(uint32_t pair, const Masked & block, uint32_t bound) {
    return block.count == kPixels ? AssignIndicesOf<4>(pair, block, bound) : AssignIndicesOf<3>(pair, block, bound);
}

Trial AssignIndices(uint32_t pair, const Masked & block, uint32_t bound) {
    const uint32_t colour0 = pair & 0xFFFF, colour1 = pair >> 16;
    if (colour0 != colour1)
        ASSERT((colour0 > colour1) == (block.count == kPixels));
    return s_sse41 ? AssignIndicesSse41(pair, block, bound) : AssignIndicesPortable(pair, block, bound);
}

// The index word of a trial, and the residual pixel minus entry summed per channel (blue,
// green, red) over the pixels.
uint32_t IndexWord(const Trial & trial, const Masked & block) {
    uint32_t word = block.outside;
    for (uint32_t i = 0; i < block.count; ++i)
        word |= Entry(trial, i) << (2 * block.position[i]);
    return word;
}

void Residual(int32_t residual[3], const Trial & trial, const Masked & block) {
    const uint32_t * palette = trial.palette;
    // The four counts as 16-bit fields of one sum: no count waits on the previous increment.
    uint64_t counts = 0;
    for (uint32_t i = 0; i < block.count; ++i)
        counts += uint64_t(1) << (16 * Entry(trial, i));
    int32_t uses[4];
    for (int k = 0; k < 4; ++k)
        uses[k] = int32_t(counts >> (16 * k) & 0xFFFF);
    for (int c = 0; c < 3; ++c)
        residual[c] = block.sum[c];
    for (int k = 0; k < 4; ++k) {
        residual[0] -= uses[k] * int32_t(Blue(palette[k]));
        residual[1] -= uses[k] * int32_t(Green(palette[k]));
        residual[2] -= uses[k] * int32_t(Red(palette[k]));
    }
}

// One step of one 565 field of one endpoint, wrapping within the field.
uint32_t Nudge(uint32_t pair, uint32_t step, const int32_t residual[3], uint32_t count) {
    static constexpr uint32_t kShift[3] = {0, 5, 11};
    static constexpr uint32_t kMask[3] = {31, 63, 31};
    const uint32_t channel = step / 2, shift = kShift[channel] + 16 * (step % 2), mask = kMask[channel];
    uint32_t field = pair >> shift & mask;
    field = (residual[channel] > 0 ? field + 1 : field - 1) & mask;
    return Order((pair & ~(mask << shift)) | field << shift, count);
}

} // namespace IImgDxt

ImgDxtYcc ImgDxtRgbToYcc(uint32_t r, uint32_t g, uint32_t b) {
    int32_t R = int32_t(r), G = int32_t(g), B = int32_t(b);
    return {uint32_t(13992 * R + 47053 * G + 4748 * B), uint32_t(32897 * B - 7540 * R - 25356 * G + 8388480),
            uint32_t(32897 * R - 29881 * G - 3015 * B + 8388480)};
}

ImgDxtRgb ImgDxtYccToRgb(const ImgDxtYcc & ycc) {
    int64_t y = ycc.y, cb = ycc.cb, cr = ycc.cr;
    // The high 32 bits: floor of the value divided by 2^32.
    auto high = [](int64_t v) { return uint32_t(std::clamp<int64_t>(v >> 32, 0, 255)); };
    return {high((y - 13209184) * 65536 + cr * 103197), high((y + 5498944) * 65536 - cb * 12272 - cr * 30688),
            high((y - 15566416) * 65536 + cb * 121613)};
}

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
        a0 = std::min(lo, 254u);
        a1 = std::max(hi, a0 + 1);
    }
    const uint32_t r = eight ? a0 - a1 : a1 - a0;
    const uint64_t reciprocal = IImgDxt::Reciprocal(r);
    auto code = [&](uint32_t a) -> uint32_t {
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

void ImgDxtEncodeColorBlock(uint32_t endpoints[2], uint32_t * indices, const uint32_t pixels[16],
                            uint32_t threshold) {
    using namespace IImgDxt;
    Masked block;
    Mask(block, pixels, threshold);
    if (block.count == 0) {
        uint32_t c = ImgPrecReduce8To5[Red(pixels[0])] << 11 | ImgPrecReduce8To6[Green(pixels[0])] << 5 |
                     ImgPrecReduce8To5[Blue(pixels[0])];
        endpoints[0] = c ? c - 1 : 0;
        endpoints[1] = c ? c : 1;
        *indices = 0xFFFFFFFF;
        return;
    }
    for (uint32_t i = 0; i < kPixels; ++i)
        block.valid[i] = i < block.count ? -1 : 0;
    for (uint32_t i = block.count; i < kPixels; ++i) {
        for (uint32_t c = 0; c < 3; ++c) {
            block.comp[c][i] = block.comp[c][block.count - 1];
            block.scaled[c][i] = block.scaled[c][block.count - 1];
        }
    }

    uint32_t pair = FitEndpoints(block);
    uint32_t bestError = UINT32_MAX;
    uint32_t best = pair;
    uint32_t bestIndices = 0;
    int32_t residual[3] = {0, 0, 0};
    // Nudges in the order blue, green, red, each of colour0 then colour1; an accepted nudge is
    // tried again, a rejected one moves on. A pair tried before cannot beat the best error, which
    // only falls, so it counts as rejected without a trial (a nudge often steps straight back).
    uint32_t tried[kTriedPairs];
    uint32_t triedCount = 0;
    for (uint32_t step = 0;; ++step) {
        if (std::find(tried, tried + triedCount, pair) == tried + triedCount) {
            if (triedCount < kTriedPairs)
                tried[triedCount++] = pair;
            Trial trial = AssignIndices(pair, block, bestError);
            if (trial.error < bestError) {
                best = pair;
                bestIndices = IndexWord(trial, block);
                bestError = trial.error;
                if (bestError < block.count * 524288)
                    break;
                // Only the nudges read it, so a search that ends here does without.
                Residual(residual, trial, block);
                if (step)
                    --step;
            }
        }
        if (step / 2 == 3)
            break;
        pair = Nudge(best, step, residual, block.count);
    }
    endpoints[0] = best & 0xFFFF;
    endpoints[1] = best >> 16;
    *indices = bestIndices;
}

#ifdef OV_DEV
bool ImgDxtTestUseSse41(bool on) {
    const bool has = IImgDxt::CpuHasSse41();
    IImgDxt::s_sse41 = on && has;
    return has;
}
#endif

void ImgDxtEncodeBlock(uint32_t out[4], uint32_t * words, uint32_t pixels[16], ImgDxtBlockKind kind,
                       ImgDxtAlphaMode mode) {
    using namespace IImgDxt;
    ASSERT(kind <= IMG_DXT_INTERPOLATED && mode <= IMG_DXT_ALPHA_ONLY);
    *words = 0;
    if (mode == IMG_DXT_BRIGHTNESS) {
        for (uint32_t i = 0; i < kPixels; ++i) {
            uint32_t p = pixels[i];
            pixels[i] = (p & 0xFFFFFF) | std::max({Red(p), Green(p), Blue(p)}) << 24;
        }
    }
    uint8_t alpha[8];
    if (kind == IMG_DXT_EXPLICIT || kind == IMG_DXT_INTERPOLATED) {
        if (kind == IMG_DXT_EXPLICIT)
            ImgDxtEncodeAlpha4(alpha, pixels);
        else
            ImgDxtEncodeAlpha8(alpha, pixels);
        std::memcpy(out, alpha, sizeof alpha);
        *words = 2;
    }
    if (mode == IMG_DXT_ALPHA_ONLY)
        return;
    if (mode == IMG_DXT_PREMULTIPLIED || mode == IMG_DXT_BRIGHTNESS) {
        if (kind == IMG_DXT_EXPLICIT)
            ImgDxtApplyAlpha4(pixels, alpha);
        else if (kind == IMG_DXT_INTERPOLATED)
            ImgDxtApplyAlpha8(pixels, alpha);
        for (uint32_t i = 0; i < kPixels; ++i) {
            uint32_t p = pixels[i], a = Alpha(p), c[3] = {Red(p), Green(p), Blue(p)};
            for (uint32_t & v : c) {
                if (mode == IMG_DXT_PREMULTIPLIED)
                    v = (v * a + 128) / 255;
                else
                    v = a ? std::min(255u, (v * 255 + a / 2) / a) : 0;
            }
            pixels[i] = Argb(a, c[0], c[1], c[2]);
        }
    }
    uint32_t endpoints[2], indices;
    ImgDxtEncodeColorBlock(endpoints, &indices, pixels, kind == IMG_DXT_ONE_BIT ? 128 : 0);
    out[*words] = endpoints[0] | endpoints[1] << 16;
    out[*words + 1] = indices;
    *words += 2;
}

void ImgDxtDecodeBlock(uint32_t pixels[16], const uint8_t block[], ImgDxtBlockKind kind, ImgDxtAlphaMode mode) {
    using namespace IImgDxt;
    ASSERT(kind >= IMG_DXT_ONE_BIT && kind <= IMG_DXT_INTERPOLATED);
    uint32_t colour[4] = {0, 0, 0, 0};
    uint32_t indices = 0;
    if (mode != IMG_DXT_ALPHA_ONLY) {
        const uint8_t * half = block + (kind == IMG_DXT_ONE_BIT ? 0 : 8);
        uint32_t c0 = half[0] | half[1] << 8, c1 = half[2] | half[3] << 8;
        ImgDxtColorPalette(colour, c0, c1);
        for (int k = 0; k < 4; ++k) {
            bool transparent = kind != IMG_DXT_ONE_BIT || (k == 3 && c0 <= c1);
            colour[k] |= transparent ? 0 : 0xFF000000;
        }
        indices = ImgLoad32(half + 4);
    }
    for (uint32_t i = 0; i < kPixels; ++i)
        pixels[i] = colour[indices >> (2 * i) & 3];
    if (kind == IMG_DXT_EXPLICIT)
        ImgDxtApplyAlpha4(pixels, block);
    else if (kind == IMG_DXT_INTERPOLATED)
        ImgDxtApplyAlpha8(pixels, block);

    if (mode == IMG_DXT_PREMULTIPLIED || mode == IMG_DXT_BRIGHTNESS) {
        for (uint32_t i = 0; i < kPixels; ++i) {
            uint32_t p = pixels[i], a = Alpha(p), c[3] = {Red(p), Green(p), Blue(p)};
            if (mode == IMG_DXT_PREMULTIPLIED && a == 0)
                continue;
            for (uint32_t & v : c)
                v = mode == IMG_DXT_PREMULTIPLIED ? std::min(255u, (v * 255 + a / 2) / a) : (v * a + 128) / 255;
            pixels[i] = Argb(mode == IMG_DXT_BRIGHTNESS ? 255 : a, c[0], c[1], c[2]);
        }
    }
}

void ImgDxtEncodeSolid(uint32_t block[2], uint32_t colour, bool allowThreeColour) {
    static constexpr uint32_t kWidth[3] = {5, 6, 5};  // red, green, blue
    uint32_t value[3] = {IImgDxt::Red(colour), IImgDxt::Green(colour), IImgDxt::Blue(colour)};
    uint32_t e0 = 0, e1 = 0, sum = 0, differing = 0;
    for (int c = 0; c < 3; ++c) {
        uint32_t w = kWidth[c], v = value[c];
        uint32_t q = (v - (v >> w)) >> (8 - w);
        auto expand = [w](uint32_t level) { return level << (8 - w) | level >> (2 * w - 8); };
        uint32_t lo = expand(q), hi = expand(q + 1);
        uint32_t p = 12 * (v - lo) / (hi - lo);
        uint32_t l0 = p < 6 ? q : q + 1;
        uint32_t l1 = p < 2 ? q : p < 6 ? q + 1 : p < 10 ? q : q + 1;
        e0 = e0 << w | l0;
        e1 = e1 << w | l1;
        if (l0 != l1) {
            ++differing;
            sum += l0 == q ? p : 12 - p;
        }
    }
    uint32_t position = differing ? (sum + differing / 2) / differing : 0;
    bool three = allowThreeColour && (differing == 0 || position == 5 || position == 6);
    if (differing == 0 && !three) {
        if (e1 == 0xFFFF) {
            --e0;
            position = 12;
        } else {
            ++e1;
            position = 0;
        }
    }
    if ((e1 >= e0) != three) {
        std::swap(e0, e1);
        position = 12 - position;
    }
    uint32_t index = three ? 2 : position < 2 ? 0 : position < 6 ? 2 : position < 10 ? 3 : 1;
    block[0] = e0 | e1 << 16;
    block[1] = index * 0x55555555u;
}

void ImgDxtSolidAlphaBlock(uint8_t block[8], uint32_t alpha) {
    ASSERT(alpha < 256);
    block[0] = block[1] = uint8_t(alpha);
    std::memset(block + 2, 0, 6);
}

void ImgDxtAlphaPalette(uint32_t values[8], uint32_t a0, uint32_t a1) {
    values[0] = a0;
    values[1] = a1;
    if (a0 > a1) {
        for (uint32_t k = 2; k < 8; ++k)
            values[k] = ((8 - k) * a0 + (k - 1) * a1 + 3) / 7;
    } else {
        for (uint32_t k = 2; k < 6; ++k)
            values[k] = ((6 - k) * a0 + (k - 1) * a1 + 2) / 5;
        values[6] = 0;
        values[7] = 255;
    }
}

