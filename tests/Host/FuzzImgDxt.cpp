// Arbitrary pixels through every block kind and alpha mode of the encoder, and arbitrary bytes
// through the decoder: no assertion, no out-of-bounds access, no undefined behaviour.
#include "Engine/Image/ImgDxt.h"

#include <cstddef>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size) {
    if (size < 1 + 64)
        return 0;
    auto kind = ImgDxtBlockKind(data[0] & 3);
    auto mode = ImgDxtAlphaMode(data[0] >> 2 & 3);
    uint32_t pixels[16];
    std::memcpy(pixels, data + 1, sizeof pixels);
    uint32_t words[4], count;
    ImgDxtEncodeBlock(words, &count, pixels, kind, mode);
    uint32_t decoded[16];
    if (kind != IMG_DXT_COLOR_ONLY)
        ImgDxtDecodeBlock(decoded, reinterpret_cast<const uint8_t *>(words), kind, mode);
    uint8_t block[16];
    std::memcpy(block, data + 1, sizeof block);
    for (uint32_t k = IMG_DXT_ONE_BIT; k <= IMG_DXT_INTERPOLATED; ++k)
        ImgDxtDecodeBlock(decoded, block, ImgDxtBlockKind(k), mode);
    ImgDxtEncodeSolid(words, pixels[0], data[0] & 16);
    return 0;
}
