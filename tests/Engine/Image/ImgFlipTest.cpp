// Flips: pixel kernels against a plain mirror of coordinates, block kernels against the mirror of
// their per-pixel fields, single-block levels, and flipping twice.
#include "Engine/Image/ImgBlt.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgFlip.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Checks ImgFlipApply, which flips in place, by copying or parsing a level before the call and
// comparing afterwards. Random fills the images, Bytes copies a level for comparison byte by byte,
// and Read splits block levels into indices, alpha fields and endpoints, so that moved blocks can
// be checked without decoding them. The loops number the flips 1 to 3, bit 0 for horizontal and
// bit 1 for vertical. The generators have fixed seeds and are passed by reference, so a run
// repeats while successive images differ. Only the last test compares decoded pixels.
std::vector<uint8_t> Bytes(const ImgBuffer * image, ImgFormat format, ImgSize size, uint32_t level) {
    const size_t n = size_t(ImgCalcLevelSize(format, size, level));
    return {image[level], image[level] + n};
}

// The caller frees the image. Raw random bytes also serve the block formats here, since the tests
// look at bit fields and whole bytes, not at a meaningful picture.
ImgBuffer * Random(ImgFormat format, ImgSize size, uint32_t levels, std::mt19937 & random) {
    ImgBuffer * image = ImgMemAlloc(format, size, levels, nullptr);
    for (uint32_t n = 0; n < levels; ++n) {
        const size_t bytes = size_t(ImgCalcLevelSize(format, size, n));
        for (size_t i = 0; i < bytes; ++i)
            image[n][i] = uint8_t(random());
    }
    return image;
}

TEST(ImgFlipTest, PixelsMirrorTheirCoordinates) {
    std::mt19937 random(8143);
    const ImgFormat formats[] = {IMG_L_8, IMG_RGB_565, IMG_RGB_888, IMG_ARGB_8888};
    // Odd sizes have a middle column or row that must stay in place, and the sizes of one row or
    // one column must survive a flip along that axis unchanged.
    const ImgSize sizes[] = {{4, 1}, {2, 4}, {5, 3}, {1, 1}, {7, 6}};
    for (ImgFormat format : formats) {
        const uint32_t bytes = ImgFmtBitsPerPixel(format) / 8;
        for (ImgSize size : sizes) {
            for (int kind = 1; kind <= 3; ++kind) {
                const bool h = kind & 1, v = kind & 2;
                SCOPED_TRACE(testing::Message() << format << " " << size.width << "x" << size.height << " h" << h << " v" << v);
                ImgBuffer * image = Random(format, size, 1, random);
                // The flip overwrites the image, so the expected pixels have to come from a copy
                // taken first.
                const std::vector<uint8_t> before = Bytes(image, format, size, 0);
                ImgFlipApply(image, format, size.width, size.height, 1, h, v);
                for (uint32_t y = 0; y < size.height; ++y)
                    for (uint32_t x = 0; x < size.width; ++x) {
                        // The source of each pixel: at width 5 a horizontal flip fills column 0
                        // from column 4, and column 2 from itself. With both flags set the two
                        // axes combine.
                        const uint32_t sx = h ? size.width - 1 - x : x, sy = v ? size.height - 1 - y : y;
                        ASSERT_EQ(std::memcmp(image[0] + (y * size.width + x) * bytes,
                                              before.data() + (sy * size.width + sx) * bytes, bytes),
                                  0)
                            << x << "," << y;
                    }
                ImgMemFree(image);
            }
        }
    }
}

// Per pixel of a block level: its colour index and its alpha field, and per block the endpoint
// word and the alpha values.
struct Fields {
    // The first two are indexed by pixel, in rows as wide as the whole blocks. The last has two
    // entries per block: the colour endpoint word, then the alpha endpoints.
    std::vector<uint32_t> colour, alpha, ends;
};

Fields Read(const uint8_t * level, ImgFormat format, ImgSize size) {
    const bool dxt1 = format == IMG_DXT1, dxta = format == IMG_DXTA;
    const bool alpha4 = format == IMG_DXT2 || format == IMG_DXT3;
    // Block counts round up, so a 2 x 8 level is 1 block across and 2 down, and its fields fill
    // rows of 4 pixels.
    const uint32_t blockBytes = dxt1 || dxta ? 8 : 16, bw = (size.width + 3) / 4, bh = (size.height + 3) / 4;
    Fields f{std::vector<uint32_t>(size_t(bw) * 4 * bh * 4), std::vector<uint32_t>(size_t(bw) * 4 * bh * 4), {}};
    for (uint32_t by = 0; by < bh; ++by)
        for (uint32_t bx = 0; bx < bw; ++bx) {
            const uint8_t * block = level + (size_t(by) * bw + bx) * blockBytes;
            uint64_t a = 0;
            uint32_t endpoints = 0, indices = 0;
            // DXT1 has no alpha half, so its alpha word stays 0 and its colour half starts at byte
            // 0 instead of 8.
            if (!dxt1)
                std::memcpy(&a, block, 8);
            if (!dxta) {
                std::memcpy(&endpoints, block + (dxt1 ? 0 : 8), 4);
                std::memcpy(&indices, block + (dxt1 ? 4 : 12), 4);
            }
            f.ends.push_back(endpoints);
            // Explicit 4-bit alpha has no endpoints; pushing 0 keeps two entries per block, which
            // the index arithmetic in the tests relies on.
            f.ends.push_back(alpha4 ? 0 : uint32_t(a & 0xFFFF));
            for (uint32_t k = 0; k < 16; ++k) {
                // Turns pixel k of a block into a position in the level: with 2 blocks across,
                // pixel 6 of block 1 in the top row is 1 * 8 + 4 + 2 = 14.
                const size_t p = (size_t(by) * 4 + k / 4) * bw * 4 + bx * 4 + k % 4;
                f.colour[p] = indices >> (2 * k) & 3;
                // Explicit alpha takes 4 bits a pixel from bit 0. Interpolated alpha has 3-bit
                // indices after its two endpoint bytes, from bit 16 for pixel 0 to bits 61 to 63
                // for pixel 15.
                f.alpha[p] = dxt1 ? 0 : alpha4 ? uint32_t(a >> (4 * k) & 15) : uint32_t(a >> (16 + 3 * k) & 7);
            }
        }
    return f;
}

TEST(ImgFlipTest, BlocksMoveWithTheirFieldsMirrored) {
    std::mt19937 random(8);
    const ImgFormat formats[] = {IMG_DXT1, IMG_DXT3, IMG_DXT5, IMG_DXTL, IMG_DXTA};
    // All sides are multiples of 4, so no block is partly used and the divisions by 4 further down
    // are exact.
    const ImgSize sizes[] = {{4, 8}, {8, 4}, {12, 8}, {4, 4}, {16, 12}};
    for (ImgFormat format : formats)
        for (ImgSize size : sizes)
            for (int kind = 1; kind <= 3; ++kind) {
                const bool h = kind & 1, v = kind & 2;
                SCOPED_TRACE(testing::Message() << format << " " << size.width << "x" << size.height << " h" << h << " v" << v);
                ImgBuffer * image = Random(format, size, 1, random);
                const Fields before = Read(image[0], format, size);
                ImgFlipApply(image, format, size.width, size.height, 1, h, v);
                const Fields after = Read(image[0], format, size);
                const uint32_t bw = size.width / 4, bh = size.height / 4;
                for (uint32_t y = 0; y < size.height; ++y)
                    for (uint32_t x = 0; x < size.width; ++x) {
                        // Mirroring the whole level also covers the order inside blocks: at width
                        // 12, column 1 of block 0 comes from pixel 10, which is column 2 of block
                        // 2.
                        const uint32_t sx = h ? size.width - 1 - x : x, sy = v ? size.height - 1 - y : y;
                        ASSERT_EQ(after.colour[y * size.width + x], before.colour[sy * size.width + sx]);
                        ASSERT_EQ(after.alpha[y * size.width + x], before.alpha[sy * size.width + sx]);
                    }
                for (uint32_t by = 0; by < bh; ++by)
                    for (uint32_t bx = 0; bx < bw; ++bx) {
                        const uint32_t sx = h ? bw - 1 - bx : bx, sy = v ? bh - 1 - by : by;
                        // Endpoints travel with their block unchanged. Swapping them would alter
                        // what the indices mean, and the index comparison above would not show it.
                        ASSERT_EQ(after.ends[2 * (by * bw + bx)], before.ends[2 * (sy * bw + sx)]);
                        ASSERT_EQ(after.ends[2 * (by * bw + bx) + 1], before.ends[2 * (sy * bw + sx) + 1]);
                    }
                ImgMemFree(image);
            }
}

TEST(ImgFlipTest, SmallBlockLevelsMirrorOnlyTheirUsedCorner) {
    // 2 x 2 DXT3, horizontal: columns 0 and 1 of rows 0 and 1 trade; the other 12 pixels stay.
    std::mt19937 random(22);
    ImgBuffer * image = Random(IMG_DXT3, {2, 2}, 1, random);
    // The 2 x 2 level is stored as one full block, so reading it as 4 x 4 also shows the 12 pixels
    // outside the image.
    const Fields before = Read(image[0], IMG_DXT3, {4, 4});
    ImgFlipApply(image, IMG_DXT3, 2, 2, 1, true, false);
    const Fields after = Read(image[0], IMG_DXT3, {4, 4});
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            const uint32_t sx = x < 2 && y < 2 ? 1 - x : x;
            EXPECT_EQ(after.colour[y * 4 + x], before.colour[y * 4 + sx]) << x << "," << y;
            EXPECT_EQ(after.alpha[y * 4 + x], before.alpha[y * 4 + sx]) << x << "," << y;
        }
    // The block stays where it is, so its endpoints must come through untouched.
    EXPECT_EQ(after.ends, before.ends);
    ImgMemFree(image);

    // An 8 x 4 DXT1 image flipped vertically: its 4 x 2 level is one block, rows 0 and 1 trade.
    ImgBuffer * chain = Random(IMG_DXT1, {8, 4}, 2, random);
    // Level 1 is parsed before the flip as a full block, so the unused rows 2 and 3 can be checked
    // as well.
    const Fields small = Read(chain[1], IMG_DXT1, {4, 4});
    ImgFlipApply(chain, IMG_DXT1, 8, 4, 2, false, true);
    const Fields flipped = Read(chain[1], IMG_DXT1, {4, 4});
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(flipped.colour[y * 4 + x], small.colour[(y < 2 ? 1 - y : y) * 4 + x]) << x << "," << y;
    ImgMemFree(chain);

    // A 4 x 16 DXT5 image flipped vertically: its 2 x 8 level moves block rows and mirrors them, no decode.
    ImgBuffer * tall = Random(IMG_DXT5, {4, 16}, 2, random);
    const Fields narrow = Read(tall[1], IMG_DXT5, {2, 8});
    ImgFlipApply(tall, IMG_DXT5, 4, 16, 2, false, true);
    const Fields mirrored = Read(tall[1], IMG_DXT5, {2, 8});
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 2; ++x) {
            // Rows are 4 entries apart although the level is 2 wide. Row 0 comes from row 7, the
            // last row of the second block.
            EXPECT_EQ(mirrored.colour[y * 4 + x], narrow.colour[(7 - y) * 4 + x]) << x << "," << y;
            EXPECT_EQ(mirrored.alpha[y * 4 + x], narrow.alpha[(7 - y) * 4 + x]) << x << "," << y;
        }
    // With two entries per block, index 2 is the colour endpoint word of the second block, which
    // has moved to the top.
    EXPECT_EQ(mirrored.ends[0], narrow.ends[2]);
    ImgMemFree(tall);

    // 1 x 1 levels never change.
    for (ImgFormat format : {IMG_DXT1, IMG_DXT5, IMG_DXTA, IMG_ARGB_8888})
        for (int kind = 1; kind <= 3; ++kind) {
            ImgBuffer * one = Random(format, {1, 1}, 1, random);
            const std::vector<uint8_t> bytes = Bytes(one, format, {1, 1}, 0);
            ImgFlipApply(one, format, 1, 1, 1, kind & 1, kind & 2);
            // Compares the whole stored block, so the 15 pixels outside a 1 x 1 block level may
            // not move either.
            EXPECT_EQ(Bytes(one, format, {1, 1}, 0), bytes) << format << " " << kind;
            ImgMemFree(one);
        }
}

TEST(ImgFlipTest, FlippingTwiceRestoresEveryAlignedLevel) {
    std::mt19937 random(2);
    // Covers the formats from IMG_ARGB_8888 up to but not including IMG_DXTN, which is handled
    // after the loop.
    for (ImgFormat format = IMG_ARGB_8888; format < IMG_DXTN; ++format) {
        // 16 x 8: every level block-aligned or one block; 4 x 16 vertically: its 2 x 8 level
        // through the vertical kernel with one block column.
        for (ImgSize size : {ImgSize{16, 8}, ImgSize{4, 16}}) {
            // Both sizes give five levels, ending at 1 x 1; 16 x 8 goes through 8 x 4, 4 x 2 and 2
            // x 1.
            const uint32_t levels = ImgCalcMaxLevels(size);
            // The 4 x 16 image runs kind 2 alone, the vertical flip; 16 x 8 runs all three.
            for (int kind = size.width == 4 ? 2 : 1; kind <= (size.width == 4 ? 2 : 3); ++kind) {
                SCOPED_TRACE(testing::Message() << format << " " << size.width << "x" << size.height << " kind " << kind);
                ImgBuffer * image = Random(format, size, levels, random);
                std::vector<std::vector<uint8_t>> before;
                for (uint32_t n = 0; n < levels; ++n)
                    before.push_back(Bytes(image, format, size, n));
                ImgFlipApply(image, format, size.width, size.height, levels, kind & 1, kind & 2);
                // A flip is its own inverse, so the second call must restore the bytes exactly.
                // That holds only where the level is not encoded again.
                ImgFlipApply(image, format, size.width, size.height, levels, kind & 1, kind & 2);
                for (uint32_t n = 0; n < levels; ++n)
                    EXPECT_EQ(Bytes(image, format, size, n), before[n]) << "level " << n;
                ImgMemFree(image);
            }
        }
    }
    ImgBuffer * image = ImgMemAlloc(IMG_DXTN, {4, 4}, 1, nullptr);
    // Asking for a flip of this format must assert, while the call below with both flags off must
    // not.
    EXPECT_ASSERTS(ImgFlipApply(image, IMG_DXTN, 4, 4, 1, true, false));
    ImgFlipApply(image, IMG_DXTN, 4, 4, 1, false, false);  // no switch: nothing to do
    ImgMemFree(image);
}

// An 8 x 2 DXT5 level flipped vertically goes through "ARGB 8888" and is encoded again: its
// pixels come back mirrored, within what re-encoding costs.
TEST(ImgFlipTest, OddBlockLevelsGoThroughArgb8888) {
    const ImgSize size{8, 2};
    std::vector<uint32_t> pixels(16);
    // Row 0 is opaque with strong blue, row 1 half transparent with weak blue, and red rises by 31
    // per column: pixel 3 is 0xFF5D00F0 and pixel 11 is 0x805D0010.
    for (uint32_t i = 0; i < 16; ++i)
        pixels[i] = (i < 8 ? 0xFF000000u : 0x80000000u) | (i % 8) * 0x1F0000u | (i < 8 ? 0xF0u : 0x10u);
    ImgBuffer * image = ImgMemAlloc(IMG_DXT5, size, 1, nullptr);
    uint8_t * source[] = {reinterpret_cast<uint8_t *>(pixels.data())};
    ImgBltConvert(image, nullptr, IMG_DXT5, nullptr, source, nullptr, IMG_ARGB_8888, nullptr, size, 1, 0, nullptr);
    std::vector<uint32_t> before(16), after(16);
    uint8_t * decodedBefore[] = {reinterpret_cast<uint8_t *>(before.data())};
    uint8_t * decodedAfter[] = {reinterpret_cast<uint8_t *>(after.data())};
    // The reference is the encoded image decoded again, not the original pixels, so the loss of
    // the first encoding does not count against the flip.
    ImgBltConvert(decodedBefore, nullptr, IMG_ARGB_8888, nullptr, image, nullptr, IMG_DXT5, nullptr, size, 1, 0, nullptr);
    ImgFlipApply(image, IMG_DXT5, size.width, size.height, 1, false, true);
    ImgBltConvert(decodedAfter, nullptr, IMG_ARGB_8888, nullptr, image, nullptr, IMG_DXT5, nullptr, size, 1, 0, nullptr);
    // Row 0 after the flip is held against row 1 before it, for four channels. A flip that did
    // nothing would miss the limit of 12 by far, as the rows' alpha values are about 127 apart.
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            for (int shift = 0; shift < 32; shift += 8)
                EXPECT_NEAR(int(after[y * 8 + x] >> shift & 0xFF), int(before[(1 - y) * 8 + x] >> shift & 0xFF), 12)
                    << x << "," << y << " shift " << shift;
    ImgMemFree(image);
}

} // namespace
