// The game's fonts and text styles as UI start-up enters them.
#include "Base/rtl/Handle.h"
#include "Const/ConstFont.h"
#include "Engine/Frame/FrFont.h"
#include "Ui/Shell/Services/UiFonts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

class UiFonts : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        IFrame::FontReset();
        IFrame::TextStyleReset();
    }
};

TEST_F(UiFonts, StylesAreOpaqueFindableByNameAndUseAFontListsNumbers) {
    UiDefineTextStyles();
    EXPECT_EQ(FrFindTextStyle(L"body"), 0);
    EXPECT_EQ(FrFindTextStyle(L"HEADER1"), 7);
    EXPECT_EQ(FrFindTextStyle(L"BannerSub"), 9);
    EXPECT_EQ(FrFindTextStyle(L""), -1);  // the unnamed styles have no name to find
    EXPECT_EQ(IFrame::TextStyleGet(7).color, 0xFFFFF5DFu);
    for (uint32_t i = 0; i < CONST_TEXT_STYLES; ++i) {
        EXPECT_EQ(IFrame::TextStyleGet(i).color >> 24, 0xFFu) << i;
        EXPECT_LT(IFrame::TextStyleGet(i).font, 8u) << i;
    }
}

// The game's 120 font definitions and 15 styles entered as UI start-up does; every font set and
// size step (with steps outside the table) and every style is written out for
// tools/content/frame_fonts_check.py.
TEST_F(UiFonts, DumpGameFonts) {
    const char * path = std::getenv("OV_FRAME_FONTS_OUT");
    if (!path)
        GTEST_SKIP() << "run by tools/content/frame_fonts_check.py";
    FILE * out = std::fopen(path, "w");
    ASSERT_NE(out, nullptr);
    UiRegisterFonts();
    UiDefineTextStyles();
    for (uint32_t fontSet = 0; fontSet < 10; ++fontSet) {
        for (int32_t step = -2; step < 5; ++step) {
            IFrame::FontSelectSet(fontSet);
            IFrame::FontSelectStep(step);
            std::fprintf(out, "scale %u %d %.6f\n", fontSet, step, double(FrGetFontScale()));
            for (uint32_t n = 0; n < 10; ++n) {
                float height = 0;
                uint32_t flags = 0;
                HandleClose(IFrame::FontGet(n, &height, &flags));
                std::fprintf(out, "font %u %d %u %.6f %u\n", fontSet, step, n, double(height), flags);
            }
        }
    }
    for (uint32_t i = 0; i < CONST_TEXT_STYLES; ++i) {
        const IFrame::CTextStyle & style = IFrame::TextStyleGet(i);
        std::fprintf(out, "style %u %u %u %08x %ls\n", i, style.font, style.flags, style.color,
                     style.name ? style.name : L"-");
    }
    std::fclose(out);
}

} // namespace
