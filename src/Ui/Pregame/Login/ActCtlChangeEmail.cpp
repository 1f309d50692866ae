// The Login folder: the login road: login dialog, licence, matrix card, e-mail notices, message
// of the day.
// The e-mail change form: the new address twice and the password; checked here, then sent.
#include "Base/rtl/Color.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Text/GmName.h"
#include "Text/Text.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Edit/UiCtlEdit.h"
#include "Ui/Shell/Dialogs/DlgNetCancel.h"
#include "Ui/Pregame/Login/ActFrLogin.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Pregame/Login/ActLoginPanels.h"
#include "Ui/Pregame/Login/ActPanel.h"
#include "Ui/Shell/Errors/UiError.h"

#include <cstring>
#include <cwchar>

namespace IActCtlChangeEmail {
namespace {

// Runs an e-mail change from typing to the server's answer. Submit checks the two addresses, hides
// the fields, puts up a wait dialog and sends the request; OnSystemEvent takes the reply, removes
// the dialog and either tells the parent, brings the fields back or shows an error box. The box's
// answer leads to another Submit or back to the form with an empty password. m_pending marks a
// request in flight and m_shown whether the fields are up, and the submit button's visibility
// depends on the latter.
constexpr char     TRACE[] = "ActCtlChangeEmail";
constexpr wchar_t  FORM[] = L"ActCtlChangeEmail";
// Submit is enabled from the start: nothing would enable it later.
constexpr uint32_t TITLE_STYLE = 0x40000, PASSWORD_STYLE = CTL_EDIT_PASSWORD, SUBMIT_STYLE = 0x224000,
                   CANCEL_STYLE = 0x222000;
constexpr TextId   TEXT_TITLE = 310, TEXT_EMAIL1 = 312, TEXT_EMAIL2 = 313, TEXT_PASSWORD = 172, TEXT_SUBMIT = 33,
                 TEXT_CANCEL = 24, TEXT_BAD_EMAIL = 1276, TEXT_SAME_EMAIL = 317, TEXT_EMAILS_DIFFER = 316;
constexpr uint32_t LABEL_ARGB = ColorArgbFromBytes(184, 234, 255, 255);
constexpr uint32_t PASSWORD_UNITS = 100;  // characters
constexpr uint32_t REQUESTS_EMAIL = 2;
constexpr uint32_t RESULT_CANCELLED = 1;
// Sent to the parent: 6 carries a pointer to the reply, 7 carries nothing.
constexpr uint32_t NOTIFY_CHANGED = 6, NOTIFY_CANCELLED = 7;

uintptr_t Encoded(TextId id) {
    return reinterpret_cast<uintptr_t>(TextEncodeId(id));
}

class CActCtlChangeEmail : public CActPanel {
public:
    void OnCreate(uintptr_t) override {
        ActLoginDevName(TRACE, L"Rename", m_frame);
        wchar_t current[GC_EMAIL_UNITS + 1] = {};
        StrCopyW(current, GcGetAccountEmail(), GC_EMAIL_UNITS + 1);
        // The current address is player data rather than a text id, so it goes into the title as a
        // literal parameter.
        const uint16_t * title =
            TextEncodeIdParams(TEXT_TITLE, TEXT_PARAM_STR1, TextLiteralFrom(current).c_str(), TEXT_PARAM_END);
        Make(TRACE, TITLE_STYLE, ACT_CHANGE_EMAIL_CHILD_TITLE, CtlTextProc, reinterpret_cast<uintptr_t>(title), L"TxtTitle");
        Label(ACT_CHANGE_EMAIL_CHILD_EMAIL1_TITLE, TEXT_EMAIL1, L"TxtEmail1");
        Edit(0, ACT_CHANGE_EMAIL_CHILD_EMAIL1, ACT_CHANGE_EMAIL_UNITS, L"EditEmail1");
        Label(ACT_CHANGE_EMAIL_CHILD_EMAIL2_TITLE, TEXT_EMAIL2, L"TxtEmail2");
        Edit(0, ACT_CHANGE_EMAIL_CHILD_EMAIL2, ACT_CHANGE_EMAIL_UNITS, L"EditEmail2");
        Label(ACT_CHANGE_EMAIL_CHILD_PASSWORD_TITLE, TEXT_PASSWORD, L"TxtPass");
        Edit(PASSWORD_STYLE, ACT_CHANGE_EMAIL_CHILD_PASSWORD, PASSWORD_UNITS, L"EditPass");
        const FrameId submit = Make(TRACE, SUBMIT_STYLE, ACT_CHANGE_EMAIL_CHILD_SUBMIT, UiCtlBtnProc, 0, L"BtnSubmit");
        CtlBtnSetText(submit, reinterpret_cast<const wchar_t *>(TextEncodeId(TEXT_SUBMIT)));
        const FrameId cancel = Make(TRACE, CANCEL_STYLE, ACT_CHANGE_EMAIL_CHILD_CANCEL, UiCtlBtnProc, 0, L"BtnCancel");
        CtlBtnSetText(cancel, reinterpret_cast<const wchar_t *>(TextEncodeId(TEXT_CANCEL)));
        FrApplyForm(m_frame, FORM);
        // Must come after the three edits and the button exist. The edits start empty, so this
        // hides the submit button until all of them hold text.
        RefreshSubmit();
    }

    // The reply stays in the panel after it was handled, so its bytes are cleared when the panel
    // goes.
    void OnDestroy() override { MemWipe(&m_reply, sizeof m_reply); }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        ActLoginDevTraceNotify(TRACE, m_frame, n);
        switch (n.childId) {
        case ACT_CHANGE_EMAIL_CHILD_EMAIL1:
        case ACT_CHANGE_EMAIL_CHILD_EMAIL2:
        case ACT_CHANGE_EMAIL_CHILD_PASSWORD:
            if (n.code == CTL_EDIT_NOTIFY_CHANGED)
                RefreshSubmit();
            break;
        case ACT_CHANGE_EMAIL_CHILD_SUBMIT:
            // A hidden submit button means the form is incomplete or a request is running, so a
            // click reported for it then is dropped.
            if (n.code == CTL_BTN_CLICKED && FrIsVisible(n.frame))
                Submit();
            break;
        case ACT_CHANGE_EMAIL_CHILD_CANCEL:
            if (n.code == CTL_BTN_CLICKED)
                FrNotifyParent(m_frame, NOTIFY_CANCELLED, 0, 0);
            break;
        case ACT_CHANGE_EMAIL_CHILD_WAIT:
            // Cancelling only hides the dialog and asks for the request to be cancelled. m_pending
            // stays set, and the fields return when the reply arrives with RESULT_CANCELLED.
            if (n.code == DLG_MSG_PRESSED_2) {
                FrShow(n.frame, 0);
                GcCancelAccountRequests(REQUESTS_EMAIL);
            }
            break;
        case ACT_CHANGE_EMAIL_CHILD_BOX:
            // Accepting the box sends again with the texts still in the edits; dismissing it
            // returns to the form. The box is destroyed first in both cases, as Submit may need to
            // put up a new one under the same child id.
            if (n.code == UI_ERROR_ACCEPTED) {
                FrDestroy(n.frame);
                Submit();
            } else if (n.code == UI_ERROR_DISMISSED) {
                FrDestroy(n.frame);
                BackToForm();
            }
            break;
        default: break;
        }
    }

    void OnSystemEvent(uintptr_t data) override {
        const auto & event = *reinterpret_cast<const FrSystemEventRecord *>(data);
        // Other system events reach this handler too, so both the message id and a request of this
        // panel's own are required.
        if (event.messageId != GC_APP_CHANGE_EMAIL || !m_pending)
            return;
        // The size is checked before any state changes and before the copy, which reads exactly
        // sizeof m_reply bytes from the event.
        if (event.bytes != sizeof m_reply) {
            LogPrintA(LOG_LEVEL_ERROR, "ActCtlChangeEmail: reply of %u bytes ignored", event.bytes);
            return;
        }
        // The wait ends the same way for each result, so a later Submit starts with no
        // subscription or dialog left over.
        m_pending = false;
        FrUnsubscribeMessage(m_frame, FR_MSG_SYSTEM_EVENT);
        DestroyChild(ACT_CHANGE_EMAIL_CHILD_WAIT);
        std::memcpy(&m_reply, event.data, sizeof m_reply);
        // On 0 the fields stay hidden and the parent takes over; on 1 they return with their texts
        // kept. Any other result leaves them hidden behind the error box until the box is
        // answered.
        if (m_reply.result == 0) {
            FrNotifyParent(m_frame, NOTIFY_CHANGED, 0, reinterpret_cast<uintptr_t>(&m_reply));
        } else if (m_reply.result == RESULT_CANCELLED) {
            ShowFields(true);
        } else {
            DestroyChild(ACT_CHANGE_EMAIL_CHILD_BOX);
            UiShowError(m_frame, ACT_CHANGE_EMAIL_CHILD_BOX, GC_APP_CHANGE_EMAIL, &m_reply);
            ActLoginDevTraceError(TRACE, ACT_CHANGE_EMAIL_CHILD_BOX, GC_APP_CHANGE_EMAIL, &m_reply);
        }
    }

private:
    void Label(uint32_t id, TextId text, const wchar_t name[]) {
        // The message takes the colour's address. LABEL_ARGB has static storage, so the pointer
        // stays valid after this call.
        CtlSendMsg74(Make(TRACE, 0, id, CtlTextProc, Encoded(text), name), reinterpret_cast<uintptr_t>(&LABEL_ARGB));
    }
    void Edit(uint32_t style, uint32_t id, uint32_t units, const wchar_t name[]) {
        // The edit's length counts a terminator.
        FrSendMessage(Make(TRACE, style, id, UiCtlEditProc, 0, name), CTL_EDIT_MSG_SET_MAX_LENGTH, units + 1, 0);
    }

    // The texts stay in the edits while the form is hidden, so their lengths alone are not enough:
    // without m_shown the button would appear during a running request.
    void RefreshSubmit() const {
        const bool filled = CtlEditGetLength(Child(ACT_CHANGE_EMAIL_CHILD_EMAIL1)) &&
                            CtlEditGetLength(Child(ACT_CHANGE_EMAIL_CHILD_EMAIL2)) &&
                            CtlEditGetLength(Child(ACT_CHANGE_EMAIL_CHILD_PASSWORD));
        FrShow(Child(ACT_CHANGE_EMAIL_CHILD_SUBMIT), filled && m_shown);
    }

    // The form's own controls; the box and the wait dialog stay as they are.
    void ShowFields(bool show) {
        m_shown = show;
        // Walks the child ids as a range, so a control belonging to the form needs an id between
        // these two, and the box and wait dialog need ids outside it.
        for (uint32_t id = ACT_CHANGE_EMAIL_CHILD_TITLE; id <= ACT_CHANGE_EMAIL_CHILD_CANCEL; ++id)
            FrShow(Child(id), show);
        // The loop has just shown the submit button with the rest; this hides it again if an edit
        // is empty.
        RefreshSubmit();
    }

    // The password is emptied before the fields are shown, so RefreshSubmit finds length 0 and
    // keeps the submit button hidden until it is typed again. Both addresses are kept.
    void BackToForm() {
        CtlEditSetText(Child(ACT_CHANGE_EMAIL_CHILD_PASSWORD), L"");
        ShowFields(true);
        FrSetFocus(Child(ACT_CHANGE_EMAIL_CHILD_PASSWORD));
    }

    // With an address the text gets it as a parameter; with null the plain text is used. A box
    // still standing is destroyed first, because the new one takes its child id.
    void Box(TextId id, const wchar_t address[]) {
        const uint16_t * text =
            address ? TextEncodeIdParams(id, TEXT_PARAM_STR1, TextLiteralFrom(address).c_str(), TEXT_PARAM_END)
                    : TextEncodeId(id);
        DestroyChild(ACT_CHANGE_EMAIL_CHILD_BOX);
        UiMessageBox(m_frame, ACT_CHANGE_EMAIL_CHILD_BOX, text, false, false);
        ActLoginDevTraceBox(TRACE, ACT_CHANGE_EMAIL_CHILD_BOX, 0, 0, text);
    }

    // Checks in order that the address is valid, that it differs from the current one and that
    // both entries match. The first failure shows its box and returns before the password is read
    // or anything is sent.
    void Submit() {
        wchar_t first[GC_EMAIL_UNITS] = {}, second[GC_EMAIL_UNITS] = {}, echo[GC_EMAIL_UNITS] = {};
        CtlEditGetText(Child(ACT_CHANGE_EMAIL_CHILD_EMAIL1), GC_EMAIL_UNITS, first);
        CtlEditGetText(Child(ACT_CHANGE_EMAIL_CHILD_EMAIL2), GC_EMAIL_UNITS, second);
        wchar_t current[GC_EMAIL_UNITS + 1] = {};
        StrCopyW(current, GcGetAccountEmail(), GC_EMAIL_UNITS + 1);
        if (GmEmailIsValid(echo, first, GC_EMAIL_UNITS, 0) != GM_RESULT_OK) {
            Box(TEXT_BAD_EMAIL, echo);
            return;
        }
        // The comparison is exact, so an address that differs from the current one only in letter
        // case passes as a new one.
        if (!std::wcscmp(first, current)) {
            Box(TEXT_SAME_EMAIL, nullptr);
            return;
        }
        if (std::wcscmp(first, second)) {
            Box(TEXT_EMAILS_DIFFER, nullptr);
            return;
        }
        // Matches the edit's limit: 100 characters and a terminator, 101 units.
        wchar_t password[PASSWORD_UNITS + 1] = {};
        CtlEditGetText(Child(ACT_CHANGE_EMAIL_CHILD_PASSWORD), PASSWORD_UNITS + 1, password);
        // From here the form is out of reach until an answer, which keeps a second request from
        // being started meanwhile.
        ShowFields(false);
        DestroyChild(ACT_CHANGE_EMAIL_CHILD_WAIT);
        FrCreate(m_frame, 0, ACT_CHANGE_EMAIL_CHILD_WAIT, DlgNetCancelProc, 0, nullptr);
        const bool sent = GcChangeEmail(first, password);
        // Wiped before the result is looked at, so both the sent and the unsent path leave no
        // password in this buffer.
        MemWipe(password, sizeof password);
        if (!sent) {
            // Nothing would answer: the form comes back with the address refused.
            LogPrintA(LOG_LEVEL_ERROR, "ActCtlChangeEmail: the change could not be sent");
            DestroyChild(ACT_CHANGE_EMAIL_CHILD_WAIT);
            // The fields are still hidden at this point; dismissing the box brings them back
            // through BackToForm.
            Box(TEXT_BAD_EMAIL, first);
            return;
        }
        // Set only once the request is out, so a failed send has no pending state or subscription
        // to undo.
        m_pending = true;
        FrSubscribeMessage(m_frame, FR_MSG_SYSTEM_EVENT);
    }

    // m_pending holds from a successful send until its reply is taken. m_shown is what ShowFields
    // was last told.
    bool                 m_pending = false, m_shown = true;
    GcChangeEmailPayload m_reply{};  // handed to the login frame and the error dialog
};

} // namespace
} // namespace IActCtlChangeEmail

void ActCtlChangeEmailProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActCtlChangeEmail;
    ActFocusGroupPanel<CActCtlChangeEmail>(msg, data, result);
}
