// MPEG audio Layer III decoder (MPEG-1, MPEG-2 and MPEG-2.5): portable, allocates nothing.
#pragma once
#include <cstddef>
#include <cstdint>

// The PCM format of a stream: the layout of the Windows wave format record.
#pragma pack(push, 2)
struct Mp3PcmFormat {
    uint16_t formatTag;       // 1: PCM
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;   // 16
    uint16_t extraSize;       // 0
};
#pragma pack(pop)
static_assert(sizeof(Mp3PcmFormat) == 18);

constexpr uint32_t MP3_RESERVOIR_BYTES = 8192;
constexpr uint32_t MP3_OUTPUT_BYTES = 2 * 576 * 2 * 2;
constexpr uint32_t MP3_SIDE_INFO_MAX = 32;
constexpr int32_t MP3_SYNC_CONTINUE = -1;

// The fields of one frame header as the stream codes them.
struct Mp3Header {
    uint8_t mpeg25;        // the first bit after the 11-bit sync was 0
    uint8_t id;            // 1 MPEG-1, 0 the lower sampling frequencies
    uint8_t layer;         // coded: 1 is Layer III
    uint8_t protection;    // 0: a CRC follows the header
    uint8_t bitrateIndex;
    uint8_t frequencyIndex;
    uint8_t padding;
    uint8_t privateBit;
    uint8_t mode;          // 3: single channel
    uint8_t modeExtension;
    uint8_t copyright;
    uint8_t original;
    uint8_t emphasis;
};

struct Mp3ReferenceHeader {
    uint8_t mpeg25;
    uint8_t id;
    uint8_t layer;
    uint8_t protection;
    uint8_t frequencyIndex;
    uint8_t mode;
    uint8_t copyright;
    uint8_t original;
    uint8_t isSet;
};

struct Mp3GranuleChannel {
    uint16_t part23Length;
    uint16_t bigValues;
    uint16_t globalGain;
    uint16_t scalefacCompress;
    uint8_t windowSwitching;
    uint8_t blockType;
    uint8_t mixedBlock;
    uint8_t tableSelect[3];
    uint8_t subblockGain[3];
    uint8_t region0Count;
    uint8_t region1Count;
    uint8_t preflag;
    uint8_t scalefacScale;
    uint8_t count1TableSelect;
};

struct Mp3SideInfo {
    uint16_t mainDataBegin;
    uint8_t privateBits;
    uint8_t scfsi[2];                 // 4 bits per channel, MPEG-1 only
    Mp3GranuleChannel gr[2][2];       // [granule][channel]
};

struct Mp3Decoder;
using Mp3FrameFunc = bool (*)(Mp3Decoder * decoder);
using Mp3SideInfoFunc = void (*)(Mp3Decoder * decoder);

// Allocated by the caller, one per stream; Mp3Open fills it.
struct Mp3Decoder {
    // The synthesis vector V of each channel (1,024 values, a ring moved by 64 each time slot).
    alignas(16) float synthesis[2][1024];
    uint32_t synthesisOffset[2];

    // The memory source.
    const uint8_t * data;
    size_t dataSize;
    size_t readPos;

    size_t streamPos;

    // The bit reservoir: main data of recent frames.
    alignas(16) uint8_t reservoir[MP3_RESERVOIR_BYTES];
    uint32_t reservoirWritePos;   // bytes
    int32_t reservoirBitPos;      // bits; negative when the frame's main data was never received

    // Header, optional CRC and side information of the current frame.
    uint8_t sideInfoBuffer[4 + 2 + MP3_SIDE_INFO_MAX];
    uint32_t sideInfoBitPos;
    uint32_t headerSize;          // 4, or 6 with a CRC

    alignas(16) uint8_t output[MP3_OUTPUT_BYTES];
    uint32_t produced;
    uint32_t handedOut;

    Mp3Header header;
    Mp3ReferenceHeader reference;
    Mp3SideInfo side;

    uint32_t bitrate;             // bits per second
    uint32_t frequency;           // Hz
    uint32_t frameLength;         // bytes
    uint32_t mainDataLength;      // bytes
    uint32_t sideInfoLength;      // bytes
    uint32_t channels;
    uint32_t granules;

    // Filled by the reconstruction stage.
    uint8_t scalefacLong[2][2][22];
    uint8_t scalefacShort[2][2][13][3];
    alignas(16) uint16_t quantized[2][2][576];  // bit 14 the sign, the low 14 bits the magnitude
    uint32_t nonZeroLines[2][2];                // up to the last non-zero line

    // The granule being reconstructed, and each channel's overlap with the next granule (by
    // sample, then subband, as the transforms' output).
    alignas(16) float lines[2][576];
    alignas(16) float overlap[2][18][32];

    int32_t nextSyncPos;          // 0 after Mp3Open, then MP3_SYNC_CONTINUE

    Mp3FrameFunc decodeFrame;
    Mp3SideInfoFunc parseSideInfo;

    // Granules dropped for corrupt side information or Huffman data; the first one is logged.
    uint32_t corruptGranules;
};

int32_t Mp3Init();
// Finds the first valid frame; fills the format record when one is given. 1 on success, else 0.
int32_t Mp3Open(Mp3Decoder * decoder, const void * data, size_t size, Mp3PcmFormat * format);
// Decodes the next frame to *output: 1 samples written, 0 none (or the end), -2 output too small
// (that frame is lost).
int32_t Mp3DecodeFrame(Mp3Decoder * decoder, uint8_t ** output, uint32_t * freeBytes);
uint32_t Mp3GetFrameBytes(uint32_t samplesPerSec, uint32_t channels, uint32_t bytesPerSample);
