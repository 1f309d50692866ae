// Arbitrary bytes through every registered converter at arbitrary small sizes, target and
// source exactly as large as their levels: no assertion, no out-of-bounds access, no undefined
// behaviour.
#include "Engine/Image/ImgBlt.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Bytes of a packed level of `format`.
size_t LevelBytes(ImgFormat format, ImgSize size) {
    uint32_t pitch[1];
    ImgBltCalcPitches(format, size.width, 1, pitch);
    uint32_t rows = ImgFmtGetFlags(format) & IMG_FMT_COMPRESSED ? (size.height + 3) / 4 : size.height;
    return size_t(pitch[0]) * rows;
}

struct Triple {
    ImgFormat  target, source;
    ImgBltMode mode;
};

std::vector<Triple> Registered() {
    std::vector<Triple> all;
    for (ImgFormat t = 0; t < IMG_FORMAT_COUNT; ++t) {
        for (ImgFormat s = 0; s < IMG_FORMAT_COUNT; ++s) {
            for (ImgBltMode m = 0; m < 6; ++m) {
                if (ImgBltFind(t, s, m))
                    all.push_back({t, s, m});
            }
        }
    }
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size) {
    static const std::vector<Triple> registered = Registered();
    if (size < 3)
        return 0;
    auto [target, source, mode] = registered[data[0] % registered.size()];
    data += 1;
    size -= 1;
    ImgSize dims{1u + (data[0] & 15), 1u + (data[1] & 15)};
    data += 2;
    size -= 2;
    std::vector<uint8_t> dst(LevelBytes(target, dims)), src(LevelBytes(source, dims));
    for (size_t i = 0; i < dst.size() + src.size(); ++i)
        (i < dst.size() ? dst[i] : src[i - dst.size()]) = size ? data[i % size] : 0;
    uint32_t palette[256];
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = i * 0x9E3779B9u;
    uint8_t * dstLevels[] = {dst.data()};
    const uint8_t * srcLevels[] = {src.data()};
    ImgBltConvert(dstLevels, palette, target, nullptr, srcLevels, palette, source, nullptr, dims, 1, mode, nullptr);
    return 0;
}
