// The e-mail validation notice: the account's address, three links (change the address, send
// the validation message again, continue without validating) and the log-out button.
#include "Base/rtl/Color.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Text/Text.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Shell/Dialogs/DlgNetCancel.h"
#include "Engine/Controls/Ctl.h"
#include "Ui/Pregame/Login/ActDlgLogin.h"
#include "Ui/Pregame/Login/ActFrLogin.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Pregame/Login/ActLoginPanels.h"
#include "Ui/Pregame/Login/ActPanel.h"
#include "Ui/Shell/Errors/UiError.h"

#include <cstring>

namespace IActDlgValidationError {
namespace {

// Shows the address with its links and button, and turns clicks into notifications to the parent,
// except for the resend link, which the panel handles itself. Resend hides the notice, puts up a
// wait dialog, subscribes to system events and sends the request. OnSystemEvent takes the reply
// and either notifies the parent, brings the notice back or opens an error box, whose answer
// repeats the request or restores the notice. m_pending marks the time between request and reply,
// and replies outside it are ignored.
constexpr char     TRACE[] = "ActDlgValidationError";
constexpr uint32_t ADDRESS_STYLE = 0x20300, LINK_STYLE = 0x300, LOGOUT_STYLE = 0x222300;
constexpr TextId   TEXT_ADDRESS = 334, TEXT_LINKS[3] = {335, 336, 337}, TEXT_LOGOUT = 24;
constexpr uint32_t TEXT_ARGB = ColorArgbFromBytes(240, 240, 240, 255), LINK_ARGB = ColorArgbFromBytes(184, 234, 255, 255),
                   HOVER_ARGB = ColorArgbFromBytes(223, 245, 255, 255);
constexpr uint32_t STATUS_UNVALIDATED = 2, STATUS_UNVALIDATED_B = 3;
constexpr uint32_t REQUESTS_VALIDATION = 4;
constexpr uint32_t RESULT_CANCELLED = 1;
constexpr uint32_t NOTIFY_CHANGE = 6, NOTIFY_LOGOUT = 7, NOTIFY_CONTINUE = 8, NOTIFY_SENT = 9;
// The address and the three links, which the layout and measure loops expect at child ids 0 to 3.
constexpr uint32_t TEXTS = 4;

class CActDlgValidationError : public CActPanel {
public:
    // The parameter must point to an ActDlgLoginDone with a record and a status of 2 or 3. It is
    // read only during creation, and the panel stores no pointer to it.
    void OnCreate(uintptr_t param) override {
        ASSERT(param);
        const auto & pair = *reinterpret_cast<const ActDlgLoginDone *>(param);
        ASSERT(pair.record);
        ASSERT(pair.status == STATUS_UNVALIDATED || pair.status == STATUS_UNVALIDATED_B);
        ActLoginDevName(TRACE, L"ValidationError", m_frame);
        // The record's address need not end within its field.
        wchar_t address[GC_EMAIL_UNITS + 1] = {};
        // The zeroed array has one unit beyond GC_EMAIL_UNITS, so an address that fills a field of
        // that many units still ends in a terminator.
        std::memcpy(address, pair.record->email, sizeof pair.record->email);
        const uint16_t * text =
            TextEncodeIdParams(TEXT_ADDRESS, TEXT_PARAM_STR1, TextLiteralFrom(address).c_str(), TEXT_PARAM_END);
        Make(TRACE, ADDRESS_STYLE, ACT_VALIDATION_CHILD_ADDRESS, CtlTextProc, reinterpret_cast<uintptr_t>(text), L"TxtAddress");
        const wchar_t * names[3] = {L"TxtChange", L"TxtResend", L"TxtContinue"};
        // Child id, text and name all advance with i, so the three child ids must be consecutive
        // and in the order of TEXT_LINKS: i = 1 creates the resend link with text 336.
        for (uint32_t i = 0; i < 3; ++i) {
            const FrameId link = Make(TRACE, LINK_STYLE, ACT_VALIDATION_CHILD_CHANGE + i, CtlTextMlProc,
                                      reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_LINKS[i])), names[i]);
            // The colours go by address; the constants have static storage, so these pointers stay
            // valid for the life of the program.
            FrSendMessage(link, CTL_TEXT_ML_SET_TEXT_COLOR, reinterpret_cast<uintptr_t>(&TEXT_ARGB), 0);
            FrSendMessage(link, CTL_TEXT_ML_SET_LINK_COLOR, reinterpret_cast<uintptr_t>(&LINK_ARGB), 0);
            FrSendMessage(link, CTL_TEXT_ML_SET_HOVER_COLOR, reinterpret_cast<uintptr_t>(&HOVER_ARGB), 0);
        }
        const FrameId logout = Make(TRACE, LOGOUT_STYLE, ACT_VALIDATION_CHILD_LOGOUT, UiCtlBtnProc, 0, L"BtnLogout");
        CtlBtnSetText(logout, reinterpret_cast<const wchar_t *>(TextEncodeId(TEXT_LOGOUT)));
    }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        if (RelayoutOn(n))
            return;
        ActLoginDevTraceNotify(TRACE, m_frame, n);
        switch (n.childId) {
        // The change link reports its click as the other links do.
        case ACT_VALIDATION_CHILD_CHANGE:
            if (n.code == 6 || n.code == CTL_TEXT_ML_LINK_CLICKED)
                FrNotifyParent(m_frame, NOTIFY_CHANGE, 0, 0);
            break;
        case ACT_VALIDATION_CHILD_RESEND:
            if (n.code == CTL_TEXT_ML_LINK_CLICKED)
                Resend();
            break;
        case ACT_VALIDATION_CHILD_CONTINUE:
            if (n.code == CTL_TEXT_ML_LINK_CLICKED)
                FrNotifyParent(m_frame, NOTIFY_CONTINUE, 0, 0);
            break;
        case ACT_VALIDATION_CHILD_LOGOUT:
            if (n.code == CTL_BTN_CLICKED)
                FrNotifyParent(m_frame, NOTIFY_LOGOUT, 0, 0);
            break;
        case ACT_VALIDATION_CHILD_ERROR:
            // Accepting the error box means trying again. The box is destroyed first, and the
            // notice stays hidden because Resend hides it anyway.
            if (n.code == UI_ERROR_ACCEPTED) {
                FrDestroy(n.frame);
                Resend();
            } else if (n.code == UI_ERROR_DISMISSED) {
                FrDestroy(n.frame);
                // The notice has been hidden since Resend, so dismissing the box has to bring it
                // back.
                ShowTexts(true);
            }
            break;
        case ACT_VALIDATION_CHILD_WAIT:
            if (n.code == DLG_MSG_PRESSED_2) {
                // Cancelling only hides the wait dialog. m_pending and the subscription stay, so a
                // reply with result 1 can still reach OnSystemEvent, which destroys the dialog and
                // shows the notice again.
                FrShow(n.frame, 0);
                GcCancelAccountRequests(REQUESTS_VALIDATION);
            }
            break;
        default: break;
        }
    }

    void OnSystemEvent(uintptr_t data) override {
        const auto & event = *reinterpret_cast<const FrSystemEventRecord *>(data);
        if (event.messageId != GC_APP_REQUEST_23 || !m_pending)
            return;
        // A reply too short for its result word is logged and dropped with the wait still in
        // force, so a complete reply after it is still accepted.
        if (event.bytes < sizeof(uint32_t)) {
            LogPrintA(LOG_LEVEL_ERROR, "ActDlgValidationError: reply of %u bytes ignored", event.bytes);
            return;
        }
        // The request is closed before the result is examined, so every outcome leaves the panel
        // ready for another Resend. Destroying the wait dialog here also covers one that a cancel
        // has merely hidden.
        m_pending = false;
        FrUnsubscribeMessage(m_frame, FR_MSG_SYSTEM_EVENT);
        DestroyChild(ACT_VALIDATION_CHILD_WAIT);
        std::memcpy(&m_result, event.data, sizeof m_result);
        if (m_result == 0) {
            // The notice stays hidden on success; what follows is left to the parent.
            FrNotifyParent(m_frame, NOTIFY_SENT, 0, 0);
        } else if (m_result == RESULT_CANCELLED) {
            ShowTexts(true);
        } else {
            // An earlier error box would hold the same child id, so it goes before the new one is
            // made. The box gets the address of the member, not of a local, because it outlives
            // this call.
            DestroyChild(ACT_VALIDATION_CHILD_ERROR);
            UiShowError(m_frame, ACT_VALIDATION_CHILD_ERROR, GC_APP_REQUEST_23, &m_result);
            ActLoginDevTraceError(TRACE, ACT_VALIDATION_CHILD_ERROR, GC_APP_REQUEST_23, &m_result);
        }
    }

    // The texts from the top down at the panel's width, each followed by one text height; the
    // button one text height below the last, at the right edge.
    void OnLayout(uintptr_t data) override {
        // Works downwards from the client height and must use the same heights and gaps as
        // OnMeasure, or the button would miss the bottom edge.
        const auto & record = *reinterpret_cast<const FrLayoutRecord *>(data);
        const float h = FrGetTextHeight(m_frame);
        float top = record.clientHeight;
        for (uint32_t id = 0; id < TEXTS; ++id) {
            const FrameId text = Child(id);
            // A text not decoded yet measures nothing: it keeps one line until it arrives.
            const float measured = FrMeasure(text, {record.clientWidth, 0}).y;
            const float height = measured > h ? measured : h;
            top -= height;
            FrSetPlacement(text, {0, top}, {record.clientWidth, height}, 0);
            top -= h;
        }
        const FrameId button = Child(ACT_VALIDATION_CHILD_LOGOUT);
        const Vec2 size = FrMeasure(button, {record.clientWidth, 0});
        // After the last text, top already includes its gap, so only the button's own height is
        // taken off.
        FrSetPlacement(button, {record.clientWidth - size.x, top - size.y}, size, 0);
    }

    // Adds up what OnLayout will use: each text at no less than one line plus a gap, then the bare
    // button. With a line of 12, texts measuring 30, 12, 12 and 0 and a button of 20 give 66 + 48
    // + 20 = 134, and OnLayout then puts the button at 0. The width is that of the widest child.
    void OnMeasure(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        const float h = FrGetTextHeight(m_frame);
        float height = 0, width = 0;
        for (uint32_t id = 0; id <= ACT_VALIDATION_CHILD_LOGOUT; ++id) {
            const Vec2 size = FrMeasure(Child(id), {record.width, 0});
            height += (id < TEXTS && size.y < h ? h : size.y) + (id < TEXTS ? h : 0);
            width = size.x > width ? size.x : width;
        }
        *record.result = {width, height};
    }

private:

    // The notice's own texts and button; its boxes and the wait dialog stay as they are.
    void ShowTexts(bool show) const {
        for (uint32_t id = 0; id <= ACT_VALIDATION_CHILD_LOGOUT; ++id)
            FrShow(Child(id), show);
    }

    // Serves both the resend link and the retry from the error box. The order matters: an old wait
    // dialog is removed before its id is used again, and the flag and subscription are set before
    // the request goes out, so a reply cannot arrive unnoticed.
    void Resend() {
        ShowTexts(false);
        DestroyChild(ACT_VALIDATION_CHILD_WAIT);
        FrCreate(m_frame, 0, ACT_VALIDATION_CHILD_WAIT, DlgNetCancelProc, 0, nullptr);
        m_pending = true;
        FrSubscribeMessage(m_frame, FR_MSG_SYSTEM_EVENT);
        GcAuthRequest23();
    }

    // True from Resend until a complete reply; it keeps replies the panel did not ask for from
    // changing it.
    bool     m_pending = false;
    uint32_t m_result = 0;  // the reply record the error dialog reads
};

} // namespace
} // namespace IActDlgValidationError

// Gives other source files their only way to the panel, whose class is local to this one.
void ActDlgValidationErrorProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActDlgValidationError;
    ActFocusGroupPanel<CActDlgValidationError>(msg, data, result);
}
