/*
 * Checks that averaging 24-bit colours rounds up, and that the conversions between RGB and HSL
 * give the expected values for grey, white and pure colours.
 */
#include "Base/rtl/Color.h"
#include "Support/TestAssert.h"

TEST(Color, AverageRoundsTheMeanUp) {
    // The channel sums are 1, 21 and 509, so the means 0.5, 10.5 and 254.5 must become 1, 11 and
    // 255.
    const Color24 pair[] = {{{0, 10, 255}}, {{1, 11, 254}}};
    Color24 out;
    ColorAverageRgb(2, pair, &out);
    EXPECT_EQ(out.channel[0], 1);
    EXPECT_EQ(out.channel[1], 11);
    EXPECT_EQ(out.channel[2], 255);
    const Color24 three[] = {{{0, 0, 0}}, {{0, 0, 0}}, {{1, 2, 255}}};
    ColorAverageRgb(3, three, &out);
    EXPECT_EQ(out.channel[0], 1);  // 1/3 rounded up
    EXPECT_EQ(out.channel[1], 1);
    // 255/3 is exact, so rounding up must not add one.
    EXPECT_EQ(out.channel[2], 85);
    EXPECT_ASSERTS(ColorAverageRgb(0, three, &out));
}

TEST(Color, HslEdges) {
    float r, g, b;
    ColorHslToRgb(&r, &g, &b, 0.0f, 1.0f, 0.5f);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 0.0f);
    // With zero saturation the hue 0.7 must have no effect: each channel equals the lightness.
    ColorHslToRgb(&r, &g, &b, 0.7f, 0.0f, 0.3f);
    EXPECT_EQ(r, 0.3f);
    EXPECT_EQ(g, 0.3f);
    EXPECT_EQ(b, 0.3f);

    float h, s, l;
    ColorRgbToHsl(&h, &s, 1.0f, 1.0f, 1.0f, &l);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(l, 1.0f);
    EXPECT_EQ(h, 0.0f);
    ColorRgbToHsl(&h, &s, 0.0f, 0.0f, 1.0f, &l);
    EXPECT_NEAR(h, 2.0f / 3.0f, 1e-6f);
    EXPECT_EQ(s, 1.0f);
    EXPECT_EQ(l, 0.5f);
}
