// Requantisation of the quantized values into lines, and the joint-stereo processing.
#include "Engine/Sound/Mp3/Mp3Internal.h"
#include "Engine/Sound/Mp3/Mp3Tables.h"

#include <algorithm>
#include <cstring>

namespace IMp3Requant {

// Extra attenuation steps per long band, added to the coded scale factors when preflag is set.
// They start at band 11, so only the upper bands change.
constexpr uint8_t PRETAB[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
constexpr float SQRT_HALF = 0.70710677f;

// Each value holds its magnitude in the low 14 bits, which index the 4/3 power table, and its sign
// in bit 14.
void Scale(const uint16_t * q, float * out, uint32_t count, float gain) {
    const float * power = g_mp3Tables.power;
    // The sign bit moves into the float's: signs are random, a branch on them mispredicts.
    for (uint32_t i = 0; i < count; ++i) {
        const float v = power[q[i] & 0x3FFF] * gain;
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        // Bit 14 moved up by 17 lands on bit 31, the float's sign. For q = 0x4002 the magnitude is
        // 2, power gives about 2.52, and the result is -2.52 * gain.
        bits ^= uint32_t(q[i] & 0x4000) << 17;
        std::memcpy(out + i, &bits, 4);
    }
}

// One band's lines, contiguous in coded order: middle/side, intensity or neither.
struct Band {
    // Offsets into a channel's 576 lines. For a short block this is one window of one band, not
    // the whole band.
    uint32_t begin, count;
    uint32_t position;      // intensity position
};

// Works in place, so both inputs are read before either is overwritten. The factor keeps the
// pair's energy: m = 1, s = 0 gives 0.707 in both channels.
void MiddleSide(float * l, float * r, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const float m = l[i];
        const float s = r[i];
        l[i] = (m + s) * SQRT_HALF;
        r[i] = (m - s) * SQRT_HALF;
    }
}

// Intensity takes the left lines as the only source and overwrites the right ones with a scaled
// copy. A band that is not intensity coded, or whose position has no ratio, falls back to
// middle/side if that mode bit is set, and otherwise stays as it is.
void StereoBand(Mp3Decoder * decoder, uint32_t gr, const Band & band, bool intensity) {
    float * l = decoder->lines[0] + band.begin;
    float * r = decoder->lines[1] + band.begin;
    const bool ms = decoder->header.modeExtension & 2;
    const uint32_t pos = band.position;
    const bool mpeg1 = decoder->header.id;
    // MPEG-1 positions from 7 up have no ratio; MPEG-2 has one for every position.
    if (intensity && mpeg1 && pos >= 7)
        intensity = false;
    if (!intensity) {
        if (ms)
            MiddleSide(l, r, band.count);
        return;
    }
    float kl;
    float kr;
    if (mpeg1) {
        kl = g_mp3Tables.intensityMpeg1[pos][0];
        kr = g_mp3Tables.intensityMpeg1[pos][1];
    } else {
        // The lowest bit of the right channel's scalefacCompress chooses the step, 2^-0.25 or
        // 2^-0.5. ReadMpeg2 shifts that same bit out before it derives the field widths.
        const float * io = g_mp3Tables.intensityMpeg2[decoder->side.gr[gr][1].scalefacCompress & 1];
        // Odd positions attenuate the left channel, even ones the right. Position 3 gives kl =
        // io[2], kr = 1; position 4 gives kl = 1, kr = io[2]; position 0 leaves both at 1.
        kl = pos & 1 ? io[(pos + 1) / 2] : 1.0f;
        kr = pos & 1 ? 1.0f : io[pos / 2];
    }
    for (uint32_t i = 0; i < band.count; ++i) {
        const float v = l[i];
        l[i] = v * kl;
        r[i] = v * kr;
    }
}

} // namespace IMp3Requant

using namespace IMp3Requant;

const Mp3BandTable & Mp3Bands(const Mp3Decoder * decoder) {
    const Mp3Header & h = decoder->header;
    // Three tables per version: MPEG-1 at 0, MPEG-2 at 3, MPEG-2.5 at 6. The mpeg25 flag is tested
    // first, and frequencyIndex has to be below 3 to stay within its group.
    return g_mp3Tables.bands[(h.mpeg25 ? 6 : h.id ? 0 : 3) + h.frequencyIndex];
}

// Needs the granule's scale factors already read, since that step also fills in preflag for some
// MPEG-2 granules. Lines from nonZeroLines up come out as zero.
void Mp3Requantise(Mp3Decoder * decoder, uint32_t gr, uint32_t ch) {
    const Mp3GranuleChannel & gc = decoder->side.gr[gr][ch];
    const Mp3BandTable & bands = Mp3Bands(decoder);
    const uint16_t * q = decoder->quantized[gr][ch];
    float * out = decoder->lines[ch];
    const uint32_t lines = decoder->nonZeroLines[gr][ch];
    std::memset(out, 0, sizeof(decoder->lines[ch]));
    const float global = g_mp3Tables.globalGain[gc.globalGain & 255];
    const uint32_t shift = gc.scalefacScale;
    const uint8_t * sl = decoder->scalefacLong[gr][ch];
    const uint32_t pre = gc.preflag;
    // longEnd is the line where the long bands stop. shortFrom is set to a line number too, but
    // serves below only as a flag for a mixed block.
    uint32_t shortFrom = 0;
    uint32_t longEnd = 0;
    if (!Mp3IsShort(gc))
        longEnd = 576;
    else if (Mp3IsMixed(gc))
        longEnd = shortFrom = 3u * bands.shortEdges[3];
    for (uint32_t sfb = 0; sfb < 22 && bands.longEdges[sfb] < std::min(longEnd, lines); ++sfb) {
        const uint32_t begin = bands.longEdges[sfb];
        const uint32_t end = std::min<uint32_t>({bands.longEdges[sfb + 1], longEnd, lines});
        // Each step is a factor of 2^-0.5, and scalefacScale doubles the step. A scale factor of 3
        // with preflag in band 11 makes 4, so 2^-2; with the shift the index is 8, so 2^-4.
        const float gain = global * g_mp3Tables.gainHalf[(sl[sfb] + pre * PRETAB[sfb]) << shift];
        Scale(q + begin, out + begin, end - begin, gain);
    }
    if (longEnd == 576)
        return;
    const uint8_t (*ss)[3] = decoder->scalefacShort[gr][ch];
    // In a mixed block the long bands already cover short bands 0 to 2, so the short ones start at
    // 3.
    for (uint32_t sfb = shortFrom ? 3 : 0; sfb < 13; ++sfb) {
        const uint32_t width = bands.shortEdges[sfb + 1] - bands.shortEdges[sfb];
        for (uint32_t w = 0; w < 3; ++w) {
            // A band's three windows lie one after the other. With short edges 16 and 22 the width
            // is 6, so window 1 starts at 3 * 16 + 6 = 54.
            const uint32_t begin = 3u * bands.shortEdges[sfb] + w * width;
            // Later windows start higher still, so none of them has coded lines either.
            if (begin >= lines)
                break;
            const float gain = global * g_mp3Tables.gainTwo[gc.subblockGain[w]] *
                               g_mp3Tables.gainHalf[ss[sfb][w] << shift];
            Scale(q + begin, out + begin, std::min(width, lines - begin), gain);
        }
    }
}

// Runs after both channels of the granule are requantised, because it rewrites their lines in
// place. The right channel's block type, scale factors and quantized values decide the band
// layout, the intensity positions and where intensity starts.
void Mp3Stereo(Mp3Decoder * decoder, uint32_t gr) {
    const Mp3Header & h = decoder->header;
    if (decoder->channels != 2 || h.mode != 1 || !h.modeExtension)
        return;
    const Mp3GranuleChannel & gc = decoder->side.gr[gr][1];
    const Mp3BandTable & bands = Mp3Bands(decoder);
    const bool intensity = h.modeExtension & 1;
    const bool mpeg1 = h.id;
    uint32_t * nz = decoder->nonZeroLines[gr];
    const uint32_t rightEnd = nz[1];
    const uint32_t lines = std::max(nz[0], nz[1]);
    const uint8_t * sl = decoder->scalefacLong[gr][1];
    const uint8_t (*ss)[3] = decoder->scalefacShort[gr][1];
    const uint16_t * q = decoder->quantized[gr][1];

    uint32_t longEnd = 576;
    // With 13 the short loops do not run at all, which is the long block's case.
    uint32_t shortFrom = 13;
    if (Mp3IsShort(gc)) {
        shortFrom = Mp3IsMixed(gc) ? 3 : 0;
        longEnd = shortFrom ? 3u * bands.shortEdges[3] : 0;
    }
    // Short bands: intensity above the right channel's last non-zero band, window by window.
    bool shortNonZero = false;
    for (uint32_t w = 0; w < 3 && shortFrom < 13; ++w) {
        uint32_t firstIntensity = shortFrom;
        // The test on sfb + 1 lets the unsigned counter pass below zero: with shortFrom = 0, sfb
        // wraps after band 0, sfb + 1 becomes 0 and the loop ends.
        for (uint32_t sfb = 12; sfb + 1 > shortFrom; --sfb) {
            const uint32_t width = bands.shortEdges[sfb + 1] - bands.shortEdges[sfb];
            const uint32_t begin = 3u * bands.shortEdges[sfb] + w * width;
            // Looks at the full band width without regard to nonZeroLines, so values past the
            // coded end must be zero or they would push the intensity start up.
            if (std::any_of(q + begin, q + begin + width, [](uint16_t v) { return v != 0; })) {
                firstIntensity = sfb + 1;
                shortNonZero = true;
                break;
            }
        }
        for (uint32_t sfb = shortFrom; sfb < 13; ++sfb) {
            const uint32_t width = bands.shortEdges[sfb + 1] - bands.shortEdges[sfb];
            // The last short band has no coded scale factor, so it takes the position of band 11.
            const uint32_t position = ss[std::min(sfb, 11u)][w];
            const Band band{3u * bands.shortEdges[sfb] + w * width, width, position};
            StereoBand(decoder, gr, band, intensity && sfb >= firstIntensity);
        }
    }
    // Long bands (all of a long block, the low part of a mixed one).
    const uint32_t longBands = longEnd == 576 ? 22 : (mpeg1 ? 8 : 6);
    uint32_t firstIntensity = 0;
    // Stops at the first band that starts at or after the right channel's end. With edges 90 and
    // 110 and rightEnd = 100, the band from 90 still counts as coded and intensity starts at the
    // one from 110.
    while (firstIntensity < longBands && bands.longEdges[firstIntensity] < rightEnd)
        ++firstIntensity;
    // In a mixed block the short lines lie above the long ones, so a non-zero short value puts the
    // whole long part below the intensity limit.
    if (shortNonZero)
        firstIntensity = longBands;
    for (uint32_t sfb = 0; sfb < longBands; ++sfb) {
        const uint32_t begin = bands.longEdges[sfb];
        const uint32_t end = std::min<uint32_t>(bands.longEdges[sfb + 1], longEnd);
        // A purely short block has longEnd = 0 and leaves here at the first band.
        if (begin >= end)
            break;
        // Band 21 has no coded scale factor either and takes the position of band 20.
        const Band band{begin, end - begin, sl[std::min(sfb, 20u)]};
        if (sfb >= firstIntensity)
            StereoBand(decoder, gr, band, intensity);
        else if (begin < lines)
            StereoBand(decoder, gr, band, false);
    }
    // Both channels now reach as far as either did.
    nz[0] = nz[1] = lines;
}
