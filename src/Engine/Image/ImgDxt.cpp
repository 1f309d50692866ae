#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgDxtChannels.h"
#include "Engine/Image/ImgDxtPalette.h"
#include "Engine/Image/ImgPixelIo.h"
#include "Engine/Image/ImgPrec.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cpuid.h>
#include <emmintrin.h>

namespace IImgDxt {

// Pairs remembered by one block's search; a longer search only tries the later ones again.
constexpr uint32_t kTriedPairs = 32;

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

// Inlined into the search.
[[gnu::always_inline]] inline ImgDxtRgb YccToRgb(const ImgDxtYcc & ycc) {
    int64_t y = ycc.y, cb = ycc.cb, cr = ycc.cr;
    // The high 32 bits: floor of the value divided by 2^32.
    auto high = [](int64_t v) { return uint32_t(std::clamp<int64_t>(v >> 32, 0, 255)); };
    return {high((y - 13209184) * 65536 + cr * 103197), high((y + 5498944) * 65536 - cb * 12272 - cr * 30688),
            high((y - 15566416) * 65536 + cb * 121613)};
}

uint32_t Quantise(const ImgDxtRgb & c, uint32_t round) {
    return (31 * c.r + round) / 255 << 11 | (63 * c.g + round) / 255 << 5 | (31 * c.b + round) / 255;
}

#ifdef __i386__
// The 32-bit Windows stack is only 4-byte aligned; vector spills need 16.
#define IMG_DXT_ALIGN [[gnu::force_align_arg_pointer]]
#else
#define IMG_DXT_ALIGN
#endif

// Processors with SSE4.1 run the vector work with one instruction for each absolute value,
// minimum and 32-bit product, and with AVX2 the trials on eight pixels at once; the portable
// variants are kept for the others.
enum Level { kPortable, kSse41, kAvx2 };

bool CpuHasSse41() {
    unsigned eax, ebx, ecx, edx;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_SSE4_1);
}

// AVX2 needs the system to save the wide registers too.
bool CpuHasAvx2() {
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_OSXSAVE) || !(ecx & bit_AVX))
        return false;
    unsigned low, high;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & 6) == 6 && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_AVX2);
}

Level s_level = CpuHasAvx2() ? kAvx2 : CpuHasSse41() ? kSse41 : kPortable;

// Four 32-bit lanes; the compiler picks the instructions the calling function is built for.
typedef int32_t Lanes __attribute__((vector_size(16)));

// Unaligned: 32-bit stacks keep 4-byte alignment.
Lanes Load(const void * p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

Lanes Abs(Lanes v) {
    return v < 0 ? -v : v;
}

Lanes Min(Lanes a, Lanes b) {
    return a < b ? a : b;
}

Lanes Max(Lanes a, Lanes b) {
    return a > b ? a : b;
}

// Lanes of a, then of b, by constant numbers (GCC and the host build's clang name it differently).
template <int x, int y, int z, int w>
Lanes Shuffle(Lanes a, Lanes b) {
#ifdef __clang__
    return __builtin_shufflevector(a, b, x, y, z, w);
#else
    return __builtin_shuffle(a, b, Lanes{x, y, z, w});
#endif
}

template <int x, int y, int z, int w>
Lanes Shuffle(Lanes v) {
    return Shuffle<x, y, z, w>(v, v);
}

int32_t SumOf(Lanes v) {
    v += Shuffle<2, 3, 0, 1>(v);
    v += Shuffle<1, 0, 3, 2>(v);
    return v[0];
}

template <int lane>
Lanes Splat(Lanes v) {
    return Shuffle<lane, lane, lane, lane>(v);
}

// Two bits per pixel from one: pixel i's bit moves to bits 2i and 2i + 1.
uint32_t Spread(uint32_t bits) {
    bits = (bits | bits << 8) & 0x00FF00FF;
    bits = (bits | bits << 4) & 0x0F0F0F0F;
    bits = (bits | bits << 2) & 0x33333333;
    bits = (bits | bits << 1) & 0x55555555;
    return bits * 3;
}

// Which pixels take part, and whether they have one colour.
struct Taking {
    uint32_t inside;  // bit i set when pixel i takes part
    uint32_t count;
    uint32_t first;   // the first pixel that takes part
    bool     uniform;
};

// Bit i set when pixel i takes part.
[[gnu::always_inline]] inline uint32_t InsideOf(const uint32_t pixels[kPixels], uint32_t threshold) {
    uint32_t inside = 0;
    for (uint32_t g = 0; g < 4; ++g) {
        const Lanes in = (Load(pixels + 4 * g) >> 24 & 0xFF) >= int32_t(threshold);
        inside |= uint32_t(_mm_movemask_ps(__m128(in))) << 4 * g;
    }
    return inside;
}

[[gnu::always_inline]] inline Taking TakingOf(const uint32_t pixels[kPixels], uint32_t inside) {
    const Lanes bit = {1, 2, 4, 8};
    const uint32_t first = pixels[__builtin_ctz(inside)];
    Lanes taking = {0, 0, 0, 0}, differ = taking;
    for (uint32_t g = 0; g < 4; ++g) {
        const Lanes in = ((Lanes{} + int32_t(inside >> 4 * g)) & bit) != 0;
        taking -= in;
        differ |= ((Load(pixels + 4 * g) & 0xFFFFFF) != int32_t(first & 0xFFFFFF)) & in;
    }
    return {inside, uint32_t(SumOf(taking)), first, !(differ[0] | differ[1] | differ[2] | differ[3])};
}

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
// pixel, since alpha often changes from pixel to pixel. Inlined into the instruction-set variants.
[[gnu::always_inline]] inline void MaskOf(Masked & block, const uint32_t pixels[kPixels], const Taking & taking) {
    Lanes p[4], in[4];
    for (uint32_t g = 0; g < 4; ++g) {
        p[g] = Load(pixels + 4 * g);
        in[g] = ((Lanes{} + int32_t(taking.inside >> 4 * g)) & Lanes{1, 2, 4, 8}) != 0;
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

// The pair of the box's two corners, different colours, in the order of the count.
[[gnu::always_inline]] inline uint32_t EndpointsOf(const ImgDxtRgb & rgbA, const ImgDxtRgb & rgbB, uint32_t count) {
    uint32_t colour0 = Quantise(rgbA, 0), colour1 = Quantise(rgbB, 254);
    if (colour0 == colour1) {
        if ((colour1 & 31) == 31)
            colour0 = (colour0 - 1) & 0xFFFF;
        else
            colour1 = (colour1 + 1) & 0xFFFF;
    }
    return Order(Pair(colour0, colour1), count);
}

// Least-squares lines q = slope x p + intercept through the pixels, p on the main axis.
struct Line {
    double slope, intercept;
};

uint32_t Evaluate(const Line & line, uint32_t p) {
    double value = line.slope * p + line.intercept;
    return uint32_t(std::clamp(value, 0.0, 4294967295.0));
}

// Endpoints from the box of the pixels and lines fitted along its longest axis.
[[gnu::always_inline]] inline uint32_t FitEndpoints(const Masked & block) {
    const uint32_t count = block.count;
    uint32_t low[3], high[3];
    for (int c = 0; c < 3; ++c) {
        const Lanes lo = Min(block.low[c], Shuffle<2, 3, 0, 1>(block.low[c]));
        const Lanes hi = Max(block.high[c], Shuffle<2, 3, 0, 1>(block.high[c]));
        low[c] = uint32_t(std::min(lo[0], lo[1]));
        high[c] = uint32_t(std::max(hi[0], hi[1]));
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
        const int other[2] = {main == 0 ? 1 : 0, main == 2 ? 1 : 2};
        // Sums of components in integers: below 2^30, so they are the double sums exactly. The
        // products are summed in pixel order, one pixel after the other, on three chains at once.
        double sum[3];
        for (int c = 0; c < 3; ++c) {
            Lanes s = {0, 0, 0, 0};
            for (uint32_t g = 0; g < 4; ++g)
                s += Load(&block.comp[c][4 * g]) & block.valid[g];
            sum[c] = SumOf(s);
        }
        const uint32_t * p = block.comp[main];
        const uint32_t * q0 = block.comp[other[0]];
        const uint32_t * q1 = block.comp[other[1]];
        const double sumP = sum[main], meanP = sumP / count;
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
            Line line = {0, sumQ / count};
            if (spp >= 1) {
                double slope = spq[o] / spp;
                if (slope >= -100 && slope <= 100)
                    line = {slope, (sumQ - slope * sumP) / count};
            }
            a[other[o]] = Evaluate(line, low[main]);
            b[other[o]] = Evaluate(line, high[main]);
        }
    }
    return EndpointsOf(YccToRgb({a[0], a[1], a[2]}), YccToRgb({b[0], b[1], b[2]}), count);
}

// An entry's colour in the trials' form, one vector: 8 Y, 4 Cb, 4 Cr and 0x00RRGGBB.
struct EntryParts {
    int32_t v[4];
};

constexpr EntryParts PartsOf(int32_t r, int32_t g, int32_t b, bool offset) {
    const int32_t half = offset ? 8388480 : 0;
    return {{8 * (13992 * r + 47053 * g + 4748 * b), 4 * (32897 * b - 7540 * r - 25356 * g + half),
             4 * (32897 * r - 29881 * g - 3015 * b + half), r << 16 | g << 8 | b}};
}

// The palette rule of ImgDxtColorPalette in tables, so that a trial's entries cost a few lookups:
// Y, Cb and Cr are linear in the channels, and a 565 colour's widened channels split between its
// bytes (green's top three bits widen to 32 g + g / 2, its low three to 4 g), so entries 0 and 1
// are the sums of a part for each byte. Entries 2 and 3 take their channels from the tables of
// thirds and halves and sum a part for each.
struct EntryTables {
    EntryParts high[256], low[256];        // a colour's high and low byte; high has the offsets
    EntryParts red[256], green[256], blue[256];
    uint8_t    third5[32][32], half5[32][32];  // (2 a + b + 1) / 3 and (a + b + 1) / 2, widened
    uint8_t    third6[64][64], half6[64][64];
};

constexpr EntryTables MakeEntryTables() {
    EntryTables t{};
    for (uint32_t v = 0; v < 256; ++v) {
        const uint32_t red = ImgPrecExpand(v >> 3, 5, 8), greenHigh = v & 7, greenLow = v >> 5;
        t.high[v] = PartsOf(int32_t(red), int32_t(32 * greenHigh + greenHigh / 2), 0, true);
        t.low[v] = PartsOf(0, int32_t(4 * greenLow), int32_t(ImgPrecExpand(v & 31, 5, 8)), false);
        t.red[v] = PartsOf(int32_t(v), 0, 0, true);
        t.green[v] = PartsOf(0, int32_t(v), 0, false);
        t.blue[v] = PartsOf(0, 0, int32_t(v), false);
    }
    for (uint32_t a = 0; a < 64; ++a) {
        for (uint32_t b = 0; b < 64; ++b) {
            const uint32_t a6 = ImgPrecExpand(a, 6, 8), b6 = ImgPrecExpand(b, 6, 8);
            t.third6[a][b] = uint8_t((2 * a6 + b6 + 1) / 3);
            t.half6[a][b] = uint8_t((a6 + b6 + 1) / 2);
            if (a < 32 && b < 32) {
                const uint32_t a5 = ImgPrecExpand(a, 5, 8), b5 = ImgPrecExpand(b, 5, 8);
                t.third5[a][b] = uint8_t((2 * a5 + b5 + 1) / 3);
                t.half5[a][b] = uint8_t((a5 + b5 + 1) / 2);
            }
        }
    }
    return t;
}

constexpr EntryTables kEntries = MakeEntryTables();

// The entries of an endpoint pair, one vector each: Y, Cb, Cr in the scale of the trials and
// 0x00RRGGBB, in the lanes of EntryParts.
struct Entries {
    Lanes entry[4];

    // Part `part` of each entry, one entry per lane.
    template <int part>
    Lanes Part() const {
        const Lanes low = Shuffle<part, part + 4, part, part + 4>(entry[0], entry[1]);
        const Lanes high = Shuffle<part, part + 4, part, part + 4>(entry[2], entry[3]);
        return Shuffle<0, 1, 4, 5>(low, high);
    }
};

[[gnu::always_inline]] inline Entries EntriesOf(uint32_t pair) {
    const uint32_t c0 = pair & 0xFFFF, c1 = pair >> 16;
    const EntryTables & t = kEntries;
    const Lanes e0 = Load(t.high[c0 >> 8].v) + Load(t.low[c0 & 0xFF].v);
    const Lanes e1 = Load(t.high[c1 >> 8].v) + Load(t.low[c1 & 0xFF].v);
    const uint32_t r0 = c0 >> 11, r1 = c1 >> 11, g0 = c0 >> 5 & 63, g1 = c1 >> 5 & 63, b0 = c0 & 31, b1 = c1 & 31;
    Lanes e2, e3;
    if (c0 > c1) {
        e2 = Load(t.red[t.third5[r0][r1]].v) + Load(t.green[t.third6[g0][g1]].v) + Load(t.blue[t.third5[b0][b1]].v);
        e3 = Load(t.red[t.third5[r1][r0]].v) + Load(t.green[t.third6[g1][g0]].v) + Load(t.blue[t.third5[b1][b0]].v);
    } else {
        e2 = e3 = Load(t.red[t.half5[r0][r1]].v) + Load(t.green[t.half6[g0][g1]].v) + Load(t.blue[t.half5[b0][b1]].v);
    }
    return {{e0, e1, e2, e3}};
}

// Eight 32-bit lanes, for the AVX2 variant only; moved through memory unaligned.
typedef int32_t Wide __attribute__((vector_size(32)));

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
            const Wide entryY = Wide{} + entry[0], entryCb = Wide{} + entry[1], entryCr = Wide{} + entry[2];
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

// One step of one 565 field of one endpoint, wrapping within the field.
[[gnu::always_inline]] inline uint32_t Nudge(uint32_t pair, uint32_t step, const int32_t residual[3], uint32_t count) {
    // Each step's field in place in the pair word, and its lowest bit.
    static constexpr uint32_t kMask[6] = {31, 31 << 16, 63 << 5, 63 << 21, 31 << 11, 31u << 27};
    static constexpr uint32_t kOne[6] = {1, 1 << 16, 1 << 5, 1 << 21, 1 << 11, 1 << 27};
    const uint32_t mask = kMask[step], field = pair & mask;
    const uint32_t moved = (residual[step / 2] > 0 ? field + kOne[step] : field - kOne[step]) & mask;
    return Order((pair & ~mask) | moved, count);
}

// The search from the fitted pair: nudges in the order blue, green, red, each of colour0 then
// colour1; an accepted nudge is tried again, a rejected one moves on. A pair tried before cannot
// beat the best error, which only falls, so it counts as rejected without a trial (a nudge often
// steps straight back). `Try` returns a pair's error, below the bound or else any value at least
// the bound, and on acceptance `Accept` keeps what the index word and the residual need.
template <class Try, class Accept>
[[gnu::always_inline]] inline uint32_t Search(uint32_t pair, uint32_t count, uint32_t enough, Try && tryPair,
                                              Accept && accept) {
    uint32_t bestError = UINT32_MAX;
    uint32_t best = pair;
    int32_t residual[3] = {0, 0, 0};
    // The slots not used yet hold the first pair, which is tried first: a match in any slot is a
    // pair tried before, found by comparing four at once without a branch per slot.
    uint32_t tried[kTriedPairs];
    std::fill(tried, tried + kTriedPairs, pair);
    uint32_t triedCount = 0;
    for (uint32_t step = 0;; ++step) {
        const Lanes wanted = Lanes{} + int32_t(pair);
        Lanes seen = (Load(tried) == wanted) | (Load(tried + 4) == wanted) | (Load(tried + 8) == wanted) |
                     (Load(tried + 12) == wanted);
        // Rarely more than sixteen.
        if (triedCount > kTriedPairs / 2) {
            seen |= (Load(tried + 16) == wanted) | (Load(tried + 20) == wanted) | (Load(tried + 24) == wanted) |
                    (Load(tried + 28) == wanted);
        }
        if (!triedCount || !_mm_movemask_epi8(__m128i(seen))) {
            if (triedCount < kTriedPairs)
                tried[triedCount++] = pair;
            const uint32_t error = tryPair(pair, bestError);
            if (error < bestError) {
                best = pair;
                bestError = error;
                // Only the nudges read the residual, so a search that ends here does without.
                if (bestError < enough)
                    break;
                accept(residual);
                if (step)
                    --step;
            }
        }
        if (step / 2 == 3)
            break;
        pair = Nudge(best, step, residual, count);
    }
    return best;
}

// Every pixel of a uniform block takes the same entry at the same distance, so the block error
// is the count times one pixel's and the residual has the sign of one pixel's: the search runs on
// one pixel, with one entry per lane.
// Returns the pair, with the entry every pixel takes in bits 32 and 33.
template <uint32_t candidates>
[[gnu::always_inline]] inline uint64_t SearchUniform(uint32_t colour, uint32_t count) {
    const ImgDxtYcc ycc = ImgDxtRgbToYcc(Red(colour), Green(colour), Blue(colour));
    const Lanes y = Lanes{} + int32_t(8 * ycc.y), cb = Lanes{} + int32_t(4 * ycc.cb), cr = Lanes{} + int32_t(4 * ycc.cr);
    const ImgDxtRgb rgb = YccToRgb(ycc);
    uint32_t which = 0, bestWhich = 0;
    Entries e{};
    const uint32_t best = Search(
        EndpointsOf(rgb, rgb, count), count, 524288,
        [&](uint32_t pair, uint32_t bound) __attribute__((always_inline)) {
            e = EntriesOf(pair);
            Lanes d = Abs(y - e.template Part<0>()) + Abs(cb - e.template Part<1>()) + Abs(cr - e.template Part<2>()) + Lanes{0, 1, 2, 3};
            if constexpr (candidates == 3)
                d[3] = INT32_MAX;
            d = Min(d, Shuffle<2, 3, 0, 1>(d));
            d = Min(d, Shuffle<1, 0, 3, 2>(d));
            which = uint32_t(d[0]) & 3;
            const uint32_t error = uint32_t(d[0]) >> 2;
            if (error < bound)
                bestWhich = which;
            return error;
        },
        [&](int32_t residual[3]) __attribute__((always_inline)) {
            const uint32_t entry = uint32_t(e.entry[which][3]);
            residual[0] = int32_t(Blue(colour)) - int32_t(Blue(entry));
            residual[1] = int32_t(Green(colour)) - int32_t(Green(entry));
            residual[2] = int32_t(Red(colour)) - int32_t(Red(entry));
        });
    return best | uint64_t(bestWhich) << 32;
}

// Flat areas repeat a few colours, and a uniform block's answer depends only on its colour and
// on whether every pixel takes part: the latest answers are kept by that key. Key and answer
// share one word, so that threads encoding at once read a whole answer or a miss.
constexpr uint32_t kKeptAnswers = 1024;
static_assert(std::atomic<uint64_t>::is_always_lock_free);
std::atomic<uint64_t> s_kept[kKeptAnswers];

// One colour throughout (flat areas): searched on one pixel, with no vectors of pixels, in a
// function of its own (its frame is small) and on any instruction set alike.
IMG_DXT_ALIGN void EncodeUniform(uint32_t words[2], const Taking & taking) {
    const uint32_t outside = Spread(~taking.inside & 0xFFFF);
    const bool full = taking.count == kPixels;
    // Bit 25 tells a kept answer from an empty slot.
    const uint64_t key = (taking.first & 0xFFFFFF) | uint32_t(full) << 24 | 1u << 25;
    std::atomic<uint64_t> & slot = s_kept[(key * 0x9E3779B1u & 0xFFFFFFFF) >> 22];
    uint64_t answer = slot.load(std::memory_order_relaxed);
    if (answer >> 34 != key) {
        answer = (full ? SearchUniform<4>(taking.first, taking.count) : SearchUniform<3>(taking.first, taking.count)) |
                 key << 34;
        slot.store(answer, std::memory_order_relaxed);
    }
    words[0] = uint32_t(answer);
    words[1] = (uint32_t(answer >> 32 & 3) * 0x55555555u & ~outside) | outside;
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
    const uint32_t fitted = FitEndpoints(block);
    if (groups < 4)
        Compact(block);
    const uint32_t best = Search(
        fitted, block.count, block.count * 524288,
        [&](uint32_t pair, uint32_t bound) __attribute__((always_inline)) {
            e = EntriesOf(pair);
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
    MaskOf(block, pixels, taking);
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

IMG_DXT_ALIGN void EncodeColorPortable(uint32_t words[2], const uint32_t pixels[16],
                                       const Taking & taking) {
    EncodeColor<false, false>(words, pixels, taking);
}

[[gnu::target("sse4.1")]] IMG_DXT_ALIGN void EncodeColorSse41(uint32_t words[2], const uint32_t pixels[16],
                                                              const Taking & taking) {
    EncodeColor<true, false>(words, pixels, taking);
}

[[gnu::target("avx2")]] IMG_DXT_ALIGN void EncodeColorAvx2(uint32_t words[2], const uint32_t pixels[16],
                                                           const Taking & taking) {
    EncodeColor<true, true>(words, pixels, taking);
}

} // namespace IImgDxt

ImgDxtYcc ImgDxtRgbToYcc(uint32_t r, uint32_t g, uint32_t b) {
    int32_t R = int32_t(r), G = int32_t(g), B = int32_t(b);
    return {uint32_t(13992 * R + 47053 * G + 4748 * B), uint32_t(32897 * B - 7540 * R - 25356 * G + 8388480),
            uint32_t(32897 * R - 29881 * G - 3015 * B + 8388480)};
}

ImgDxtRgb ImgDxtYccToRgb(const ImgDxtYcc & ycc) {
    return IImgDxt::YccToRgb(ycc);
}

namespace IImgDxt {

// The blocks with pixels that take part: flat ones (common) are told apart before the search's
// large frame is set up.
[[gnu::noinline]] IMG_DXT_ALIGN void EncodeTaking(uint32_t words[2], const uint32_t pixels[kPixels],
                                                  uint32_t inside) {
    const Taking taking = TakingOf(pixels, inside);
    if (taking.uniform) {
        EncodeUniform(words, taking);
    } else if (s_level == kAvx2) {
        EncodeColorAvx2(words, pixels, taking);
    } else if (s_level == kSse41) {
        EncodeColorSse41(words, pixels, taking);
    } else {
        EncodeColorPortable(words, pixels, taking);
    }
}

// A colour block's two words: the endpoints, then the indices. Nothing to fit when every pixel
// is left out (transparent areas, common): answered here, with a small frame.
IMG_DXT_ALIGN void EncodeColorWords(uint32_t words[2], const uint32_t pixels[kPixels], uint32_t threshold) {
    const uint32_t inside = InsideOf(pixels, threshold);
    if (inside) {
        EncodeTaking(words, pixels, inside);
        return;
    }
    uint32_t c = ImgPrecReduce8To5[Red(pixels[0])] << 11 | ImgPrecReduce8To6[Green(pixels[0])] << 5 |
                 ImgPrecReduce8To5[Blue(pixels[0])];
    words[0] = (c ? c - 1 : 0) | (c ? c : 1) << 16;
    words[1] = 0xFFFFFFFF;
}

} // namespace IImgDxt

void ImgDxtEncodeColorBlock(uint32_t endpoints[2], uint32_t * indices, const uint32_t pixels[16],
                            uint32_t threshold) {
    uint32_t words[2];
    IImgDxt::EncodeColorWords(words, pixels, threshold);
    endpoints[0] = words[0] & 0xFFFF;
    endpoints[1] = words[0] >> 16;
    *indices = words[1];
}

#ifdef OV_DEV
bool ImgDxtTestUseSse41(bool on) {
    const bool has = IImgDxt::CpuHasSse41();
    IImgDxt::s_level = on && has ? IImgDxt::kSse41 : IImgDxt::kPortable;
    return has;
}

bool ImgDxtTestUseAvx2(bool on) {
    const bool has = IImgDxt::CpuHasAvx2();
    IImgDxt::s_level = on && has ? IImgDxt::kAvx2 : IImgDxt::kPortable;
    return has;
}
#endif
