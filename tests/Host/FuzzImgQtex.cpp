// Arbitrary bytes as texture containers: whatever the header check accepts decodes without an
// assertion, an out-of-bounds access or undefined behaviour, and small ones also bloat. The first byte picks a magic and
// fourCC and the next four the size, so the fuzzer spends its time in the level chunks.
#include "Engine/Image/ImgQtex.h"

#include <cstddef>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size) {
    if (size < 5)
        return 0;
    static const char FOURCCS[8][5] = {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "DXTA", "DXTL", "DXTN"};
    std::vector<uint8_t> bytes(8 + size - 1);
    std::memcpy(bytes.data(), data[0] & 8 ? "QTTX" : "QTEX", 4);
    std::memcpy(bytes.data() + 4, FOURCCS[data[0] & 7], 4);
    std::memcpy(bytes.data() + 8, data + 1, size - 1);
    ImgFormat format = 0;
    ImgSize imageSize{};
    uint32_t levels = 0;
    if (!ImgQtexReadHeader(bytes.data(), bytes.size(), &format, &imageSize, &levels))
        return 0;
    // Large declared sizes cost time, not coverage.
    if (uint64_t(imageSize.width) * imageSize.height > 512 * 512)
        return 0;
    ImgBuffer * image = ImgMemAlloc(format, imageSize, levels, nullptr);
    ImgQtexDecode(bytes.data(), bytes.size(), format, imageSize, levels, image, nullptr);
    ImgMemFree(image);
    if (uint64_t(imageSize.width) * imageSize.height <= 64 * 64) {
        TArray<uint8_t> bloated;
        ImgQtexBloat(bytes.data(), bytes.size(), &bloated, nullptr);
    }
    return 0;
}
