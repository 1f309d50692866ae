// Tests of the Buttons folder: buttons.
// The button drawn through the frame cycle on the recording device: flashing captions, and
// captions decoded from the content generator's string files and again after a display change.
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Frame/FrContentSupport.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/FrCycle.h"
#include "Text/Text.h"

namespace {

constexpr uint32_t CAPTION_LAYER = 6;

class CtlBtnDraw : public CFrameDrawTest {
protected:
    CtlBtnDraw() {
        IFrame::DisplayTestWindowSize(1024, 768);
        IFrame::CycleTick(125);
    }

    static FrameId Button(uint32_t style = 0) {
        const FrameId button = FrCreate(0, style, 0, CtlBtnProc, 0, nullptr);
        FrSetPosition(button, {10, 10}, {120, 30});
        return button;
    }

    // One frame cycle of 0.125 s (timers), then the content drawn.
    void Cycle() {
        IFrame::CycleFrame(EVT_DISPATCH_LIVE);
        Step();
    }

    static bool CaptionDrawn(FrameId button) {
        std::vector<HandleRec *> models;
        IFrame::ContentCollect(FrMsgGetFrame(button), CAPTION_LAYER, &models);
        return !models.empty();
    }
};

TEST_F(CtlBtnDraw, FlashingCaptionBlinksOnEveryOtherTick) {
    const FrameId button = Button();
    CtlBtnSetHotkeyText(button, L"_Go");
    Cycle();
    ASSERT_TRUE(CaptionDrawn(button));
    const float period = 0.125f;
    FrSendMessage(button, CTL_BTN_FLASH, reinterpret_cast<uintptr_t>(&period), 0);
    std::vector<bool> drawn;
    for (int i = 0; i < 6; ++i) {
        Cycle();
        drawn.push_back(CaptionDrawn(button));
    }
    for (size_t i = 1; i < drawn.size(); ++i)
        EXPECT_NE(drawn[i], drawn[i - 1]) << "tick " << i;
    // A new period while flashing, then stopping: the caption stays.
    const float slower = 0.25f;
    FrSendMessage(button, CTL_BTN_FLASH, reinterpret_cast<uintptr_t>(&slower), 0);
    FrSendMessage(button, CTL_BTN_FLASH, 0, 0);
    for (int i = 0; i < 4; ++i) {
        Cycle();
        EXPECT_TRUE(CaptionDrawn(button)) << "tick " << i << " after stopping";
    }
}

TEST_F(CtlBtnDraw, DecodedCaption) {
    CCtlTextStrings strings;
    const FrameId button = Button();
    CCtlTextStrings::HoldFiles(true);
    CtlBtnSetText(button, reinterpret_cast<const wchar_t *>(TextEncodeId(3000)));
    Step();
    EXPECT_FALSE(CaptionDrawn(button)) << "nothing before the text is decoded";
    CCtlTextStrings::HoldFiles(false);
    ASSERT_TRUE(CCtlTextStrings::TickUntil([&] {
        Step();
        return CaptionDrawn(button);
    }));
    const float width = FrMeasure(button, {0, 0}).x;
    EXPECT_GT(width, 0);
    // Decoded again after a display change, to the same caption.
    FrSetDisplayMode(0, 0);
    ASSERT_TRUE(CCtlTextStrings::TickUntil([&] {
        Step();
        return CaptionDrawn(button);
    }));
    EXPECT_EQ(FrMeasure(button, {0, 0}).x, width);
}

} // namespace
