// Colour ramps, their cache, and FontConvert's kernels and fallbacks.
#include "Base/rtl/Log.h"
#include "Engine/Image/FntColor.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> s_lines;

void Collect(uint32_t, const wchar_t text[]) {
    s_lines.emplace_back(text);
}

class FntColorTest : public testing::Test {
protected:
    FntColorTest() {
        FntColorRelease(true);
        s_lines.clear();
        LogAddHandler(Collect);
    }
    ~FntColorTest() override {
        LogRemoveHandler(Collect);
        FntColorRelease(true);
    }
};

uint32_t Alpha(uint32_t argb) {
    return argb >> 24;
}

TEST_F(FntColorTest, PlainRampOfOpaqueWhite) {
    const uint32_t * ramp = FntColorBuildRamp(IMG_ARGB_8888, 0xFFFFFFFF, 0, 255, 255, 255);
    EXPECT_EQ(ramp[0], 0x00FFFFFFu);
    EXPECT_EQ(ramp[255], 0xFFFFFFFFu);
    EXPECT_EQ(ramp[128], 0x80FFFFFFu);
    // Shadow table 16 (shadow coverage 240) darkens a half-covered pixel and raises its alpha.
    const uint32_t * shadow = ramp + 16 * FNT_RAMP_ENTRIES;
    EXPECT_EQ(Alpha(shadow[128]), 255u - (255u - 240) * (255 - 128) / 255);
    EXPECT_LT(shadow[128] & 0xFF, 0xFFu);
    EXPECT_EQ(shadow[0], 0xF0000000u);  // no glyph: the black shadow alone
}

TEST_F(FntColorTest, ThresholdsShapeColourAndAlpha) {
    // Fill red 100, green 50, blue 150, half transparent; t0 = 20, t1 = 60, e0 = 100, e1 = 200.
    const uint32_t fill = 0x80643296;  // a 0x80, r 0x64, g 0x32, b 0x96
    const uint32_t * ramp = FntColorBuildRamp(IMG_ARGB_8888, fill, 20, 60, 100, 200);
    EXPECT_EQ(Alpha(ramp[20]), 0u);
    EXPECT_EQ(Alpha(ramp[40]), (40u - 20) * 0x80 / 40);
    EXPECT_EQ(Alpha(ramp[60]), 0x80u);
    // Dark below t1: min(t1, e0) x col / e0 per channel.
    EXPECT_EQ(ramp[50] & 0xFFFFFF, (60u * 0x64 / 100) << 16 | (60u * 0x32 / 100) << 8 | 60u * 0x96 / 100);
    EXPECT_EQ(ramp[100] & 0xFFFFFF, fill & 0xFFFFFF);  // at e0: the fill colour
    // Bright from e1: (max of the other two + 5 x channel) / 3, at most 255.
    const uint32_t bright = ((150u + 5 * 100) / 3) << 16 | ((150u + 5 * 50) / 3) << 8 | 255u;
    EXPECT_EQ(ramp[255] & 0xFFFFFF, bright);
    EXPECT_EQ(ramp[150] & 0xFFFF00, (100u + (216 - 100) * 50 / 100) << 16 | (50u + (133 - 50) * 50 / 100) << 8);
    // With e0 = e1 = 255 nothing is bright.
    const uint32_t * flat = FntColorBuildRamp(IMG_ARGB_8888, fill, 20, 60, 255, 255);
    for (int n = 0; n < 256; ++n)
        EXPECT_NE(flat[n] & 0xFFFFFF, bright) << n;
    EXPECT_EQ(flat[255] & 0xFFFFFF, fill & 0xFFFFFF);
    EXPECT_ASSERTS(FntColorBuildRamp(IMG_ARGB_8888, fill, 20, 60, 0, 200));
}

TEST_F(FntColorTest, RampsAreSharedByKeyAndFreedAfterTheIdleLimit) {
    const uint32_t * a = FntColorBuildRamp(IMG_ARGB_4444, 0xFFFFFFFF, 0, 255, 255, 255);
    EXPECT_EQ(FntColorBuildRamp(IMG_ARGB_4444, 0xFFFFFFFF, 0, 255, 255, 255), a);
    EXPECT_EQ(a[255], 0xFFFFu);  // pixels of the target format
    EXPECT_NE(FntColorBuildRamp(IMG_ARGB_8888, 0xFFFFFFFF, 0, 255, 255, 255), a);
    EXPECT_EQ(FntColorRampCount(), 2u);
    for (uint32_t i = 0; i < FNT_RAMP_IDLE_LIMIT; ++i)
        FntColorRelease(false);
    EXPECT_EQ(FntColorRampCount(), 2u);
    FntColorBuildRamp(IMG_ARGB_8888, 0xFFFFFFFF, 0, 255, 255, 255);  // in use again
    FntColorRelease(false);
    EXPECT_EQ(FntColorRampCount(), 1u);
    FntColorRelease(true);
    EXPECT_EQ(FntColorRampCount(), 0u);
}

// Runs FontConvert on a 4 x 3 intensity image into 2-byte pixels with a recognisable ramp:
// entry d of table k is k << 8 | d.
std::vector<uint16_t> Convert(const std::vector<uint8_t> & source, uint32_t flags, uint32_t bytesPerPixel = 2) {
    static std::vector<uint32_t> ramp = [] {
        std::vector<uint32_t> r(FNT_RAMP_TABLES * FNT_RAMP_ENTRIES);
        for (uint32_t k = 0; k < FNT_RAMP_TABLES; ++k)
            for (uint32_t d = 0; d < FNT_RAMP_ENTRIES; ++d)
                r[k * FNT_RAMP_ENTRIES + d] = k << 8 | d;
        return r;
    }();
    std::vector<uint16_t> target(6 * 4, 0xEEEE);  // pitch 6, written at (1, 1)
    std::vector<uint32_t> wide(6 * 4, 0xEEEE);
    uint8_t * targets[] = {bytesPerPixel == 2 ? reinterpret_cast<uint8_t *>(target.data())
                                              : reinterpret_cast<uint8_t *>(wide.data())};
    const uint8_t * sources[] = {source.data()};
    FontConvert(targets, 1, 1, 6, sources, {4, 3}, 1, flags, ramp.data(), bytesPerPixel);
    if (bytesPerPixel == 4)
        for (size_t i = 0; i < wide.size(); ++i)
            target[i] = uint16_t(wide[i]);
    std::vector<uint16_t> inner;
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 5; ++x)
            inner.push_back(target[size_t(y) * 6 + x]);
    EXPECT_EQ(target[0], 0xEEEE);
    EXPECT_EQ(target[5], 0xEEEE);
    return inner;
}

TEST_F(FntColorTest, EffectKernelsPickTheirTables) {
    const std::vector<uint8_t> source = {
        0,   0,  0, 0,
        0, 160, 10, 0,
        0,   0,  0, 255,
    };
    struct Case {
        const char * name;
        uint32_t flags;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {"plain", 0, {0, 0, 0, 0, 0, 160, 10, 0, 0, 0, 0, 255}},
        // Masked-off bits do not choose a kernel.
        {"plain with underline", GR_TEXT_UNDERLINE | GR_TEXT_ACCEL | GR_TEXT_STRIKE, {0, 0, 0, 0, 0, 160, 10, 0, 0, 0, 0, 255}},
        {"bold", GR_TEXT_BOLD, {0, 0, 0, 0, 0, 160, 160, 10, 0, 0, 0, 255}},
        {"inverse", GR_TEXT_INVERSE, {255, 255, 255, 255, 255, 95, 245, 255, 255, 255, 255, 0}},
        // Up-left neighbour u: table u / 16 + 1.
        {"shadow", GR_TEXT_SHADOW, {0, 0, 0, 0, 0, 160, 10, 0, 0, 0, 0x0B00, 0x01FF}},
        // Down-right neighbour.
        {"shadow up", GR_TEXT_SHADOW_UP, {0x0B00, 0x0100, 0, 0, 0, 160, 0x100A, 0, 0, 0, 0, 255}},
        // 3 x 3 sums: 160 -> table 6; 170 -> 6; 10 + 255 = 265 -> 9; 425 -> 14.
        {"outline", GR_TEXT_OUTLINE,
         {0x0600, 0x0600, 0x0600, 0x0100, 0x0600, 0x0600 | 160, 0x0E00 | 10, 0x0900, 0x0600, 0x0600, 0x0E00, 0x0900 | 255}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Convert(source, c.flags), c.expected);
    }
    EXPECT_TRUE(s_lines.empty());
}

TEST_F(FntColorTest, GlowSumsFiveByFiveOverTwelve) {
    std::vector<uint8_t> source(12, 0);
    source[5] = 255;  // (1, 1)
    const std::vector<uint16_t> out = Convert(source, GR_TEXT_GLOW);
    // v = 255 / 12 = 21: table 2 wherever (1, 1) is within two pixels, every pixel here.
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i] >> 8, 2) << i;
    EXPECT_EQ(out[5] & 0xFF, 255);
}

TEST_F(FntColorTest, CombinedOrMissingEffectsLogAndDrawPlain) {
    const std::vector<uint8_t> source = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const std::vector<uint16_t> plain = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(Convert(source, GR_TEXT_OUTLINE | GR_TEXT_SHADOW), plain);
    EXPECT_EQ(Convert(source, GR_TEXT_BOLD, 4), plain);
    EXPECT_EQ(s_lines, (std::vector<std::wstring>{L"FontConvert(): No converter available for effects 0x18",
                                                   L"FontConvert(): No converter available for effects 0x1"}));
    EXPECT_EQ(FntConvFind(3, 0), nullptr);
    uint8_t dummy[16] = {};
    uint8_t * targets[] = {dummy};
    const uint8_t * sources[] = {dummy};
    EXPECT_ASSERTS(FontConvert(targets, 0, 0, 1, sources, {2, 1}, 1, 0, nullptr, 2));  // pitch below width
}

TEST_F(FntColorTest, LevelsShrinkPositionPitchAndSize) {
    // Two levels of an 8 x 4 source into a 16-pixel pitch at (4, 2): level 1 is 4 x 2 at (2, 1), pitch 8.
    std::vector<uint8_t> level0(32, 1), level1(8, 2);
    std::vector<uint8_t> t0(16 * 8, 0), t1(8 * 4, 0);
    uint8_t * targets[] = {t0.data(), t1.data()};
    const uint8_t * sources[] = {level0.data(), level1.data()};
    std::vector<uint32_t> ramp(FNT_RAMP_TABLES * FNT_RAMP_ENTRIES);
    for (uint32_t d = 0; d < 256; ++d)
        ramp[d] = d * 10;
    FontConvert(targets, 4, 2, 16, sources, {8, 4}, 2, 0, ramp.data(), 1);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            EXPECT_EQ(t0[y * 16 + x], (x >= 4 && x < 12 && y >= 2 && y < 6) ? 10 : 0) << x << "," << y;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            EXPECT_EQ(t1[y * 8 + x], (x >= 2 && x < 6 && y >= 1 && y < 3) ? 20 : 0) << x << "," << y;
}

} // namespace
