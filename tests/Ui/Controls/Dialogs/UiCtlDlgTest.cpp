// Tests of the Dialogs folder: the standard window and the message box skin.
// The standard window, the hover fade and the hide-UI box inside an event context: keys, mouse
// drags and input events raised as the event system raises them, preferences through their API,
// and UI frames ticked by hand.
#include "Engine/Controls/CtlTestSupport.h"
#include "App/Param.h"
#include "App/PrApi.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrModel.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Buttons/UiCtlHideUi.h"
#include "Ui/Controls/Text/UiCtlHoverFade.h"
#include "Ui/Controls/Dialogs/UiCtlMsgBox.h"
#include "Support/TestAssert.h"

#include <memory>

namespace {

constexpr uint32_t KEY_ESC = 9;

class UiCtlDlgTest : public CCtlKeyTest {
protected:
    // Parameters and preferences are reset before PrefLoad and once more in TearDown, so that a
    // preference set by one test, such as the one that stops Esc, does not reach the next.
    void SetUp() override {
        CCtlKeyTest::SetUp();
        ParamTestReset();
        PrefTestReset();
        PrefLoad();
        m_strings = std::make_unique<CCtlTextStrings>();
    }

    void TearDown() override {
        // The strings were made last and are released first, while the key test's context still
        // stands.
        m_strings.reset();
        CCtlKeyTest::TearDown();
        PrefTestReset();
        ParamTestReset();
    }

    // A window 'W' at (100, 100) of 300 x 200 with the standard window attached.
    FrameId Window(char name, uint32_t flags, float x = 100) {
        const FrameId window = Make({name, 0, x, 100, 300, 200});
        FrAttachProc(window, UiCtlDlgProc, flags);
        // Lays the window out at once, so that tests can aim at its parts and read its place
        // without running a frame.
        IFrame::LayoutPass();
        return window;
    }

    // Asks the window directly, without the mouse: the record carries the point in the window's
    // own units, the size to judge it by and the address for the answer. The code starts as
    // FR_HIT_CLIENT, so a point the window does not claim reads as client area.
    static uint32_t HitAt(FrameId window, float x, float y) {
        uint32_t code = FR_HIT_CLIENT;
        const FrHitRecord record{x, y, 300, 200, &code};
        FrMsgSendInternal(FrMsgGetFrame(window), FR_MSG_HIT_TEST, reinterpret_cast<uintptr_t>(&record), 0);
        return code;
    }

    // UI frames of `ms` each for `seconds`.
    static void Frames(float seconds, uint32_t ms = 100) {
        // The small allowance keeps rounding in the summed time from adding a frame. For 0.4
        // seconds at 100 ms the frames start at 0, 0.1, 0.2 and 0.3; the sum then stands near 0.4,
        // past 0.3999, and the loop ends after four.
        for (float t = 0; t < seconds - 0.0001f; t += float(ms) / 1000) {
            IFrame::CycleTick(ms);
            IFrame::CycleFrame(EVT_DISPATCH_LIVE);
        }
    }

    std::unique_ptr<CCtlTextStrings> m_strings;
};

// Covers the two ways to keep Esc from closing a window: a flag on the window itself and a
// preference that holds for all of them.
TEST_F(UiCtlDlgTest, EscClosesByFlagsAndPreference) {
    const FrameId closable = Window('a', UI_DLG_TITLE | UI_DLG_CLOSE_BUTTON);
    const FrameId kept = Window('b', UI_DLG_TITLE | UI_DLG_CLOSE_BUTTON | UI_DLG_NO_ESC, 500);
    Run("kd 9");
    Run("ku 9");
    // A closed window may already be gone or may still be waiting for its destruction, so both
    // states count as closed. The checks for open windows below ask for the opposite: valid and
    // not being destroyed.
    EXPECT_FALSE(FrIsValid(closable) && !FrIsDestroying(closable));
    EXPECT_TRUE(FrIsValid(kept));

    // Preference 69 set: no window closes; set back: every window closes again.
    const FrameId first = Window('c', UI_DLG_TITLE | UI_DLG_CLOSE_BUTTON);
    // This one has a close button but no title, and Esc must close it all the same.
    const FrameId second = Window('d', UI_DLG_CLOSE_BUTTON, 500);
    // Set after the windows were opened, so the preference has to be looked up when the key
    // arrives and not when the window is made.
    PrefSetNumber(UI_PREF_NUMBER_NO_ESC_CLOSE, 1);
    for (int i = 0; i < 2; ++i) {
        Run("kd 9");
        Run("ku 9");
    }
    EXPECT_TRUE(FrIsValid(first) && !FrIsDestroying(first));
    EXPECT_TRUE(FrIsValid(second) && !FrIsDestroying(second));
    PrefSetNumber(UI_PREF_NUMBER_NO_ESC_CLOSE, 0);
    // Two presses, so that both windows get their turn even if one press closes only one of them.
    for (int i = 0; i < 2; ++i) {
        Run("kd 9");
        Run("ku 9");
    }
    EXPECT_FALSE(FrIsValid(first) && !FrIsDestroying(first));
    EXPECT_FALSE(FrIsValid(second) && !FrIsDestroying(second));
    EXPECT_TRUE(FrIsValid(kept));
}

// Points are measured from the lower left corner of a 300 x 200 window, so y = 190 lies in the
// title at the top and y = 10 at the bottom. The grip at the lower right answers by its flags: one
// alone gives the right border, the other the lower one, both the corner. Its reach is tested from
// both sides: x = 272 is on it, x = 271 is not. Beside the close button, at x = 292, the title is
// hit again.
TEST_F(UiCtlDlgTest, HitTestOrder) {
    const struct {
        uint32_t flags;
        float    x, y;
        uint32_t code;
    } cases[] = {
        // The grip wins over the close button where both lie (a window only 20 units high).
        {UI_DLG_CLOSE_BUTTON | UI_DLG_RESIZE_A | UI_DLG_RESIZE_B, 285, 10, FR_HIT_LOWER_RIGHT},
        {UI_DLG_RESIZE_A, 285, 10, FR_HIT_RIGHT},
        {UI_DLG_RESIZE_B, 272, 23, FR_HIT_LOWER},
        {UI_DLG_RESIZE_B, 271, 10, FR_HIT_CLIENT},
        {UI_DLG_TITLE | UI_DLG_CLOSE_BUTTON, 280, 190, FR_HIT_CLOSE},
        {UI_DLG_TITLE | UI_DLG_CLOSE_BUTTON, 292, 190, FR_HIT_CAPTION},
        {UI_DLG_TITLE, 280, 190, FR_HIT_CAPTION},
        {UI_DLG_TITLE, 150, 179, FR_HIT_CLIENT},
        {UI_DLG_CLOSE_BUTTON, 280, 195, FR_HIT_CLOSE},
        {UI_DLG_CLOSE_BUTTON, 150, 195, FR_HIT_CLIENT},
    };
    char name = 'a';
    for (const auto & c : cases) {
        const FrameId window = Window(name++, c.flags);
        EXPECT_EQ(HitAt(window, c.x, c.y), c.code) << std::hex << c.flags << std::dec << " at " << c.x << ", " << c.y;
        // Gone before the next case opens its window at the same place.
        FrDestroy(window);
    }
    // Grip and close button in one spot: a window of 20 units.
    const FrameId small = Window('z', UI_DLG_CLOSE_BUTTON | UI_DLG_RESIZE_A);
    // Only the record says the window is 20 units high; the frame itself keeps its 200. The hit
    // test goes by the record's size, which brings the grip at the bottom and the close button at
    // the top together at (282, 10).
    uint32_t code = FR_HIT_CLIENT;
    const FrHitRecord record{282, 10, 300, 20, &code};
    FrMsgSendInternal(FrMsgGetFrame(small), FR_MSG_HIT_TEST, reinterpret_cast<uintptr_t>(&record), 0);
    EXPECT_EQ(code, FR_HIT_RIGHT);
}

// The last figure shows how the flags combine. A title adds 20: 10 becomes 30, and the compact 3
// becomes 23. A close button alone raises 10 to 16, but under a title it adds nothing, as the last
// case with 3 + 20 = 23 shows.
TEST_F(UiCtlDlgTest, MarginsByFlags) {
    const struct {
        uint32_t  flags;
        FrMargins margins;
    } cases[] = {
        {0, {14, 16, 14, 10}},
        {UI_DLG_COMPACT, {9, 10, 9, 3}},
        {UI_DLG_TITLE, {14, 16, 14, 30}},
        {UI_DLG_RESIZE_B, {14, 16, 14, 30}},
        {UI_DLG_CLOSE_BUTTON, {14, 16, 14, 16}},
        {UI_DLG_CLOSE_BUTTON | UI_DLG_COMPACT | UI_DLG_TITLE, {9, 10, 9, 23}},
    };
    char name = 'a';
    for (const auto & c : cases) {
        const FrMargins m = FrGetMargins(Window(name++, c.flags));
        EXPECT_EQ(m.left, c.margins.left) << std::hex << c.flags;
        EXPECT_EQ(m.lower, c.margins.lower) << std::hex << c.flags;
        EXPECT_EQ(m.right, c.margins.right) << std::hex << c.flags;
        EXPECT_EQ(m.upper, c.margins.upper) << std::hex << c.flags;
    }
}

TEST_F(UiCtlDlgTest, OnePlacedBroadcastPerDrag) {
    const FrameId watcher = Make({'w', 0, 0, 0, 10, 10});
    std::vector<FrameId> placed;
    // The watcher is a frame of its own, unrelated to the dragged windows, so it hears of them
    // only through this subscription.
    FrSubscribeMessage(watcher, UI_MSG_WINDOW_PLACED);
    On(watcher, UI_MSG_WINDOW_PLACED,
       [&placed](const FrameMsg *, uintptr_t data) { placed.push_back(*reinterpret_cast<const FrameId *>(data)); });
    const FrameId window = Window('a', UI_DLG_TITLE | UI_DLG_CLOSE_BUTTON);
    const FrameId quiet = Window('q', UI_DLG_TITLE | UI_DLG_NOT_REPORTED, 500);
    // The window covers y from 100 to 300, so y = 290 is 190 in its own units and grabs the title.
    // The three moves belong to one drag, and none of them may report anything before the button
    // is released.
    RunAll({"move 200 290", "down 0 200 290", "move 210 290", "move 220 290", "move 240 290"});
    EXPECT_TRUE(placed.empty());
    RunAll({"up 0 240 290"});
    EXPECT_EQ(placed, std::vector<FrameId>{window});
    Vec2 position;
    // The rectangle is read after a layout pass, which brings it up to date with the drag. The
    // mouse went from 200 to 240, so the window moves by the same 40, from 100 to 140.
    IFrame::LayoutPass();
    FrGetRect(window, &position, nullptr, nullptr, nullptr);
    EXPECT_NEAR(position.x, 140, 0.5f);
    // A press without a drag and a drag of a window that does not report: nothing more.
    RunAll({"down 0 240 290", "up 0 240 290", "move 600 290", "down 0 600 290", "move 650 290", "up 0 650 290"});
    IFrame::LayoutPass();
    FrGetRect(quiet, &position, nullptr, nullptr, nullptr);
    // The window that does not report is still dragged like the other: from 600 to 650 is 50
    // units, taking it from 500 to 550. Only the message is left out.
    EXPECT_NEAR(position.x, 550, 0.5f);
    EXPECT_EQ(placed, std::vector<FrameId>{window});
}

TEST_F(UiCtlDlgTest, SameTintDoesNotRedraw) {
    const FrameId window = Window('a', UI_DLG_TITLE);
    int draws = 0;
    On(window, FR_MSG_DRAW_CONTENT, [&draws](const FrameMsg *, uintptr_t) { ++draws; });
    // Gets the new window's first drawing out of the way, so that the count below starts at zero
    // with nothing left to draw.
    IFrame::ContentUpdate(0);
    draws = 0;
    const uint32_t red = 0x80ff0000, none = 0;
    // The counts are running totals. A new window has no tint, so setting none draws nothing; red
    // draws once and its repeat does not; going back to none draws a second time, and repeating
    // that leaves the total at 2.
    const struct {
        uint32_t tint;
        int      draws;
    } steps[] = {{none, 0}, {red, 1}, {red, 1}, {none, 2}, {none, 2}};
    for (const auto & step : steps) {
        FrSendMessage(window, UI_DLG_SET_TINT, reinterpret_cast<uintptr_t>(&step.tint), 0);
        IFrame::ContentUpdate(0);
        EXPECT_EQ(draws, step.draws) << std::hex << step.tint;
    }
}

// The faint borders tint the model their layer keeps: redrawn and destroyed, they stay sound.
TEST_F(UiCtlDlgTest, FaintBordersRedraw) {
    const FrameId window = Window('a', UI_DLG_FAINT);
    const FrameId panel = Make({'p', 0, 500, 100, 100, 100});
    FrAttachProc(panel, UiCtlBorderProc, UI_BORDER_FAINT);
    // Several rounds, because the first drawing alone would not show what happens to a model that
    // is replaced.
    for (int i = 0; i < 3; ++i) {
        FrInvalidate(window);
        FrInvalidate(panel);
        IFrame::ContentUpdate(0);
    }
    std::vector<HandleRec *> models;
    IFrame::ContentCollect(FrMsgGetFrame(window), 1, &models);
    // After three redraws the layer holds one model: a new drawing takes the place of the old one
    // and does not pile up on it.
    ASSERT_EQ(models.size(), 1u);
    // The top byte of the colour is its alpha, 80 of 255 for a faint border.
    EXPECT_EQ(GrModelTestPart(models[0], 0).argb >> 24, 80u);
    FrDestroy(window);
    FrDestroy(panel);
    IFrame::ContentUpdate(0);
}

TEST_F(UiCtlDlgTest, HoverFadeOnlyWhenLeaving) {
    const FrameId panel = Make({'p', 0, 100, 100, 200, 200});
    Make({'c', 'p', 10, 10, 50, 50});
    Make({'d', 'p', 100, 100, 50, 50});
    FrAttachProc(panel, UiCtlHoverFadeProc, 0);
    IFrame::LayoutPass();
    // The panel takes its resting alpha as soon as the fade is attached, with the mouse elsewhere.
    EXPECT_FLOAT_EQ(FrGetAlpha(panel), 0.7f);
    Run("move 130 130");  // onto child c
    // The way from 0.7 to 1 takes 0.2 seconds, so 0.1 seconds cover half of the 0.3 between them
    // and give 0.85.
    IFrame::FadeUpdate(0.1f);
    EXPECT_NEAR(FrGetAlpha(panel), 0.85f, 0.01f);
    IFrame::FadeUpdate(0.1f);
    EXPECT_NEAR(FrGetAlpha(panel), 1.0f, 0.001f);
    for (const char * step : {"move 220 220", "move 150 150", "move 130 130"}) {  // d, the panel, c
        Run(step);
        // Time passes after each move, so a fade started by crossing from one frame inside the
        // panel to another would show as a drop towards 0.85.
        IFrame::FadeUpdate(0.1f);
        EXPECT_NEAR(FrGetAlpha(panel), 1.0f, 0.001f) << step;
    }
    Run("move 500 500");
    IFrame::FadeUpdate(0.1f);
    EXPECT_NEAR(FrGetAlpha(panel), 0.85f, 0.01f);
    IFrame::FadeUpdate(0.1f);
    EXPECT_NEAR(FrGetAlpha(panel), 0.7f, 0.001f);
}

TEST_F(UiCtlDlgTest, HideUiAfterElevenQuietSeconds) {
    const FrameId box = FrCreate(0, 0, 0, UiCtlHideUiProc, 0, nullptr);
    FrSetPosition(box, {10, 10}, {150, 30});
    IFrame::LayoutPass();
    EXPECT_TRUE(FrTestStyle(box, CTL_BTN_CHECK_BOX));
    // Checked by a click, the way a user does it; the value read back confirms that the box is on
    // before the time is counted.
    FrSendMessage(box, CTL_BTN_CLICK, 0, 0);
    ASSERT_EQ(CtlQueryValue72(box), 1u);
    // The two stretches close in on the limit from both sides: still shown after 10.8 seconds,
    // hidden after 11.2. A further 5 seconds must not bring the interface back by themselves.
    Frames(10.8f);
    EXPECT_TRUE(FrIsUiShown());
    Frames(0.4f);
    EXPECT_FALSE(FrIsUiShown());
    Frames(5);
    EXPECT_FALSE(FrIsUiShown());
    // One mouse move: back at once, and hidden again 11 seconds later.
    Run("move 300 300");
    // No frame has run since the move, so the event itself must show the interface. It also starts
    // the count anew, as the same 10.8 and 0.4 seconds prove below.
    EXPECT_TRUE(FrIsUiShown());
    Frames(10.8f);
    EXPECT_TRUE(FrIsUiShown());
    Frames(0.4f);
    EXPECT_FALSE(FrIsUiShown());
    // A key press wakes it too; unchecked, it stays.
    Run("kd 40");
    EXPECT_TRUE(FrIsUiShown());
    CtlBtnSetCheck(box, 0);
    // Longer than the 11 seconds that hid it before, so only the unchecked box can be what keeps
    // the interface shown.
    Frames(12);
    EXPECT_TRUE(FrIsUiShown());
    FrDestroy(box);
}

TEST_F(UiCtlDlgTest, NewHideUiReplacesTheOld) {
    const FrameId first = FrCreate(0, 0, 0, UiCtlHideUiProc, 0, nullptr);
    CtlBtnSetCheck(first, 1);
    // Past the limit, so that the second box is created while the first one keeps the interface
    // hidden.
    Frames(11.5f);
    EXPECT_FALSE(FrIsUiShown());
    const FrameId second = FrCreate(0, 0, 0, UiCtlHideUiProc, 0, nullptr);
    EXPECT_FALSE(FrIsValid(first) && !FrIsDestroying(first));
    // The new box starts unchecked, so replacing the old one has to end the hiding as well;
    // otherwise the interface would stay hidden with nothing checked.
    EXPECT_TRUE(FrIsUiShown());
    EXPECT_TRUE(FrIsValid(second));
    FrDestroy(second);
}

TEST_F(UiCtlDlgTest, ProductMessageBoxWearsTheButtonSkin) {
    const FrameId box = FrCreate(0, DLG_MSG_BUTTON_6 | DLG_MSG_BUTTON_4 | DLG_MSG_CHECK_BOX, 0, UiCtlMsgBoxProc, 0,
                                 nullptr);
    for (uint32_t id : {3u, 4u, 6u})
        EXPECT_TRUE(FrHasProc(FrGetChild(box, id), UiCtlBtnProc)) << id;
    // The box was created with the product's procedure, yet it also has the plain message box's:
    // the skin works on top of that one and does not replace it.
    EXPECT_TRUE(FrHasProc(box, DlgMsgProc));
    FrDestroy(box);
}

} // namespace
