// The colour search of blocks of several colours: the pixels in vectors, the fitted endpoints,
// the trials of an endpoint pair and the residual the nudges follow. Inlined into each
// instruction-set variant.
#pragma once
#include "Engine/Image/ImgDxtSearch.h"

#include <algorithm>
#include <cstring>

namespace IImgDxt {

// The pixels a colour block is fitted to (alpha at least the threshold), each at its own place
// with a mask of those that take part: the trials move them together only where that saves
// groups of four.
struct Masked {
    uint32_t count;
    uint32_t inside;           // bit i set when pixel i takes part
    uint32_t outside;          // index 3 at every pixel left out
    int32_t  sum[3];           // blue, green and red summed over the pixels
    uint32_t comp[3][kPixels]; // Y, Cb, Cr
    Lanes    low[3], high[3];  // the box of the pixels, lane by lane
    Lanes    scaled[3][4];     // 8 Y, 4 Cb, 4 Cr: distances in the trials' form (below)
    Lanes    valid[4];         // all bits set in the lanes of pixels that take part
    __m128i  left;             // byte i is 4 where pixel i is left out
    uint8_t  position[kPixels]; // each slot's pixel once the pixels are moved together
};

// The pixels of the mask with their colours converted sixteen at once, without a branch per
// pixel, since alpha often changes from pixel to pixel; `full` when every pixel takes part, which
// leaves out the masking. Inlined into the instruction-set variants.
template <bool full>
[[gnu::always_inline]] inline void MaskOf(Masked & block, const uint32_t pixels[kPixels], const Taking & taking) {
    Lanes p[4], in[4];
    for (uint32_t g = 0; g < 4; ++g) {
        p[g] = Load(pixels + 4 * g);
        in[g] = full ? Lanes{-1, -1, -1, -1} : ((Lanes{} + int32_t(taking.inside >> 4 * g)) & Lanes{1, 2, 4, 8}) != 0;
    }
    block.inside = taking.inside;
    block.count = taking.count;
    block.outside = Spread(~taking.inside & 0xFFFF);
    Lanes sumB = {0, 0, 0, 0}, sumG = sumB, sumR = sumB;
    const Lanes none = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
    for (uint32_t c = 0; c < 3; ++c) {
        block.low[c] = none;
        block.high[c] = sumB;
    }
    for (uint32_t g = 0; g < 4; ++g) {
        Lanes r = p[g] >> 16 & 0xFF, gr = p[g] >> 8 & 0xFF, b = p[g] & 0xFF;
        Lanes comp[3] = {13992 * r + 47053 * gr + 4748 * b, 32897 * b - 7540 * r - 25356 * gr + 8388480,
                         32897 * r - 29881 * gr - 3015 * b + 8388480};
        for (uint32_t c = 0; c < 3; ++c) {
            std::memcpy(&block.comp[c][4 * g], &comp[c], sizeof comp[c]);
            block.scaled[c][g] = (c ? 4 : 8) * comp[c];
            // Every value is below 2^26, so signed lanes order them.
            block.low[c] = Min(block.low[c], in[g] ? comp[c] : none);
            block.high[c] = Max(block.high[c], comp[c] & in[g]);
        }
        sumB += b & in[g];
        sumG += gr & in[g];
        sumR += r & in[g];
        block.valid[g] = in[g];
    }
    block.sum[0] = SumOf(sumB);
    block.sum[1] = SumOf(sumG);
    block.sum[2] = SumOf(sumR);
    const __m128i in16 = _mm_packs_epi32(__m128i(in[0]), __m128i(in[1]));
    const __m128i in16b = _mm_packs_epi32(__m128i(in[2]), __m128i(in[3]));
    block.left = _mm_andnot_si128(_mm_packs_epi16(in16, in16b), _mm_set1_epi8(4));
}

// Least-squares lines q = slope x p + intercept through the pixels, p on the main axis.
struct Line {
    double slope, intercept;
};

inline uint32_t Evaluate(const Line & line, uint32_t p) {
    double value = line.slope * p + line.intercept;
    return uint32_t(std::clamp(value, 0.0, 4294967295.0));
}

// Endpoints from the box of the pixels and lines fitted along its longest axis; `full` when every
// pixel takes part.
template <bool full>
[[gnu::always_inline]] inline uint32_t FitEndpoints(const Masked & block) {
    const uint32_t count = block.count;
    // The mean of a sum: over sixteen pixels a product by a power of two, the same value without
    // a division's latency on the fit's chain.
    auto mean = [count](double sum) __attribute__((always_inline)) {
        return full ? sum * (1.0 / kPixels) : sum / count;
    };
    uint32_t low[3], high[3];
    for (int c = 0; c < 3; ++c) {
        const Lanes lo = Min(block.low[c], Shuffle<2, 3, 0, 1>(block.low[c]));
        const Lanes hi = Max(block.high[c], Shuffle<2, 3, 0, 1>(block.high[c]));
        low[c] = uint32_t(std::min(lo[0], lo[1]));
        high[c] = uint32_t(std::max(hi[0], hi[1]));
    }
    // Sums of components in integers: below 2^30, so they are the double sums exactly. Their
    // means are taken for every axis, before the main one is known, off the fit's chain.
    double sum[3], means[3];
    for (int c = 0; c < 3; ++c) {
        Lanes s = {0, 0, 0, 0};
        for (uint32_t g = 0; g < 4; ++g)
            s += Load(&block.comp[c][4 * g]) & block.valid[g];
        sum[c] = SumOf(s);
        means[c] = mean(sum[c]);
    }
    uint32_t extent[3] = {2 * (high[0] - low[0]), high[1] - low[1], high[2] - low[2]};
    int main = 0;
    for (int c = 1; c < 3; ++c) {
        if (extent[c] > extent[main])
            main = c;
    }
    // The main axis takes the box's ends, the others the fitted lines at them.
    uint32_t a[3] = {low[0], low[1], low[2]}, b[3] = {high[0], high[1], high[2]};
    if (extent[main]) {
        uint32_t lineA[2], lineB[2];
        const int other[2] = {main == 0 ? 1 : 0, main == 2 ? 1 : 2};
        // The products are summed in pixel order, one pixel after the other, on three chains at once.
        const uint32_t * p = block.comp[main];
        const uint32_t * q0 = block.comp[other[0]];
        const uint32_t * q1 = block.comp[other[1]];
        const double sumP = sum[main], meanP = means[main];
        double spp = 0, spq0 = 0, spq1 = 0;
        for (uint32_t bits = block.inside; bits; bits &= bits - 1) {
            const uint32_t i = uint32_t(__builtin_ctz(bits));
            const double d = p[i] - meanP;
            spp += d * d;
            spq0 += q0[i] * d;
            spq1 += q1[i] * d;
        }
        const double spq[2] = {spq0, spq1};
        for (int o = 0; o < 2; ++o) {
            const double sumQ = sum[other[o]];
            Line line = {0, means[other[o]]};
            if (spp >= 1) {
                double slope = spq[o] / spp;
                // Over sixteen pixels the means are the sums scaled by a power of two, which
                // rounding keeps: (sumQ - slope x sumP) / 16 is meanQ - slope x meanP exactly, one
                // product shorter.
                if (slope >= -100 && slope <= 100)
                    line = {slope, full ? means[other[o]] - slope * meanP : mean(sumQ - slope * sumP)};
            }
            lineA[o] = Evaluate(line, low[main]);
            lineB[o] = Evaluate(line, high[main]);
        }
        // Selected rather than indexed, so that the ends stay in registers.
        a[0] = main == 0 ? a[0] : lineA[0];
        a[1] = main == 0 ? lineA[0] : main == 1 ? a[1] : lineA[1];
        a[2] = main == 2 ? a[2] : lineA[1];
        b[0] = main == 0 ? b[0] : lineB[0];
        b[1] = main == 0 ? lineB[0] : main == 1 ? b[1] : lineB[1];
        b[2] = main == 2 ? b[2] : lineB[1];
    }
    return EndpointsOf(YccToRgb({a[0], a[1], a[2]}), YccToRgb({b[0], b[1], b[2]}), count);
}

// The block error of one endpoint pair, 2|dY| + |dCb| + |dCr| to the nearest entry summed over
// the pixels, with each pixel's entry in `nearest`: 4 x distance + entry, so that the smallest
// value is the nearest entry, the first of equals. Every value stays below 2^29, so signed lanes
// hold them. Every pixel is assigned: a check for an early end costs more in mispredicted
// branches than the rejected trials' last pixels. The candidate count is fixed at compile time.

template <uint32_t candidates, uint32_t groups, bool wide>
[[gnu::always_inline]] inline uint32_t TrialOf(const Entries & e, const Masked & block, Lanes nearest[4]) {
    if constexpr (wide && groups > 1) {
        // Two groups at once (an even number of them).
        static_assert(groups % 2 == 0);
        constexpr uint32_t pairs = groups / 2;
        Wide y[pairs], cb[pairs], cr[pairs], n[pairs], total = {};
        for (uint32_t p = 0; p < pairs; ++p) {
            std::memcpy(&y[p], &block.scaled[0][2 * p], sizeof y[p]);
            std::memcpy(&cb[p], &block.scaled[1][2 * p], sizeof cb[p]);
            std::memcpy(&cr[p], &block.scaled[2][2 * p], sizeof cr[p]);
        }
#pragma GCC unroll 4
        for (uint32_t k = 0; k < candidates; ++k) {
            const Lanes & entry = e.entry[k];
            // A lane permutation each, never through a general register.
            const Wide entryY = __builtin_shufflevector(entry, entry, 0, 0, 0, 0, 0, 0, 0, 0);
            const Wide entryCb = __builtin_shufflevector(entry, entry, 1, 1, 1, 1, 1, 1, 1, 1);
            const Wide entryCr = __builtin_shufflevector(entry, entry, 2, 2, 2, 2, 2, 2, 2, 2);
#pragma GCC unroll 2
            for (uint32_t p = 0; p < pairs; ++p) {
                const Wide dy = entryY - y[p], dcb = entryCb - cb[p], dcr = entryCr - cr[p];
                const Wide d = (dy < 0 ? -dy : dy) + (dcb < 0 ? -dcb : dcb) + (dcr < 0 ? -dcr : dcr) + int32_t(k);
                n[p] = k ? (n[p] < d ? n[p] : d) : d;
            }
        }
        for (uint32_t p = 0; p < pairs; ++p) {
            Wide valid;
            std::memcpy(&valid, &block.valid[2 * p], sizeof valid);
            total += (n[p] >> 2) & valid;
            std::memcpy(&nearest[2 * p], &n[p], sizeof n[p]);
        }
        Lanes halves[2];
        std::memcpy(halves, &total, sizeof halves);
        return uint32_t(SumOf(halves[0] + halves[1]));
    }
    // Entry by entry over the groups, so that one entry's three vectors and the groups' nearest
    // values are all that stay in registers; the pixels are read from memory as they are needed.
    // Unrolled whole.
#pragma GCC unroll 4
    for (uint32_t k = 0; k < candidates; ++k) {
        const Lanes entryY = Splat<0>(e.entry[k]), entryCb = Splat<1>(e.entry[k]), entryCr = Splat<2>(e.entry[k]);
#pragma GCC unroll 4
        for (uint32_t g = 0; g < groups; ++g) {
            const Lanes d = Abs(entryY - block.scaled[0][g]) + Abs(entryCb - block.scaled[1][g]) +
                            Abs(entryCr - block.scaled[2][g]);
            nearest[g] = k ? Min(nearest[g], d + int32_t(k)) : d;
        }
    }
    Lanes total = {0, 0, 0, 0};
#pragma GCC unroll 4
    for (uint32_t g = 0; g < groups; ++g)
        total += (nearest[g] >> 2) & block.valid[g];
    return uint32_t(SumOf(total));
}

// Each pixel's entry in one byte.
[[gnu::always_inline]] inline __m128i EntryBytes(const Lanes nearest[4]) {
    const __m128i three = _mm_set1_epi32(3);
    const __m128i low = _mm_packs_epi32(_mm_and_si128(__m128i(nearest[0]), three), _mm_and_si128(__m128i(nearest[1]), three));
    const __m128i high = _mm_packs_epi32(_mm_and_si128(__m128i(nearest[2]), three), _mm_and_si128(__m128i(nearest[3]), three));
    return _mm_packus_epi16(low, high);
}

// The index word of the pixels' entries: pairs of bytes into 4-bit fields, then into bytes and
// 16-bit fields.
[[gnu::always_inline]] inline uint32_t IndexWord(const Lanes nearest[4], const Masked & block) {
    __m128i v = EntryBytes(nearest);
    v = _mm_and_si128(_mm_or_si128(v, _mm_srli_epi16(v, 6)), _mm_set1_epi16(0xF));
    v = _mm_and_si128(_mm_or_si128(v, _mm_srli_epi32(v, 12)), _mm_set1_epi32(0xFF));
    v = _mm_and_si128(_mm_or_si128(v, _mm_srli_epi64(v, 24)), _mm_set1_epi64x(0xFFFF));
    const uint32_t word = uint32_t(_mm_cvtsi128_si32(v)) | uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 8))) << 16;
    return (word & ~block.outside) | block.outside;
}

// How many pixels take the entry: bytes equal to it, summed.
[[gnu::always_inline]] inline uint32_t CountOf(__m128i bytes, int entry) {
    __m128i v = _mm_sad_epu8(_mm_and_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(entry))), _mm_set1_epi8(1)),
                             _mm_setzero_si128());
    return uint32_t(_mm_cvtsi128_si32(_mm_add_epi32(v, _mm_srli_si128(v, 8))));
}

// The sum of the bytes.
[[gnu::always_inline]] inline int32_t ByteSum(__m128i bytes) {
    const __m128i v = _mm_sad_epu8(bytes, _mm_setzero_si128());
    return _mm_cvtsi128_si32(_mm_add_epi32(v, _mm_srli_si128(v, 8)));
}

// The residual pixel minus entry summed per channel (blue, green, red) over the pixels. With
// byte shuffles each pixel's entry channel is looked up at once (the residual is on the search's
// critical path); without them the entries' uses are counted.
template <bool shuffles>
[[gnu::always_inline]] inline void Residual(int32_t residual[3], const Lanes nearest[4], const Entries & e,
                                            const Masked & block) {
#ifndef __clang__
    // (The host build's clang has no variable shuffle without naming the instruction set: it counts.)
    if constexpr (shuffles) {
        // Byte 4 k + c of the entries is channel c of entry k.
        typedef uint8_t Bytes __attribute__((vector_size(16)));
        const Bytes at = Bytes(_mm_slli_epi16(EntryBytes(nearest), 2)), entries = Bytes(e.template Part<3>());
        const __m128i taking = _mm_cmpeq_epi8(block.left, _mm_setzero_si128());
        for (int c = 0; c < 3; ++c) {
            const Bytes channel = __builtin_shuffle(entries, Bytes(at + uint8_t(c)));
            residual[c] = block.sum[c] - ByteSum(_mm_and_si128(__m128i(channel), taking));
        }
        return;
    }
#endif
    const __m128i bytes = _mm_or_si128(EntryBytes(nearest), block.left);
    const int32_t one = int32_t(CountOf(bytes, 1)), two = int32_t(CountOf(bytes, 2)), three = int32_t(CountOf(bytes, 3));
    const Lanes uses = {int32_t(block.count) - one - two - three, one, two, three};
    const Lanes rgb = e.template Part<3>();
    residual[0] = block.sum[0] - SumOf(uses * (rgb & 0xFF));
    residual[1] = block.sum[1] - SumOf(uses * (rgb >> 8 & 0xFF));
    residual[2] = block.sum[2] - SumOf(uses * (rgb >> 16));
}

// The pixels that take part moved together in their order, so that the trials run over fewer
// groups of four; the slots past the count are left out.
[[gnu::always_inline]] inline void Compact(Masked & block) {
    int32_t scaled[3][kPixels] = {};
    uint32_t slot = 0;
    for (uint32_t bits = block.inside; bits; bits &= bits - 1, ++slot) {
        const uint32_t i = uint32_t(__builtin_ctz(bits));
        for (uint32_t c = 0; c < 3; ++c)
            scaled[c][slot] = block.scaled[c][i / 4][i % 4];
        block.position[slot] = uint8_t(i);
    }
    const int32_t count = int32_t(block.count);
    for (uint32_t g = 0; g < 4; ++g) {
        for (uint32_t c = 0; c < 3; ++c)
            block.scaled[c][g] = Load(&scaled[c][4 * g]);
        block.valid[g] = Lanes{0, 1, 2, 3} + int32_t(4 * g) < count;
    }
    const __m128i slots = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    block.left = _mm_andnot_si128(_mm_cmplt_epi8(slots, _mm_set1_epi8(char(count))), _mm_set1_epi8(4));
}

// The index word of moved pixels: each slot's entry at its pixel's place.
[[gnu::always_inline]] inline uint32_t IndexWordMoved(const Lanes nearest[4], const Masked & block) {
    int32_t entries[kPixels];
    std::memcpy(entries, nearest, sizeof entries);
    uint32_t word = block.outside;
    for (uint32_t slot = 0; slot < block.count; ++slot)
        word |= uint32_t(entries[slot] & 3) << 2 * block.position[slot];
    return word;
}

template <uint32_t candidates, uint32_t groups, bool shuffles, bool wide>
[[gnu::always_inline]] inline uint32_t SearchBlock(uint32_t * indices, Masked & block) {
    Lanes nearest[4] = {}, bestNearest[4] = {};
    Entries e{};
    const uint32_t fitted = FitEndpoints<candidates == 4>(block);
    if (groups < 4)
        Compact(block);
    const uint32_t best = Search(
        fitted, block.count, block.count * 524288,
        [&](const Entries & entries, uint32_t bound) __attribute__((always_inline)) {
            e = entries;
            const uint32_t error = TrialOf<candidates, groups, wide>(e, block, nearest);
            if (error < bound) {
                for (uint32_t g = 0; g < groups; ++g)
                    bestNearest[g] = nearest[g];
            }
            return error;
        },
        [&](int32_t residual[3]) __attribute__((always_inline)) { Residual<shuffles>(residual, nearest, e, block); });
    *indices = groups < 4 ? IndexWordMoved(bestNearest, block) : IndexWord(bestNearest, block);
    return best;
}

// The whole of a colour block's encoding, inlined into each instruction-set variant.
template <bool shuffles, bool wide>
[[gnu::always_inline]] inline void EncodeColor(uint32_t words[2], const uint32_t pixels[16],
                                               const Taking & taking) {
    Masked block;
    if (taking.count == kPixels)
        MaskOf<true>(block, pixels, taking);
    else
        MaskOf<false>(block, pixels, taking);
    // Fewer pixels than sixteen take fewer groups of four; on eight lanes three groups take as
    // long as four, which need not be moved together.
    uint32_t groups = (block.count + 3) / 4;
    if (wide && groups == 3)
        groups = 4;
    uint32_t best;
    if (block.count == kPixels)
        best = SearchBlock<4, 4, shuffles, wide>(&words[1], block);
    else if (groups == 4)
        best = SearchBlock<3, 4, shuffles, wide>(&words[1], block);
    else if (groups == 3)
        best = SearchBlock<3, wide ? 4 : 3, shuffles, wide>(&words[1], block);
    else
        best = groups == 2 ? SearchBlock<3, 2, shuffles, wide>(&words[1], block) : SearchBlock<3, 1, shuffles, wide>(&words[1], block);
    words[0] = best;
}

} // namespace IImgDxt
