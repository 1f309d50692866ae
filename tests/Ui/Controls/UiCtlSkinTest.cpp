// The product skins of the button and the text on the recording device, without any art in
// an archive (the graphics core's placeholders stand in): the check-box entries, margins,
// minimum widths, flashing captions, the text's defaults and its panel.
#include "../../Engine/Controls/CtlTestSupport.h"
#include "../../Engine/Frame/FrContentSupport.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Text/UiCtlText.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/FrCycle.h"
#include "Support/TestAssert.h"

#include <cmath>

namespace {

constexpr uint32_t SQUARE_LAYER = 4, CAPTION_LAYER = 6, PANEL_LAYER = 2;

class UiCtlSkin : public CFrameDrawTest {
protected:
    UiCtlSkin() {
        IFrame::DisplayTestWindowSize(1024, 768);
        IFrame::CycleTick(125);
    }

    FrameId Make(FrameProc proc, uint32_t style, uint32_t procFlags = 0) {
        const FrameId frame = FrCreate(0, style, 0, proc, 0, nullptr);
        if (procFlags)
            FrSetProcFlags(frame, proc, int32_t(procFlags), 0);
        FrSetPosition(frame, {10, 10}, {150, 30});
        Step();
        return frame;
    }

    static size_t Models(FrameId frame, uint32_t layer) {
        std::vector<HandleRec *> models;
        IFrame::ContentCollect(FrMsgGetFrame(frame), layer, &models);
        return models.size();
    }
};

// The entry the square shows, from its texture range in the 128-texel sheet of 21-texel cells.
TEST_F(UiCtlSkin, CheckBoxEntries) {
    const struct {
        bool     enabled, checked;
        uint32_t entry;
    } cases[] = {{true, false, UI_CHECK_BOX_OFF},
                 {true, true, UI_CHECK_BOX_ON},
                 {false, true, UI_CHECK_BOX_DISABLED_ON},
                 {false, false, UI_CHECK_BOX_DISABLED_OFF}};
    for (const auto & c : cases) {
        const FrameId box = Make(UiCtlBtnProc, CTL_BTN_CHECK_BOX);
        CtlBtnSetCheck(box, c.checked);
        FrEnable(box, c.enabled);
        Step();
        CtlDrawnQuad quad;
        ASSERT_TRUE(CtlReadQuad(box, SQUARE_LAYER, &quad));
        EXPECT_EQ(std::lround(quad.u0 * 128 / 21 - 0.5), long(c.entry)) << c.enabled << c.checked;
        EXPECT_NEAR(quad.rect.x1 - quad.rect.x0, 18, 1);
        EXPECT_NEAR(quad.rect.y1 - quad.rect.y0, 18, 1);
        FrDestroy(box);
    }
}

TEST_F(UiCtlSkin, Margins) {
    const struct {
        uint32_t  style, flags;
        bool      checked;
        FrMargins margins;
    } cases[] = {
        {CTL_BTN_SKINNED, 0, false, {10, 11, 10, 9}},
        {CTL_BTN_SKINNED, 0, true, {11, 10, 9, 10}},
        {CTL_BTN_SKINNED, UI_CTL_BTN_COMPACT, false, {6, 5, 8, 6}},
        {CTL_BTN_SKINNED, UI_CTL_BTN_COMPACT, true, {6, 4, 8, 7}},
        // The box buttons keep the engine's margins.
        {0, 0, true, {4, 4, 4, 4}},
        {CTL_BTN_CHECK_BOX, 0, false, {4, 4, 4, 4}},
    };
    for (const auto & c : cases) {
        const FrameId button = Make(UiCtlBtnProc, c.style, c.flags);
        CtlBtnSetCheck(button, c.checked);
        const FrMargins m = FrGetMargins(button);
        EXPECT_EQ(m.left, c.margins.left);
        EXPECT_EQ(m.lower, c.margins.lower);
        EXPECT_EQ(m.right, c.margins.right);
        EXPECT_EQ(m.upper, c.margins.upper);
        FrDestroy(button);
    }
}

TEST_F(UiCtlSkin, MinimumWidthsAndTheSquare) {
    const FrameId plain = Make(UiCtlBtnProc, CTL_BTN_SKINNED);
    CtlBtnSetHotkeyText(plain, L"Ok");
    const float natural = FrMeasure(plain, {0, 0}).x;
    EXPECT_LT(natural, 100);
    EXPECT_EQ(FrMeasure(Make(UiCtlBtnProc, CTL_BTN_SKINNED, UI_CTL_BTN_MIN_100), {0, 0}).x, 100 + 20);
    EXPECT_EQ(FrMeasure(Make(UiCtlBtnProc, CTL_BTN_SKINNED, UI_CTL_BTN_MIN_120), {0, 0}).x, 120 + 20);
    // A check box adds its square and the gap: 18 + 4.
    const FrameId box = Make(UiCtlBtnProc, CTL_BTN_CHECK_BOX);
    const FrameId engine = Make(CtlBtnProc, CTL_BTN_CHECK_BOX);
    CtlBtnSetHotkeyText(box, L"Ok");
    CtlBtnSetHotkeyText(engine, L"Ok");
    EXPECT_EQ(FrMeasure(box, {0, 0}).x, FrMeasure(engine, {0, 0}).x + 22);
}

// A check box as drawn: inside the engine button's margins of 4, the square from the client
// area's left edge, the caption after the square and its gap of 4; measured with all of them.
TEST_F(UiCtlSkin, CheckBoxSpacing) {
    const FrameId box = Make(UiCtlBtnProc, CTL_BTN_CHECK_BOX);
    CtlBtnSetHotkeyText(box, L"Keep");
    Step();
    const FrMargins m = FrGetMargins(box);
    EXPECT_EQ(m.left, 4);
    EXPECT_EQ(m.right, 4);
    CtlDrawnQuad square, caption;
    ASSERT_TRUE(CtlReadQuad(box, SQUARE_LAYER, &square));
    ASSERT_TRUE(CtlReadQuad(box, CAPTION_LAYER, &caption));
    EXPECT_NEAR(square.rect.x0, 0, 0.5f);
    EXPECT_NEAR(square.rect.x1, 18, 1);
    EXPECT_NEAR(caption.rect.x0, 18 + 4, 1.5f);
    const FrameId text = Make(UiCtlBtnProc, CTL_BTN_SKINNED | CTL_BTN_CHECK_BOX);
    CtlBtnSetHotkeyText(text, L"Keep");
    const FrMargins skinned = FrGetMargins(text);
    // The box-less caption is measured with other text flags: the same within a fraction.
    EXPECT_NEAR(FrMeasure(box, {0, 0}).x - 4 - 4 - 18 - 4, FrMeasure(text, {0, 0}).x - skinned.left - skinned.right,
                0.1f);
}

TEST_F(UiCtlSkin, FlashingCaptionStays) {
    const FrameId button = Make(UiCtlBtnProc, CTL_BTN_SKINNED);
    CtlBtnSetHotkeyText(button, L"Go");
    const float period = 0.125f;
    FrSendMessage(button, CTL_BTN_FLASH, reinterpret_cast<uintptr_t>(&period), 0);
    for (int i = 0; i < 4; ++i) {
        IFrame::CycleFrame(EVT_DISPATCH_LIVE);
        Step();
        EXPECT_GT(Models(button, CAPTION_LAYER), 0u) << "tick " << i;
    }
}

TEST_F(UiCtlSkin, CheckBoxListOnce) {
    Make(UiCtlBtnProc, 0);
    const FrameMsg init{0, FR_MSG_PROC_INIT, nullptr, 0, 0, 0};
    EXPECT_ASSERTS(UiCtlBtnProc(&init, 0, 0));
}

TEST_F(UiCtlSkin, TextDefaultsAndPanel) {
    const FrameId text = Make(UiCtlTextProc, 0);
    uint32_t color = 0;
    FrSendMessage(text, CTL_TEXT_GET_COLOR, 0, reinterpret_cast<uintptr_t>(&color));
    EXPECT_EQ(color, 0xffffffffu);
    EXPECT_EQ(FrGetTextHeight(text), FrGetStyleHeight(8));
    const FrMargins m = FrGetMargins(text);
    EXPECT_EQ(m.left, 12);
    EXPECT_EQ(m.lower, 8);
    EXPECT_EQ(m.right, 12);
    EXPECT_EQ(m.upper, 8);
    EXPECT_EQ(Models(text, PANEL_LAYER), 0u);
    const FrameId panel = Make(UiCtlTextProc, 0, UI_CTL_TEXT_PANEL);
    FrInvalidate(panel);
    Step();
    EXPECT_EQ(Models(panel, PANEL_LAYER), 1u);
}

} // namespace
