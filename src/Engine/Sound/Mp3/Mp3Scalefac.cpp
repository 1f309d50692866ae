// Scale factors: MPEG-1 with the granules' shared groups, MPEG-2 and 2.5 with their partitions.
#include "Engine/Sound/Mp3/Mp3Internal.h"
#include "Engine/Sound/Mp3/Mp3Tables.h"

#include <cstring>

namespace IMp3Scalefac {

// Field widths in bits, indexed by the 4-bit scalefacCompress: SLEN1 for the lower bands, SLEN2
// for the upper. Value 11 gives 3 and 1, so an unshared long block takes 11 * 3 + 10 * 1 = 43
// bits.
constexpr uint8_t SLEN1[16] = {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
constexpr uint8_t SLEN2[16] = {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3};
// The long bands each scfsi bit covers, bit 3 first.
constexpr uint8_t SCFSI_GROUPS[5] = {0, 6, 11, 16, 21};
// Scale factors per partition: [table][long, short, mixed][partition]; short counts are per window.
constexpr uint8_t PARTITIONS[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},
    {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}},
    {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},
    {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

// Reads in bitstream order, so the order of the loops is part of the format. Only the array that
// matches the block type is written, both for a mixed block.
void ReadMpeg1(Mp3Decoder * decoder, uint32_t gr, uint32_t ch, Mp3BitReader * reader) {
    const Mp3GranuleChannel & gc = decoder->side.gr[gr][ch];
    uint8_t * sl = decoder->scalefacLong[gr][ch];
    uint8_t (*ss)[3] = decoder->scalefacShort[gr][ch];
    const uint32_t slen1 = SLEN1[gc.scalefacCompress & 15];
    const uint32_t slen2 = SLEN2[gc.scalefacCompress & 15];
    if (Mp3IsShort(gc)) {
        uint32_t sfb = 0;
        // Eight long bands span the same 36 lines as short bands 0 to 2, hence the jump to 3.
        if (Mp3IsMixed(gc)) {
            for (; sfb < 8; ++sfb)
                sl[sfb] = uint8_t(reader->Get(slen1));
            sfb = 3;
        }
        for (; sfb < 12; ++sfb)
            for (uint32_t w = 0; w < 3; ++w)
                ss[sfb][w] = uint8_t(reader->Get(sfb < 6 ? slen1 : slen2));
        // The last short band is not coded; zero keeps Mp3Requantise from attenuating it.
        ss[12][0] = ss[12][1] = ss[12][2] = 0;
        return;
    }
    for (uint32_t group = 0; group < 4; ++group) {
        // A shared group takes no bits and copies granule 0, which therefore has to be read before
        // granule 1. Bit 3 of scfsi stands for group 0.
        const bool shared = gr == 1 && (decoder->side.scfsi[ch] >> (3 - group) & 1);
        for (uint32_t sfb = SCFSI_GROUPS[group]; sfb < SCFSI_GROUPS[group + 1]; ++sfb)
            sl[sfb] = shared ? decoder->scalefacLong[0][ch][sfb] : uint8_t(reader->Get(group < 2 ? slen1 : slen2));
    }
    sl[21] = 0;
}

// One scalefacCompress value packs up to four field widths and the choice of partition table. The
// right channel of an intensity frame splits the value differently, as its scale factors are
// positions.
void ReadMpeg2(Mp3Decoder * decoder, uint32_t gr, uint32_t ch, Mp3BitReader * reader) {
    Mp3GranuleChannel & gc = decoder->side.gr[gr][ch];
    const bool intensity = ch == 1 && decoder->header.mode == 1 && (decoder->header.modeExtension & 1);
    uint32_t sfc = gc.scalefacCompress;
    uint32_t slen[4] = {};
    uint32_t table;
    if (!intensity) {
        if (sfc < 400) {
            // For sfc = 300, sfc >> 4 is 18, which gives widths 3 and 3; the low four bits are 12,
            // which gives 3 and 0.
            slen[0] = (sfc >> 4) / 5;
            slen[1] = (sfc >> 4) % 5;
            slen[2] = (sfc & 15) >> 2;
            slen[3] = sfc & 3;
            table = 0;
        } else if (sfc < 500) {
            sfc -= 400;
            slen[0] = (sfc >> 2) / 5;
            slen[1] = (sfc >> 2) % 5;
            slen[2] = sfc & 3;
            table = 1;
        } else {
            sfc -= 500;
            slen[0] = sfc / 3;
            slen[1] = sfc % 3;
            table = 2;
            // Here preflag follows from the value range, and Mp3Requantise picks it up from the
            // side information later.
            gc.preflag = 1;
        }
    } else {
        // The dropped bit is not part of the widths; StereoBand uses it to pick the ratio table.
        sfc >>= 1;
        if (sfc < 180) {
            // For sfc = 100 the widths are 100 / 36 = 2, 28 / 6 = 4 and 28 % 6 = 4.
            slen[0] = sfc / 36;
            slen[1] = sfc % 36 / 6;
            slen[2] = sfc % 36 % 6;
            table = 3;
        } else if (sfc < 244) {
            sfc -= 180;
            slen[0] = (sfc & 63) >> 4;
            slen[1] = (sfc & 15) >> 2;
            slen[2] = sfc & 3;
            table = 4;
        } else {
            sfc -= 244;
            slen[0] = sfc / 3;
            slen[1] = sfc % 3;
            table = 5;
        }
    }
    const bool isShort = Mp3IsShort(gc);
    const bool mixed = Mp3IsMixed(gc);
    const uint8_t * counts = PARTITIONS[table][isShort ? (mixed ? 2 : 1) : 0];
    // Values in coded order: the long bands of a mixed block, then short bands window by window.
    uint8_t values[39] = {};
    // Every row of PARTITIONS adds up to 21 for long, 36 for short or 33 for mixed blocks, so n
    // stays within the 39 values.
    uint32_t n = 0;
    for (uint32_t part = 0; part < 4; ++part)
        for (uint32_t i = 0; i < counts[part]; ++i, ++n)
            values[n] = uint8_t(reader->Get(slen[part]));
    uint8_t * sl = decoder->scalefacLong[gr][ch];
    uint8_t (*ss)[3] = decoder->scalefacShort[gr][ch];
    // Both arrays are cleared so that the uncoded last bands, long 21 and short 12, read as zero.
    std::memset(sl, 0, 22);
    std::memset(ss, 0, 13 * 3);
    uint32_t k = 0;
    if (isShort) {
        uint32_t sfb = 0;
        if (mixed) {
            // Six long bands here, not the eight of MPEG-1, since these rates have wider low
            // bands. With nine short bands of three windows that makes 6 + 27 = 33 values.
            for (; sfb < 6; ++sfb, ++k)
                sl[sfb] = values[k];
            sfb = 3;
        }
        for (; sfb < 12 && k + 3 <= n; ++sfb)
            for (uint32_t w = 0; w < 3; ++w, ++k)
                ss[sfb][w] = values[k];
    } else {
        for (uint32_t sfb = 0; sfb < 21 && k < n; ++sfb, ++k)
            sl[sfb] = values[k];
    }
}

} // namespace IMp3Scalefac

using namespace IMp3Scalefac;

// The block type counts only when window switching is on; without it the block is treated as long
// whatever the field holds.
bool Mp3IsShort(const Mp3GranuleChannel & gc) {
    return gc.windowSwitching && gc.blockType == 2;
}

bool Mp3IsMixed(const Mp3GranuleChannel & gc) {
    return Mp3IsShort(gc) && gc.mixedBlock;
}

// Advances the shared reader, so calls must follow the stream's order of granules and channels.
void Mp3ReadScalefactors(Mp3Decoder * decoder, uint32_t gr, uint32_t ch, Mp3BitReader * reader) {
    if (decoder->header.id)
        ReadMpeg1(decoder, gr, ch, reader);
    else
        ReadMpeg2(decoder, gr, ch, reader);
}
