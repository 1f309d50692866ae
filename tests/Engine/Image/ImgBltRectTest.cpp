// Rectangles written across mip levels: which levels convert directly and which are rebuilt.
#include "Engine/Image/ImgBlt.h"
#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgMem.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

uint32_t * Level(ImgBuffer * image, uint32_t n) {
    return reinterpret_cast<uint32_t *>(image[n]);
}

// Source level n is solid blue 40 (n + 1); the target starts opaque black.
struct RectFixture {
    ImgBuffer * src;
    ImgBuffer * dst;
    RectFixture() {
        uint32_t * palette = nullptr;
        src = ImgMemAlloc(IMG_ARGB_8888, {16, 16}, 0, &palette);
        dst = ImgMemAlloc(IMG_ARGB_8888, {32, 32}, 6, &palette);
        for (uint32_t n = 0; n < 5; ++n)
            std::fill(Level(src, n), Level(src, n) + (256 >> 2 * n), 0xFF000000 | 40 * (n + 1));
        for (uint32_t n = 0; n < 6; ++n)
            std::fill(Level(dst, n), Level(dst, n) + (1024 >> 2 * n), 0xFF000000u);
    }
    ~RectFixture() {
        ImgMemFree(src);
        ImgMemFree(dst);
    }
    void Convert(uint32_t x, uint32_t y, ImgRect rect, uint32_t levels = 6) {
        uint32_t steps = 0;
        ImgBltConvertRect(dst, nullptr, IMG_ARGB_8888, x, y, {32, 32}, nullptr, src, nullptr, IMG_ARGB_8888, rect,
                          {16, 16}, nullptr, levels, 0, &steps);
        EXPECT_EQ(steps, 1u);
    }
    uint32_t At(uint32_t n, uint32_t x, uint32_t y) { return Level(dst, n)[y * (32 >> n) + x] & 0xFF; }
};

TEST(ImgBltRect, WholeImageAtSixteen) {
    RectFixture f;
    f.Convert(16, 16, {0, 0, 16, 16});
    for (uint32_t n = 0; n < 5; ++n) {
        uint32_t p = 16 >> n;
        EXPECT_EQ(f.At(n, p, p), 40 * (n + 1)) << n;
        EXPECT_EQ(f.At(n, (32 >> n) - 1, (32 >> n) - 1), 40 * (n + 1)) << n;
        EXPECT_EQ(f.At(n, p - 1, p), 0u) << n;
    }
    // Level 5 rebuilt from level 4, whose one converted pixel is blue 200: (200 + 2) / 4.
    EXPECT_EQ(f.At(5, 0, 0), 50u);
}

TEST(ImgBltRect, WholeImageAtEight) {
    RectFixture f;
    f.Convert(8, 8, {0, 0, 16, 16});
    for (uint32_t n = 0; n < 4; ++n)
        EXPECT_EQ(f.At(n, 8 >> n, 8 >> n), 40 * (n + 1)) << n;
    // Level 3 holds blue 160 at (1, 1)-(2, 2): every 2x2 group of level 4 has one such pixel.
    for (uint32_t p = 0; p < 4; ++p)
        EXPECT_EQ(f.At(4, p % 2, p / 2), 40u) << p;
    EXPECT_EQ(f.At(5, 0, 0), 40u);
}

TEST(ImgBltRect, CutToTheRoom) {
    RectFixture f;
    f.Convert(24, 0, {0, 0, 16, 16}, 1);
    for (uint32_t y = 0; y < 16; ++y) {
        EXPECT_EQ(f.At(0, 23, y), 0u);
        EXPECT_EQ(f.At(0, 24, y), 40u);
        EXPECT_EQ(f.At(0, 31, y), 40u);
    }
    EXPECT_EQ(f.At(0, 0, 1), 0u);  // no spill into the next row
    EXPECT_EQ(f.At(0, 24, 16), 0u);
    EXPECT_ASSERTS(f.Convert(0, 0, {0, 0, 16, 16}, 0));
    EXPECT_ASSERTS(f.Convert(0, 0, {0, 0, 16, 16}, 13));
    EXPECT_ASSERTS(f.Convert(0, 0, {4, 0, 2, 16}, 1));  // right before left
}

// A 4x4 block at (4, 0) of a 16x16 "DXT1" target: one block at level 0, and at level 1 it
// covers half a block, which is rebuilt from level 0.
TEST(ImgBltRect, Dxt1Target) {
    uint32_t * palette = nullptr;
    ImgBuffer * dst = ImgMemAlloc(IMG_DXT1, {16, 16}, 0, &palette);
    uint32_t levels = ImgMemLevelCount(dst);
    uint32_t black[16], block[4], count;
    std::fill(black, black + 16, 0xFF000000u);
    ImgDxtEncodeBlock(block, &count, black, IMG_DXT_ONE_BIT, IMG_DXT_STRAIGHT);
    for (uint32_t n = 0; n < levels; ++n) {
        uint32_t blocks = std::max(1u, (16u >> n) / 4);
        for (uint32_t b = 0; b < blocks * blocks; ++b)
            std::memcpy(dst[n] + 8 * b, block, 8);
    }
    uint32_t white[16], whiteBlock[4];
    std::fill(white, white + 16, 0xFFFFFFFFu);
    ImgDxtEncodeBlock(whiteBlock, &count, white, IMG_DXT_ONE_BIT, IMG_DXT_STRAIGHT);
    const uint8_t * src[] = {reinterpret_cast<const uint8_t *>(whiteBlock)};
    uint32_t steps = 0;
    ImgBltConvertRect(dst, nullptr, IMG_DXT1, 4, 0, {16, 16}, nullptr, src, nullptr, IMG_DXT1, {0, 0, 4, 4},
                      {4, 4}, nullptr, levels, 0, &steps);
    EXPECT_EQ(steps, 1u);
    uint32_t pixels[16];
    ImgDxtDecodeBlock(pixels, dst[0] + 8, IMG_DXT_ONE_BIT, IMG_DXT_STRAIGHT);
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
    ImgDxtDecodeBlock(pixels, dst[0], IMG_DXT_ONE_BIT, IMG_DXT_STRAIGHT);
    EXPECT_EQ(pixels[0], 0xFF000000u);
    // Level 1: columns 2-3 of rows 0-1 are white, the rest black.
    ImgDxtDecodeBlock(pixels, dst[1], IMG_DXT_ONE_BIT, IMG_DXT_STRAIGHT);
    EXPECT_EQ(pixels[0], 0xFF000000u);
    EXPECT_EQ(pixels[2], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[7], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[10], 0xFF000000u);
    ImgMemFree(dst);
}

} // namespace

namespace {

// A "DXT1" source of one solid colour per level written at (8, 8) of a 32x32 "ARGB 8888" target:
// the target's smaller blocks line up with the source's down to level 3, where the 2x2 source
// level still fills its rectangle; level 4 starts half a pixel in and is rebuilt from level 3,
// level 5 from level 4.
TEST(ImgBltRect, BlockSourceIntoAFinerTargetAtLowerLevels) {
    const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFFFF00FF};
    uint32_t * palette = nullptr;
    ImgBuffer * src = ImgMemAlloc(IMG_DXT1, {16, 16}, 0, &palette);
    ImgBuffer * dst = ImgMemAlloc(IMG_ARGB_8888, {32, 32}, 6, &palette);
    for (uint32_t n = 0; n < 5; ++n) {
        uint32_t pixels[16], block[4], count;
        std::fill(pixels, pixels + 16, colours[n]);
        ImgDxtEncodeBlock(block, &count, pixels, IMG_DXT_ONE_BIT, IMG_DXT_STRAIGHT);
        const uint32_t blocks = std::max(1u, (16u >> n) / 4);
        for (uint32_t b = 0; b < blocks * blocks; ++b)
            std::memcpy(src[n] + 8 * b, block, 8);
    }
    for (uint32_t n = 0; n < 6; ++n)
        std::fill(Level(dst, n), Level(dst, n) + (1024 >> 2 * n), 0xFF000000u);
    uint32_t steps = 0;
    ImgBltConvertRect(dst, nullptr, IMG_ARGB_8888, 8, 8, {32, 32}, nullptr, src, nullptr, IMG_DXT1, {0, 0, 16, 16},
                      {16, 16}, nullptr, 6, 0, &steps);
    const auto at = [&](uint32_t n, uint32_t x, uint32_t y) { return Level(dst, n)[y * (32 >> n) + x]; };
    for (uint32_t n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        const uint32_t first = 8 >> n, last = (24 >> n) - 1;
        EXPECT_EQ(at(n, first, first), colours[n]);
        EXPECT_EQ(at(n, last, last), colours[n]);
        EXPECT_EQ(at(n, last, first), colours[n]);
        EXPECT_EQ(at(n, first - 1, first), 0xFF000000u);
        EXPECT_EQ(at(n, last + 1, last), 0xFF000000u);
    }
    // Level 4 (2x2): each pixel averages one white pixel of level 3 with three black ones.
    const uint32_t quarter = 0xFF000000 | 0x404040;   // (255 + 2) / 4 = 64 per channel
    for (uint32_t p = 0; p < 4; ++p)
        EXPECT_EQ(at(4, p % 2, p / 2), quarter) << p;
    EXPECT_EQ(at(5, 0, 0), quarter);
    ImgMemFree(src);
    ImgMemFree(dst);
}

} // namespace
