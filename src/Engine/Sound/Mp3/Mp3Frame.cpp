/*
 * Finds the next Layer III frame in the stream and unpacks its header and side information into
 * the decoder. The sync slides a four-byte window over the data until a header passes the checks,
 * and the first one accepted becomes the reference that later frames must match. The header then
 * fixes the frame's sizes and selects the side-information parser and frame decoder. Header,
 * optional CRC and side information lie back to back in one buffer, and on success the stream
 * position is left at the byte after them.
 */
#include "Engine/Sound/Mp3/Mp3Internal.h"

namespace IMp3Frame {

constexpr uint32_t SYNC_SCAN_LIMIT = 4096;

// Layer III bitrates in kbit/s by ID; index 0 is free format, 15 reserved.
constexpr uint16_t BITRATES[2][15] = {
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
};
// By MPEG-2.5, MPEG-2 and MPEG-1; index 3 reserved.
constexpr uint32_t FREQUENCIES[3][3] = {
    {11025, 12000, 8000},
    {22050, 24000, 16000},
    {44100, 48000, 32000},
};

Mp3Header ParseHeader(const uint8_t h[4]) {
    Mp3Header header;
    // The bit is stored inverted: clear means MPEG-2.5. A second byte of 0xFB gives mpeg25 0, id
    // 1, layer 1 (Layer III) and protection 1 (no CRC).
    header.mpeg25 = !(h[1] >> 4 & 1);
    header.id = h[1] >> 3 & 1;
    header.layer = h[1] >> 1 & 3;
    header.protection = h[1] & 1;
    header.bitrateIndex = h[2] >> 4;
    header.frequencyIndex = h[2] >> 2 & 3;
    header.padding = h[2] >> 1 & 1;
    header.privateBit = h[2] & 1;
    header.mode = h[3] >> 6;
    header.modeExtension = h[3] >> 4 & 3;
    header.copyright = h[3] >> 3 & 1;
    header.original = h[3] >> 2 & 1;
    header.emphasis = h[3] & 3;
    return header;
}

// Free format carries no main data here, and the reserved version has no frequency table:
// both are skipped like reserved values.
bool IsValid(const Mp3Header & header, const Mp3ReferenceHeader & reference) {
    // Turning away bitrate index 15 and frequency index 3 also keeps the lookups in SetFrameValues
    // inside their tables.
    if (header.layer != 1 || header.bitrateIndex == 0 || header.bitrateIndex == 15 || header.frequencyIndex == 3)
        return false;
    if (header.mpeg25 && header.id)
        return false;
    // Bitrate, padding and mode are not compared, so they may change from frame to frame.
    if (reference.isSet && (header.id != reference.id || header.mpeg25 != reference.mpeg25 ||
                            header.frequencyIndex != reference.frequencyIndex))
        return false;
    return true;
}

void SetReference(Mp3Decoder * decoder) {
    const Mp3Header & h = decoder->header;
    decoder->reference = {h.mpeg25, h.id, h.layer, h.protection, h.frequencyIndex, h.mode, h.copyright,
                          h.original, 1};
}

// Reads into the header buffer at the stream position; false on a short read.
bool ReadFrameBytes(Mp3Decoder * decoder, uint32_t offset, uint32_t n) {
    // The source reads at readPos, so the stream position is copied there first and taken back
    // afterwards.
    decoder->readPos = decoder->streamPos;
    const size_t got = Mp3SourceRead(decoder, decoder->sideInfoBuffer + offset, n);
    decoder->streamPos = decoder->readPos;
    return got == n;
}

void SetFrameValues(Mp3Decoder * decoder) {
    const Mp3Header & h = decoder->header;
    decoder->bitrate = BITRATES[h.id][h.bitrateIndex] * 1000u;
    // Row 0 is MPEG-2.5, row 1 MPEG-2 (id 0) and row 2 MPEG-1 (id 1).
    decoder->frequency = FREQUENCIES[h.mpeg25 ? 0 : h.id + 1][h.frequencyIndex];
    decoder->channels = h.mode == 3 ? 1 : 2;
    decoder->granules = h.id ? 2 : 1;
    decoder->sideInfoLength = h.id ? (decoder->channels == 1 ? 17 : 32) : (decoder->channels == 1 ? 9 : 17);
    // Whole bytes without the padding byte: 128 kbit/s at 44100 Hz gives 128000 * 144 / 44100 =
    // 417.
    decoder->frameLength = decoder->bitrate * (h.id ? 144 : 72) / decoder->frequency;
    // Signed, so that a frame shorter than its own headers ends as 0 instead of wrapping. The
    // 417-byte stereo MPEG-1 frame without CRC or padding leaves 417 - 32 - 4 = 381 bytes.
    const int64_t mainData = int64_t(h.padding) + decoder->frameLength - decoder->sideInfoLength - decoder->headerSize;
    decoder->mainDataLength = mainData > 0 ? uint32_t(mainData) : 0;
    decoder->parseSideInfo = h.id ? Mp3ParseSideInfoMpeg1 : Mp3ParseSideInfoMpeg2;
    decoder->decodeFrame = Mp3DecodeLayer3;
}

// The fields every granule and channel carries, MPEG-1 and MPEG-2 alike but for the widths.
void ParseGranuleChannel(Mp3Decoder * decoder, Mp3GranuleChannel * gc, bool mpeg1) {
    const uint8_t * buffer = decoder->sideInfoBuffer + decoder->headerSize;
    uint32_t * pos = &decoder->sideInfoBitPos;
    gc->part23Length = uint16_t(Mp3GetBits(buffer, pos, 12));
    gc->bigValues = uint16_t(Mp3GetBits(buffer, pos, 9));
    gc->globalGain = uint16_t(Mp3GetBits(buffer, pos, 8));
    gc->scalefacCompress = uint16_t(Mp3GetBits(buffer, pos, mpeg1 ? 4 : 9));
    gc->windowSwitching = uint8_t(Mp3GetBits(buffer, pos, 1));
    // Both branches consume 22 bits, so the fields after them sit at the same place either way.
    // The reads must keep this order, as each one moves the shared bit position.
    if (gc->windowSwitching) {
        gc->blockType = uint8_t(Mp3GetBits(buffer, pos, 2));
        gc->mixedBlock = uint8_t(Mp3GetBits(buffer, pos, 1));
        gc->tableSelect[0] = uint8_t(Mp3GetBits(buffer, pos, 5));
        gc->tableSelect[1] = uint8_t(Mp3GetBits(buffer, pos, 5));
        gc->tableSelect[2] = 0;
        for (uint8_t & gain : gc->subblockGain)
            gain = uint8_t(Mp3GetBits(buffer, pos, 3));
        // The counts are not sent with window switching; the Huffman stage then takes its region
        // border from the block type.
        gc->region0Count = 0;
        gc->region1Count = 0;
    } else {
        gc->blockType = 0;
        gc->mixedBlock = 0;
        for (uint8_t & table : gc->tableSelect)
            table = uint8_t(Mp3GetBits(buffer, pos, 5));
        for (uint8_t & gain : gc->subblockGain)
            gain = 0;
        gc->region0Count = uint8_t(Mp3GetBits(buffer, pos, 4));
        gc->region1Count = uint8_t(Mp3GetBits(buffer, pos, 3));
    }
    gc->preflag = mpeg1 ? uint8_t(Mp3GetBits(buffer, pos, 1)) : 0;
    gc->scalefacScale = uint8_t(Mp3GetBits(buffer, pos, 1));
    gc->count1TableSelect = uint8_t(Mp3GetBits(buffer, pos, 1));
}

// MPEG-1 codes two granules, wider fields and the scale-factor selection; the lower sampling
// frequencies one granule.
void ParseSideInfo(Mp3Decoder * decoder, bool mpeg1) {
    // Side information starts after the header and, if there is one, the CRC, which headerSize
    // already includes.
    const uint8_t * buffer = decoder->sideInfoBuffer + decoder->headerSize;
    uint32_t * pos = &decoder->sideInfoBitPos;
    *pos = 0;
    Mp3SideInfo & side = decoder->side;
    const bool mono = decoder->channels == 1;
    // The widths add up to sideInfoLength: MPEG-1 stereo takes 9 + 3 + 2 * 4 + 4 * 59 = 256 bits,
    // or 32 bytes.
    side.mainDataBegin = uint16_t(Mp3GetBits(buffer, pos, mpeg1 ? 9 : 8));
    side.privateBits = uint8_t(Mp3GetBits(buffer, pos, mpeg1 ? (mono ? 5 : 3) : (mono ? 1 : 2)));
    // Cleared first, so that no selection from an earlier frame survives where none is sent.
    side.scfsi[0] = side.scfsi[1] = 0;
    if (mpeg1)
        for (uint32_t ch = 0; ch < decoder->channels; ++ch)
            side.scfsi[ch] = uint8_t(Mp3GetBits(buffer, pos, 4));
    for (uint32_t gr = 0; gr < (mpeg1 ? 2u : 1u); ++gr)
        for (uint32_t ch = 0; ch < decoder->channels; ++ch)
            ParseGranuleChannel(decoder, &side.gr[gr][ch], mpeg1);
}

} // namespace IMp3Frame

using namespace IMp3Frame;

void Mp3ParseSideInfoMpeg1(Mp3Decoder * decoder) {
    ParseSideInfo(decoder, true);
}

void Mp3ParseSideInfoMpeg2(Mp3Decoder * decoder) {
    ParseSideInfo(decoder, false);
}

// Returns false when the data ends or the scan limit is reached before a valid header, or when the
// CRC or side information is cut short.
bool Mp3FrameSync(Mp3Decoder * decoder) {
    decoder->produced = 0;
    uint8_t window[4] = {};
    for (uint32_t scanned = 1;; ++scanned) {
        uint8_t byte;
        decoder->readPos = decoder->streamPos;
        if (scanned > SYNC_SCAN_LIMIT || !Mp3SourceRead(decoder, &byte, 1))
            return false;
        decoder->streamPos = decoder->readPos;
        window[0] = window[1];
        window[1] = window[2];
        window[2] = window[3];
        window[3] = byte;
        // The window holds four stream bytes only from the fourth read on. The sync pattern is
        // eleven set bits: the whole first byte and the top three of the second.
        if (scanned < 4 || window[0] != 0xFF || (window[1] & 0xE0) != 0xE0)
            continue;
        const Mp3Header header = ParseHeader(window);
        // A false match drops just the oldest byte, so a real header that overlaps it is still
        // found.
        if (!IsValid(header, decoder->reference))
            continue;
        decoder->header = header;
        // Set once per opened stream, from the first header accepted.
        if (!decoder->reference.isSet)
            SetReference(decoder);
        for (uint32_t i = 0; i < 4; ++i)
            decoder->sideInfoBuffer[i] = window[i];
        decoder->headerSize = 4;
        break;
    }
    // A clear protection bit means that a two-byte CRC follows the header.
    if (!decoder->header.protection) {
        // The CRC is kept with the header but not checked.
        if (!ReadFrameBytes(decoder, 4, 2))
            return false;
        decoder->headerSize = 6;
    }
    // Has to come before the next read, which needs sideInfoLength, and before the call through
    // parseSideInfo.
    SetFrameValues(decoder);
    if (!ReadFrameBytes(decoder, decoder->headerSize, decoder->sideInfoLength))
        return false;
    decoder->parseSideInfo(decoder);
    return true;
}
