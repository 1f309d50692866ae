// Converters into and out of the block formats and the re-encoders between them.
#include "Engine/Image/ImgBlt.h"
#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgMem.h"
#include "ImgBltTestBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

uint32_t Alpha(uint32_t p) { return p >> 24; }
uint32_t Red(uint32_t p) { return p >> 16 & 0xFF; }

Bytes Encoded(uint32_t pixels[16], ImgDxtBlockKind kind, ImgDxtAlphaMode mode) {
    uint32_t words[4], count;
    ImgDxtEncodeBlock(words, &count, pixels, kind, mode);
    Bytes b(count * 4);
    std::memcpy(b.data(), words, b.size());
    return b;
}

// A 1 x 1 and a 2 x 3 level inside a 4 x 4 target write only their own pixels.
TEST(ImgBltBlocks, SmallLevelsWriteOnlyTheirPixels) {
    const Bytes block = TestColorHalf(0xF800, 0x001F, 0x1B1B1B1B);
    for (ImgSize size : {ImgSize{1, 1}, ImgSize{2, 3}}) {
        for (ImgFormat target : {IMG_ARGB_8888, IMG_RGB_565}) {
            uint32_t bytes = ImgFmtBitsPerPixel(target) / 8;
            Bytes dst(4 * 4 * bytes, 0xCD);
            const uint32_t pitches[] = {4 * bytes}, srcPitches[] = {8};
            uint8_t * dstLevels[] = {dst.data()};
            const uint8_t * srcLevels[] = {block.data()};
            ImgBltConvert(dstLevels, nullptr, target, pitches, srcLevels, nullptr, IMG_DXT1, srcPitches, size, 1, 0,
                          nullptr);
            for (uint32_t y = 0; y < 4; ++y) {
                for (uint32_t x = 0; x < 4; ++x) {
                    bool inside = x < size.width && y < size.height;
                    EXPECT_EQ(dst[(y * 4 + x) * bytes] == 0xCD, !inside) << x << ", " << y;
                }
            }
        }
    }
}

TEST(ImgBltBlocks, DecodingTable) {
    const ImgSize four{4, 4};
    // colour0 = colour1: three-colour, index 3 is that colour with alpha 0.
    std::vector<uint32_t> p = TestToArgb(TestColorHalf(0x07E0, 0x07E0, 0xC0), IMG_DXT1, four);
    EXPECT_EQ(p[0], 0xFF00FF00u);
    EXPECT_EQ(p[3], 0x0000FF00u);
    // DXT3 with colour0 < colour1: indices 2 and 3 are the midpoint, with each pixel's alpha.
    Bytes nibbles(8, 0);
    nibbles[1] = 0x9F;  // pixel 2 alpha 15, pixel 3 alpha 9
    p = TestToArgb(nibbles + TestColorHalf(0, 0xFFFF, 0xF0), IMG_DXT3, four);
    EXPECT_EQ(p[2], 0xFF808080u);
    EXPECT_EQ(p[3], 0x99808080u);
    // DXT2: nibble 0 keeps the stored colour; nibble 8 (alpha 136) turns a stored 68 into 128.
    Bytes alpha(8, 0x88);
    alpha[0] = 0x80;  // pixel 0 nibble 0, pixel 1 nibble 8
    // Green levels 69 and 65 give 68 at index 2.
    p = TestToArgb(alpha + TestColorHalf(17 << 5, 16 << 5, 0xAAAAAAAA), IMG_DXT2, four);
    EXPECT_EQ(p[0], 0x00004400u);
    EXPECT_EQ(p[1], 0x88008000u);
    // DXTA: white with its alpha; every code at alpha 0 gives 0x00FFFFFF.
    p = TestToArgb(TestAlphaHalf(0, 0, 0), IMG_DXTA, four);
    EXPECT_EQ(p[5], 0x00FFFFFFu);
    p = TestToArgb(TestAlphaHalf(77, 0, 0), IMG_DXTA, four);
    EXPECT_EQ(p[5], 0x4DFFFFFFu);
    // DXTL: colour times brightness, opaque.
    p = TestToArgb(TestAlphaHalf(128, 129, 0) + TestColorHalf(0xFFFF, 0xFFFF, 0), IMG_DXTL, four);
    EXPECT_EQ(p[0], 0xFF808080u);
    // DXTN: red from the alpha block, green and blue from the colour block, alpha 255.
    p = TestToArgb(TestAlphaHalf(200, 201, 0) + TestColorHalf(0x07FF, 0x07FF, 0), IMG_DXTN, four);
    EXPECT_EQ(p[0], 0xFFC8FFFFu);
}

TEST(ImgBltBlocks, EncodingTable) {
    const ImgSize four{4, 4};
    std::mt19937 rng(41);
    // DXTA stores only the alpha: random colours encode like white.
    std::vector<uint32_t> coloured(16), white(16);
    for (uint32_t i = 0; i < 16; ++i) {
        coloured[i] = uint32_t(rng());
        white[i] = coloured[i] | 0xFFFFFF;
    }
    Bytes a(8), b(8);
    TestBlt(a, IMG_DXTA, TestWords(coloured), IMG_ARGB_8888, four);
    TestBlt(b, IMG_DXTA, TestWords(white), IMG_ARGB_8888, four);
    EXPECT_EQ(a, b);
    std::vector<uint32_t> back = TestToArgb(a, IMG_DXTA, four);
    EXPECT_EQ(back[0] & 0xFFFFFF, 0xFFFFFFu);
    // DXTL of opaque grey 128: brightness 128, white colour, decoding to grey 128.
    Bytes l(16);
    TestBlt(l, IMG_DXTL, TestWords(std::vector<uint32_t>(16, 0xFF808080)), IMG_ARGB_8888, four);
    EXPECT_EQ(l[0], 128);
    EXPECT_EQ(l[8] | l[9] << 8, 0xFFFF);
    EXPECT_EQ(TestToArgb(l, IMG_DXTL, four)[7], 0xFF808080u);
    // DXTN round trip of a smooth block: red within the alpha block's steps, green and blue
    // within the colour block's, alpha 255.
    std::vector<uint32_t> smooth(16);
    for (uint32_t i = 0; i < 16; ++i)
        smooth[i] = 0x10000000 | (30 + 12 * i) << 16 | (100 + 2 * i) << 8 | 50;
    Bytes n(16);
    TestBlt(n, IMG_DXTN, TestWords(smooth), IMG_ARGB_8888, four);
    back = TestToArgb(n, IMG_DXTN, four);
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(Alpha(back[i]), 255u);
        EXPECT_NEAR(int(Red(back[i])), int(Red(smooth[i])), 13) << i;
        EXPECT_NEAR(int(back[i] >> 8 & 0xFF), int(smooth[i] >> 8 & 0xFF), 8) << i;
    }
}

// A 2 x 2 level: the missing pixels repeat the last pixel taken.
TEST(ImgBltBlocks, PaddingRepeatsTheLastPixel) {
    const uint32_t p00 = 0xFF102030, p01 = 0xFFA0B0C0, p10 = 0x80405060, p11 = 0xFFE0D0C0;
    Bytes src = TestWords({p00, p01, p10, p11});
    uint32_t expected[16] = {p00, p01, p01, p01, p10, p11, p11, p11};
    std::fill(expected + 8, expected + 16, p11);
    for (ImgFormat format : {IMG_DXT1, IMG_DXT5}) {
        Bytes dst(format == IMG_DXT1 ? 8 : 16);
        TestBlt(dst, format, src, IMG_ARGB_8888, {2, 2});
        uint32_t pixels[16];
        std::copy(expected, expected + 16, pixels);
        EXPECT_EQ(dst, Encoded(pixels, format == IMG_DXT1 ? IMG_DXT_ONE_BIT : IMG_DXT_INTERPOLATED,
                               IMG_DXT_STRAIGHT));
    }
}

TEST(ImgBltBlocks, AlphaMovesAndPartialWrites) {
    const ImgSize four{4, 4};
    std::mt19937 rng(42);
    std::vector<uint32_t> src(16);
    for (uint32_t & p : src)
        p = uint32_t(rng());
    // DXTA into DXT5: the alpha half as it is and a solid white colour half.
    Bytes dxta = TestAlphaHalf(250, 3, 0x123456789ABC), dxt5(16, 0x5A);
    TestBlt(dxt5, IMG_DXT5, dxta, IMG_DXTA, four);
    EXPECT_EQ(dxt5, dxta + TestColorHalf(0xFFFF, 0xFFFE, 0));
    for (uint32_t p : TestToArgb(dxt5, IMG_DXT5, four))
        EXPECT_EQ(p & 0xFFFFFF, 0xFFFFFFu);
    // Alpha only into DXT3 and DXT5 leaves bytes 8-15.
    for (ImgFormat format : {IMG_DXT3, IMG_DXT5}) {
        Bytes dst(16, 0x5A);
        TestBlt(dst, format, TestWords(src), IMG_ARGB_8888, four, IMG_BLT_ALPHA_ONLY);
        EXPECT_EQ(Bytes(dst.begin() + 8, dst.end()), Bytes(8, 0x5A));
        TestBlt(dst, format, dxta, IMG_DXTA, four, IMG_BLT_ALPHA_ONLY);
        EXPECT_EQ(Bytes(dst.begin() + 8, dst.end()), Bytes(8, 0x5A));
    }
    // Colour only into a transparent DXT1 block keeps every pixel transparent.
    Bytes clear(8, 0xFF);
    TestBlt(clear, IMG_DXT1, TestWords(src), IMG_ARGB_8888, four, IMG_BLT_COLOR_ONLY);
    for (uint32_t p : TestToArgb(clear, IMG_DXT1, four))
        EXPECT_EQ(Alpha(p), 0u);
    // Alpha only into an opaque DXT1 block: its colour stays, the alpha follows the source at 128.
    std::vector<uint32_t> half(16, 0x00000000);
    std::fill(half.begin() + 8, half.end(), 0x80000000);
    Bytes red = TestColorHalf(0xF800, 0x0000, 0);
    TestBlt(red, IMG_DXT1, TestWords(half), IMG_ARGB_8888, four, IMG_BLT_ALPHA_ONLY);
    std::vector<uint32_t> out = TestToArgb(red, IMG_DXT1, four);
    EXPECT_EQ(Alpha(out[0]), 0u);
    EXPECT_EQ(out[15], 0xFFFF0000u);
}

// The straight decoders and the decode into "ARGB 8888" against the codec and the two steps.
TEST(ImgBltBlocks, StraightDecodersEqualTwoSteps) {
    std::mt19937 rng(43);
    const ImgSize size{7, 5};  // partial blocks on both edges
    const std::pair<ImgFormat, ImgFormat> straight[] = {
        {IMG_DXT1, IMG_RGB_565},   {IMG_DXT1, IMG_L_8},       {IMG_DXT1, IMG_A_8},       {IMG_DXT1, IMG_ARGB_1555},
        {IMG_DXT2, IMG_ARGB_4444}, {IMG_DXT3, IMG_ARGB_4444}, {IMG_DXT4, IMG_ARGB_4444}, {IMG_DXT5, IMG_ARGB_4444},
        {IMG_DXTA, IMG_ARGB_4444}, {IMG_DXTL, IMG_RGB_565},
    };
    for (int round = 0; round < 50; ++round) {
        Bytes blocks(2 * 2 * 16);
        for (uint8_t & b : blocks)
            b = uint8_t(rng());
        for (auto [source, target] : straight) {
            uint32_t bytes = ImgFmtBitsPerPixel(target) / 8;
            Bytes direct(7 * 5 * bytes), twoStep(7 * 5 * bytes);
            TestBlt(direct, target, blocks, source, size);
            TestBlt(twoStep, target, TestWords(TestToArgb(blocks, source, size)), IMG_ARGB_8888, size);
            ASSERT_EQ(direct, twoStep) << ImgFmtGetName(source) << " to " << ImgFmtGetName(target);
        }
        // "ARGB 8888" gets the codec's pixels with each format's settings.
        const struct {
            ImgFormat format;
            ImgDxtBlockKind kind;
            ImgDxtAlphaMode mode;
        } codec[] = {
            {IMG_DXT1, IMG_DXT_ONE_BIT, IMG_DXT_STRAIGHT},
            {IMG_DXT2, IMG_DXT_EXPLICIT, IMG_DXT_PREMULTIPLIED},
            {IMG_DXT3, IMG_DXT_EXPLICIT, IMG_DXT_STRAIGHT},
            {IMG_DXT4, IMG_DXT_INTERPOLATED, IMG_DXT_PREMULTIPLIED},
            {IMG_DXT5, IMG_DXT_INTERPOLATED, IMG_DXT_STRAIGHT},
            {IMG_DXTL, IMG_DXT_INTERPOLATED, IMG_DXT_BRIGHTNESS},
        };
        for (const auto & c : codec) {
            std::vector<uint32_t> ours = TestToArgb(blocks, c.format, {4, 4});
            uint32_t pixels[16];
            ImgDxtDecodeBlock(pixels, blocks.data(), c.kind, c.mode);
            ASSERT_EQ(ours, std::vector<uint32_t>(pixels, pixels + 16)) << ImgFmtGetName(c.format);
        }
    }
}

// A 4 x 4 "ARGB 8888" rectangle at (4, 0) of a 16 x 16 DXT1 target: one block at level 0; the
// lower levels are rebuilt from the level above.
TEST(ImgBltBlocks, RectangleIntoDxt1) {
    uint32_t * palette = nullptr;
    ImgBuffer * dst = ImgMemAlloc(IMG_DXT1, {16, 16}, 0, &palette);
    uint32_t levels = ImgMemLevelCount(dst);
    for (uint32_t n = 0; n < levels; ++n) {
        uint32_t blocks = std::max(1u, (16u >> n) / 4);
        for (uint32_t b = 0; b < blocks * blocks; ++b)
            std::memcpy(dst[n] + 8 * b, TestColorHalf(0x0001, 0, 0).data(), 8);  // opaque black
    }
    Bytes white = TestWords(std::vector<uint32_t>(16, 0xFFFFFFFF));
    const uint8_t * src[] = {white.data()};
    uint32_t steps = 0;
    ImgBltConvertRect(dst, nullptr, IMG_DXT1, 4, 0, {16, 16}, nullptr, src, nullptr, IMG_ARGB_8888, {0, 0, 4, 4},
                      {4, 4}, nullptr, levels, 0, &steps);
    EXPECT_EQ(steps, 1u);
    EXPECT_EQ(Bytes(dst[0] + 8, dst[0] + 16), TestColorHalf(0xFFFF, 0xFFFE, 0));
    EXPECT_EQ(Bytes(dst[0], dst[0] + 8), TestColorHalf(0x0001, 0, 0));
    std::vector<uint32_t> level1 = TestToArgb(Bytes(dst[1], dst[1] + 8), IMG_DXT1, {4, 4});
    EXPECT_EQ(level1[2], 0xFFFFFFFFu);
    EXPECT_EQ(level1[7], 0xFFFFFFFFu);
    EXPECT_EQ(level1[0], 0xFF000000u);
    EXPECT_EQ(level1[8], 0xFF000000u);
    std::vector<uint32_t> level2 = TestToArgb(Bytes(dst[2], dst[2] + 8), IMG_DXT1, {4, 4});
    EXPECT_EQ(level2[1], 0xFFFFFFFFu);
    EXPECT_EQ(level2[2], 0xFF000000u);
    ImgMemFree(dst);
}

TEST(ImgBltRecode, Vectors) {
    const ImgSize four{4, 4};
    // DXT1 colour0 = colour1 is three-colour: into DXT3 alpha 0 exactly at index 3.
    Bytes dxt3(16);
    TestBlt(dxt3, IMG_DXT3, TestColorHalf(0x1234, 0x1234, 0xC3), IMG_DXT1, four);
    EXPECT_EQ(Bytes(dxt3.begin(), dxt3.begin() + 2), (Bytes{0xF0, 0x0F}));
    EXPECT_EQ(Bytes(dxt3.begin() + 2, dxt3.begin() + 8), Bytes(6, 0xFF));
    // Four-colour DXT1 into DXT3 and DXT5: all alphas 15, all alpha bytes 0xFF.
    Bytes dxt5(16);
    TestBlt(dxt3, IMG_DXT3, TestColorHalf(0x1235, 0x1234, 0xFFFFFFFF), IMG_DXT1, four);
    TestBlt(dxt5, IMG_DXT5, TestColorHalf(0x1235, 0x1234, 0xFFFFFFFF), IMG_DXT1, four);
    EXPECT_EQ(Bytes(dxt3.begin(), dxt3.begin() + 8), Bytes(8, 0xFF));
    EXPECT_EQ(Bytes(dxt5.begin(), dxt5.begin() + 8), Bytes(8, 0xFF));
    // Three-colour DXT1 into DXT5: alphas 0 and 255 where the index is and is not 3.
    TestBlt(dxt5, IMG_DXT5, TestColorHalf(0x1234, 0x1235, 0xC3), IMG_DXT1, four);
    std::vector<uint32_t> p = TestToArgb(dxt5, IMG_DXT5, four);
    EXPECT_EQ(Alpha(p[0]), 0u);
    EXPECT_EQ(Alpha(p[1]), 255u);
    EXPECT_EQ(Alpha(p[3]), 0u);
    // DXT3 all 15 with colour0 <= colour1: copied as it is; its index 3 becomes transparent.
    Bytes dxt1(8);
    Bytes half = TestColorHalf(0x1000, 0x2000, 0xC0);
    TestBlt(dxt1, IMG_DXT1, Bytes(8, 0xFF) + half, IMG_DXT3, four);
    EXPECT_EQ(dxt1, half);
    // DXT3 all 0: colour0 twice and every index 3.
    TestBlt(dxt1, IMG_DXT1, Bytes(8, 0) + half, IMG_DXT3, four);
    EXPECT_EQ(dxt1, TestColorHalf(0x1000, 0x1000, 0xFFFFFFFF));
    // DXT5 255/0 with codes 0, 1, 2, 3: DXT3 nibbles 15, 0, 13, 11.
    TestBlt(dxt3, IMG_DXT3, TestAlphaHalf(255, 0, 0 | 1 << 3 | 2 << 6 | 3 << 9) + half, IMG_DXT5, four);
    EXPECT_EQ(dxt3[0], 0x0F);
    EXPECT_EQ(dxt3[1], 0xBD);
    EXPECT_EQ(Bytes(dxt3.begin() + 8, dxt3.end()), half);
    // DXTL intensity 0 (both forms) is opaque black; intensity 255 (both forms) copies the colour.
    for (const Bytes & zero : {TestAlphaHalf(9, 0, TestCodes(1)), TestAlphaHalf(0, 9, 0)}) {
        TestBlt(dxt1, IMG_DXT1, zero + half, IMG_DXTL, four);
        EXPECT_EQ(dxt1, TestColorHalf(1, 0, 0x55555555));
    }
    for (const Bytes & full : {TestAlphaHalf(255, 0, 0), TestAlphaHalf(7, 7, TestCodes(7))}) {
        TestBlt(dxt1, IMG_DXT1, full + half, IMG_DXTL, four);
        EXPECT_EQ(dxt1, half);
    }
    // Mixed DXTL: the colour times the intensity, encoded opaque.
    TestBlt(dxt1, IMG_DXT1, TestAlphaHalf(128, 129, 0) + TestColorHalf(0xFFFF, 0xFFFF, 0), IMG_DXTL, four);
    uint32_t grey = TestToArgb(dxt1, IMG_DXT1, four)[0];
    EXPECT_EQ(Alpha(grey), 255u);
    EXPECT_NEAR(int(grey & 0xFF), 128, 4);
    // A 1 x 1 level is one whole block.
    Bytes guarded(24, 0xCD);
    TestBlt(guarded, IMG_DXT3, TestColorHalf(0x1235, 0x1234, 0), IMG_DXT1, {1, 1});
    EXPECT_EQ(Bytes(guarded.begin() + 16, guarded.end()), Bytes(8, 0xCD));
    EXPECT_EQ(guarded[0], 0xFF);
}

TEST(ImgBltRecode, CopyAlphaDxt1) {
    const ImgSize four{4, 4};
    // Both four-colour: the target stays.
    Bytes target = TestColorHalf(0x2000, 0x1000, 0x12345678);
    Bytes dst = target;
    TestBlt(dst, IMG_DXT1, TestColorHalf(0x0002, 0x0001, 0xFFFFFFFF), IMG_DXT1, four, IMG_BLT_ALPHA_ONLY);
    EXPECT_EQ(dst, target);
    // Four-colour source over a three-colour target: the source's index-3 texels still turn
    // transparent, the others take entry 0.
    dst = TestColorHalf(0x3000, 0x3000, 0x5555AAAA);
    TestBlt(dst, IMG_DXT1, TestColorHalf(0x0002, 0x0001, 0xF000000F), IMG_DXT1, four, IMG_BLT_ALPHA_ONLY);
    EXPECT_EQ(dst, TestColorHalf(0x3000, 0x3000, 0xF000000F));
    // A four-colour target is turned into a three-colour one with its endpoints ascending.
    dst = target;
    TestBlt(dst, IMG_DXT1, TestColorHalf(0x0001, 0x0002, 0x3), IMG_DXT1, four, IMG_BLT_ALPHA_ONLY);
    EXPECT_EQ(dst, TestColorHalf(0x1000, 0x2000, 0x3));
    // Both fully transparent: the target stays.
    dst = TestColorHalf(0x1000, 0x2000, 0xFFFFFFFF);
    TestBlt(dst, IMG_DXT1, TestColorHalf(0x0001, 0x0002, 0xFFFFFFFF), IMG_DXT1, four, IMG_BLT_ALPHA_ONLY);
    EXPECT_EQ(dst, TestColorHalf(0x1000, 0x2000, 0xFFFFFFFF));
    // DXT3 and DXT5 alpha copies take bytes 0-7 of the source only.
    Bytes src = Bytes(8, 0x11) + Bytes(8, 0x22), into = Bytes(16, 0x33);
    TestBlt(into, IMG_DXT5, src, IMG_DXT5, four, IMG_BLT_ALPHA_ONLY);
    EXPECT_EQ(into, Bytes(8, 0x11) + Bytes(8, 0x33));
}

} // namespace
