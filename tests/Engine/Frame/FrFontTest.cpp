// Fonts by number, text styles and the UI scale.
#include "FrTestSupport.h"
#include "Base/rtl/Handle.h"
#include "Engine/Frame/FrFont.h"
#include "Support/TestAssert.h"

#include <cmath>

namespace {

// Font entries, text styles and the UI scale live in IFrame rather than in a frame, so a test
// could inherit what the one before it set. The fixture resets the three before and after each
// test, and a test then fills in just the entries it needs, counting heights from a known table.
class FrameFont : public CFrameTest {
protected:
    void SetUp() override {
        CFrameTest::SetUp();
        Reset();
    }
    // The hook is cleared here as well, so a test that installs one does not have to remove it and
    // later tests are not counted by it.
    void TearDown() override {
        Reset();
        FrTestSetBroadcastHook(nullptr);
        CFrameTest::TearDown();
    }
    static void Reset() {
        IFrame::FontReset();
        IFrame::TextStyleReset();
        IFrame::ScaleReset();
    }

    // An entry without faces: the built-in font at this height.
    static void Entry(uint32_t fontSet, uint32_t step, uint32_t font, uint32_t height, uint32_t flags = 0) {
        // Both values get the height. FacesDeclareTheirRanges tells them apart: {12, 17} gives a
        // widest glyph of 12 and a height of 17.
        const uint32_t description[2] = {height, height};
        FrSetFontEntry(fontSet, step, font, flags, description, 0, nullptr, nullptr);
    }

    // Height and flags of a font number; the reference is handed back.
    static std::pair<float, uint32_t> Get(uint32_t font) {
        float height = 0;
        uint32_t flags = 0;
        // FontGet hands out a reference the caller must close. Closing it here means the
        // open-handle counts in the tests show just what the font table itself holds.
        HandleClose(IFrame::FontGet(font, &height, &flags));
        return {height, flags};
    }
};

TEST_F(FrameFont, FontNumberWithoutEntrySharesTheNearestLowerFont) {
    // Heights 10 to 15 go with flags 0 to 5, so a returned pair names the entry that answered:
    // {15, 5} is entry 5.
    for (uint32_t n = 0; n < 6; ++n)
        Entry(0, 0, n, 10 + n, n);
    const uint32_t before = HandleTestOpenCount();
    EXPECT_EQ(Get(7), (std::pair<float, uint32_t>{15, 5}));
    EXPECT_EQ(HandleTestOpenCount(), before + 2);  // entry 5's font and slot 7's reference to it
    EXPECT_EQ(Get(5), (std::pair<float, uint32_t>{15, 5}));
    EXPECT_EQ(Get(6), (std::pair<float, uint32_t>{15, 5}));
    // Font 5 was already open, so asking for it again adds nothing; slot 6 adds one more reference
    // to the same font.
    EXPECT_EQ(HandleTestOpenCount(), before + 3);

    IFrame::FontSelectSet(1);  // unknown set: set 0 again, but every font is released first
    EXPECT_EQ(HandleTestOpenCount(), before);
    EXPECT_EQ(Get(2), (std::pair<float, uint32_t>{12, 2}));
    EXPECT_EQ(HandleTestOpenCount(), before + 1);
}

TEST_F(FrameFont, SizeStepsClampAndGiveTheFontScale) {
    Entry(0, 0, 0, 20);
    Entry(0, 1, 0, 24);
    Entry(0, 2, 0, 28);
    Entry(1, 0, 0, 30);
    struct Case {
        uint32_t fontSet;
        int32_t  step;
        float    height;
        float    scale;
    };
    // The scale is the chosen height over the 20 of set 0, step 0: 24 / 20 = 1.2, 30 / 20 = 1.5. A
    // step past the last entry takes the last one, so step 4 gives 28. Negative steps keep the
    // height of step 0 and take off a tenth each: -2 gives 0.8. Set 5 has no entries and falls
    // back to set 0.
    const Case cases[] = {
        {0, 0, 20, 1}, {0, 1, 24, 1.2f}, {0, 4, 28, 1.4f}, {0, -2, 20, 0.8f}, {0, -9, 20, 0.1f},
        {1, 0, 30, 1.5f}, {1, 2, 30, 1.5f}, {5, 2, 28, 1.4f},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.fontSet << " step " << c.step);
        IFrame::FontSelectSet(c.fontSet);
        IFrame::FontSelectStep(c.step);
        // FontGet reports the height multiplied by the UI scale, so the table's height is
        // multiplied by the same factor before comparing.
        EXPECT_FLOAT_EQ(Get(0).first, c.height * FrGetUiScale());
        EXPECT_NEAR(FrGetFontScale(), c.scale, 1e-6);
    }
    // Step -9 already gives 0.1; one further would bring the scale to 0.
    EXPECT_ASSERTS(IFrame::FontSelectStep(-10));
}

TEST_F(FrameFont, FacesDeclareTheirRanges) {
    const wchar_t * names[3] = {L"first.fnt", L"", L"third.fnt"};
    const FrCharRange ranges[3] = {{33, 127}, {161, 255}, {913, 1120}};
    const uint32_t description[2] = {12, 17};
    FrSetFontEntry(0, 0, 0, 0x40, description, 3, names, ranges);
    float height = 0;
    HGrFont font = IFrame::FontGet(0, &height, nullptr);
    EXPECT_EQ(height, 17);
    EXPECT_EQ(GrFontGetMetrics(font).maxGlyphWidth, 12u);
    EXPECT_EQ(GrFontTestRangeEnd(font, 0), 127u);
    // The font's second range is the one given third, ending at 1120: the middle face takes up no
    // range of its own.
    EXPECT_EQ(GrFontTestRangeEnd(font, 1), 1120u);
    HandleClose(font);
}

TEST_F(FrameFont, EmptyTableGivesTheBuiltInFontAtHeight14) {
    IFrame::ScaleApply(800, 600);
    // Neither a font entry nor a style exists here. The built-in 14 is still scaled by the 1 / 0.9
    // that an 800 by 600 display gives.
    EXPECT_FLOAT_EQ(FrGetStyleHeight(3), 14 / 0.9f);
    EXPECT_EQ(Get(9).second, 0u);
}

TEST_F(FrameFont, TextStyles) {
    Entry(0, 0, 0, 10);
    Entry(0, 0, 1, 20);
    FrDefineTextStyle(0, 0, 0, 0xFF102030, L"Body");
    // Style 2 is defined before style 1, so the table has to grow over the gap; record 1 then
    // holds defaults.
    FrDefineTextStyle(2, 1, 4, 0x80FFFFFF, L"Title_Large");
    EXPECT_EQ(FrFindTextStyle(L"title_LARGE"), 2);
    // Case is ignored, but the whole name must match; a leading part finds nothing.
    EXPECT_EQ(FrFindTextStyle(L"Title"), -1);
    EXPECT_EQ(FrFindTextStyle(L"body"), 0);
    EXPECT_EQ(IFrame::TextStyleGet(1).color, 0xFFFFFFFFu);  // a new record
    EXPECT_EQ(IFrame::TextStyleGet(9).font, 1u);             // past the last: the last
    // Style 7 falls back to the last style, 2, whose font 1 is 20 high.
    EXPECT_FLOAT_EQ(FrGetStyleHeight(7), 20);
    EXPECT_FLOAT_EQ(FrGetStyleHeight(0), 10);
}

TEST_F(FrameFont, FramesInheritTheirParentsStyle) {
    Entry(0, 0, 0, 10);
    Entry(0, 0, 1, 20);
    FrDefineTextStyle(0, 0, 0, 0xFFFFFFFF, nullptr);
    FrDefineTextStyle(1, 1, 0, 0xFFFFFFFF, nullptr);
    const FrameId parent = FrCreate(0, 0, 0, FrTestProc(0), 0, nullptr);
    FrTestCalls().clear();
    FrSetTextStyle(parent, 1);
    EXPECT_EQ(FrTestCallsOf(FR_MSG_TEXT_STYLE_CHANGED), (std::vector<FrCall>{{0, parent, FR_MSG_TEXT_STYLE_CHANGED, 0, 0}}));
    const FrameId child = FrCreate(parent, 0, 0, nullptr, 0, nullptr);
    EXPECT_FLOAT_EQ(FrGetTextHeight(child), 20);
    // Frame 1 is the root. It keeps style 0, so a style set on a frame reaches its children and
    // not its parent.
    EXPECT_FLOAT_EQ(FrGetTextHeight(1), 10);
}

TEST_F(FrameFont, MisuseAsserts) {
    const uint32_t noHeight[2] = {10, 0};
    const uint32_t description[2] = {10, 10};
    Entry(0, 0, 0, 10);
    // In order, the misuses are a height of 0, two faces with null arrays, an entry set twice, a
    // style colour with zero alpha and a null style name.
    EXPECT_ASSERTS(FrSetFontEntry(0, 0, 1, 0, noHeight, 0, nullptr, nullptr));
    EXPECT_ASSERTS(FrSetFontEntry(0, 0, 1, 0, description, 2, nullptr, nullptr));
    EXPECT_ASSERTS(Entry(0, 0, 0, 12));
    EXPECT_ASSERTS(FrDefineTextStyle(0, 0, 0, 0x00FFFFFF, nullptr));
    EXPECT_ASSERTS(FrFindTextStyle(nullptr));
}

// Broadcasts of the scale change seen by the hook.
uint32_t g_scaleChanges;
void CountScaleChanges(uint32_t message, const void *) {
    g_scaleChanges += message == FR_MSG_SCALE_CHANGED;
}

TEST_F(FrameFont, UiScaleFromTheDisplaySize) {
    struct Case {
        uint32_t width, height;
        int32_t  step;
        float    uiScale, screenWidth, screenHeight;
    };
    // Below 1024 by 768 the scale becomes 1 / 0.9, even for 1023 by 768, and the screen size is
    // the pixels times the scale: 800 / 0.9 = 888.889. 640 by 480 is instead enlarged to a width
    // of 792 with its shape kept, 480 * 792 / 640 = 594. Step -2 has a font scale of 0.8, so 1280
    // becomes 1280 / 0.8 = 1600.
    const Case cases[] = {
        {1024, 768, 0, 1, 1024, 768},
        {800, 600, 0, 1 / 0.9f, 888.889f, 666.667f},
        {640, 480, 0, 1, 792, 594},
        {1600, 1200, 0, 1, 1600, 1200},
        {792, 536, 0, 1 / 0.9f, 880, 595.556f},
        {1023, 768, 0, 1 / 0.9f, 1136.667f, 853.333f},
        {1280, 1024, -2, 1.25f, 1600, 1280},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " step " << c.step);
        // The step comes before ScaleApply, which works its font scale into the result.
        IFrame::FontSelectStep(c.step);
        IFrame::ScaleApply(c.width, c.height);
        float w = 0, h = 0;
        IFrame::ScaleScreenSize(&w, &h);
        EXPECT_NEAR(FrGetUiScale(), c.uiScale, 1e-5);
        EXPECT_NEAR(w, c.screenWidth, 1e-3);
        EXPECT_NEAR(h, c.screenHeight, 1e-3);
    }

    g_scaleChanges = 0;
    FrTestSetBroadcastHook(CountScaleChanges);
    // The last row left step -2 and 1280 by 1024. Going back to step 0 changes the UI scale while
    // the pixels stay, which separates the two causes.
    IFrame::FontSelectStep(0);
    IFrame::ScaleApply(1280, 1024);  // the same pixels: no broadcast
    EXPECT_FLOAT_EQ(FrGetUiScale(), 1);
    EXPECT_EQ(g_scaleChanges, 0u);
    IFrame::ScaleApply(1024, 768);
    EXPECT_EQ(g_scaleChanges, 1u);
    IFrame::ScaleApply(0, 768);  // not applied
    EXPECT_EQ(g_scaleChanges, 1u);
    EXPECT_FLOAT_EQ(FrGetUiScale(), 1);
}

} // namespace
