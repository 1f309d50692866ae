// Arbitrary bytes as the stored heights of 1 x 1, 2 x 1, 1 x 2 or 2 x 2 blocks: each decodes or
// fails; no assertion, no out-of-bounds access, no undefined behaviour.
#include "Engine/Terrain/TrnCodecHeight.h"

#include <cstddef>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size) {
    if (size < 1)
        return 0;
    uint32_t width = 32 * (1 + (data[0] & 1)), height = 32 * (1 + (data[0] >> 1 & 1));
    const uint8_t * cursor = data + 1;
    TArray<uint8_t> heights;
    if (TrnHeightDecode(width, height, &cursor, data + size, &heights) && (cursor < data + 1 || cursor > data + size))
        __builtin_trap();
    return 0;
}
