#include "Engine/Sound/Mp3/Mp3Internal.h"
#include "Base/rtl/EdError.h"

#include <cstring>

namespace IMp3Reservoir {

constexpr uint32_t SHIFT_AT = MP3_RESERVOIR_BYTES - 4;
constexpr uint32_t SHIFT_BYTES = MP3_RESERVOIR_BYTES / 2;

} // namespace IMp3Reservoir

using namespace IMp3Reservoir;

void Mp3ReservoirFill(Mp3Decoder * decoder) {
    const uint32_t length = decoder->mainDataLength;
    if (decoder->reservoirWritePos + length >= SHIFT_AT) {
        // A frame's main data is far smaller than half the reservoir, so the kept half holds it.
        ASSERT(decoder->reservoirWritePos >= SHIFT_BYTES);
        std::memmove(decoder->reservoir, decoder->reservoir + SHIFT_BYTES, SHIFT_BYTES);
        decoder->reservoirWritePos -= SHIFT_BYTES;
        decoder->reservoirBitPos -= int32_t(SHIFT_BYTES * 8);
    }
    const uint32_t start = decoder->reservoirWritePos;
    ASSERT(start + length <= MP3_RESERVOIR_BYTES);
    decoder->readPos = decoder->streamPos;
    const size_t got = Mp3SourceRead(decoder, decoder->reservoir + start, length);
    // A cut stream leaves the end of its last frame silent.
    std::memset(decoder->reservoir + start + got, 0, length - got);
    decoder->streamPos += length;
    decoder->reservoirWritePos = start + length;
    decoder->reservoirBitPos = (int32_t(start) - int32_t(decoder->side.mainDataBegin)) * 8;
}
