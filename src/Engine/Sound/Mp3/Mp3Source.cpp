/*
 * Copies bytes out of the in-memory stream and assembles bits, most significant first, from byte
 * buffers.
 */
#include "Engine/Sound/Mp3/Mp3Internal.h"

#include <algorithm>
#include <cstring>

// Clamping the position first keeps dataSize - pos from wrapping. Near the end it returns fewer
// than n bytes, past it 0.
size_t Mp3SourceRead(Mp3Decoder * decoder, void * dest, size_t n) {
    const size_t pos = std::min(decoder->readPos, decoder->dataSize);
    const size_t count = std::min(n, decoder->dataSize - pos);
    if (count)
        std::memcpy(dest, decoder->data + pos, count);
    decoder->readPos = pos + count;
    return count;
}

uint32_t Mp3GetBits(const uint8_t * buffer, uint32_t * bitPos, uint32_t n) {
    if (!n)
        return 0;
    // The bytes the n bits touch (at most four), and no further.
    const uint32_t first = *bitPos >> 3;
    const uint32_t end = *bitPos + n;
    uint64_t v = 0;
    for (uint32_t i = first; i < (end + 7) >> 3; ++i)
        v = v << 8 | buffer[i];
    *bitPos = end;
    // Drops the bits after the field, then masks those before it: bitPos 6 and n = 4 end at 10, so
    // the shift is 6 and the mask 15.
    return uint32_t(v >> ((8 - (end & 7)) & 7)) & ((1u << n) - 1);
}

// Bytes at or past size read as zero, so the result always has 64 bits.
uint64_t Mp3LoadBitsNearEnd(const uint8_t * data, uint32_t size, uint32_t byte) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < 8; ++i)
        v = v << 8 | (byte + i < size ? data[byte + i] : 0);
    return v;
}
