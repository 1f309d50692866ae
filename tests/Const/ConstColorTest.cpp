// Colours: packed and dyed item colours against tools/content/color_cases.py (which runs this
// program with its cases in OV_COLOR_CASES; without it the model tests skip), the team and
// guild-cape tables, and colour words from servers.
#include "Const/ConstColor.h"
#include "Const/ConstItem.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"
#include "Support/TestAssert.h"
#include "Support/TestCaseFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

// A global, because the log handler is a plain function with no argument through which it could
// reach a CErrorCount object.
uint32_t s_errorLines;

void CountErrors(uint32_t level, const wchar_t[]) {
    s_errorLines += level == LOG_LEVEL_ERROR;
}

// Counts the level-2 log lines while it lives.
class CErrorCount {
public:
    // The count is cleared before the handler is added, so it starts at 0 for this object. Since
    // the counter is shared, a second CErrorCount made while one is alive would clear the first
    // one's count; keep only one at a time.
    CErrorCount() { s_errorLines = 0; LogAddHandler(CountErrors); }
    ~CErrorCount() { LogRemoveHandler(CountErrors); }
    uint32_t Lines() const { return s_errorLines; }
};

// std::stoul throws on text that does not start with a number, so a malformed case ends the test.
// The strtod in D gives 0 for such text instead.
uint32_t U(const std::string & text) {
    return uint32_t(std::stoul(text));
}

double D(const std::string & text) {
    return std::strtod(text.c_str(), nullptr);
}

// Each part is compared by absolute difference. Hue is not wrapped, so 0 and a full turn count as
// different here; the Mixes test does its own wrapping.
void ExpectTransform(const ConstColorTransform & t, const ConstColorTransform & want, float tolerance = 1e-5f) {
    EXPECT_NEAR(t.offset, want.offset, tolerance);
    EXPECT_NEAR(t.scale, want.scale, tolerance);
    EXPECT_NEAR(t.hue, want.hue, tolerance);
    EXPECT_NEAR(t.saturation, want.saturation, tolerance);
    EXPECT_NEAR(t.lightness, want.lightness, tolerance);
}

class ColorModel : public testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so Cases can rely on m_path not being
    // null.
    void SetUp() override {
        m_path = TestCaseFilePath("OV_COLOR_CASES");
        if (!m_path)
            GTEST_SKIP() << "run through tools/content/color_cases.py";
    }

    std::vector<TestCase> Cases(const char * kind) { return TestReadCases(m_path, {kind}); }

    const char * m_path = nullptr;
};

TEST_F(ColorModel, EveryPackedColour) {
    auto cases = Cases("packed");
    // One case for each 16-bit code. The exact count makes a cut-off case file fail instead of
    // passing on fewer colours.
    ASSERT_EQ(cases.size(), 65536u);
    for (const TestCase & c : cases) {
        SCOPED_TRACE(c[1]);
        const ConstColorTransform t = ConstGetItemColorValues(U(c[1]), 0, 0);
        ExpectTransform(t, {float(D(c[2])), float(D(c[3])), float(D(c[4])), float(D(c[5])), float(D(c[6]))});
    }
}

TEST_F(ColorModel, EveryDyeSwatchWithinOneOfColorsys) {
    auto cases = Cases("swatch");
    ASSERT_EQ(cases.size(), CONST_DYES * CONST_DYE_SHADES);
    for (const TestCase & c : cases) {
        SCOPED_TRACE(c[1] + " " + c[2]);
        uint8_t bgr[3];
        ConstDecodeDyeColor(ConstGetDyeColorValue(U(c[1]), U(c[2])), bgr);
        // EXPECT_NEAR works on doubles, so a channel one below the model's gives a difference of 1
        // and does not wrap as unsigned subtraction would.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(bgr[k], U(c[3 + k]), 1);
    }
}

// The model's swatches may differ by one per channel, so its record may differ by a step or two.
TEST_F(ColorModel, Mixes) {
    constexpr float kByte = 1.0f / 256.0f;
    auto cases = Cases("mix");
    ASSERT_FALSE(cases.empty());
    for (const TestCase & c : cases) {
        SCOPED_TRACE(c[1] + " " + c[2]);
        const uint8_t record[5] = {uint8_t(U(c[3])), uint8_t(U(c[4])), uint8_t(U(c[5])), uint8_t(U(c[6])),
                                   uint8_t(U(c[7]))};
        // The model's five bytes go through the same decoder that the game's records use, so this
        // test compares the mixing; the decoder has its own byte cases in DefaultsAndSingleDyes.
        const ConstColorTransform want = ConstDecodeItemColor(record);
        // Created after the model's record is decoded, so only lines logged by the mix count
        // towards column 8, the number of errors the model expects.
        CErrorCount errors;
        const ConstColorTransform t = ConstGetItemColorValues(U(c[1]), CONST_ITEM_FLAG_DYED, U(c[2]));
        EXPECT_EQ(errors.Lines(), U(c[8]));
        EXPECT_FLOAT_EQ(t.offset, want.offset);
        EXPECT_FLOAT_EQ(t.scale, want.scale);
        // One step of the saturation byte is 4/256, since byte 32 decodes to 0.5, and one step of
        // the lightness byte is 2/256, since 255 decodes to 1.9921875. Both tolerances are
        // therefore two steps.
        EXPECT_NEAR(t.saturation, want.saturation, 2 * 4 * kByte);
        EXPECT_NEAR(t.lightness, want.lightness, 2 * 2 * kByte);
        // A nearly grey mix has no stable hue.
        if (record[3] > 16) {
            const float twoPi = 2 * std::numbers::pi_v<float>;
            const float d = std::fabs(t.hue - want.hue);
            // Hue is an angle, so the shorter way round counts. Hues of 0.01 and 6.27 differ by
            // 6.26 directly but by about 0.023 across the zero point, within the limit of two byte
            // steps, about 0.049.
            EXPECT_LT(std::min(d, twoPi - d), 2 * twoPi * kByte);
        }
    }
}

const ConstColorTransform kIdentity = {0, 1, 0, 1, 1};

TEST(ConstColor, DefaultsAndSingleDyes) {
    // The undyed default is close to the identity but not equal to it: its saturation of 0.99987
    // is outside the 1e-5 tolerance, so kIdentity cannot be used here.
    ExpectTransform(ConstGetItemColorValues(CONST_ITEM_COLOR_DEFAULT, 0, 0), {0, 1, 0, 0.99987f, 1});
    EXPECT_TRUE(ConstIsDefaultItemColor(CONST_ITEM_COLOR_DEFAULT, 0));
    EXPECT_FALSE(ConstIsDefaultItemColor(CONST_ITEM_COLOR_DEFAULT + 1, 0));
    // The dyed flag changes which word is the default: 0 for a dyed item, CONST_ITEM_COLOR_DEFAULT
    // for an undyed one.
    EXPECT_TRUE(ConstIsDefaultItemColor(0, CONST_ITEM_FLAG_DYED));
    EXPECT_FALSE(ConstIsDefaultItemColor(CONST_ITEM_COLOR_DEFAULT, CONST_ITEM_FLAG_DYED));
    // The bytes decode as (128 - 128) / 255 = 0, 64 / 64 = 1, hue 0, 64 / 64 = 1 and 128 / 128 =
    // 1.
    const uint8_t identity[5] = {128, 64, 0, 64, 128};
    ExpectTransform(ConstDecodeItemColor(identity), kIdentity);
    // The same scales away from the middle: 255 / 64 = 3.984375 for scale, half of 256 for half a
    // turn of hue, 32 / 64 = 0.5 for saturation and 255 / 128 for lightness.
    const uint8_t extremes[5] = {0, 255, 128, 32, 255};
    ExpectTransform(ConstDecodeItemColor(extremes),
                    {-128.0f / 255, 3.984375f, std::numbers::pi_v<float>, 0.5f, 1.9921875f});
    for (uint32_t shade = 0; shade < CONST_DYE_SHADES; ++shade) {
        // Dyes 0 and 1 leave the colour unchanged at every shade, while a real dye on its own,
        // such as 7, gives exactly its swatch's record without mixing.
        ExpectTransform(ConstGetItemColorValues(0, CONST_ITEM_FLAG_DYED, shade), kIdentity);
        ExpectTransform(ConstGetItemColorValues(1, CONST_ITEM_FLAG_DYED, shade), kIdentity);
        ExpectTransform(ConstGetItemColorValues(7, CONST_ITEM_FLAG_DYED, shade),
                        ConstDecodeItemColor(ConstGetDyeColorValue(7, shade)));
    }
    // Shades past the table count as shade 1.
    ExpectTransform(ConstGetItemColorValues(7, CONST_ITEM_FLAG_DYED, 50),
                    ConstDecodeItemColor(ConstGetDyeColorValue(7, 1)));
    // 15 is no dye: 0x00F2 is dye 2 alone, mixed with itself.
    ExpectTransform(ConstGetItemColorValues(0xF2, CONST_ITEM_FLAG_DYED, 3),
                    ConstGetItemColorValues(0x22, CONST_ITEM_FLAG_DYED, 3));
}

TEST(ConstColor, SlotsShiftsAndTeams) {
    // Choices 1 to 7 map to the slot one higher, but the first and last break the pattern: choice
    // 0 is slot 9 and choice 8 is slot 0. No choice gives slot 1.
    const uint32_t slots[] = {9, 2, 3, 4, 5, 6, 7, 8, 0};
    for (uint32_t choice = 0; choice < 9; ++choice)
        EXPECT_EQ(ConstGetItemColorSlot(choice), slots[choice]);
    // The three bytes are signed percentages. -25 wraps to 75 percent of a turn, 50 gives a factor
    // of 1.5 and -10 a factor of 0.9.
    const int8_t shift[3] = {-25, 50, -10};
    const ConstColorShift s = ConstDecodeColorShift(shift);
    EXPECT_FLOAT_EQ(s.angle, 75 * 2 * std::numbers::pi_v<float> / 100);
    EXPECT_FLOAT_EQ(s.scale1, 1.5f);
    EXPECT_FLOAT_EQ(s.scale2, 0.9f);

    EXPECT_EQ(ConstGetTeamColor(1), 0xFF0000FFu);
    EXPECT_EQ(ConstGetTeamColor2(1), 0xFF99CCFFu);
    EXPECT_EQ(ConstGetTeamColorText(1), 2174u);
    ExpectTransform(ConstGetTeamColorRecord(1), {0, 1, 3.89f, 0.59f, 1});
    // Teams without an entry of their own share one grey set, even for 0xFFFFFFFF. Team 0 is
    // different: it asserts.
    for (uint32_t team : {7u, 9u, 0xFFFFFFFFu}) {
        EXPECT_EQ(ConstGetTeamColor(team), 0xFF606060u);
        EXPECT_EQ(ConstGetTeamColor2(team), 0xFFCCCCCCu);
        EXPECT_EQ(ConstGetTeamColorText(team), 2180u);
        ExpectTransform(ConstGetTeamColorRecord(team), {0, 1, 0, 0, 1});
    }
    EXPECT_ASSERTS(ConstGetTeamColor(0));
    EXPECT_ASSERTS(ConstGetTeamColorRecord(0));
}

TEST(ConstColor, GuildCapes) {
    for (uint32_t packed = 0; packed < 256; ++packed) {
        const ConstTabardColor pair = ConstUnpackTabardColor(packed);
        EXPECT_EQ(ConstPackTabardColor(pair), packed);
        ExpectTransform(ConstGetTabardColorPacked(packed), ConstGetTabardColor(pair));
    }
    // The colour takes the high four bits and the shade the low four: 3 * 16 + 15 = 63. Either
    // part at 16 would spill out of its four bits, which is why the calls below assert.
    EXPECT_EQ(ConstPackTabardColor({3, 15}), 63u);
    for (uint32_t shade = 0; shade < 16; ++shade)
        EXPECT_EQ(ConstGetTabardColor({15, shade}).saturation, 0.0f);
    ExpectTransform(ConstGetTabardColor({4, 0}), {-1.0f, 1, 1.41f, 1.0f, 0.2f});
    ExpectTransform(ConstGetTabardColor({4, 15}), {0.1f, 1, 1.41f, 1.0f, 0.2f});
    // The shade moves the offset in equal steps over 0 to 15. Shade 5 is a third of the way, so
    // colour 9 goes from -0.5 by a third of its span of 0.5, to about -0.333.
    ExpectTransform(ConstGetTabardColor({9, 5}), {-0.5f + 0.5f / 3, 1, 3.84f, 0.9f, 0.8f});
    EXPECT_ASSERTS(ConstPackTabardColor({16, 0}));
    EXPECT_ASSERTS(ConstPackTabardColor({0, 16}));
    EXPECT_ASSERTS(ConstUnpackTabardColor(256));
    EXPECT_ASSERTS(ConstGetTabardColor({0, 16}));
}

// Colour words come from servers: none may reach an assertion.
TEST(ConstColor, ServerColourWords) {
    CTestAssertCatcher catcher;
    CErrorCount errors;
    // The shade runs through 0 to 59, so it also passes the end of the shade table, where shade 1
    // is used.
    for (uint32_t code = 0; code < 0x10000; ++code)
        ConstGetItemColorValues(code, CONST_ITEM_FLAG_DYED, code % 60);
    // Checked before the random words, so errors logged for those do not matter; they only have to
    // get through without an assertion.
    EXPECT_EQ(errors.Lines(), 0u);
    ExpectTransform(ConstGetItemColorValues(0xFF, CONST_ITEM_FLAG_DYED, 0), kIdentity);
    ExpectTransform(ConstGetItemColorValues(14, CONST_ITEM_FLAG_DYED, 0), kIdentity);
    RandMinStd gen;
    RandMinStdSeed(&gen, 0xC0105);
    for (uint32_t n = 0; n < 100000; ++n) {
        // Shifting one of the two draws lets the top bit be set even if a single draw stays below
        // 2^31, so the words are not limited to the 16 bits of a packed colour.
        const uint32_t word = RandMinStdUnsigned(&gen) ^ (RandMinStdUnsigned(&gen) << 1);
        ConstGetItemColorValues(word, CONST_ITEM_FLAG_DYED, n & 63);
        ConstGetItemColorValues(word, 0, 0);
    }
}

} // namespace
