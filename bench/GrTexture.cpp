// Filling a device texture: DdiTextureBltAll of a 1024 x 1024 "DXT1" chain into "DXT1" storage,
// against memcpy of the same bytes.
#include "BenchUtil.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Image/ImgCalc.h"

#include <cstring>
#include <vector>

int main() {
    const ImgSize size = {1024, 1024};
    const uint32_t levels = ImgCalcMaxLevels(size);
    ImgBuffer * image = ImgMemAlloc(IMG_DXT1, size, levels, nullptr);
    std::vector<std::vector<uint8_t>> device(levels), copy(levels);
    std::vector<uint32_t> pitches(levels);
    ImgBltCalcPitches(IMG_DXT1, size.width, levels, pitches.data());
    for (uint32_t level = 0; level < levels; ++level) {
        size_t bytes = size_t(ImgCalcLevelSize(IMG_DXT1, size, level));
        // 131 is odd, so the low byte takes all 256 values before repeating, and the level shifts
        // the pattern: byte 0 is 0 in level 0 and 1 in level 1. Levels of equal size therefore
        // still differ, and a mix-up of levels would show in the final comparison.
        for (size_t i = 0; i < bytes; ++i)
            image[level][i] = uint8_t(i * 131 + level);
        // Sized before the timing, so neither loop has to grow a buffer; ref also takes its byte
        // counts from copy.
        device[level].resize(bytes);
        copy[level].resize(bytes);
    }
    // From here on the levels are read through the texture, no longer through image.
    HGrTexture texture = GrTextureCreate(image, IMG_DXT1, size, levels, GR_TEXTURE_TRANSFER);
    const uint32_t id = GrTextureGetId(GrTextureRefFromHandle(texture));
    constexpr int ROUNDS = 50;
    auto ours = [&] {
        for (int r = 0; r < ROUNDS; ++r)
            for (uint32_t level = 0; level < levels; ++level)
                DdiTextureBltAll(id, device[level].data(), IMG_DXT1, pitches[level], level);
    };
    // The same bytes from the texture's own levels, as a plain copy would take them.
    const ImgBuffer * pixels = static_cast<CIGrTexture2dData *>(GrTextureRefFromHandle(texture)->data)->pixels;
    auto ref = [&] {
        for (int r = 0; r < ROUNDS; ++r)
            for (uint32_t level = 0; level < levels; ++level)
                std::memcpy(copy[level].data(), pixels[level], copy[level].size());
    };
    std::vector<double> oursTimes, refTimes;
    // One sample of each side per turn, so a slow spell of the machine tends to touch both.
    for (int i = 0; i < 15; ++i) {
        oursTimes.push_back(BenchMedianSeconds(1, ours));
        refTimes.push_back(BenchMedianSeconds(1, ref));
    }
    // Both buffers hold the last round's output; a difference ends the run with 1 before a time is
    // printed.
    for (uint32_t level = 0; level < levels; ++level)
        if (device[level] != copy[level])
            return std::printf("level %u differs\n", level), 1;
    // Sorted so that index 7 of the 15 samples is the median.
    std::sort(oursTimes.begin(), oursTimes.end());
    std::sort(refTimes.begin(), refTimes.end());
    BenchPrintTimes("DdiTextureBltAll", oursTimes[7], refTimes[7]);
    HandleClose(texture);
    return 0;
}
