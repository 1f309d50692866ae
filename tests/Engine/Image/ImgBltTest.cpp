// The converter registry, the conversion entry and the pixel converters.
#include "Engine/Image/ImgBlt.h"
#include "Engine/Image/ImgLum.h"
#include "Engine/Image/ImgPrec.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// One level of `count` pixels converted; both sides packed.
std::vector<uint8_t> ConvertPixels(ImgFormat dstFormat, ImgFormat srcFormat, const void * src, uint32_t count,
                                   const uint32_t * dstPalette = nullptr, const uint32_t * srcPalette = nullptr,
                                   uint32_t * steps = nullptr) {
    // Room for one whole block of a block format.
    std::vector<uint8_t> dst(count * ImgFmtBitsPerPixel(dstFormat) / 8 + 16, 0xCD);
    uint8_t * dstLevels[] = {dst.data()};
    const uint8_t * srcLevels[] = {static_cast<const uint8_t *>(src)};
    ImgBltConvert(dstLevels, dstPalette, dstFormat, nullptr, srcLevels, srcPalette, srcFormat, nullptr, {count, 1},
                  1, 0, steps);
    // Cuts the spare room off again. The length is counted in pixels, not blocks: one DXT1 pixel
    // at 4 bits gives 0 bytes, so for a block format a small count leaves only the step count to
    // check.
    dst.resize(count * ImgFmtBitsPerPixel(dstFormat) / 8);
    return dst;
}

// `index` counts in units of `size` bytes, and `size` may be at most 4. Starting from zero leaves
// the upper bytes clear for 1, 2 and 3 byte pixels on a little-endian machine.
uint32_t Word(const std::vector<uint8_t> & bytes, uint32_t index, uint32_t size) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + index * size, size);
    return v;
}

struct PixelCase {
    ImgFormat format;
    uint32_t  value;     // source pixel, little-endian in its bytes
    uint32_t  argb;      // "ARGB 8888" result
    uint32_t  back;      // converted back from that result
};

// Each format widened to "ARGB 8888" and narrowed again.
TEST(ImgBlt, EveryFormatToArgbAndBack) {
    // Short channels widen by repeating their bits: 0x8F3C in ARGB 4444 has the digits 8, F, 3, C
    // and becomes 88, FF, 33, CC. In VU 88 the bytes are signed and shifted by 128, so 0x00
    // becomes red 0x80 and 0x7F becomes green 0xFF, while blue is filled with 0xFF.
    const PixelCase cases[] = {
        {IMG_XRGB_8888, 0x00123456, 0xFF123456, 0xFF123456},  // the way back keeps the alpha byte
        {IMG_ARGB_4444, 0x8F3C, 0x88FF33CC, 0x8F3C},
        {IMG_ARGB_1555, 0xFC1F, 0xFFFF00FF, 0xFC1F},
        {IMG_ARGB_1555, 0x03E0, 0x0000FF00, 0x03E0},
        {IMG_RGB_888, 0x123456, 0xFF123456, 0x123456},
        {IMG_RGB_565, 0xF81F, 0xFFFF00FF, 0xF81F},
        {IMG_RGB_565, 0x07E0 | 0x0841, 0xFF08FF08, 0x07E0 | 0x0841},
        {IMG_RGB_555, 0xFFFF, 0xFFFFFFFF, 0x7FFF},  // bit 15 ignored, cleared on the way back
        {IMG_AL_88, 0x40C0, 0x40C0C0C0, 0x40C0},
        {IMG_AL_44, 0x3C, 0x33CCCCCC, 0x3C},
        {IMG_AL_8, 0x40, 0x40404040, 0x40},
        {IMG_L_8, 0x80, 0xFF808080, 0x80},
        {IMG_A_8, 0x40, 0x40FFFFFF, 0x40},
        {IMG_VU_88, 0x7F00, 0xFF80FFFF, 0x7F00},
    };
    for (const PixelCase & c : cases) {
        uint32_t bytes = ImgFmtBitsPerPixel(c.format) / 8;
        uint32_t steps = 0;
        std::vector<uint8_t> argb = ConvertPixels(IMG_ARGB_8888, c.format, &c.value, 1, nullptr, nullptr, &steps);
        EXPECT_EQ(Word(argb, 0, 4), c.argb) << ImgFmtGetName(c.format);
        EXPECT_EQ(steps, 1u);
        // Narrows the result just computed, not the table's argb column, so both directions run on
        // the same pixel.
        std::vector<uint8_t> back = ConvertPixels(c.format, IMG_ARGB_8888, argb.data(), 1);
        EXPECT_EQ(Word(back, 0, bytes), c.back) << ImgFmtGetName(c.format);
    }
}

// Narrowing undoes widening for every value of the 16-bit layouts.
TEST(ImgBlt, NarrowingUndoesWidening) {
    // RGB 555 cannot be in this list: its bit 15 is ignored, so 0x8000 and 0x0000 widen to the
    // same colour and only one of them could come back.
    for (ImgFormat format : {IMG_ARGB_4444, IMG_ARGB_1555, IMG_RGB_565}) {
        std::vector<uint16_t> all(65536);
        for (uint32_t i = 0; i < 65536; ++i)
            all[i] = uint16_t(i);
        std::vector<uint8_t> argb = ConvertPixels(IMG_ARGB_8888, format, all.data(), 65536);
        std::vector<uint8_t> back = ConvertPixels(format, IMG_ARGB_8888, argb.data(), 65536);
        for (uint32_t i = 0; i < 65536; ++i)
            ASSERT_EQ(Word(back, i, 2), i) << ImgFmtGetName(format);
    }
}

// The converters compute the channel rules in place of the precision tables: every 16-bit
// value widens, and every channel value narrows, as the tables say.
TEST(ImgBlt, SixteenBitLayoutsFollowTheTables) {
    // Static, so that the lambdas below can use these pointers without capturing them. A lambda
    // with a capture would not convert to the plain function pointers in the layout struct.
    static const uint32_t * const e4 = ImgPrecExpand4To8;
    static const uint32_t * const e5 = ImgPrecExpand5To8;
    static const uint32_t * const r4 = ImgPrecReduce8To4;
    static const uint32_t * const r5 = ImgPrecReduce8To5;
    const struct {
        ImgFormat format;
        uint32_t (*widen)(uint32_t);
        uint32_t (*narrow)(uint32_t a, uint32_t r, uint32_t g, uint32_t b);
    } layouts[] = {
        {IMG_ARGB_4444,
         [](uint32_t v) { return e4[v >> 12] << 24 | e4[v >> 8 & 15] << 16 | e4[v >> 4 & 15] << 8 | e4[v & 15]; },
         [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return r4[a] << 12 | r4[r] << 8 | r4[g] << 4 | r4[b]; }},
        {IMG_ARGB_1555,
         [](uint32_t v) { return (v >> 15) * 0xFF000000 | e5[v >> 10 & 31] << 16 | e5[v >> 5 & 31] << 8 | e5[v & 31]; },
         [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
             // Alpha keeps one bit, set from 128 upward, and the other channels go through the
             // 5-bit table.
             return (a >= 128) << 15 | r5[r] << 10 | r5[g] << 5 | r5[b];
         }},
        {IMG_RGB_565,
         [](uint32_t v) { return 0xFF000000 | e5[v >> 11] << 16 | ImgPrecExpand6To8[v >> 5 & 63] << 8 | e5[v & 31]; },
         [](uint32_t, uint32_t r, uint32_t g, uint32_t b) { return r5[r] << 11 | ImgPrecReduce8To6[g] << 5 | r5[b]; }},
        {IMG_RGB_555,
         [](uint32_t v) { return 0xFF000000 | e5[v >> 10 & 31] << 16 | e5[v >> 5 & 31] << 8 | e5[v & 31]; },
         [](uint32_t, uint32_t r, uint32_t g, uint32_t b) { return r5[r] << 10 | r5[g] << 5 | r5[b]; }},
    };
    std::vector<uint16_t> all(65536);
    for (uint32_t i = 0; i < 65536; ++i)
        all[i] = uint16_t(i);
    // Every channel takes every value, against differing neighbours.
    std::vector<uint32_t> argb;
    // For a fixed k each channel runs through all 256 values while the four differ from one
    // another in most pixels. With v = 16 and k = 85 the pixel is alpha 0x10, red 0x45, green
    // 0xEF, blue 0x65.
    for (uint32_t v = 0; v < 256; ++v) {
        for (uint32_t k : {0u, 85u, 170u, 255u})
            argb.push_back(v << 24 | (v ^ k) << 16 | (255 - v) << 8 | ((v + k) & 255));
        // A fifth pixel per v with other channel mixes. The factors 7 and 13 are odd, so red and
        // blue still take every value once modulo 256.
        argb.push_back((255 - v) << 24 | v << 8 | (v * 7 & 255) << 16 | (v * 13 & 255));
    }
    // A count that leaves a partial run at the end.
    argb.insert(argb.end(), {0x80FF7F01, 0x7F00807F, 0xFF040307});
    for (const auto & layout : layouts) {
        std::vector<uint8_t> wide = ConvertPixels(IMG_ARGB_8888, layout.format, all.data(), 65536);
        for (uint32_t i = 0; i < 65536; ++i)
            ASSERT_EQ(Word(wide, i, 4), layout.widen(i)) << ImgFmtGetName(layout.format) << " " << i;
        // 256 x 5 pixels plus the 3 extra make 1283, which leaves 3 over after groups of 4, 8 or
        // 16. A converter that works in groups must finish these separately and get them right
        // too.
        std::vector<uint8_t> narrow = ConvertPixels(layout.format, IMG_ARGB_8888, argb.data(), uint32_t(argb.size()));
        for (uint32_t i = 0; i < argb.size(); ++i) {
            uint32_t c = argb[i];
            ASSERT_EQ(Word(narrow, i, 2), layout.narrow(c >> 24, c >> 16 & 255, c >> 8 & 255, c & 255))
                << ImgFmtGetName(layout.format) << " " << std::hex << c;
        }
    }
}

TEST(ImgBlt, Alpha1555Threshold) {
    // The two alphas on either side of the threshold: 127 clears bit 15 and 128 sets it. The
    // colour is black, so the output word is the alpha bit alone.
    const uint32_t src[] = {0x7F000000, 0x80000000};
    std::vector<uint8_t> out = ConvertPixels(IMG_ARGB_1555, IMG_ARGB_8888, src, 2);
    EXPECT_EQ(Word(out, 0, 2), 0x0000u);
    EXPECT_EQ(Word(out, 1, 2), 0x8000u);
}

TEST(ImgBlt, Luminance) {
    const struct {
        uint32_t argb, lum;
    } cases[] = {{0xFFFFFFFF, 255}, {0xFFFF0000, 56}, {0xFF00FF00, 181}, {0xFF0000FF, 18}, {0xFF808080, 128}};
    // The three primaries give 56, 181 and 18, which add up to 255, so white reaches the full
    // value. The grey case checks that equal channels keep their level.
    for (const auto & c : cases) {
        EXPECT_EQ(ImgLumFromArgb(c.argb), c.lum) << std::hex << c.argb;
        std::vector<uint8_t> l = ConvertPixels(IMG_L_8, IMG_ARGB_8888, &c.argb, 1);
        EXPECT_EQ(l[0], c.lum);
    }
    // Alpha takes the high part and luminance the low part: red is 56, or 0x38, giving 0x4038. In
    // the 4-bit form 0x88 shortens to 8 and 255 to F.
    EXPECT_EQ(ImgLumAlpha88FromArgb(0x40FF0000), 0x4038u);
    EXPECT_EQ(ImgLumAlpha44FromArgb(0x88FFFFFF), 0x8Fu);
    // "AL 8" shares the luminance converter: the alpha is dropped.
    const uint32_t red = 0x10FF0000;
    EXPECT_EQ(ConvertPixels(IMG_AL_8, IMG_ARGB_8888, &red, 1)[0], 56);
}

TEST(ImgBlt, R32f) {
    const struct {
        float f;
        uint32_t grey;
    } cases[] = {{0.5f, 0x7F}, {0.0f, 0}, {1.0f, 0xFF}, {1.5f, 126}, {-0.25f, 0}, {1e9f, 0xFF}, {NAN, 0}};
    // The value is scaled by 255 and truncated: 0.5 gives 127.5 and so 0x7F. 1.5 gives 382, whose
    // low byte is 126, while 1e9 comes out as 0xFF; negative values and NaN give 0. The grey is
    // repeated in all three colour channels with full alpha.
    for (const auto & c : cases) {
        std::vector<uint8_t> out = ConvertPixels(IMG_ARGB_8888, IMG_R_32F, &c.f, 1);
        EXPECT_EQ(Word(out, 0, 4), 0xFF000000 | c.grey * 0x010101u) << c.f;
    }
    const uint32_t white = 0xFFFFFFFF;
    EXPECT_ASSERTS(ConvertPixels(IMG_R_32F, IMG_ARGB_8888, &white, 1));
    // RGB 565 would have to pass through ARGB 8888 first, so the missing second step must stop
    // this conversion as well.
    EXPECT_ASSERTS(ConvertPixels(IMG_R_32F, IMG_RGB_565, &white, 1));
}

TEST(ImgBlt, VuFromArgb) {
    const uint32_t c = 0xFF00FF00;  // red 0, green 255
    std::vector<uint8_t> out = ConvertPixels(IMG_VU_88, IMG_ARGB_8888, &c, 1);
    // Each channel is stored as a signed byte after taking off 128: red 0 becomes -128, or 0x80,
    // and green 255 becomes 127, or 0x7F. Red goes into the first byte.
    EXPECT_EQ(out[0], 0x80);
    EXPECT_EQ(out[1], 0x7F);
}

// Entries that are exact 565 colours, so the lookup finds each for its own colour.
struct Palettes {
    uint32_t a[256];
    uint32_t b[256];
    Palettes() {
        for (uint32_t i = 0; i < 256; ++i) {
            // Multiplying by 257 puts i into both bytes, which spreads 256 different codes over
            // the whole 565 range. For i = 10 the code is 0x0A0A: red 1, green 16, blue 10.
            uint32_t code = i * 257;
            a[i] = 0xFF000000 | ImgPrecExpand5To8[code >> 11] << 16 | ImgPrecExpand6To8[code >> 5 & 63] << 8 |
                   ImgPrecExpand5To8[code & 31];
        }
        a[77] = 0x00123456;  // the one transparent entry
        // The same colours in reverse order, so colour a[i] is found in b at 255 - i.
        for (uint32_t i = 0; i < 256; ++i)
            b[i] = a[255 - i];
    }
};

TEST(ImgBlt, PaletteLookupAndTransparency) {
    Palettes p;
    // The last three pixels have alpha below 128, so they must map to the transparent entry 77
    // whatever their colour, even the last one, which has the colour of entry 200.
    const uint32_t src[] = {p.a[10], p.a[200], 0x7FFFFFFF, 0x00000000, p.a[200] & 0x7FFFFFFF};
    std::vector<uint8_t> out = ConvertPixels(IMG_P_8, IMG_ARGB_8888, src, 5, p.a);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 200);
    EXPECT_EQ(out[2], 77);
    EXPECT_EQ(out[3], 77);
    EXPECT_EQ(out[4], 77);
    std::vector<uint8_t> argb = ConvertPixels(IMG_ARGB_8888, IMG_P_8, out.data(), 2, nullptr, p.a);
    EXPECT_EQ(Word(argb, 0, 4), p.a[10]);
    // Uses the direct converter from P 8 to RGB 888. It takes the colour of entry 77 and drops its
    // alpha of 0.
    std::vector<uint8_t> rgb = ConvertPixels(IMG_RGB_888, IMG_P_8, out.data() + 2, 1, nullptr, p.a);
    EXPECT_EQ(Word(rgb, 0, 3), 0x123456u);
    // An indexed source has no colours without its palette, so a null one must stop.
    EXPECT_ASSERTS(ConvertPixels(IMG_ARGB_8888, IMG_P_8, out.data(), 1));
}

TEST(ImgBlt, ConverterChoice) {
    Palettes p;
    const struct {
        ImgFormat dst, src;
        const uint32_t *dstPal, *srcPal;
        uint32_t steps;
    } cases[] = {
        {IMG_ARGB_4444, IMG_RGB_565, nullptr, nullptr, 2},
        {IMG_RGB_565, IMG_L_8, nullptr, nullptr, 1},
        {IMG_ARGB_4444, IMG_A_8, nullptr, nullptr, 1},
        {IMG_RGB_888, IMG_P_8, nullptr, p.a, 1},
        {IMG_P_8, IMG_P_8, p.a, p.a, 1},
        {IMG_P_8, IMG_P_8, p.b, p.a, 2},
        {IMG_DXT1, IMG_DXT1, nullptr, nullptr, 1},
    };
    for (const auto & c : cases) {
        // One pixel still reads a whole block when the source is DXT1, so the source holds 16
        // bytes although most cases need only a few.
        uint8_t src[16] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
        uint32_t steps = 0;
        std::vector<uint8_t> out = ConvertPixels(c.dst, c.src, src, 1, c.dstPal, c.srcPal, &steps);
        EXPECT_EQ(steps, c.steps) << ImgFmtGetName(c.dst) << " from " << ImgFmtGetName(c.src);
    }
    // Same palette copies the index; another palette requantises it against the target's.
    const uint8_t index = 10;
    EXPECT_EQ(ConvertPixels(IMG_P_8, IMG_P_8, &index, 1, p.a, p.a)[0], 10);
    // Entry 10 of a sits at 255 - 10 = 245 in b. A plain copy of the index would give 10 and so a
    // different colour.
    EXPECT_EQ(ConvertPixels(IMG_P_8, IMG_P_8, &index, 1, p.b, p.a)[0], 245);
    // The direct pairs give what the two steps through "ARGB 8888" give.
    for (uint32_t v = 0; v < 256; ++v) {
        const uint8_t b = uint8_t(v);
        std::vector<uint8_t> argb = ConvertPixels(IMG_ARGB_8888, IMG_L_8, &b, 1);
        // A direct converter is only a shortcut, so choosing it must not change the result. All
        // 256 source values are tried for both pairs.
        ASSERT_EQ(Word(ConvertPixels(IMG_RGB_565, IMG_L_8, &b, 1), 0, 2),
                  Word(ConvertPixels(IMG_RGB_565, IMG_ARGB_8888, argb.data(), 1), 0, 2));
        argb = ConvertPixels(IMG_ARGB_8888, IMG_A_8, &b, 1);
        ASSERT_EQ(Word(ConvertPixels(IMG_ARGB_4444, IMG_A_8, &b, 1), 0, 2),
                  Word(ConvertPixels(IMG_ARGB_4444, IMG_ARGB_8888, argb.data(), 1), 0, 2));
    }
    const ImgBltConverter *first, *second;
    EXPECT_ASSERTS(ImgBltChooseConverters(IMG_VU_88, IMG_RGB_565, IMG_BLT_BLEND, true, &first, &second));
    // The shift binds tighter than the or, so the expected value is (16 | 19) << 3 = 19 << 3 =
    // 152.
    EXPECT_EQ(ImgBltHash(IMG_DXT5, IMG_ARGB_4444, 0), uint32_t((2 << 3 | 19) << 3));
}

// A 3x1 level between images whose rows are 16 and 12 bytes apart moves 12 bytes per row.
TEST(ImgBlt, CopyWithPitches) {
    // The fourth word of each row is padding, marked 0xEE, and must not reach the target. The
    // target has no padding: copying 16 bytes for its second row would run from byte 12 to 28 in a
    // 24-byte array.
    uint32_t src[4 * 2] = {1, 2, 3, 0xEE, 5, 6, 7, 0xEE};
    uint32_t dst[3 * 2] = {};
    const uint32_t srcPitch[] = {16}, dstPitch[] = {12};
    uint8_t * dstLevels[] = {reinterpret_cast<uint8_t *>(dst)};
    const uint8_t * srcLevels[] = {reinterpret_cast<const uint8_t *>(src)};
    ImgBltConvert(dstLevels, nullptr, IMG_ARGB_8888, dstPitch, srcLevels, nullptr, IMG_ARGB_8888, srcPitch, {3, 2}, 1,
                  0, nullptr);
    const uint32_t expected[] = {1, 2, 3, 5, 6, 7};
    EXPECT_EQ(0, std::memcmp(dst, expected, sizeof dst));
}

TEST(ImgBlt, PitchesAndLevels) {
    uint32_t pitches[4];
    // 8 pixels are two DXT1 blocks of 8 bytes, so 16. The next levels are 4, 2 and 1 pixels wide
    // and each needs one block.
    ImgBltCalcPitches(IMG_DXT1, 8, 4, pitches);
    EXPECT_EQ(pitches[0], 16u);
    EXPECT_EQ(pitches[1], 8u);
    EXPECT_EQ(pitches[3], 8u);  // 1 pixel wide is still a whole block
    ImgBltCalcPitches(IMG_RGB_888, 5, 2, pitches);
    // Rows are packed without alignment: 5 pixels of 3 bytes are 15. The next level is 5 / 2 = 2
    // pixels wide, so 6 bytes.
    EXPECT_EQ(pitches[0], 15u);
    EXPECT_EQ(pitches[1], 6u);
    // Levels of a 4096 x 4096 chain converted in two calls; 13 in one stop.
    std::vector<uint8_t> pixel(4);
    uint8_t * levels[13];
    // All 13 pointers may share one small buffer because the call is expected to stop on the level
    // count.
    for (uint8_t *& l : levels)
        l = pixel.data();
    // The inner const is needed: uint8_t ** converts implicitly to const uint8_t * const *, but
    // not to const uint8_t **.
    const uint8_t * const * src = levels;
    EXPECT_ASSERTS(ImgBltConvert(levels, nullptr, IMG_A_8, nullptr, src, nullptr, IMG_A_8, nullptr, {1, 1}, 13, 0,
                                 nullptr));
}

} // namespace
