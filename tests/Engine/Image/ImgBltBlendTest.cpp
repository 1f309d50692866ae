// The blend rule and its converters, and the block-to-block blends with their shortcuts.
#include "Engine/Image/ImgBlt.h"
#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgPrec.h"
#include "ImgBltTestBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

uint32_t Alpha(uint32_t p) { return p >> 24; }

// The block the encoder makes of these pixels.
Bytes Encode(std::vector<uint32_t> pixels, ImgDxtBlockKind kind) {
    uint32_t words[4], count;
    ImgDxtEncodeBlock(words, &count, pixels.data(), kind, IMG_DXT_STRAIGHT);
    return TestWords(std::vector<uint32_t>(words, words + count));
}

std::vector<uint32_t> Decode(const Bytes & block, ImgDxtBlockKind kind) {
    uint32_t pixels[16];
    ImgDxtDecodeBlock(pixels, block.data(), kind, IMG_DXT_STRAIGHT);
    return std::vector<uint32_t>(pixels, pixels + 16);
}

// One pixel of `format` blended from an "ARGB 8888" source pixel.
uint32_t BlendOne(ImgFormat format, uint32_t target, uint32_t source) {
    uint32_t bytes = ImgFmtBitsPerPixel(format) / 8;
    Bytes dst(4);
    std::memcpy(dst.data(), &target, 4);
    TestBlt(dst, format, TestWords({source}), IMG_ARGB_8888, {1, 1}, IMG_BLT_BLEND);
    uint32_t out = 0;
    std::memcpy(&out, dst.data(), bytes);
    return out;
}

TEST(ImgBltBlend, PixelVectors) {
    const struct {
        ImgFormat format;
        uint32_t target, source, result;
    } cases[] = {
        {IMG_ARGB_8888, 0x20123456, 0x08FFFFFF, 0x20123456},  // alpha 8: weight 0, colour kept
        {IMG_ARGB_8888, 0x00123456, 0x08FFFFFF, 0x08123456},  // alpha raised to at least 8
        {IMG_ARGB_8888, 0x40123456, 0xFFABCDEF, 0xFFABCDEF},  // alpha 255 replaces
        {IMG_ARGB_8888, 0xFF000000, 0x80FF0000, 0xFF880000},  // 128: P[8][255] + P[7][0] = 136
        {IMG_XRGB_8888, 0x00000000, 0x80FF0000, 0x80880000},  // the top byte is an alpha like "ARGB 8888"'s
        {IMG_A_8, 0x60, 0x40000000, 0x60},                    // the larger alpha
        {IMG_A_8, 0x30, 0x40FFFFFF, 0x40},
        {IMG_AL_8, 0x40, 0xFFFF0000, 56},                     // the grey of the blended colour only
        {IMG_L_8, 0x00, 0x80FFFFFF, 136},
        {IMG_AL_88, 0x2000, 0x80FFFFFF, 0x8088},
        {IMG_ARGB_1555, 0x0000, 0x7FFFFFFF, 15 << 10 | 15 << 5 | 15},  // 119 each; alpha 127 leaves bit 15 clear
        {IMG_ARGB_4444, 0x0000, 0xFFFFFFFF, 0xFFFF},
        {IMG_RGB_565, 0x0000, 0x80FFFFFF, 17u << 11 | 34u << 5 | 17},
    };
    for (const auto & c : cases)
        EXPECT_EQ(BlendOne(c.format, c.target, c.source), c.result) << ImgFmtGetName(c.format) << std::hex << " "
                                                                    << c.source;
}

TEST(ImgBltBlend, WithinFormats) {
    // "A 8" over "A 8": the larger value.
    Bytes a8 = {0x10, 0x90};
    TestBlt(a8, IMG_A_8, Bytes{0x80, 0x80}, IMG_A_8, {2, 1}, IMG_BLT_BLEND);
    EXPECT_EQ(a8, (Bytes{0x80, 0x90}));
    // "ARGB 1555": a source with its alpha bit clear never changes the target.
    Bytes t1555 = {0x34, 0x12, 0x34, 0x12};
    TestBlt(t1555, IMG_ARGB_1555, Bytes{0xFF, 0x7F, 0xCD, 0xAB}, IMG_ARGB_1555, {2, 1}, IMG_BLT_BLEND);
    EXPECT_EQ(t1555, (Bytes{0x34, 0x12, 0xCD, 0xAB}));
    // "ARGB 4444": the nibble is the weight.
    Bytes t4444 = {0x00, 0xF0};
    TestBlt(t4444, IMG_ARGB_4444, Bytes{0x00, 0x8F}, IMG_ARGB_4444, {1, 1}, IMG_BLT_BLEND);
    EXPECT_EQ(t4444[1], 0xF8);  // red 255 by 8/15 over 0: 136, reduced to 8
    // "AL 8": w from the source byte, the same byte blended as grey.
    Bytes al8 = {0x00};
    TestBlt(al8, IMG_AL_8, Bytes{0xFF}, IMG_AL_8, {1, 1}, IMG_BLT_BLEND);
    EXPECT_EQ(al8[0], 0xFF);
}

// Palettes whose entries 10 and 11 share one 565 colour, entry 0 transparent.
struct Palette {
    uint32_t words[256];
    Palette() {
        for (uint32_t i = 0; i < 256; ++i)
            words[i] = 0xFF000000 | ImgPrecExpand5To8[i & 31] << 16 | ImgPrecExpand6To8[i >> 2] << 8;
        words[0] = 0x00000000;
        words[11] = words[10];
        words[12] = (words[12] & 0xFFFFFF) | 0x7F000000;  // a source entry below 128
    }
};

TEST(ImgBltBlend, Palettes) {
    Palette p;
    // A transparent source entry leaves the target's colour, requantised: index 11 may become 10.
    Bytes dst = {11, 20};
    TestBlt(dst, IMG_P_8, Bytes{12, 30}, IMG_P_8, {2, 1}, IMG_BLT_BLEND, p.words, p.words);
    EXPECT_EQ(p.words[dst[0]], p.words[11]);
    EXPECT_EQ(dst[1], 30);  // an opaque source entry wins
    // "ARGB 8888" over "P 8": the blend of the target's entry mapped back through the lookup.
    dst = {20};
    TestBlt(dst, IMG_P_8, TestWords({0xFF000000 | (p.words[40] & 0xFFFFFF)}), IMG_ARGB_8888, {1, 1}, IMG_BLT_BLEND,
            p.words);
    EXPECT_EQ(dst[0], 40);
    TestBlt(dst, IMG_P_8, TestWords({0x00000000}), IMG_ARGB_8888, {1, 1}, IMG_BLT_BLEND, p.words);
    EXPECT_EQ(dst[0], 40);
}

TEST(ImgBltBlend, IntoBlocks) {
    const ImgSize four{4, 4};
    // Colour only over a transparent DXT1 block: every pixel stays transparent.
    Bytes clear(8, 0xFF);
    TestBlt(clear, IMG_DXT1, TestWords(std::vector<uint32_t>(16, 0xFFFF0000)), IMG_ARGB_8888, four,
            IMG_BLT_BLEND | IMG_BLT_COLOR_ONLY);
    for (uint32_t p : TestToArgb(clear, IMG_DXT1, four))
        EXPECT_EQ(Alpha(p), 0u);
    // An opaque source makes the covered pixels opaque.
    clear = Bytes(8, 0xFF);
    TestBlt(clear, IMG_DXT1, TestWords({0xFFFF0000, 0xFFFF0000}), IMG_ARGB_8888, {2, 1}, IMG_BLT_BLEND);
    std::vector<uint32_t> out = TestToArgb(clear, IMG_DXT1, four);
    EXPECT_EQ(out[0], 0xFFFF0000u);
    EXPECT_EQ(out[1], 0xFFFF0000u);
    EXPECT_EQ(Alpha(out[2]), 0u);
    // A 2 x 2 level of DXT5: only the covered pixels take the blend; the other twelve are
    // encoded again from their decoded values.
    std::vector<uint32_t> target(16);
    for (uint32_t i = 0; i < 16; ++i)
        target[i] = (40 + 10 * i) << 24 | (0x204060 + 0x080808 * i);
    Bytes dst = Encode(target, IMG_DXT_INTERPOLATED);
    std::vector<uint32_t> expected = Decode(dst, IMG_DXT_INTERPOLATED);
    TestBlt(dst, IMG_DXT5, TestWords({0xFFFFFFFF, 0x80000000, 0x00FFFFFF, 0xFF0000FF}), IMG_ARGB_8888, {2, 2},
            IMG_BLT_BLEND);
    uint32_t t1 = expected[1];
    expected[0] = 0xFFFFFFFF;
    expected[1] = std::max(128u, Alpha(t1)) << 24 | ImgAlphaScale4[7][t1 >> 16 & 0xFF] << 16 |
                  ImgAlphaScale4[7][t1 >> 8 & 0xFF] << 8 | ImgAlphaScale4[7][t1 & 0xFF];
    expected[5] = 0xFF0000FF;  // pixel 4 under alpha 0 stays
    EXPECT_EQ(dst, Encode(expected, IMG_DXT_INTERPOLATED));
    // "DXTA" keeps only the blended alpha; "DXTL" stays opaque.
    Bytes dxta = TestAlphaHalf(0, 0, 0);
    TestBlt(dxta, IMG_DXTA, TestWords(std::vector<uint32_t>(16, 0x80123456)), IMG_ARGB_8888, four, IMG_BLT_BLEND);
    EXPECT_EQ(TestToArgb(dxta, IMG_DXTA, four)[3], 0x80FFFFFFu);
}

// Blocks of one format: the source over the target through one converter.
Bytes BlendBlocks(ImgFormat target, Bytes dst, ImgFormat source, const Bytes & src, ImgBltMode mode) {
    TestBlt(dst, target, src, source, {4, 4}, mode);
    return dst;
}

TEST(ImgBltBlendBlocks, Shortcuts) {
    const Bytes target = TestAlphaHalf(90, 30, 0x123456789AB) + TestColorHalf(0x1234, 0x0FED, 0x1B1B1B1B);
    const Bytes colour = TestColorHalf(0xF800, 0x001F, 0xE4E4E4E4);
    // a0 = 255 with every code 0: copied byte for byte.
    Bytes opaque = TestAlphaHalf(255, 3, 0) + colour;
    EXPECT_EQ(BlendBlocks(IMG_DXT5, target, IMG_DXT5, opaque, IMG_BLT_BLEND), opaque);
    // a0 = 0, a1 = 200, every code 0: transparent, the target untouched.
    EXPECT_EQ(BlendBlocks(IMG_DXT5, target, IMG_DXT5, TestAlphaHalf(0, 200, 0) + colour, IMG_BLT_BLEND), target);
    // Six-value mode with every code 6 is alpha 0 too, but not recognised: the target is re-encoded.
    Bytes general = BlendBlocks(IMG_DXT5, target, IMG_DXT5, TestAlphaHalf(0, 0, TestCodes(6)) + colour, IMG_BLT_BLEND);
    uint32_t pixels[16], words[4], count;
    ImgDxtDecodeBlock(pixels, target.data(), IMG_DXT_INTERPOLATED, IMG_DXT_STRAIGHT);
    ImgDxtEncodeBlock(words, &count, pixels, IMG_DXT_INTERPOLATED, IMG_DXT_STRAIGHT);
    EXPECT_EQ(general, TestWords({words[0], words[1], words[2], words[3]}));
    // Colour blend with an opaque source keeps the target's alpha half.
    Bytes dxt3Target = Bytes{1, 2, 3, 4, 5, 6, 7, 8} + colour;
    Bytes colourOnly = BlendBlocks(IMG_DXT3, dxt3Target, IMG_DXT3, Bytes(8, 0xFF) + TestColorHalf(7, 6, 5),
                                   IMG_BLT_BLEND | IMG_BLT_COLOR_ONLY);
    EXPECT_EQ(colourOnly, Bytes({1, 2, 3, 4, 5, 6, 7, 8}) + TestColorHalf(7, 6, 5));
    // Alpha blend: the copy path keeps the colour half; the general path keeps the colours.
    EXPECT_EQ(BlendBlocks(IMG_DXT5, target, IMG_DXT5, opaque, IMG_BLT_BLEND | IMG_BLT_ALPHA_ONLY),
              TestAlphaHalf(255, 3, 0) + Bytes(target.begin() + 8, target.end()));
    Bytes alphaOnly = BlendBlocks(IMG_DXT5, target, IMG_DXT5, TestAlphaHalf(200, 10, 0x249249) + colour,
                                  IMG_BLT_BLEND | IMG_BLT_ALPHA_ONLY);
    std::vector<uint32_t> merged = Decode(target, IMG_DXT_INTERPOLATED);
    for (uint32_t i = 0; i < 16; ++i)
        merged[i] = std::max(Alpha(merged[i]), i < 8 ? 10u : 200u) << 24 | (merged[i] & 0xFFFFFF);
    EXPECT_EQ(alphaOnly, Encode(merged, IMG_DXT_INTERPOLATED));
    // DXT2 over DXT3, opaque: an all-opaque alpha half and the source's colour half.
    EXPECT_EQ(BlendBlocks(IMG_DXT3, dxt3Target, IMG_DXT2, Bytes(8, 0xFF) + colour, IMG_BLT_BLEND),
              Bytes(8, 0xFF) + colour);
    // DXT2 and DXT3 over DXT1, opaque: the colour half becomes the block.
    EXPECT_EQ(BlendBlocks(IMG_DXT1, Bytes(8, 0), IMG_DXT3, Bytes(8, 0xFF) + colour, IMG_BLT_BLEND), colour);
}

TEST(ImgBltBlendBlocks, Dxt1) {
    const ImgSize four{4, 4};
    // A four-colour source replaces the target even where it was transparent.
    const Bytes four0 = TestColorHalf(0xF800, 0x001F, 0xFFFFFFFF);
    EXPECT_EQ(BlendBlocks(IMG_DXT1, Bytes(8, 0xFF), IMG_DXT1, four0, IMG_BLT_BLEND), four0);
    // Colour blend with a four-colour source whose indices are all 3: every pixel takes entry 3,
    // (colour0 + 2 colour1 + 1) / 3, and the target's transparency stays.
    Bytes target = TestColorHalf(0x0000, 0x07E0, 0xFFFF0000);  // top half opaque black, bottom transparent
    Bytes out = BlendBlocks(IMG_DXT1, target, IMG_DXT1, four0, IMG_BLT_BLEND | IMG_BLT_COLOR_ONLY);
    std::vector<uint32_t> recoloured(16, 0xFF5500AA);
    std::fill(recoloured.begin() + 8, recoloured.end(), 0x005500AA);
    EXPECT_EQ(out, Encode(recoloured, IMG_DXT_ONE_BIT));
    std::vector<uint32_t> p = TestToArgb(out, IMG_DXT1, four);
    EXPECT_EQ(Alpha(p[8]), 0u);
    // A transparent source (three-colour, every index 3) leaves the target.
    EXPECT_EQ(BlendBlocks(IMG_DXT1, target, IMG_DXT1, TestColorHalf(1, 2, 0xFFFFFFFF), IMG_BLT_BLEND), target);
    // DXT5 colour over a three-colour DXT1 target: the general path; transparent pixels stay.
    Bytes opaque5 = TestAlphaHalf(255, 0, 0) + TestColorHalf(0xFFFF, 0xFFFE, 0);
    out = BlendBlocks(IMG_DXT1, target, IMG_DXT5, opaque5, IMG_BLT_BLEND | IMG_BLT_COLOR_ONLY);
    p = TestToArgb(out, IMG_DXT1, four);
    EXPECT_EQ(p[0], 0xFFFFFFFFu);
    EXPECT_EQ(Alpha(p[15]), 0u);
    // Over a four-colour target the source's colour half becomes the block.
    EXPECT_EQ(BlendBlocks(IMG_DXT1, four0, IMG_DXT5, opaque5, IMG_BLT_BLEND | IMG_BLT_COLOR_ONLY),
              TestColorHalf(0xFFFF, 0xFFFE, 0));
}

// A premultiplied source adds its stored colour as it is, saturating at 255.
TEST(ImgBltBlendBlocks, PremultipliedSource) {
    const ImgSize four{4, 4};
    const Bytes source = Bytes(8, 0x88) + TestColorHalf(25 << 11, 0, 0);  // stored red 206, alpha 136
    for (auto [targetRed, result] : {std::pair{0u, 206u}, {31u, 255u}}) {
        Bytes target = Bytes(8, 0xFF) + TestColorHalf(targetRed << 11, targetRed << 11, 0);
        Bytes out = BlendBlocks(IMG_DXT3, target, IMG_DXT2, source, IMG_BLT_BLEND);
        std::vector<uint32_t> p = TestToArgb(out, IMG_DXT3, four);
        EXPECT_EQ(p[0] >> 16, 0xFF00 | result) << targetRed;
    }
}

} // namespace

namespace {

struct BlockFormat {
    ImgDxtBlockKind kind;
    ImgDxtAlphaMode alpha;
};

BlockFormat KindOf(ImgFormat format) {
    switch (format) {
    case IMG_DXT1: return {IMG_DXT_ONE_BIT, IMG_DXT_STRAIGHT};
    case IMG_DXT2: return {IMG_DXT_EXPLICIT, IMG_DXT_PREMULTIPLIED};
    case IMG_DXT3: return {IMG_DXT_EXPLICIT, IMG_DXT_STRAIGHT};
    case IMG_DXT4: return {IMG_DXT_INTERPOLATED, IMG_DXT_PREMULTIPLIED};
    default:       return {IMG_DXT_INTERPOLATED, IMG_DXT_STRAIGHT};
    }
}

// The general path worked out pixel by pixel from the decoded blocks: the source weight, the
// source term (the stored colour of a premultiplied source), the saturating sum and the alpha.
Bytes ExpectedBlend(ImgFormat target, const Bytes & dst, ImgFormat source, const Bytes & src, bool colourOnly) {
    const BlockFormat t = KindOf(target), s = KindOf(source);
    const bool premultiplied = s.alpha == IMG_DXT_PREMULTIPLIED;
    uint32_t tp[16], sp[16], out[16];
    ImgDxtDecodeBlock(tp, dst.data(), t.kind, t.alpha);
    ImgDxtDecodeBlock(sp, src.data(), s.kind, IMG_DXT_STRAIGHT);  // as stored
    for (int i = 0; i < 16; ++i) {
        const uint32_t sa = sp[i] >> 24, ta = tp[i] >> 24;
        const uint32_t w = s.kind == IMG_DXT_EXPLICIT ? sa / 17 : s.kind == IMG_DXT_ONE_BIT ? (sa ? 15 : 0)
                                                                                            : (15 * sa + 128) / 255;
        uint32_t pixel = (colourOnly ? ta : std::max(sa, ta)) << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t sc = sp[i] >> shift & 0xFF, tc = tp[i] >> shift & 0xFF;
            const uint32_t term = premultiplied ? sc : ImgAlphaScale4[w][sc];
            pixel |= std::min(255u, term + ImgAlphaScale4[15 - w][tc]) << shift;
        }
        out[i] = pixel;
    }
    uint32_t words[4], count;
    ImgDxtEncodeBlock(words, &count, out, t.kind, t.alpha);
    return TestWords(std::vector<uint32_t>(words, words + count));
}

// Mixed source blocks (neither opaque nor transparent) take the general path of every pair.
TEST(ImgBltBlendBlocks, GeneralPathsBlendTheDecodedPixels) {
    const Bytes explicitSource = Bytes{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE} +
                                 TestColorHalf(0xC618, 0x2104, 0x1B6C93E4);
    const Bytes interpolatedSource = TestAlphaHalf(200, 40, 0x123456789AB) + TestColorHalf(0xF81F, 0x07E0, 0x93E41B6C);
    const Bytes explicitTarget = Bytes{0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB, 0xED, 0x0F} +
                                 TestColorHalf(0x7BEF, 0x0841, 0xE41B6C93);
    const Bytes interpolatedTarget = TestAlphaHalf(30, 250, 0xBA9876543210) + TestColorHalf(0x001F, 0xFFE0, 0x6C93E41B);
    const Bytes dxt1Target = TestColorHalf(0x8410, 0x4208, 0x1B6C93E4);
    const struct {
        const char * what;
        ImgFormat    target;
        const Bytes & dst;
        ImgFormat    source;
        const Bytes & src;
        bool         colourOnly;
    } cases[] = {
        {"DXT2 over DXT3", IMG_DXT3, explicitTarget, IMG_DXT2, explicitSource, false},
        {"DXT2 over DXT3, colour", IMG_DXT3, explicitTarget, IMG_DXT2, explicitSource, true},
        {"DXT2 over DXT1", IMG_DXT1, dxt1Target, IMG_DXT2, explicitSource, false},
        {"DXT3 over DXT1", IMG_DXT1, dxt1Target, IMG_DXT3, explicitSource, false},
        {"DXT2 over DXT2", IMG_DXT2, explicitTarget, IMG_DXT2, explicitSource, false},
        {"DXT4 over DXT4", IMG_DXT4, interpolatedTarget, IMG_DXT4, interpolatedSource, false},
        {"DXT4 over DXT4, colour", IMG_DXT4, interpolatedTarget, IMG_DXT4, interpolatedSource, true},
        {"DXT5 over DXT5", IMG_DXT5, interpolatedTarget, IMG_DXT5, interpolatedSource, false},
        {"DXT5 over DXT1, colour", IMG_DXT1, dxt1Target, IMG_DXT5, interpolatedSource, true},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        const ImgBltMode mode = IMG_BLT_BLEND | (c.colourOnly ? ImgBltMode(IMG_BLT_COLOR_ONLY) : 0u);
        EXPECT_EQ(BlendBlocks(c.target, c.dst, c.source, c.src, mode),
                  ExpectedBlend(c.target, c.dst, c.source, c.src, c.colourOnly));
    }
}

} // namespace
