#include "Engine/Sound/Mp3/Mp3Internal.h"

#include <algorithm>
#include <cstring>

size_t Mp3SourceRead(Mp3Decoder * decoder, void * dest, size_t n) {
    const size_t pos = std::min(decoder->readPos, decoder->dataSize);
    const size_t count = std::min(n, decoder->dataSize - pos);
    if (count)
        std::memcpy(dest, decoder->data + pos, count);
    decoder->readPos = pos + count;
    return count;
}

uint32_t Mp3GetBits(const uint8_t * buffer, uint32_t * bitPos, uint32_t n) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t pos = *bitPos + i;
        value = value << 1 | (buffer[pos >> 3] >> (7 - (pos & 7)) & 1);
    }
    *bitPos += n;
    return value;
}
