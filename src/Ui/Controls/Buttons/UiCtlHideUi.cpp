// The hide-UI check box: the input handlers while checked, the wait, the countdown in the
// caption and hiding and showing the interface.
#include "Ui/Controls/Buttons/UiCtlHideUi.h"
#include "Ui/Controls/Progress/UiCountdown.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Events/Evt.h"
#include "Base/rtl/EdError.h"
#include "Text/Text.h"

namespace IUiCtlHideUi {
namespace {

// Runs a timed sequence on a check box: checking starts a timer, the timer starts a countdown
// driven by ticks, and its end hides the interface and the cursor. Input events reach the one
// active box through Wake, which undoes the stage reached and starts the wait again. Unchecking
// cancels the timer, the countdown and the event handlers; destroying the box removes the handlers
// and shows the interface.
constexpr uint32_t WAIT_TIMER = 1;
constexpr float    WAIT_SECONDS = 1.0f;
constexpr int32_t  COUNTDOWN_SECONDS = 10;
constexpr TextId   LITERAL_CARRIER = 8;
constexpr uint32_t WAKE_EVENTS[] = {EVT_KEY_DOWN, EVT_MOUSE_DOWN, EVT_MOUSE_MOVE};

class CHideUi;
CHideUi * s_active;

void Wake(const EvtDispatch *, const void *);

class CHideUi : public CCtl {
public:
    static void OnPreCreate(uintptr_t data) {
        auto * precreate = reinterpret_cast<FrPrecreate *>(data);
        *precreate->style |= CTL_BTN_CHECK_BOX;
        precreate->baseProc = UiCtlBtnProc;
    }

    void OnCreate(uintptr_t) {
        // Destroying the old box must run its OnDestroy before FrDestroy returns, because that is
        // what clears s_active; the assert checks it.
        if (s_active)
            FrDestroy(s_active->m_frame);
        ASSERT(!s_active);
        s_active = this;
        ShowCaption(false);
    }

    void OnDestroy() {
        ASSERT(s_active == this);
        // Shown before the box goes, or a hidden interface would have no box left to bring it
        // back.
        ShowUi();
        Listen(false);
        s_active = nullptr;
    }

    void OnNotifySelf(uintptr_t data, uintptr_t) {
        const uint32_t code = reinterpret_cast<const FrNotify *>(data)->code;
        if (code == CTL_BTN_CHECKED)
            Check(true);
        else if (code == CTL_BTN_UNCHECKED)
            Check(false);
    }

    // Covers a check set by command. If a notification arrives for the same change, the second
    // Check(true) does no harm: Listen ignores a repeated state and the timer merely starts over.
    void OnMessage(const FrameMsg * msg, uintptr_t data, uintptr_t) {
        if (msg->message == CTL_BTN_SET_CHECK)
            Check(data != 0);
    }

    void OnTimer(uintptr_t data) {
        ASSERT(reinterpret_cast<const FrTimerRecord *>(data)->id == WAIT_TIMER);
        if (!CtlQueryValue72(m_frame))
            return;
        // The count runs upward from -10 to 0, so a negative value is time still left.
        UiCountdownSet(&m_countdown, -COUNTDOWN_SECONDS);
        m_counting = true;
        ShowCaption(true);
        FrSubscribeMessage(m_frame, FR_MSG_TICK);
    }

    void OnTick(uintptr_t data) {
        if (!m_counting)
            return;
        uint32_t changed = 0;
        const int32_t seconds = UiCountdownAdd(&m_countdown, reinterpret_cast<const FrTickRecord *>(data)->smoothed,
                                               &changed);
        if (seconds < 0) {
            if (changed)
                ShowCaption(true);
            return;
        }
        // Drops the tick subscription and restores the plain caption first, so the hiding below
        // runs once per countdown.
        StopCountdown();
        if (m_uiShown) {
            m_uiShown = false;
            FrShowUi(0);
            FrShowCursor(0);
        }
    }

    // Any input while checked: the interface back, and a new wait.
    void OnInput() {
        if (m_counting)
            StopCountdown();
        ShowUi();
        // The pending timer is removed first, so the full second counts from the latest input.
        FrKillTimer(m_frame, WAIT_TIMER);
        FrSetTimer(m_frame, WAIT_TIMER, WAIT_SECONDS);
    }

private:
    void Check(bool on) {
        if (on) {
            Listen(true);
            FrKillTimer(m_frame, WAIT_TIMER);
            FrSetTimer(m_frame, WAIT_TIMER, WAIT_SECONDS);
            return;
        }
        if (m_counting)
            StopCountdown();
        FrKillTimer(m_frame, WAIT_TIMER);
        Listen(false);
    }

    void Listen(bool on) {
        // Keeps registering and unregistering in pairs: repeated calls with the same state add no
        // second handler and remove none twice.
        if (on == m_listening)
            return;
        m_listening = on;
        for (uint32_t type : WAKE_EVENTS)
            on ? EvtRegisterHandler(type, Wake, 0) : EvtUnregisterHandler(type, Wake);
    }

    // Callers make sure a countdown is running; there is no test for it here.
    void StopCountdown() {
        m_counting = false;
        FrUnsubscribeMessage(m_frame, FR_MSG_TICK);
        ShowCaption(false);
    }

    void ShowUi() {
        if (m_uiShown)
            return;
        m_uiShown = true;
        FrShowUi(1);
        FrShowCursor(1);
    }

    // Text 50513, with a space and the countdown while it runs.
    void ShowCaption(bool countdown) {
        const uint16_t * text = TextEncodeId(UI_TEXT_HIDE_UI);
        if (countdown) {
            // TextConcat is given encoded texts, so the plain space is first wrapped as a string
            // parameter of text 8.
            text = TextConcat(text, TextEncodeIdParams(LITERAL_CARRIER, TEXT_PARAM_STR1, L" ", TEXT_PARAM_END));
            text = TextConcat(text, UiCountdownFormat(&m_countdown));
        }
        CtlBtnSetText(m_frame, reinterpret_cast<const wchar_t *>(text));
    }

    UiCountdown m_countdown{0};
    bool        m_counting = false;
    bool        m_uiShown = true;
    bool        m_listening = false;
};

void Wake(const EvtDispatch *, const void *) {
    if (s_active)
        s_active->OnInput();
}

} // namespace
} // namespace IUiCtlHideUi

void UiCtlHideUiProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CtlInstance<IUiCtlHideUi::CHideUi>(msg, data, result);
}
