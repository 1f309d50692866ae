// The reconnect question: its children, the reconnect button held back behind a countdown, and
// the answers to the parent.
#include "Ui/Shell/GameScreen/UiReconnect.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Text/Text.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Progress/UiCountdown.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Dialogs/UiCtlMsgBox.h"
#include "Ui/Controls/UiCtlScroll.h"

namespace IUiReconnect {
namespace {

// Builds a modal question with a message, an icon and two buttons, and reports a click to the
// parent as UI_RECONNECT_YES or UI_RECONNECT_NO, leaving the consequences to it. With a non-zero
// countdown the yes button starts disabled and ticks move a counter from -3 up to zero; then the
// timer text goes, the button is enabled and the ticks stop. Without a countdown there is neither
// timer nor tick subscription. The icon list is shared by the dialogs and lives from proc
// initialisation to proc shutdown.
constexpr int32_t  COUNTDOWN_SECONDS = 3;
constexpr uint32_t ICON_ENTRY = 1;
constexpr TextId   TEXT_YES = 25, TEXT_NO = 26;
constexpr wchar_t  FORM[] = L"DlgReconnect";
// Skinned push buttons at least 4.5 heights wide; Enter clicks the first, Esc the second.
constexpr uint32_t BUTTON_STYLE = 0x200000 | CTL_BTN_SKINNED;
constexpr uint32_t YES_STYLE = BUTTON_STYLE | CTL_BTN_DEFAULT, NO_STYLE = BUTTON_STYLE | CTL_BTN_CANCEL;
constexpr uint32_t MESSAGE_STYLE = CTL_VIEW_VBAR_RIGHT, TIMER_STYLE = CTL_TEXT_MIDDLE | CTL_TEXT_RIGHT;
// Pins the combined bits: if a control flag changes its value, the build stops here instead of the
// dialog changing its look or keys.
static_assert(YES_STYLE == 0x224000 && NO_STYLE == 0x222000 && MESSAGE_STYLE == 0x20000 && TIMER_STYLE == 0x28000);

HFrameImageList s_icons;

uintptr_t Encoded(TextId id) {
    return reinterpret_cast<uintptr_t>(TextEncodeId(id));
}

class CReconnect : public CCtl {
public:
    static void OnPreCreate(uintptr_t data) {
        // The modal bit is added to the style the creator passed, so the dialog is modal whatever
        // that style was.
        CtlSetBaseDefProc(data);
        *reinterpret_cast<FrPrecreate *>(data)->style |= FR_STYLE_MODAL;
    }
    static void OnProcInit() { UiArtCreateList(&s_icons, UI_ART_MSG_BOX_ICON_LIST); }
    static void OnProcShutdown() { UiArtCloseList(&s_icons); }

    void OnCreate(uintptr_t data) {
        const auto * param = reinterpret_cast<const UiReconnectParam *>(data);
        // AskReconnect passes a record on its own stack, so everything needed from it is used
        // during creation and no pointer to it is kept.
        ASSERT(param);
        FrAttachProc(m_frame, UiCtlDlgProc, 0);
        FrCreate(m_frame, YES_STYLE, UI_RECONNECT_CHILD_YES, UiCtlBtnProc, Encoded(TEXT_YES), L"BtnYes");
        FrCreate(m_frame, NO_STYLE, UI_RECONNECT_CHILD_NO, UiCtlBtnProc, Encoded(TEXT_NO), L"BtnNo");
        const CtlViewChildDesc message{0, CtlTextMlProc, reinterpret_cast<uintptr_t>(param->text)};
        FrCreate(m_frame, MESSAGE_STYLE, UI_RECONNECT_CHILD_MESSAGE, UiCtlViewProc,
                 reinterpret_cast<uintptr_t>(&message), L"TxtMessage");
        const CtlImageListEntry icon{s_icons, ICON_ENTRY};
        FrCreate(m_frame, 0, UI_RECONNECT_CHILD_ICON, CtlImageListProc, reinterpret_cast<uintptr_t>(&icon), L"ImgIcon");
        if (param->countdown) {
            // The counter starts below zero and time is added to it, so the seconds left are its
            // negated value: -2 means 2 to go. The length is fixed here; the parameter only
            // switches the countdown on.
            UiCountdownSet(&m_countdown, -COUNTDOWN_SECONDS);
            FrEnable(Child(UI_RECONNECT_CHILD_YES), 0);
            FrCreate(m_frame, TIMER_STYLE, UI_RECONNECT_CHILD_TIMER, CtlTextProc,
                     reinterpret_cast<uintptr_t>(UiCountdownFormat(&m_countdown)), L"TxtTimer");
            FrSubscribeMessage(m_frame, FR_MSG_TICK);
        }
        // Comes last, so that the children, including the optional timer, exist when the form is
        // applied.
        FrApplyForm(m_frame, FORM);
    }

    void OnTick(uintptr_t data) {
        uint32_t changed = 0;
        const int32_t seconds = UiCountdownAdd(&m_countdown, reinterpret_cast<const FrTickRecord *>(data)->smoothed,
                                               &changed);
        // Reached once per dialog, because unsubscribing below ends the ticks. Before that, the
        // text is set again only when the counter reports a change, not on each tick.
        if (seconds >= 0) {
            if (const FrameId timer = Child(UI_RECONNECT_CHILD_TIMER))
                FrDestroy(timer);
            FrEnable(Child(UI_RECONNECT_CHILD_YES), 1);
            FrUnsubscribeMessage(m_frame, FR_MSG_TICK);
            LogPrintA(0, "trace ui reconnect ready");
        } else if (changed) {
            CtlTextSetText(Child(UI_RECONNECT_CHILD_TIMER), reinterpret_cast<const wchar_t *>(UiCountdownFormat(&m_countdown)));
            LogPrintA(0, "trace ui reconnect timer %d", -seconds);
        }
    }

    void OnChildNotify(uintptr_t data) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        // Notifies other than clicks are dropped, so the parent hears only the two answers.
        if (notify.code != CTL_BTN_CLICKED)
            return;
        // The dialog does not close itself on an answer: ReconnectAfterFailure, for instance,
        // destroys the notifying frame.
        if (notify.childId == UI_RECONNECT_CHILD_YES)
            FrNotifyParent(m_frame, UI_RECONNECT_YES, 0, 0);
        else if (notify.childId == UI_RECONNECT_CHILD_NO)
            FrNotifyParent(m_frame, UI_RECONNECT_NO, 0, 0);
    }

private:
    FrameId Child(uint32_t id) const { return FrGetChild(m_frame, id); }

    UiCountdown m_countdown{0};
};

} // namespace
} // namespace IUiReconnect

void UiReconnectProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CtlInstance<IUiReconnect::CReconnect>(msg, data, result);
}
