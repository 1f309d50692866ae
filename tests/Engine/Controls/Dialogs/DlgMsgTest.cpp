// Tests of the Dialogs folder: the message box.
// The message box: its buttons by style pressed by Enter and Esc through raised key events,
// the reports and the self-destruction, the arrangement and the measure over decoded texts,
// and its misuse.
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Frame/FrContentSupport.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Support/TestAssert.h"
#include "Text/Text.h"

#include <string>
#include <utility>

namespace {

constexpr uint32_t KEY_ESC = 9, KEY_ENTER = 20;
constexpr TextId   LITERAL_CARRIER = 8;

// The parent: (code, value) of each report from the box.
std::vector<std::pair<uint32_t, uint32_t>> g_reports;

void ParentProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto * notify = reinterpret_cast<const FrNotify *>(data);
        // Codes up to FR_NOTIFY_MOUSE are left out, so tests can compare the whole list with the
        // box's own reports. Each message still goes on to the default procedure.
        if (notify->code > FR_NOTIFY_MOUSE)
            g_reports.push_back({notify->code, notify->value});
    }
    FrDefaultProc(msg, data, result);
}

class DlgMsgKeys : public CCtlKeyTest {
protected:
    void SetUp() override {
        CCtlKeyTest::SetUp();
        g_reports.clear();
        m_parent = FrCreate(0, 0, 0, ParentProc, 0, nullptr);
        FrSetPosition(m_parent, {0, 0}, {800, 600});
    }

    // The box is child 9 of the parent, and the layout pass gives its buttons their places before
    // a test reads them or presses a key.
    FrameId Box(uint32_t style) {
        const FrameId box = FrCreate(m_parent, style, 9, DlgMsgProc, 0, nullptr);
        FrSetPosition(box, {100, 100}, {500, 200});
        IFrame::LayoutPass();
        return box;
    }

    void Press(uint32_t key) {
        // One press is a key-down and a key-up command, for Enter "kd 20" and "ku 20".
        Run("kd " + std::to_string(key));
        Run("ku " + std::to_string(key));
    }

    // The position is relative to the frame's parent, so results can be compared between buttons
    // of the same box.
    static float Left(FrameId frame) {
        Vec2 position;
        FrGetRect(frame, &position, nullptr, nullptr, nullptr);
        return position.x;
    }

    FrameId m_parent = 0;
};

TEST_F(DlgMsgKeys, OneButtonTakesEnterAndEsc) {
    for (uint32_t key : {KEY_ENTER, KEY_ESC}) {
        g_reports.clear();
        // Style 0 asks for no button, and the box then has button 2 alone, which answers both
        // keys.
        const FrameId box = Box(0);
        EXPECT_TRUE(FrGetChild(box, 2));
        for (uint32_t id : {4u, 5u, 6u})
            EXPECT_FALSE(FrGetChild(box, id)) << id;
        EXPECT_TRUE(FrTestStyle(box, FR_STYLE_MODAL | FR_STYLE_POPUP) == (FR_STYLE_MODAL | FR_STYLE_POPUP));
        Press(key);
        EXPECT_EQ(g_reports, (decltype(g_reports){{DLG_MSG_PRESSED_2, 0}})) << key;
        // The press may leave the box gone or still being destroyed; either counts as closed.
        EXPECT_FALSE(FrIsValid(box) && !FrIsDestroying(box)) << key;
    }
}

TEST_F(DlgMsgKeys, ThreeButtonsRightToLeft) {
    const uint32_t style = DLG_MSG_BUTTON_6 | DLG_MSG_BUTTON_4 | DLG_MSG_BUTTON_2;
    // Of the three buttons Enter presses 6 and Esc presses 2; button 4 answers neither key.
    for (const auto & [key, code] : {std::pair{KEY_ENTER, DLG_MSG_PRESSED_6}, std::pair{KEY_ESC, DLG_MSG_PRESSED_2}}) {
        g_reports.clear();
        const FrameId box = Box(style);
        const FrameId two = FrGetChild(box, 2), four = FrGetChild(box, 4), six = FrGetChild(box, 6);
        ASSERT_TRUE(two && four && six);
        EXPECT_FALSE(FrGetChild(box, 5));
        // Button 2 is the rightmost and 6 the leftmost, so Enter's button stands on the left.
        EXPECT_GT(Left(two), Left(four));
        EXPECT_GT(Left(four), Left(six));
        Press(key);
        EXPECT_EQ(g_reports, (decltype(g_reports){{code, 0}})) << key;
        EXPECT_FALSE(FrIsValid(box) && !FrIsDestroying(box));
    }
}

TEST_F(DlgMsgKeys, ButtonsByStyle) {
    const struct {
        uint32_t              style;
        std::vector<uint32_t> ids;  // Enter's first
        uint32_t              enter, esc;
    } cases[] = {
        {DLG_MSG_BUTTON_5 | DLG_MSG_BUTTON_2, {5, 2}, DLG_MSG_PRESSED_5, DLG_MSG_PRESSED_2},
        {DLG_MSG_BUTTON_5 | DLG_MSG_BUTTON_2 | DLG_MSG_BUTTON_6, {5, 2}, DLG_MSG_PRESSED_5, DLG_MSG_PRESSED_2},
        {DLG_MSG_BUTTON_6 | DLG_MSG_BUTTON_4, {6, 4}, DLG_MSG_PRESSED_6, DLG_MSG_PRESSED_4},
        {DLG_MSG_BUTTON_5, {5}, DLG_MSG_PRESSED_5, DLG_MSG_PRESSED_5},
        {DLG_MSG_BUTTON_6, {2}, DLG_MSG_PRESSED_2, DLG_MSG_PRESSED_2},
    };
    for (const auto & c : cases) {
        DlgMsgButton buttons[3];
        // The count from the function must agree with the children that a real box of the same
        // style gets below.
        const uint32_t count = DlgMsgButtons(c.style, buttons);
        ASSERT_EQ(count, c.ids.size()) << std::hex << c.style;
        for (uint32_t key : {KEY_ENTER, KEY_ESC}) {
            g_reports.clear();
            // Each key needs a new box, because the press before it destroyed the last one.
            const FrameId box = Box(c.style);
            // Every id from 2 to 6 is looked up, so a button too many fails as well as a missing
            // one.
            for (uint32_t id = 2; id <= 6; ++id) {
                const bool wanted = std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end();
                EXPECT_EQ(FrGetChild(box, id) != 0, wanted) << std::hex << c.style << " child " << id;
            }
            Press(key);
            EXPECT_EQ(g_reports, (decltype(g_reports){{key == KEY_ENTER ? c.enter : c.esc, 0}}))
                << std::hex << c.style << " key " << std::dec << key;
        }
    }
}

TEST_F(DlgMsgKeys, StaysAndReportsEveryPress) {
    // With DLG_MSG_STAYS a press reports but does not close, so three presses on one box give
    // three reports in order.
    const FrameId box = Box(DLG_MSG_STAYS | DLG_MSG_BUTTON_6 | DLG_MSG_BUTTON_4);
    Press(KEY_ENTER);
    Press(KEY_ESC);
    Press(KEY_ENTER);
    EXPECT_EQ(g_reports, (decltype(g_reports){{DLG_MSG_PRESSED_6, 0}, {DLG_MSG_PRESSED_4, 0}, {DLG_MSG_PRESSED_6, 0}}));
    EXPECT_TRUE(FrIsValid(box) && !FrIsDestroying(box));
}

TEST_F(DlgMsgKeys, CheckBox) {
    const FrameId box = Box(DLG_MSG_CHECK_BOX);
    const FrameId check = FrGetChild(box, DLG_MSG_CHILD_CHECK);
    ASSERT_TRUE(check);
    EXPECT_TRUE(FrTestStyle(check, CTL_BTN_CHECK_BOX));
    // 7 is neither of the two states, so reading 0 proves that the message wrote its result.
    uint32_t state = 7;
    FrSendMessage(box, DLG_MSG_GET_CHECK, 0, reinterpret_cast<uintptr_t>(&state));
    EXPECT_EQ(state, 0u);
    FrSendMessage(box, DLG_MSG_SET_CHECK, 1, 0);
    FrSendMessage(box, DLG_MSG_GET_CHECK, 0, reinterpret_cast<uintptr_t>(&state));
    EXPECT_EQ(state, 1u);
    // A click on the box reports its new state; the box stays.
    FrSendMessage(check, CTL_BTN_CLICK, 0, 0);
    // Just one report is expected, so the set to 1 above was silent. The click turned that 1 back
    // to 0, hence the value 0.
    EXPECT_EQ(g_reports, (decltype(g_reports){{DLG_MSG_CHECK_CHANGED, 0}}));
    EXPECT_TRUE(FrIsValid(box));
    // Asking for the state without a place to put it asserts.
    EXPECT_ASSERTS(FrSendMessage(box, DLG_MSG_GET_CHECK, 0, 0));
}

TEST_F(DlgMsgKeys, CheckBoxCommandsNeedOne) {
    const FrameId box = Box(0);
    EXPECT_FALSE(FrGetChild(box, DLG_MSG_CHILD_CHECK));
    uint32_t state = 0;
    // Both check commands assert on a box built without the check box, as does setting the icons
    // to null.
    EXPECT_ASSERTS(FrSendMessage(box, DLG_MSG_GET_CHECK, 0, reinterpret_cast<uintptr_t>(&state)));
    EXPECT_ASSERTS(FrSendMessage(box, DLG_MSG_SET_CHECK, 1, 0));
    EXPECT_ASSERTS(DlgMsgSetIcons(nullptr));
}

// Measures over texts decoded from the generator's string files.
class DlgMsgMeasure : public CFrameDrawTest {
protected:
    DlgMsgMeasure() {
        // The members are built before this body runs, so m_strings is in place before the parent
        // exists.
        m_parent = FrCreate(0, 0, 0, ParentProc, 0, nullptr);
        FrSetPosition(m_parent, {0, 0}, {1000, 700});
    }

    FrameId Box(uint32_t style, const std::wstring & text) {
        // The text travels as a literal string parameter of LITERAL_CARRIER. The encoded copy
        // lives until this function returns, which covers the creation and the wait for decoding.
        const std::wstring encoded = reinterpret_cast<const wchar_t *>(
            TextEncodeIdParams(LITERAL_CARRIER, TEXT_PARAM_STR1, text.c_str(), TEXT_PARAM_END));
        const FrameId box = FrCreate(m_parent, style, 9, DlgMsgProc, reinterpret_cast<uintptr_t>(encoded.c_str()),
                                     nullptr);
        FrSetPosition(box, {10, 10}, {600, 400});
        const FrameId view = FrGetChild(box, DLG_MSG_CHILD_TEXT);
        // The text is not there at once: until it is decoded the view measures 0 wide, and every
        // width a test took would be wrong. Hence the ticks until it has a width, then one more
        // step.
        EXPECT_TRUE(CCtlTextStrings::TickUntil([&] { return FrMeasure(view, {0, 0}).x > 0; }));
        Step();
        return box;
    }

    CCtlTextStrings m_strings;
    FrameId         m_parent = 0;
};

TEST_F(DlgMsgMeasure, MinimumAndWrapWidths) {
    std::wstring longText;
    // Sixty words make a line wider than the largest wrap width below, 560, which the checks
    // confirm.
    for (int i = 0; i < 60; ++i)
        longText += L"word" + std::to_wstring(i) + L" ";
    const struct {
        uint32_t     style;
        std::wstring text;
        float        wrap;  // 0: one line
    } cases[] = {
        {0, L"Short", 0},
        {DLG_MSG_ICON_1, L"Short", 0},
        {0, longText, 360},
        {DLG_MSG_WIDE, longText, 560},
        {DLG_MSG_ICON_0, longText, 314},
        {DLG_MSG_ICON_2 | DLG_MSG_WIDE, longText, 514},
    };
    for (const auto & c : cases) {
        const FrameId box = Box(c.style, c.text);
        const FrameId view = FrGetChild(box, DLG_MSG_CHILD_TEXT);
        const Vec2 oneLine = FrMeasure(view, {0, 0});
        const Vec2 size = FrMeasure(box, {0, 0});
        const float iconRoom = (c.style & DLG_MSG_ICONS) ? 86 : 0;
        EXPECT_GE(size.x, 330) << std::hex << c.style;
        EXPECT_GE(size.y, 130) << std::hex << c.style;
        if (!c.wrap) {
            // A short text leaves the box at its minimum of 330 even with an icon, so text and
            // icon room together still fit in it.
            EXPECT_EQ(size.x, 330) << std::hex << c.style;
            EXPECT_EQ(FrGetChild(box, DLG_MSG_CHILD_ICON) != 0, iconRoom > 0);
            continue;
        }
        const Vec2 wrapped = FrMeasure(view, {c.wrap, 0});
        // The first check makes sure that the text really had to wrap; otherwise the two after it
        // would say nothing about wrapping.
        EXPECT_GT(oneLine.x, c.wrap) << std::hex << c.style;
        EXPECT_LE(wrapped.x, c.wrap) << std::hex << c.style;
        EXPECT_GT(wrapped.y, oneLine.y) << std::hex << c.style;
        // The box is as wide as its wrapped text, and tall enough for it.
        EXPECT_EQ(size.x, std::max(330.0f, wrapped.x + iconRoom)) << std::hex << c.style;
        EXPECT_GT(size.y, wrapped.y + 10) << std::hex << c.style;
        // Laid out at that size, the text gets the width it was measured in.
        FrSetPosition(box, {10, 10}, size);
        Step();
        Vec2 place, viewSize;
        FrGetRect(view, &place, &viewSize, nullptr, nullptr);
        // The icon room is the only width the text loses. If the wrapped text is 300 wide beside
        // an icon, the box is 386 and the view gets 300 again; a narrower view would wrap into
        // more lines than were measured.
        EXPECT_NEAR(viewSize.x, size.x - iconRoom, 0.5f) << std::hex << c.style;
        EXPECT_GE(viewSize.y, wrapped.y - 0.5f) << std::hex << c.style;
        FrDestroy(box);
    }
}

} // namespace
