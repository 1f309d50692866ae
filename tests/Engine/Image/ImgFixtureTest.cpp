// DDS files written by ImageMagick (DXT3 rewritten from its DXT5 by tools/img_fixtures.py):
// every block decoded here matches ImageMagick's and Pillow's decodes of the whole file. And the
// other way: the same images encoded here, written as DDS files with this program's decode
// beside them, for the script to hand to ImageMagick and Pillow.
#include "Engine/Image/ImgDxt.h"
#include "Support/TestCaseFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Checks DXT block coding against other programs in two directions, using a folder of fixtures;
// both tests skip when no folder is given. One loads raw RGBA images, encodes them as DXT1 and
// DXT5, and saves a DDS file with its decode beside it. The other loads DDS files and two
// reference decodes of each, and Check compares them pixel by pixel while a Tally adds up over all
// files. Both sides skip or write the same 128 bytes ahead of the blocks: the 4-byte magic and a
// 124-byte header.
constexpr size_t kHeader = 128;

Bytes Load(const std::string & path) {
    std::ifstream file(path, std::ios::binary);
    // This does not stop the test: a file that cannot be opened comes back empty and then fails
    // the size assertions of the callers.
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
    // Blocks other than DXT1's carry 8 bytes of alpha ahead of the 8 colour bytes, which is why
    // the endpoints below are read from offset 8.
    size_t blockBytes = kind == IMG_DXT_ONE_BIT ? 8 : 16;
    // Rounds up, so a width of 5 takes 2 blocks.
    uint32_t across = (width + 3) / 4, down = (height + 3) / 4;
    // A minimum, so data after the first level is allowed. A failed ASSERT leaves only Check, and
    // the caller goes on with the next reference.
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
                // Pixels of a partial block that lie outside the image have no reference: at width
                // 6 the second block is compared in its first two columns only.
                if (x >= width || y >= height)
                    continue;
                const uint8_t * rgba = reference.data() + 4 * (size_t(y) * width + x);
                // The decoder gives 0xAARRGGBB words; this puts the channels in the reference's R,
                // G, B, A byte order.
                int ours[4] = {int(pixels[i] >> 16 & 0xFF), int(pixels[i] >> 8 & 0xFF), int(pixels[i] & 0xFF),
                               int(pixels[i] >> 24)};
                // Where the reference alpha is 0 the loop starts at channel 3 and compares alpha
                // alone.
                for (int c = rgba[3] ? 0 : 3; c < 4; ++c) {
                    // A difference of up to 2 passes. The counter rises only for larger ones, and
                    // it keeps counting after the fifth, when the messages stop.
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

void Save(const std::string & path, const Bytes & bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    // A stream that failed to open stays failed through the write, so one check covers both steps.
    EXPECT_TRUE(file) << path;
}

// A DDS header of one level of block-compressed data.
Bytes DdsHeader(const char fourcc[4], uint32_t width, uint32_t height, uint32_t dataBytes) {
    // The 32 words make up the 128 bytes of kHeader, height ahead of width. The FourCC is word 21,
    // byte offset 84, where the comparing test reads it back. Its characters go through uint8_t so
    // that a negative char cannot set the higher bytes.
    const uint32_t words[32] = {
        0x20534444, 124, 0x81007, height, width, dataBytes, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        32, 4, uint32_t(uint8_t(fourcc[0]) | uint8_t(fourcc[1]) << 8 | uint8_t(fourcc[2]) << 16 | uint8_t(fourcc[3]) << 24),
        0, 0, 0, 0, 0, 0x1000, 0, 0, 0, 0,
    };
    Bytes header(kHeader);
    std::memcpy(header.data(), words, kHeader);
    return header;
}

// Encodes an RGBA image (edge pixels repeated into partial blocks); `decoded` receives this
// program's decode of the blocks, cropped to the image.
Bytes EncodeImage(const Bytes & rgba, uint32_t width, uint32_t height, ImgDxtBlockKind kind, Bytes * decoded) {
    size_t blockBytes = kind == IMG_DXT_ONE_BIT ? 8 : 16;
    uint32_t across = (width + 3) / 4, down = (height + 3) / 4;
    Bytes blocks(blockBytes * across * down);
    decoded->assign(rgba.size(), 0);
    for (uint32_t by = 0; by < down; ++by) {
        for (uint32_t bx = 0; bx < across; ++bx) {
            uint32_t pixels[16], words[4], count;
            for (uint32_t i = 0; i < 16; ++i) {
                // Clamping repeats the edge: at width 5 the second block's four columns all read
                // column 4. Width and height must be at least 1, or the subtraction wraps.
                uint32_t x = std::min(bx * 4 + i % 4, width - 1), y = std::min(by * 4 + i / 4, height - 1);
                const uint8_t * p = &rgba[4 * (size_t(y) * width + x)];
                // RGBA bytes 255, 0, 0, 128 become 0x80FF0000.
                pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            }
            ImgDxtEncodeBlock(words, &count, pixels, kind, IMG_DXT_STRAIGHT);
            uint8_t * block = &blocks[blockBytes * (by * across + bx)];
            // words has room for 16 bytes; a DXT1 block uses the first 8, so blockBytes decides
            // the copy.
            std::memcpy(block, words, blockBytes);
            // Overwrites the source pixels, which are no longer needed once the block is encoded.
            ImgDxtDecodeBlock(pixels, block, kind, IMG_DXT_STRAIGHT);
            for (uint32_t i = 0; i < 16; ++i) {
                uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                if (x >= width || y >= height)
                    continue;
                uint8_t * out = &(*decoded)[4 * (size_t(y) * width + x)];
                out[0] = uint8_t(pixels[i] >> 16);
                out[1] = uint8_t(pixels[i] >> 8);
                out[2] = uint8_t(pixels[i]);
                out[3] = uint8_t(pixels[i] >> 24);
            }
        }
    }
    return blocks;
}

TEST(ImgFixtures, EncodesForOtherDecoders) {
    const char * folder = TestCaseFilePath("OV_IMG_FIXTURES");
    if (!folder)
        GTEST_SKIP() << "run by tools/img_fixtures.py";
    std::string base = std::string(folder) + "\\";
    std::vector<TestCase> cases = TestReadCases((base + "cases.txt").c_str(), {"encode"});
    ASSERT_FALSE(cases.empty());
    for (const TestCase & c : cases) {
        ASSERT_EQ(c.size(), 4u);
        // Fields 1 to 3 of an encode case are the name, the width and the height.
        uint32_t width = uint32_t(std::stoul(c[2])), height = uint32_t(std::stoul(c[3]));
        Bytes rgba = Load(base + c[1] + ".rgba");
        ASSERT_EQ(rgba.size(), size_t(4) * width * height) << c[1];
        for (ImgDxtBlockKind kind : {IMG_DXT_ONE_BIT, IMG_DXT_INTERPOLATED}) {
            bool dxt1 = kind == IMG_DXT_ONE_BIT;
            Bytes decoded;
            Bytes blocks = EncodeImage(rgba, width, height, kind, &decoded);
            Bytes file = DdsHeader(dxt1 ? "DXT1" : "DXT5", width, height, uint32_t(blocks.size()));
            file.insert(file.end(), blocks.begin(), blocks.end());
            std::string name = base + c[1] + (dxt1 ? "-ours-dxt1" : "-ours-dxt5");
            Save(name + ".dds", file);
            Save(name + ".rgba", decoded);
        }
    }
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
        // Any name other than DXT1 and DXT3 is taken as DXT5; the FourCC comparison below stops
        // the test if the file says something else than the case.
        ImgDxtBlockKind kind = c[2] == "DXT1" ? IMG_DXT_ONE_BIT : c[2] == "DXT3" ? IMG_DXT_EXPLICIT
                                                                                 : IMG_DXT_INTERPOLATED;
        uint32_t width = uint32_t(std::stoul(c[3])), height = uint32_t(std::stoul(c[4]));
        Bytes dds = Load(base + c[1] + ".dds");
        // Must come before the FourCC is read, since a missing file loads as an empty vector.
        ASSERT_GE(dds.size(), kHeader);
        ASSERT_EQ(std::string(dds.begin() + 84, dds.begin() + 88), c[2]);
        for (const char * decoder : {".im.rgba", ".pil.rgba"})
            Check(c[1] + decoder, dds, Load(base + c[1] + decoder), kind, width, height, &tally);
    }
    std::printf("%u blocks compared, %u DXT3/DXT5 blocks with colour0 < colour1 left out\n", tally.compared,
                tally.threeColour);
    // Keeps the test from passing when nearly all blocks were left out. A block counts once for
    // each of the two references.
    EXPECT_GT(tally.compared, 1000u);
}

} // namespace
