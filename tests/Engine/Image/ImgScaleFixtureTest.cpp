// The scaler and the mip chain against ImageMagick's results made by tools/img_fixtures.py:
// Keys cubic upscales (compared away from the edges, where ImageMagick does not wrap) and its
// -scale 50% chain.
#include "Engine/Image/ImgMip.h"
#include "Engine/Image/ImgScale.h"
#include "Support/TestCaseFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Raw RGBA bytes as "ARGB 8888" words.
std::vector<uint32_t> LoadRgba(const std::string & path, size_t pixels) {
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
    EXPECT_EQ(bytes.size(), pixels * 4) << path;
    std::vector<uint32_t> out(bytes.size() / 4);
    // The file holds red, green, blue, alpha in that order, while the word has alpha on top and
    // blue lowest: hex bytes 10 20 30 40 become 0x40102030.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = uint32_t(bytes[4 * i + 3]) << 24 | bytes[4 * i] << 16 | bytes[4 * i + 1] << 8 | bytes[4 * i + 2];
    return out;
}

// The largest difference over the four 8-bit fields, alpha included, so one bound covers the whole
// pixel. The fields are subtracted as signed ints because an unsigned difference would wrap: 0x10
// against 0x13 gives 3.
int WorstChannel(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int s = 0; s < 32; s += 8)
        worst = std::max(worst, std::abs(int(a >> s & 0xFF) - int(b >> s & 0xFF)));
    return worst;
}

const uint32_t kSide = 32;

TEST(ImgFixtures, ScaleMatchesImageMagick) {
    const char * folder = TestCaseFilePath("OV_IMG_FIXTURES");
    if (!folder)
        GTEST_SKIP() << "run by tools/img_fixtures.py";
    std::string base = std::string(folder) + "\\";
    std::vector<uint32_t> src = LoadRgba(base + "scale-src.rgba", kSide * kSide);
    std::vector<TestCase> cases = TestReadCases((base + "cases.txt").c_str(), {"scale"});
    ASSERT_FALSE(cases.empty());
    for (const TestCase & c : cases) {
        // A scale case has six fields: c[1] names the result file without its extension, c[3] and
        // c[4] are the output width and height, and c[5] is the sharpness.
        ASSERT_EQ(c.size(), 6u);
        ImgSize size = {uint32_t(std::stoul(c[3])), uint32_t(std::stoul(c[4]))};
        float sharpness = std::stof(c[5]);
        std::vector<uint32_t> theirs = LoadRgba(base + c[1] + ".rgba", size_t(size.width) * size.height);
        std::vector<uint32_t> ours(theirs.size());
        ImgScaleCubic(ours.data(), size, src.data(), {kSide, kSide}, sharpness);
        // Two source pixels in from each edge.
        uint32_t margin = 2 * size.width / kSide + 2;
        int worst = 0;
        // The margin counts output pixels: at width 64 it is 2 * 64 / 32 + 2 = 6, so columns 6 to
        // 57 are compared.
        for (uint32_t y = margin; y < size.height - margin; ++y) {
            for (uint32_t x = margin; x < size.width - margin; ++x)
                worst = std::max(worst, WorstChannel(ours[y * size.width + x], theirs[y * size.width + x]));
        }
        EXPECT_LE(worst, 1) << c[1];
    }
}

TEST(ImgFixtures, MipChainMatchesImageMagick) {
    const char * folder = TestCaseFilePath("OV_IMG_FIXTURES");
    if (!folder)
        GTEST_SKIP() << "run by tools/img_fixtures.py";
    std::string base = std::string(folder) + "\\";
    std::vector<TestCase> cases = TestReadCases((base + "cases.txt").c_str(), {"mip"});
    ASSERT_FALSE(cases.empty());
    // Each level made here from ImageMagick's level above it, so that rounding does not add up.
    std::vector<uint32_t> above = LoadRgba(base + "scale-src.rgba", kSide * kSide);
    // The cases must come from large to small, each half the side of the one before, because the
    // level above is carried from one round to the next. The first needs side 16: 4 * 16 * 16 =
    // 1024 pixels, the size of the 32 x 32 source.
    for (const TestCase & c : cases) {
        ASSERT_EQ(c.size(), 5u);
        uint32_t side = uint32_t(std::stoul(c[3]));
        ASSERT_EQ(above.size(), size_t(4) * side * side);
        std::vector<uint32_t> ours(size_t(side) * side);
        uint8_t * levels[] = {reinterpret_cast<uint8_t *>(above.data()), reinterpret_cast<uint8_t *>(ours.data())};
        // The size passed is that of level 0, twice the side of the level being made, and the
        // chain is two levels long.
        ImgMipGenerate(levels, IMG_ARGB_8888, {side * 2, side * 2}, nullptr, 1, 2);
        std::vector<uint32_t> theirs = LoadRgba(base + c[1] + ".rgba", size_t(side) * side);
        int worst = 0;
        for (size_t i = 0; i < theirs.size(); ++i)
            worst = std::max(worst, WorstChannel(ours[i], theirs[i]));
        EXPECT_LE(worst, 1) << c[1];
        above = theirs;
    }
}

} // namespace
