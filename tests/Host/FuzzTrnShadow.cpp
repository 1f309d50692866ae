// Arbitrary bytes as a coded shadow bitmap of 1-512 bits a row and 1-16 rows: it decodes or fails
// without touching anything outside the bitmap, and a decoded bitmap codes back to itself.
#include "Engine/Terrain/TrnCodecShadow.h"

#include <cstddef>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size) {
    if (size < 3)
        return 0;
    uint32_t w = 1 + ((data[0] | data[1] << 8) & 511), rows = 1 + (data[2] & 15);
    uint32_t pitch = (w + 7) / 8 + (data[2] >> 4 & 1);
    std::vector<uint8_t> bitmap(size_t(pitch) * rows);
    if (!TrnShadowDecode(data + 3, size - 3, bitmap.data(), w, pitch, rows))
        return 0;
    std::vector<uint8_t> coded(size_t(w + 1) * rows);
    size_t codedSize = 0;
    TrnShadowEncode(bitmap.data(), w, pitch, rows, coded.data(), coded.size(), &codedSize);
    std::vector<uint8_t> again(bitmap.size());
    if (!TrnShadowDecode(coded.data(), codedSize, again.data(), w, pitch, rows) || again != bitmap)
        __builtin_trap();
    return 0;
}
