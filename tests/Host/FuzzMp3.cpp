// Arbitrary bytes as an MP3 stream, decoded to the end with outputs of one frame and less: no
// assertion, out-of-bounds access or undefined behaviour, and every result agrees with the bytes
// handed out. The input's length picks the output size, so seed files keep their frames intact.
#include "Engine/Sound/Mp3/Mp3.h"

#include <cstddef>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size) {
    static const int32_t initialised = Mp3Init();
    static const auto decoder = std::make_unique<Mp3Decoder>();
    static const uint32_t OUTPUTS[] = {MP3_OUTPUT_BYTES, MP3_OUTPUT_BYTES - 1, 2304, 1152, 1, 0};
    const uint32_t outputBytes = OUTPUTS[size % 6];
    Mp3PcmFormat format;
    if (!initialised || !Mp3Open(decoder.get(), data, size, &format))
        return 0;
    if (format.channels < 1 || format.channels > 2 || format.samplesPerSec < 8000 || format.samplesPerSec > 48000)
        __builtin_trap();
    // Exactly the offered size, so a write past it is caught.
    const auto out = std::make_unique<uint8_t[]>(outputBytes);
    for (size_t frames = 0; frames < size; ++frames) {
        uint8_t * p = out.get();
        uint32_t free = outputBytes;
        const int32_t result = Mp3DecodeFrame(decoder.get(), &p, &free);
        const size_t written = size_t(p - out.get());
        if (written != outputBytes - free || (result == 1) != (written > 0) || (result != 1 && result != 0 && result != -2))
            __builtin_trap();
        if (result == 0 && decoder->streamPos >= size)
            break;
    }
    return 0;
}
