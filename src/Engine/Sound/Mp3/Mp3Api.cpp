/*
 * Opens an MP3 stream held in memory and decodes it frame by frame into 16-bit PCM. The shared
 * tables must be built first, which opening and decoding both assert. Opening syncs to the first
 * valid frame to learn the format; each decode call then syncs to a frame, adds its main data to
 * the reservoir, runs the decoder the sync selected and copies the PCM out, moving the caller's
 * pointer and free count.
 */
#include "Engine/Sound/Mp3/Mp3Internal.h"
#include "Engine/Sound/Mp3/Mp3Tables.h"
#include "Base/rtl/EdError.h"

#include <cstring>

namespace IMp3Api {

bool s_initialised;

} // namespace IMp3Api

using namespace IMp3Api;

int32_t Mp3Init() {
    if (s_initialised)
        return 1;
    Mp3TablesBuild();
    s_initialised = true;
    return 1;
}

int32_t Mp3Open(Mp3Decoder * decoder, const void * data, size_t size, Mp3PcmFormat * format) {
    ASSERT(s_initialised);
    ASSERT(decoder);
    std::memset(decoder, 0, sizeof(*decoder));
    // Only the pointer is kept, so the caller's data must outlive the decoder.
    decoder->data = static_cast<const uint8_t *>(data);
    decoder->dataSize = data ? size : 0;
    if (!Mp3FrameSync(decoder))
        return 0;
    // Back to the start, so the first decode call finds this same frame again; the reference
    // header stays set.
    decoder->streamPos = 0;
    decoder->nextSyncPos = 0;
    if (format) {
        format->formatTag = 1;
        format->channels = uint16_t(decoder->channels);
        format->samplesPerSec = decoder->frequency;
        format->avgBytesPerSec = decoder->frequency * decoder->channels * 2;
        format->blockAlign = uint16_t(decoder->channels * 2);
        format->bitsPerSample = 16;
        format->extraSize = 0;
    }
    return 1;
}

int32_t Mp3DecodeFrame(Mp3Decoder * decoder, uint8_t ** output, uint32_t * freeBytes) {
    ASSERT(s_initialised);
    ASSERT(decoder && output && *output && freeBytes);
    decoder->produced = 0;
    decoder->handedOut = 0;
    if (decoder->nextSyncPos != MP3_SYNC_CONTINUE)
        decoder->streamPos = size_t(decoder->nextSyncPos);
    if (!Mp3FrameSync(decoder))
        return 0;
    decoder->nextSyncPos = MP3_SYNC_CONTINUE;
    Mp3ReservoirFill(decoder);
    if (!decoder->decodeFrame(decoder))
        return 0;
    const uint32_t n = decoder->produced - decoder->handedOut;
    if (n > *freeBytes)
        return -2;
    std::memcpy(*output, decoder->output + decoder->handedOut, n);
    decoder->handedOut += n;
    *output += n;
    *freeBytes -= n;
    return n > 0 ? 1 : 0;
}

uint32_t Mp3GetFrameBytes(uint32_t samplesPerSec, uint32_t channels, uint32_t bytesPerSample) {
    ASSERT(channels == 1 || channels == 2);
    ASSERT(bytesPerSample == 2);
    // At 44100 Hz in stereo this is 1152 * 2 * 2 = 4608 bytes.
    return (samplesPerSec < 32000 ? 576 : 1152) * channels * bytesPerSample;
}
