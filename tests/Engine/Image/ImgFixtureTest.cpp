// DDS files written by ImageMagick (DXT3 rewritten from its DXT5 by tools/img_fixtures.py):
// every block decoded here matches ImageMagick's and Pillow's decodes of the whole file.
#include "Engine/Image/ImgDxt.h"
#include "Support/TestCaseFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kHeader = 128;

Bytes Load(const std::string & path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

struct Tally {
    uint32_t compared = 0;
    uint32_t threeColour = 0;  // DXT3/5 blocks whose colour half has colour0 < colour1
};

// Compares each block's 16 decoded pixels with the reference's pixels inside the image; the
// colour of pixels the reference holds transparent is not compared.
void Check(const std::string & name, const Bytes & dds, const Bytes & reference, ImgDxtBlockKind kind,
           uint32_t width, uint32_t height, Tally * tally) {
    size_t blockBytes = kind == IMG_DXT_ONE_BIT ? 8 : 16;
    uint32_t across = (width + 3) / 4, down = (height + 3) / 4;
    ASSERT_GE(dds.size(), kHeader + blockBytes * across * down) << name;
    ASSERT_EQ(reference.size(), size_t(4) * width * height) << name;
    int mismatches = 0;
    for (uint32_t by = 0; by < down; ++by) {
        for (uint32_t bx = 0; bx < across; ++bx) {
            const uint8_t * block = dds.data() + kHeader + blockBytes * (by * across + bx);
            if (kind != IMG_DXT_ONE_BIT) {
                uint32_t c0 = block[8] | block[9] << 8, c1 = block[10] | block[11] << 8;
                // Decoders differ on these blocks: ours keeps the three-colour mode. Equal
                // endpoints give one colour in either mode and are compared.
                if (c0 < c1) {
                    ++tally->threeColour;
                    continue;
                }
            }
            uint32_t pixels[16];
            ImgDxtDecodeBlock(pixels, block, kind, IMG_DXT_STRAIGHT);
            ++tally->compared;
            for (uint32_t i = 0; i < 16; ++i) {
                uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                if (x >= width || y >= height)
                    continue;
                const uint8_t * rgba = reference.data() + 4 * (size_t(y) * width + x);
                int ours[4] = {int(pixels[i] >> 16 & 0xFF), int(pixels[i] >> 8 & 0xFF), int(pixels[i] & 0xFF),
                               int(pixels[i] >> 24)};
                for (int c = rgba[3] ? 0 : 3; c < 4; ++c) {
                    if (std::abs(ours[c] - rgba[c]) > 2 && ++mismatches <= 5) {
                        ADD_FAILURE() << name << " pixel (" << x << ", " << y << ") channel " << c << ": ours "
                                      << ours[c] << ", theirs " << int(rgba[c]);
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << name;
}

TEST(ImgFixtures, DdsBlocksMatchOtherDecoders) {
    const char * folder = TestCaseFilePath("OV_IMG_FIXTURES");
    if (!folder)
        GTEST_SKIP() << "run by tools/img_fixtures.py";
    std::string base = std::string(folder) + "\\";
    std::vector<TestCase> cases = TestReadCases((base + "cases.txt").c_str(), {"dds"});
    ASSERT_FALSE(cases.empty());
    Tally tally;
    for (const TestCase & c : cases) {
        ASSERT_EQ(c.size(), 5u);
        ImgDxtBlockKind kind = c[2] == "DXT1" ? IMG_DXT_ONE_BIT : c[2] == "DXT3" ? IMG_DXT_EXPLICIT
                                                                                 : IMG_DXT_INTERPOLATED;
        uint32_t width = uint32_t(std::stoul(c[3])), height = uint32_t(std::stoul(c[4]));
        Bytes dds = Load(base + c[1] + ".dds");
        ASSERT_GE(dds.size(), kHeader);
        ASSERT_EQ(std::string(dds.begin() + 84, dds.begin() + 88), c[2]);
        for (const char * decoder : {".im.rgba", ".pil.rgba"})
            Check(c[1] + decoder, dds, Load(base + c[1] + decoder), kind, width, height, &tally);
    }
    std::printf("%u blocks compared, %u DXT3/DXT5 blocks with colour0 < colour1 left out\n", tally.compared,
                tally.threeColour);
    EXPECT_GT(tally.compared, 1000u);
}

} // namespace
