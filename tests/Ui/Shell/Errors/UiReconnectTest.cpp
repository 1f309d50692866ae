// The reconnect question in an event context: its children, the answers its parent hears from
// Enter and Esc, and the reconnect button held back behind the three-second countdown, with the
// ticks of the frame cycle.
#include "UiErrorSupport.h"

#include "Base/rtl/Handle.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Frame/FrCycle.h"
#include "Text/Text.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Shell/GameScreen/UiReconnect.h"

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t KEY_ESC = 9, KEY_ENTER = 20;
constexpr uint32_t CHILD_ID = 9;
constexpr TextId   MESSAGE = 47343;

// What the dialog and its timer hear: its ticks, and each text the timer is given.
uint32_t                           g_ticks;
std::vector<std::vector<uint16_t>> g_timerTexts;

void TickCounter(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_TICK)
        ++g_ticks;
    FrDefaultProc(msg, data, result);
}

void TimerTextRecorder(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == CTL_TEXT_SET) {
        const auto * text = reinterpret_cast<const uint16_t *>(data);
        g_timerTexts.emplace_back(text, text + std::char_traits<char16_t>::length(reinterpret_cast<const char16_t *>(text)) + 1);
    }
    FrDefaultProc(msg, data, result);
}

class UiReconnect : public CUiErrorTest {
protected:
    void SetUp() override {
        CUiErrorTest::SetUp();
        g_ticks = 0;
        g_timerTexts.clear();
    }

    FrameId Open(uint32_t countdown) {
        const UiReconnectParam param{countdown, TextEncodeId(MESSAGE)};
        m_dialog = FrCreate(Parent(), UI_RECONNECT_STYLE, CHILD_ID, UiReconnectProc, reinterpret_cast<uintptr_t>(&param), nullptr);
        FrAttachProc(m_dialog, TickCounter, 0);
        if (const FrameId timer = Child(UI_RECONNECT_CHILD_TIMER))
            FrAttachProc(timer, TimerTextRecorder, 0);
        return m_dialog;
    }
    FrameId Child(uint32_t id) const { return FrGetChild(m_dialog, id); }
    bool    YesEnabled() const { return FrIsEnabled(Child(UI_RECONNECT_CHILD_YES)); }
    void    Press(uint32_t key) {
        Run("kd " + std::to_string(key));
        Run("ku " + std::to_string(key));
    }
    // The timer's texts so far, decoded.
    static std::vector<std::string> TimerTexts() {
        std::vector<std::string> out;
        for (const std::vector<uint16_t> & text : g_timerTexts)
            out.push_back(Decode(text.data()));
        return out;
    }
    std::string TimerText() const {
        std::wstring text;
        CtlTextGet(Child(UI_RECONNECT_CHILD_TIMER), &text);
        return Decode(reinterpret_cast<const uint16_t *>(text.c_str()));
    }
    // Ticks of the frame cycle of exactly `ms` each (ticks of a quarter second or more pass whole).
    static void Ticks(uint32_t count, uint32_t ms) {
        for (uint32_t i = 0; i < count; ++i)
            IFrame::CycleTick(ms);
    }

    FrameId m_dialog = 0;
};

// The message in a view, the icon of the message boxes' sheet, both buttons; Enter answers 6
// and Esc 7, and the dialog stays for its parent to take away.
TEST_F(UiReconnect, ChildrenAndAnswersWithoutTheCountdown) {
    for (const auto & [key, note] : {std::pair{KEY_ENTER, "9 6 0"}, std::pair{KEY_ESC, "9 7 0"}}) {
        Open(0);
        EXPECT_EQ(FrTestStyle(m_dialog, 0x30), 0x30u);
        EXPECT_TRUE(FrHasProc(m_dialog, UiCtlDlgProc));
        EXPECT_EQ(FrTestStyle(Child(UI_RECONNECT_CHILD_YES), 0x224000), 0x224000u);
        EXPECT_EQ(FrTestStyle(Child(UI_RECONNECT_CHILD_NO), 0x222000), 0x222000u);
        HFrameImageList list = nullptr;
        uint32_t entry = 0;
        CtlImageListGet(Child(UI_RECONNECT_CHILD_ICON), &list, &entry);
        EXPECT_NE(list, nullptr);
        EXPECT_EQ(entry, 1u);
        if (list)
            HandleClose(list);
        ASSERT_NE(Child(UI_RECONNECT_CHILD_MESSAGE), 0u);
        EXPECT_EQ(Child(UI_RECONNECT_CHILD_TIMER), 0u);
        EXPECT_TRUE(YesEnabled());
        Frames(5);
        EXPECT_EQ(g_ticks, 0u) << "ticks without a countdown";
        Press(key);
        EXPECT_EQ(TakeNotes(), std::vector<std::string>{note});
        EXPECT_TRUE(FrIsValid(m_dialog) && !FrIsDestroying(m_dialog));
        FrDestroy(m_dialog);
        Frames(0.2f);
    }
}

// Counting: only Esc answers; the timer shows 3, then 2 and 1, and after three seconds of UI
// frames the reconnect button takes Enter.
TEST_F(UiReconnect, TheReconnectButtonWaitsThreeSeconds) {
    Open(1);
    EXPECT_EQ(TimerText(), "#1130 00 03");
    EXPECT_FALSE(YesEnabled());
    Frames(2.5f);
    EXPECT_FALSE(YesEnabled());
    Press(KEY_ENTER);
    EXPECT_TRUE(TakeNotes().empty());
    EXPECT_EQ(TimerTexts(), (std::vector<std::string>{"#1130 00 02", "#1130 00 01"}));
    Frames(1);
    EXPECT_EQ(Child(UI_RECONNECT_CHILD_TIMER), 0u);
    EXPECT_TRUE(YesEnabled());
    // No more ticks once ready.
    const uint32_t ticks = g_ticks;
    Frames(1);
    EXPECT_EQ(g_ticks, ticks);
    Press(KEY_ENTER);
    EXPECT_EQ(TakeNotes(), std::vector<std::string>{"9 6 0"});
}

TEST_F(UiReconnect, EscDeclinesWhileCounting) {
    Open(1);
    Frames(0.5f);
    Press(KEY_ESC);
    EXPECT_EQ(TakeNotes(), std::vector<std::string>{"9 7 0"});
}

// One long tick ends the countdown at once; ticks of 0.4 s change the text only when a whole
// second is crossed (at 1.2 s to 2, at 2.0 or 2.4 s to 1) and end it on the eighth (3.2 s).
TEST_F(UiReconnect, TickSizes) {
    Open(1);
    Ticks(1, 5000);
    EXPECT_EQ(Child(UI_RECONNECT_CHILD_TIMER), 0u);
    EXPECT_TRUE(YesEnabled());
    EXPECT_TRUE(g_timerTexts.empty());
    Ticks(3, 400);
    EXPECT_EQ(g_ticks, 1u);
    FrDestroy(m_dialog);

    Open(1);
    Ticks(2, 400);
    EXPECT_TRUE(g_timerTexts.empty());
    Ticks(2, 400);
    EXPECT_EQ(TimerTexts(), std::vector<std::string>{"#1130 00 02"});
    Ticks(3, 400);
    EXPECT_EQ(TimerTexts(), (std::vector<std::string>{"#1130 00 02", "#1130 00 01"}));
    EXPECT_FALSE(YesEnabled());
    EXPECT_NE(Child(UI_RECONNECT_CHILD_TIMER), 0u);
    Ticks(1, 400);
    EXPECT_TRUE(YesEnabled());
    EXPECT_EQ(Child(UI_RECONNECT_CHILD_TIMER), 0u);
    EXPECT_EQ(g_timerTexts.size(), 2u);
}

} // namespace
