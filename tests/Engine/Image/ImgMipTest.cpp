// Mip generation: step choice, the alpha rules of each family and the block kernels.
#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgMip.h"
#include "Engine/Image/ImgMem.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Level 1 of a 2x2 (or 2x1, 1x2) image of one 32-bit pixel each.
uint32_t Reduce32(ImgFormat format, std::vector<uint32_t> pixels, ImgSize size) {
    uint32_t out = 0xDEADBEEF;
    uint8_t * levels[] = {reinterpret_cast<uint8_t *>(pixels.data()), reinterpret_cast<uint8_t *>(&out)};
    ImgMipGenerate(levels, format, size, nullptr, 1, 2);
    return out;
}

uint16_t Reduce16(ImgFormat format, std::vector<uint16_t> pixels, ImgSize size) {
    uint16_t out = 0xBEEF;
    uint8_t * levels[] = {reinterpret_cast<uint8_t *>(pixels.data()), reinterpret_cast<uint8_t *>(&out)};
    ImgMipGenerate(levels, format, size, nullptr, 1, 2);
    return out;
}

TEST(ImgMip, PixelRules) {
    const struct {
        ImgFormat format;
        std::vector<uint32_t> pixels;
        ImgSize size;
        uint32_t expected;
    } cases32[] = {
        {IMG_ARGB_8888, {0xFF00000A, 0xFF000014, 0xFF00001E, 0xFF000029}, {2, 2}, 0xFF000019},  // (101 + 2) / 4
        {IMG_ARGB_8888, {0xFF000064, 0xFF000064, 0x00000000, 0x00000000}, {2, 2}, 0x7F000064},  // weighted
        {IMG_ARGB_8888, {0x40000010, 0x40000011}, {2, 1}, 0x40000011},                          // (c1 + c2 + 1) / 2
        {IMG_ARGB_8888, {0xC0000030, 0x40000090}, {1, 2}, 0x80000048},  // (48 x 192 + 144 x 64) / 256
        {IMG_XRGB_8888, {0x000000FF, 0xFF000000}, {2, 1}, 0x7F000000},  // the top byte weighs too
    };
    for (const auto & c : cases32)
        EXPECT_EQ(Reduce32(c.format, c.pixels, c.size), c.expected) << ImgFmtGetName(c.format) << std::hex << c.expected;
    const struct {
        ImgFormat format;
        std::vector<uint16_t> pixels;
        ImgSize size;
        uint16_t expected;
    } cases16[] = {
        {IMG_ARGB_1555, {0x8001, 0x0003, 0x0005, 0x0007}, {2, 2}, 0x0001},  // one on: its colour, off
        {IMG_ARGB_1555, {0x8001, 0x8004, 0x001F, 0x001F}, {2, 2}, 0x8002},  // two on: (1 + 4) / 2, on
        {IMG_ARGB_1555, {0x001F, 0x8004}, {2, 1}, 0x8004},                  // pair: the one that is on
        {IMG_ARGB_1555, {0x0001, 0x0002, 0x0002, 0x0002}, {2, 2}, 0x0002},  // equal: (7 + 2) / 4
        {IMG_ARGB_4444, {0xF00F, 0xF00F, 0x0000, 0x0000}, {2, 2}, 0x700F},
        {IMG_RGB_555, {0xFFFF, 0xFFFF}, {2, 1}, 0x7FFF},
        {IMG_RGB_565, {0xF800, 0x0000, 0x001F, 0x07E0}, {2, 2}, 0x4208},   // 8 / 16 / 8 per field
        {IMG_AL_88, {0xFF64, 0xFF64, 0x0000, 0x0000}, {2, 2}, 0x7F64},
    };
    for (const auto & c : cases16)
        EXPECT_EQ(Reduce16(c.format, c.pixels, c.size), c.expected) << ImgFmtGetName(c.format) << std::hex << c.expected;
}

// A 128x32 chain halves both sides down to 4x1, then the width only; 1xN halves the height.
TEST(ImgMip, StepChoiceAndPitches) {
    for (ImgSize size : {ImgSize{128, 32}, ImgSize{1, 16}, ImgSize{16, 2}}) {
        uint32_t * palette = nullptr;
        ImgBuffer * image = ImgMemAlloc(IMG_A_8, size, 0, &palette);
        uint32_t levels = ImgMemLevelCount(image);
        // Level 0: the value is the column plus the row, so every level keeps a ramp.
        for (uint32_t y = 0; y < size.height; ++y) {
            for (uint32_t x = 0; x < size.width; ++x)
                image[0][y * size.width + x] = uint8_t(x + y);
        }
        ImgMipGenerate(image, IMG_A_8, size, nullptr, 1, levels);
        for (uint32_t n = 1; n < levels; ++n) {
            uint32_t w = std::max(1u, size.width >> n), h = std::max(1u, size.height >> n);
            uint32_t fx = size.width > 1 ? 1u << n : 1, fy = size.height > 1 ? 1u << n : 1;
            fx = std::min(fx, size.width);
            fy = std::min(fy, size.height);
            for (uint32_t y = 0; y < h; ++y) {
                for (uint32_t x = 0; x < w; ++x) {
                    // The mean of a box of the ramp, up to the rounding of every step.
                    double mean = (x * fx + (fx - 1) / 2.0 + y * fy + (fy - 1) / 2.0);
                    ASSERT_NEAR(image[n][y * w + x], mean, n + 1.0) << size.width << "x" << size.height << " " << n;
                }
            }
        }
        ImgMemFree(image);
    }
    // Rows further apart than the packed width.
    uint8_t src[2 * 8] = {10, 20, 0, 0, 0, 0, 0, 0, 30, 41, 0, 0, 0, 0, 0, 0};
    uint8_t dst[4] = {};
    uint8_t * levels[] = {src, dst};
    const uint32_t pitches[] = {8, 4};
    ImgMipGenerate(levels, IMG_L_8, {2, 2}, pitches, 1, 2);
    EXPECT_EQ(dst[0], 25);
}

TEST(ImgMip, FatalCases) {
    std::vector<uint8_t> buffer(4096);
    uint8_t * levels[] = {buffer.data(), buffer.data() + 1024, buffer.data() + 2048, buffer.data() + 3072};
    EXPECT_ASSERTS(ImgMipGenerate(levels, IMG_ARGB_8888, {6, 6}, nullptr, 1, 3));  // 3x3 to halve
    EXPECT_ASSERTS(ImgMipGenerate(levels, IMG_P_8, {4, 4}, nullptr, 1, 2));
    EXPECT_ASSERTS(ImgMipGenerate(levels, IMG_VU_88, {4, 4}, nullptr, 1, 2));
    EXPECT_ASSERTS(ImgMipGenerate(levels, IMG_DXTN, {4, 4}, nullptr, 1, 2));
    EXPECT_ASSERTS(ImgMipGenerate(levels, IMG_ARGB_8888, {4, 4}, nullptr, 0, 2));
    EXPECT_ASSERTS(ImgMipGenerate(levels, IMG_ARGB_8888, {1, 1}, nullptr, 1, 2));  // nothing to halve
    ImgMipGenerate(levels, IMG_ARGB_8888, {6, 6}, nullptr, 1, 2);                    // 6x6 to 3x3 is fine
}

// "DXT1": one opaque pixel of a group makes a transparent pixel, two or three an opaque one.
// A 4x16 image gives a 2x8 level whose blocks read both source block rows.
TEST(ImgMip, Dxt1Blocks) {
    const uint32_t red = 0xFFFF0000, black = 0xFF000000, clear = 0x00000000;
    // 4x16: four blocks stacked; the top two rows of each block opaque red, the rest per block.
    std::vector<uint8_t> level0(4 * 8), level1(2 * 8);
    const uint32_t lower[4] = {clear, black, red, clear};
    for (uint32_t b = 0; b < 4; ++b) {
        uint32_t pixels[16];
        for (uint32_t i = 0; i < 16; ++i)
            pixels[i] = i < 8 ? red : (i == 8 && b == 3 ? red : lower[b]);
        uint32_t words[4], count;
        ImgDxtEncodeBlock(words, &count, pixels, IMG_DXT_ONE_BIT, IMG_DXT_STRAIGHT);
        ASSERT_EQ(count, 2u);
        std::memcpy(level0.data() + 8 * b, words, 8);
    }
    uint8_t * levels[] = {level0.data(), level1.data()};
    ImgMipGenerate(levels, IMG_DXT1, {4, 16}, nullptr, 1, 2);
    uint32_t out[2][16];
    for (uint32_t b = 0; b < 2; ++b)
        ImgDxtDecodeBlock(out[b], level1.data() + 8 * b, IMG_DXT_ONE_BIT, IMG_DXT_STRAIGHT);
    // Destination block 0: rows 0-3 from source block 0 (rows 0, 1 red; 2, 3 clear) and block 1.
    EXPECT_EQ(out[0][0], red);
    EXPECT_EQ(out[0][4] >> 24, 0u);      // all clear
    EXPECT_EQ(out[0][8], red);           // source block 1 (bottom half of this destination block)
    EXPECT_EQ(out[0][12], black);        // black, opaque
    EXPECT_EQ(out[1][0], red);           // source block 2
    EXPECT_EQ(out[1][4], red);
    EXPECT_EQ(out[1][8], red);           // source block 3
    EXPECT_EQ(out[1][12] >> 24, 0u);     // one opaque pixel of four: transparent
    // Two opaque of four: opaque, their truncated average (red 255 and black 0 give 127; the
    // encoder keeps a lone colour within its 565 rounding).
    uint32_t pixels[16];
    for (uint32_t i = 0; i < 16; ++i)
        pixels[i] = i % 4 == 0 ? red : i % 4 == 1 ? black : clear;
    uint32_t words[4], count;
    ImgDxtEncodeBlock(words, &count, pixels, IMG_DXT_ONE_BIT, IMG_DXT_STRAIGHT);
    uint32_t half[2];
    uint8_t * twoLevels[] = {reinterpret_cast<uint8_t *>(words), reinterpret_cast<uint8_t *>(half)};
    ImgMipGenerate(twoLevels, IMG_DXT1, {4, 4}, nullptr, 1, 2);
    ImgDxtDecodeBlock(out[0], twoLevels[1], IMG_DXT_ONE_BIT, IMG_DXT_STRAIGHT);
    EXPECT_EQ(out[0][0] >> 24, 255u);
    EXPECT_NEAR(int(out[0][0] >> 16 & 0xFF), 127, 4);
    EXPECT_EQ(out[0][0] & 0xFFFF, 0u);
}

// Every block format round-trips a solid colour through a 8x8 chain.
TEST(ImgMip, BlockFormatsKeepSolidColour) {
    const struct {
        ImgFormat format;
        ImgDxtBlockKind kind;
        ImgDxtAlphaMode mode;
        uint32_t colour;
    } cases[] = {
        {IMG_DXT3, IMG_DXT_EXPLICIT, IMG_DXT_STRAIGHT, 0x88FF0000},
        {IMG_DXT5, IMG_DXT_INTERPOLATED, IMG_DXT_STRAIGHT, 0x80FF0000},
        {IMG_DXTL, IMG_DXT_INTERPOLATED, IMG_DXT_STRAIGHT, 0x80FF0000},
        {IMG_DXTA, IMG_DXT_INTERPOLATED, IMG_DXT_ALPHA_ONLY, 0x80000000},
    };
    for (const auto & c : cases) {
        uint32_t bytes = ImgFmtBitsPerPixel(c.format) * 2;
        std::vector<uint8_t> buffer(bytes * 4 + bytes * 1 + bytes * 1 + bytes);
        uint8_t * levels[] = {buffer.data(), buffer.data() + 4 * bytes, buffer.data() + 5 * bytes,
                              buffer.data() + 6 * bytes};
        for (uint32_t b = 0; b < 4; ++b) {
            uint32_t pixels[16], words[4], count;
            std::fill(pixels, pixels + 16, c.colour);
            ImgDxtEncodeBlock(words, &count, pixels, c.kind, c.mode);
            std::memcpy(levels[0] + b * bytes, words, count * 4);
        }
        ImgMipGenerate(levels, c.format, {8, 8}, nullptr, 1, 4);
        for (uint32_t n = 1; n < 4; ++n) {
            uint32_t decoded[16] = {};
            if (c.format == IMG_DXTA)
                ImgDxtApplyAlpha8(decoded, levels[n]);
            else
                ImgDxtDecodeBlock(decoded, levels[n], c.kind, IMG_DXT_STRAIGHT);
            EXPECT_EQ(decoded[0] >> 24, c.colour >> 24) << ImgFmtGetName(c.format) << " " << n;
            if (c.format != IMG_DXTA) {
                EXPECT_EQ(decoded[0] >> 16 & 0xFF, 0xFFu) << ImgFmtGetName(c.format) << " " << n;
            }
        }
    }
}

} // namespace

namespace {

// An opaque "ARGB 8888" chain equals stb_image_resize's box halving level by level.
TEST(ImgMip, MatchesStbBoxHalving) {
    const ImgSize size = {64, 32};
    uint32_t * palette = nullptr;
    ImgBuffer * image = ImgMemAlloc(IMG_ARGB_8888, size, 0, &palette);
    uint32_t levels = ImgMemLevelCount(image);
    std::mt19937 rng(3702);
    uint32_t * pixels = reinterpret_cast<uint32_t *>(image[0]);
    for (uint32_t i = 0; i < size.width * size.height; ++i)
        pixels[i] = rng() | 0xFF000000;
    ImgMipGenerate(image, IMG_ARGB_8888, size, nullptr, 1, levels);
    for (uint32_t n = 1; n < levels; ++n) {
        int w = int(std::max(1u, size.width >> n)), h = int(std::max(1u, size.height >> n));
        int pw = int(std::max(1u, size.width >> (n - 1))), ph = int(std::max(1u, size.height >> (n - 1)));
        std::vector<uint32_t> theirs(size_t(w) * h);
        ASSERT_TRUE(stbir_resize_uint8_generic(image[n - 1], pw, ph, pw * 4,
                                               reinterpret_cast<unsigned char *>(theirs.data()), w, h, w * 4, 4,
                                               STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_BOX,
                                               STBIR_COLORSPACE_LINEAR, nullptr));
        const uint32_t * ours = reinterpret_cast<const uint32_t *>(image[n]);
        for (size_t i = 0; i < theirs.size(); ++i) {
            for (int s = 0; s < 32; s += 8)
                ASSERT_NEAR(int(ours[i] >> s & 0xFF), int(theirs[i] >> s & 0xFF), 1) << n << " " << i;
        }
    }
    ImgMemFree(image);
}

} // namespace

namespace {

// Premultiplied blocks: decoded as stored, the colour divided by the alpha (truncating), the
// 2x2 groups weighted by alpha, and encoded premultiplied again.
TEST(ImgMip, PremultipliedBlocksAreWeightedStraight) {
    const struct {
        ImgFormat       format;
        ImgDxtBlockKind kind;
    } cases[] = {{IMG_DXT2, IMG_DXT_EXPLICIT}, {IMG_DXT4, IMG_DXT_INTERPOLATED}};
    std::mt19937 random(8127);
    for (const auto & c : cases) {
        SCOPED_TRACE(ImgFmtGetName(c.format));
        // Four 16-byte blocks of mixed alpha: an 8x8 level 0 and its 4x4 level 1.
        std::vector<uint8_t> level0(64), level1(16);
        for (uint8_t & byte : level0)
            byte = uint8_t(random());
        for (uint32_t b = 0; b < 4; ++b) {
            if (c.kind == IMG_DXT_INTERPOLATED) {
                level0[16 * b] = uint8_t(180 + b);   // eight-value mode, no alpha of 0 or 255 forced
                level0[16 * b + 1] = uint8_t(20 + b);
            }
        }
        uint32_t source[4][16];
        for (uint32_t b = 0; b < 4; ++b) {
            ImgDxtDecodeBlock(source[b], level0.data() + 16 * b, c.kind, IMG_DXT_STRAIGHT);
            for (uint32_t & p : source[b]) {
                const uint32_t a = p >> 24;
                if (!a)
                    continue;
                uint32_t straight = a << 24;
                for (int shift = 0; shift < 24; shift += 8)
                    straight |= std::min(255u, (p >> shift & 0xFF) * 255 / a) << shift;
                p = straight;
            }
        }
        uint32_t expected[16];
        for (uint32_t y = 0; y < 4; ++y) {
            for (uint32_t x = 0; x < 4; ++x) {
                const uint32_t * block = source[(y / 2) * 2 + x / 2];
                const uint32_t first = (y % 2) * 8 + (x % 2) * 2;
                const uint32_t group[4] = {block[first], block[first + 1], block[first + 4], block[first + 5]};
                uint32_t alphas = 0;
                bool equal = true;
                for (uint32_t p : group) {
                    alphas += p >> 24;
                    equal = equal && (p >> 24) == (group[0] >> 24);
                }
                uint32_t out = equal ? group[0] & 0xFF000000 : (alphas / 4) << 24;
                for (int shift = 0; shift < 24; shift += 8) {
                    uint32_t sum = 0;
                    for (uint32_t p : group)
                        sum += (p >> shift & 0xFF) * (equal ? 1 : p >> 24);
                    out |= (equal ? (sum + 2) / 4 : sum / alphas) << shift;
                }
                expected[y * 4 + x] = out;
            }
        }
        uint32_t words[4], count;
        ImgDxtEncodeBlock(words, &count, expected, c.kind, IMG_DXT_PREMULTIPLIED);
        ASSERT_EQ(count, 4u);
        uint8_t * levels[] = {level0.data(), level1.data()};
        ImgMipGenerate(levels, c.format, {8, 8}, nullptr, 1, 2);
        EXPECT_EQ(0, std::memcmp(level1.data(), words, 16));
    }
}

} // namespace
