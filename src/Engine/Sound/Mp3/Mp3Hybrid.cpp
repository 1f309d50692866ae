// Reordering of short blocks, alias reduction and the inverse transforms with overlap-add.
#include "Engine/Sound/Mp3/Mp3Internal.h"
#include "Engine/Sound/Mp3/Mp3Tables.h"

#include <cstring>

namespace IMp3Hybrid {

// Short-block lines go from band, window, frequency to band, frequency, window.
void Reorder(float * lines, const Mp3BandTable & bands, uint32_t fromBand) {
    float sorted[576];
    // With a width of 4, the line at window 1, frequency 2 moves from base + 6 to base + 7.
    const uint32_t start = 3u * bands.shortEdges[fromBand];
    for (uint32_t sfb = fromBand; sfb < 13; ++sfb) {
        const uint32_t base = 3u * bands.shortEdges[sfb];
        const uint32_t width = bands.shortEdges[sfb + 1] - bands.shortEdges[sfb];
        for (uint32_t w = 0; w < 3; ++w)
            for (uint32_t i = 0; i < width; ++i)
                sorted[base + 3 * i + w] = lines[base + w * width + i];
    }
    std::memcpy(lines + start, sorted + start, (576 - start) * sizeof(float));
}

// 18 lines to 36 windowed samples.
void LongTransform(const float * in, const float * window, float out[36], Mp3ImdctSumsFunc sums) {
    float sum[18];
    sums(in, sum);
    // Each sum serves two outputs by symmetry: sum[0] gives out[0] and, negated, out[17]; sum[9]
    // gives out[18] and out[35].
    for (uint32_t i = 0; i < 9; ++i) {
        out[i] = sum[i] * window[i];
        out[17 - i] = -sum[i] * window[17 - i];
        out[18 + i] = sum[9 + i] * window[18 + i];
        out[35 - i] = sum[9 + i] * window[35 - i];
    }
}

// The first half onto the overlap, the odd subbands' odd samples changing sign; the second half
// is the next overlap.
void OverlapAdd(const float out[36], float (*overlap)[32], float samples[18][32], uint32_t sb) {
    for (uint32_t i = 0; i < 18; ++i) {
        // The old overlap must be read before the last line of the loop replaces it.
        const float v = out[i] + overlap[i][sb];
        samples[i][sb] = i & sb & 1 ? -v : v;
        overlap[i][sb] = out[18 + i];
    }
}

// Three interleaved windows of 6 lines to 36 samples: each 12-sample window six apart from 6.
void ShortTransform(const float * in, float out[36]) {
    // The windows cover outputs 6 to 17, 12 to 23 and 18 to 29, so neighbours add up where they
    // meet, and the first and last six outputs stay zero.
    std::memset(out, 0, 36 * sizeof(float));
    for (uint32_t w = 0; w < 3; ++w) {
        float sum[12] = {};
        for (uint32_t k = 0; k < 6; ++k) {
            // Relies on Reorder having interleaved the three windows.
            const float v = in[3 * k + w];
            const float * c = g_mp3Tables.imdctShort[k];
            for (uint32_t i = 0; i < 12; ++i)
                sum[i] += v * c[i];
        }
        for (uint32_t i = 0; i < 12; ++i)
            out[6 + 6 * w + i] += sum[i] * g_mp3Tables.shortWindow[i];
    }
}

} // namespace IMp3Hybrid

using namespace IMp3Hybrid;

// Splits the transform into two 9 by 9 products, 162 multiplications where a direct 18 by 18 one
// takes 324. Neighbouring lines are added first: even[1] is in[2] + in[1] and odd[1] is in[3] +
// in[2].
void Mp3ImdctSumsPortable(const float in[18], float sum[18]) {
    float even[9];
    float odd[9];
    even[0] = in[0];
    for (uint32_t m = 0; m < 9; ++m) {
        if (m)
            even[m] = in[2 * m] + in[2 * m - 1];
        odd[m] = in[2 * m + 1] + in[2 * m];
    }
    float e[9] = {};
    float o[9] = {};
    for (uint32_t m = 0; m < 9; ++m)
        for (uint32_t j = 0; j < 9; ++j) {
            e[j] += even[m] * g_mp3Tables.imdctEven[m][j];
            o[j] += odd[m] * g_mp3Tables.imdctOdd[m][j];
        }
    // The difference of the two halves gives the first nine sums, their total the last nine.
    for (uint32_t j = 0; j < 9; ++j) {
        sum[j] = (e[j] - o[j]) * g_mp3Tables.imdctScale[0][j];
        sum[9 + j] = (e[j] + o[j]) * g_mp3Tables.imdctScale[1][j];
    }
}

void Mp3AliasPortable(float * lines, uint32_t boundaries) {
    const float * cs = g_mp3Tables.aliasCs;
    const float * ca = g_mp3Tables.aliasCa;
    for (uint32_t sb = 1; sb <= boundaries; ++sb) {
        float * edge = lines + 18 * sb;
        for (uint32_t i = 0; i < 8; ++i) {
            // The cast keeps the index signed; unsigned arithmetic would wrap to a huge offset.
            // Both values are read before either is overwritten.
            const float lo = edge[-1 - int32_t(i)];
            const float hi = edge[i];
            edge[-1 - int32_t(i)] = lo * cs[i] - hi * ca[i];
            edge[i] = hi * cs[i] + lo * ca[i];
        }
    }
}

void Mp3ImdctLong4Portable(const float * lines, uint32_t blockType, float (*overlap)[32], float samples[18][32],
                           uint32_t sb) {
    // The lines pointer already starts at subband sb, while overlap and samples are indexed by the
    // full subband number.
    for (uint32_t b = 0; b < 4; ++b) {
        float out[36];
        LongTransform(lines + 18 * b, g_mp3Tables.window[blockType], out, Mp3ImdctSumsPortable);
        OverlapAdd(out, overlap, samples, sb + b);
    }
}

void Mp3Hybrid(Mp3Decoder * decoder, uint32_t gr, uint32_t ch, uint32_t subbands, float samples[18][32]) {
    const Mp3GranuleChannel & gc = decoder->side.gr[gr][ch];
    float * lines = decoder->lines[ch];
    const bool isShort = Mp3IsShort(gc);
    const bool mixed = Mp3IsMixed(gc);
    const Mp3Kernels & kernels = g_mp3Kernels;
    // Short blocks get no alias reduction, except at the single boundary between the two long
    // subbands of a mixed block.
    if (isShort) {
        Reorder(lines, Mp3Bands(decoder), mixed ? 3 : 0);
        if (mixed)
            kernels.alias(lines, 1);
    } else {
        // The test keeps zero subbands from wrapping to a huge boundary count.
        kernels.alias(lines, subbands ? subbands - 1 : 0);
    }
    const uint32_t blockType = gc.windowSwitching && !isShort ? gc.blockType : 0;
    const float * blockWindow = g_mp3Tables.window[blockType];
    float (*overlap)[32] = decoder->overlap[ch];
    uint32_t sb = 0;
    // Ten subbands run as two groups of four, and the loop below then takes subbands 8 and 9 one
    // by one.
    if (!isShort)
        for (; sb + 4 <= subbands; sb += 4)
            kernels.imdctLong4(lines + 18 * sb, blockType, overlap, samples, sb);
    for (; sb < subbands; ++sb) {
        float out[36];
        if (isShort && !(mixed && sb < 2))
            ShortTransform(lines + 18 * sb, out);
        else
            LongTransform(lines + 18 * sb, isShort ? g_mp3Tables.window[0] : blockWindow, out, kernels.imdctSums);
        OverlapAdd(out, overlap, samples, sb);
    }
    // Subbands without lines would transform to zero, so their output is just the previous
    // granule's overlap with the usual sign change. Skipping them would lose that tail and leave
    // stale overlap for the next granule.
    for (uint32_t i = 0; i < 18; ++i)
        for (uint32_t b = subbands; b < 32; ++b) {
            samples[i][b] = i & b & 1 ? -overlap[i][b] : overlap[i][b];
            overlap[i][b] = 0;
        }
}
