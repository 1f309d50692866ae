// DDS files of ImageMagick (DXT3 rewritten from its DXT5 by tools/img_fixtures.py) at sizes of
// partial blocks, converted to "ARGB 8888" by the block converters, against ImageMagick's and
// Pillow's decodes; and each straight decoder against the two steps through "ARGB 8888".
#include "Engine/Image/ImgBlt.h"
#include "ImgBltTestBlocks.h"
#include "Support/TestCaseFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr size_t kHeader = 128;

Bytes Load(const std::string & path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

// Whether the pixel lies in a DXT3/DXT5 block with colour0 < colour1, where decoders differ
// (ours keeps the three-colour mode); equal endpoints give one colour either way.
bool InThreeColourBlock(const Bytes & blocks, ImgFormat format, uint32_t width, uint32_t x, uint32_t y) {
    if (format == IMG_DXT1)
        return false;
    const uint8_t * half = blocks.data() + 16 * (size_t(y / 4) * ((width + 3) / 4) + x / 4) + 8;
    return (half[0] | half[1] << 8) < (half[2] | half[3] << 8);
}

TEST(ImgFixtures, BlockConvertersMatchOtherDecoders) {
    const char * folder = TestCaseFilePath("OV_IMG_FIXTURES");
    if (!folder)
        GTEST_SKIP() << "run by tools/img_fixtures.py";
    std::string base = std::string(folder) + "\\";
    std::vector<TestCase> cases = TestReadCases((base + "cases.txt").c_str(), {"blocksize"});
    ASSERT_EQ(cases.size(), 12u);
    uint32_t compared = 0;
    for (const TestCase & c : cases) {
        ASSERT_EQ(c.size(), 5u);
        ImgFormat format = c[2] == "DXT1" ? IMG_DXT1 : c[2] == "DXT3" ? IMG_DXT3 : IMG_DXT5;
        ImgSize size{uint32_t(std::stoul(c[3])), uint32_t(std::stoul(c[4]))};
        Bytes dds = Load(base + c[1] + ".dds");
        uint32_t blockBytes = format == IMG_DXT1 ? 8 : 16;
        ASSERT_GE(dds.size(), kHeader + blockBytes * ((size.width + 3) / 4) * ((size.height + 3) / 4)) << c[1];
        Bytes blocks(dds.begin() + kHeader, dds.end());
        std::vector<uint32_t> ours = TestToArgb(blocks, format, size);
        for (const char * decoder : {".im.rgba", ".pil.rgba"}) {
            Bytes theirs = Load(base + c[1] + decoder);
            ASSERT_EQ(theirs.size(), ours.size() * 4) << c[1] << decoder;
            int mismatches = 0;
            for (uint32_t i = 0; i < ours.size(); ++i) {
                uint32_t x = i % size.width, y = i / size.width;
                if (InThreeColourBlock(blocks, format, size.width, x, y))
                    continue;
                const uint8_t * rgba = &theirs[4 * i];
                const int mine[4] = {int(ours[i] >> 16 & 0xFF), int(ours[i] >> 8 & 0xFF), int(ours[i] & 0xFF),
                                     int(ours[i] >> 24)};
                ++compared;
                for (int ch = rgba[3] ? 0 : 3; ch < 4; ++ch) {
                    if (std::abs(mine[ch] - rgba[ch]) > 2 && ++mismatches <= 5)
                        ADD_FAILURE() << c[1] << decoder << " (" << x << ", " << y << ") channel " << ch << ": ours "
                                      << mine[ch] << ", theirs " << int(rgba[ch]);
                }
            }
            EXPECT_EQ(mismatches, 0) << c[1] << decoder;
        }
        // The straight decoders give exactly the two steps.
        std::vector<ImgFormat> targets = {IMG_ARGB_4444};
        if (format == IMG_DXT1)
            targets = {IMG_RGB_565, IMG_L_8, IMG_A_8, IMG_ARGB_1555};
        for (ImgFormat target : targets) {
            uint32_t bytes = ImgFmtBitsPerPixel(target) / 8;
            Bytes direct(size.width * size.height * bytes), twoStep(direct.size());
            TestBlt(direct, target, blocks, format, size);
            TestBlt(twoStep, target, TestWords(ours), IMG_ARGB_8888, size);
            EXPECT_EQ(direct, twoStep) << c[1] << " to " << ImgFmtGetName(target);
        }
    }
    EXPECT_GT(compared, 20000u);
}

} // namespace
