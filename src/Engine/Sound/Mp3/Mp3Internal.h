// Shared between the decoder's stages.
#pragma once
#include "Engine/Sound/Mp3/Mp3.h"

#include <cstring>

// Bytes of one granule of 16-bit PCM per channel.
constexpr uint32_t MP3_GRANULE_BYTES = 576 * 2;

// Copies at most n bytes from the memory source's read position; returns the count.
size_t Mp3SourceRead(Mp3Decoder * decoder, void * dest, size_t n);
// Finds the next valid frame from the stream position and reads its header and side information.
bool Mp3FrameSync(Mp3Decoder * decoder);
// Appends the frame's main data and places the bit read position on its start.
void Mp3ReservoirFill(Mp3Decoder * decoder);
// Reads n bits (at most 24), high bit first, at *bitPos of a buffer the caller has sized.
uint32_t Mp3GetBits(const uint8_t * buffer, uint32_t * bitPos, uint32_t n);

// Side-information parsers and the frame decoder Mp3FrameSync selects.
void Mp3ParseSideInfoMpeg1(Mp3Decoder * decoder);
void Mp3ParseSideInfoMpeg2(Mp3Decoder * decoder);
bool Mp3DecodeLayer3(Mp3Decoder * decoder);

// Mp3LoadBits64 within the last eight bytes of the data.
uint64_t Mp3LoadBitsNearEnd(const uint8_t * data, uint32_t size, uint32_t byte);
// Eight bytes from `byte`, the first the highest; zeros past the data's `size` bytes.
inline uint64_t Mp3LoadBits64(const uint8_t * data, uint32_t size, uint32_t byte) {
    if (byte + 8 > size)
        return Mp3LoadBitsNearEnd(data, size, byte);
    uint64_t v;
    std::memcpy(&v, data + byte, 8);
    return __builtin_bswap64(v);
}

// Reads the main data in the reservoir; reads past its end give zero bits.
struct Mp3BitReader {
    const uint8_t * data;
    uint32_t size;      // bytes
    uint32_t pos;       // bits

    // The next 32 bits, high bit first.
    uint32_t Peek32() const { return uint32_t(Mp3LoadBits64(data, size, pos >> 3) << (pos & 7) >> 32); }
    uint32_t Get(uint32_t n) {
        if (!n)
            return 0;
        const uint32_t value = Peek32() >> (32 - n);
        pos += n;
        return value;
    }
};

// The stages of one granule (Mp3Decode runs them in order).
void Mp3ReadScalefactors(Mp3Decoder * decoder, uint32_t gr, uint32_t ch, Mp3BitReader * reader);
// Fills quantized[gr][ch] up to the end of part2_3_length; false when the codes run past it or past
// line 576.
bool Mp3DecodeHuffman(Mp3Decoder * decoder, uint32_t gr, uint32_t ch, Mp3BitReader * reader, uint32_t end);
void Mp3Requantise(Mp3Decoder * decoder, uint32_t gr, uint32_t ch);
void Mp3Stereo(Mp3Decoder * decoder, uint32_t gr);
// Reordering, alias reduction and the transforms of `subbands` subbands into samples[slot][subband].
void Mp3Hybrid(Mp3Decoder * decoder, uint32_t gr, uint32_t ch, uint32_t subbands, float samples[18][32]);
// Polyphase synthesis of 18 time slots into the channel's 576 samples.
void Mp3Synthesis(Mp3Decoder * decoder, uint32_t ch, const float samples[18][32], int16_t out[576]);
// Whether a granule and channel codes short blocks, and whether mixed.
bool Mp3IsShort(const Mp3GranuleChannel & gc);
bool Mp3IsMixed(const Mp3GranuleChannel & gc);
// The band table of the stream's sampling frequency.
const struct Mp3BandTable & Mp3Bands(const Mp3Decoder * decoder);
