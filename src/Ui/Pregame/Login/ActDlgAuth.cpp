// The re-authentication dialog: the servers asked for the password again. It logs in with the
// account's e-mail and, when the player's own character is unknown, the security name.
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Chat/Ct.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcPortal.h"
#include "Text/Text.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Shell/Dialogs/DlgNetCancel.h"
#include "Ui/Pregame/Login/ActCtlLogin.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Pregame/Login/ActLoginHost.h"
#include "Ui/Pregame/Login/ActLoginPanels.h"
#include "Ui/Pregame/Login/ActPanel.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Shell/Errors/UiError.h"

#include <cstring>

namespace IActDlgAuth {
namespace {

// Logs the current account in again from a small dialog and reports the outcome to the parent.
// OnCreate gathers the e-mail and a security name and hands both to the hosted login control.
// Submit reads the form from that host, opens the wait dialog and calls GcLogin; the answer
// returns through OnSystemEvent, which notifies the parent, brings the controls back or opens an
// error box. m_pending marks a request under way, and m_shown tells whether the dialog's own
// controls are up, without which the login button stays hidden.
constexpr char     TRACE[] = "ActDlgAuth";
constexpr wchar_t  FORM[] = L"ActDlgAuth";
constexpr uint32_t DIALOG_STYLE_BITS = 0x30;
// The login button is enabled from the start: nothing would enable it later.
constexpr uint32_t TITLE_TEXT_STYLE = 1, LOGIN_STYLE = 0x224000, CANCEL_STYLE = 0x222000;
// The two differ just in ACT_CTL_LOGIN_NO_SECURITY, which is added when the player's character has
// supplied the security name.
constexpr uint32_t HOST_KNOWN = ACT_CTL_LOGIN_NO_ACCOUNT | ACT_CTL_LOGIN_NO_SECURITY | ACT_CTL_LOGIN_NO_REMEMBER;
constexpr uint32_t HOST_UNKNOWN = ACT_CTL_LOGIN_NO_ACCOUNT | ACT_CTL_LOGIN_NO_REMEMBER;
constexpr TextId   TEXT_TITLE = 343, TEXT_LOGIN = 344, TEXT_CANCEL = 345;
constexpr uint32_t REQUESTS_LOGIN = 1;
constexpr uint32_t RESULT_CANCELLED = 1, RESULT_LOGGED_OUT = 8, RESULT_BOX_5 = 11, RESULT_SHOWN_AS_247 = 3039,
                   RESULT_247 = 247;

class CActDlgAuth : public CActPanel {
public:
    void OnCreate(uintptr_t) override {
        ActLoginDevName(TRACE, L"ActDlgAuth", m_frame);
        const FrameId title = Make(TRACE, 0, ACT_DLG_AUTH_CHILD_TITLE, CtlTextProc,
                                   reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_TITLE)), L"TxtTitle");
        FrSetTextStyle(title, TITLE_TEXT_STYLE);
        StrCopyW(m_email, GcGetAccountEmail(), GC_EMAIL_UNITS + 1);
        // The player's own character, else the remembered security name.
        if (const wchar_t * name = CharCliLookupPlayerName(MsCliGetPlayerNumber()))
            CtApiExtractName(m_security, name, ACT_LOGIN_SECURITY_UNITS);
        // Must be read before the fallback below fills m_security, or a remembered name would pass
        // for the player's own character.
        const bool known = m_security[0] != 0;
        if (!known)
            StrCopyW(m_security, PrefGetString(PREF_STRING_SECURITY_CHARACTER_NAME), ACT_LOGIN_SECURITY_UNITS);
        // The pair is a local that points at the two members; its address is valid until OnCreate
        // returns.
        const ActCtlLoginParam pair{m_email, m_security};
        Make(TRACE, known ? HOST_KNOWN : HOST_UNKNOWN, ACT_DLG_AUTH_CHILD_HOST, ActLoginHostProc,
             reinterpret_cast<uintptr_t>(&pair), L"CtlLogin");
        const FrameId login = Make(TRACE, LOGIN_STYLE, ACT_DLG_AUTH_CHILD_LOGIN, UiCtlBtnProc, 0, L"BtnLogin");
        CtlBtnSetText(login, reinterpret_cast<const wchar_t *>(TextEncodeId(TEXT_LOGIN)));
        const FrameId cancel = Make(TRACE, CANCEL_STYLE, ACT_DLG_AUTH_CHILD_CANCEL, UiCtlBtnProc, 0, L"BtnCancel");
        CtlBtnSetText(cancel, reinterpret_cast<const wchar_t *>(TextEncodeId(TEXT_CANCEL)));
        FrApplyForm(m_frame, FORM);
        // Comes last because it asks the host, which has to exist by now, whether the form is
        // ready.
        RefreshLogin();
    }

    // The login result is cleared from memory before the object goes.
    void OnDestroy() override { MemWipe(&m_record, sizeof m_record); }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        ActLoginDevTraceNotify(TRACE, m_frame, n);
        switch (n.childId) {
        case ACT_DLG_AUTH_CHILD_HOST:
            // The host may report readiness while a request runs; m_shown keeps the button hidden
            // then.
            if (n.code == ACT_CTL_LOGIN_NOTIFY_READY)
                FrShow(Child(ACT_DLG_AUTH_CHILD_LOGIN), m_shown && n.value ? 1 : 0);
            break;
        case ACT_DLG_AUTH_CHILD_LOGIN:
            // Submit hides this button, so the visibility test keeps a late click from starting a
            // second login.
            if (n.code == CTL_BTN_CLICKED && FrIsVisible(n.frame))
                Submit();
            break;
        case ACT_DLG_AUTH_CHILD_CANCEL:
            if (n.code == CTL_BTN_CLICKED)
                FrNotifyParent(m_frame, ACT_DLG_AUTH_CANCELLED, 0, 0);
            break;
        case ACT_DLG_AUTH_CHILD_WAIT:
            if (n.code == DLG_MSG_PRESSED_2) {
                // Cancelling just hides the wait dialog. m_pending stays set, and the login result
                // that follows destroys the dialog and decides what is shown next.
                GcCancelAccountRequests(REQUESTS_LOGIN);
                FrShow(n.frame, 0);
            }
            break;
        case ACT_DLG_AUTH_CHILD_BOX_5:
        case ACT_DLG_AUTH_CHILD_BOX_6:
        case ACT_DLG_AUTH_CHILD_BOX_7:
            if (n.code == UI_ERROR_DISMISSED) {
                FrDestroy(n.frame);
                ShowControls(true);
                // The seventh box sends the focus to the account, the other two to the first empty
                // field.
                ToHost(n.childId == ACT_DLG_AUTH_CHILD_BOX_7 ? ACT_CTL_LOGIN_FOCUS_ACCOUNT
                                                             : ACT_CTL_LOGIN_FOCUS_FIRST_EMPTY);
            }
            break;
        default: break;
        }
    }

    void OnSystemEvent(uintptr_t data) override {
        const auto & event = *reinterpret_cast<const FrSystemEventRecord *>(data);
        // Results that arrive while this dialog has no request of its own are left alone.
        if (event.messageId != GC_APP_LOGIN || !m_pending)
            return;
        // The copy below takes exactly sizeof m_record bytes, so a result of another size is
        // logged and dropped with the request still pending.
        if (event.bytes != sizeof m_record) {
            LogPrintA(LOG_LEVEL_ERROR, "ActDlgAuth: login result of %u bytes ignored", event.bytes);
            return;
        }
        m_pending = false;
        // The subscription lasts for one request; Submit makes it again.
        FrUnsubscribeMessage(m_frame, FR_MSG_SYSTEM_EVENT);
        if (const FrameId wait = Child(ACT_DLG_AUTH_CHILD_WAIT))
            FrDestroy(wait);
        std::memcpy(&m_record, event.data, sizeof m_record);
        switch (m_record.result) {
        // On success the controls stay hidden and the parent decides what happens to the dialog.
        case 0: FrNotifyParent(m_frame, ACT_DLG_AUTH_LOGGED_IN, 0, 0); return;
        case RESULT_CANCELLED: ShowControls(true); return;
        case RESULT_BOX_5: ShowError(ACT_DLG_AUTH_CHILD_BOX_5); return;
        case RESULT_SHOWN_AS_247:
            // The stored record itself is changed, so the box and the trace both see 247 in place
            // of 3039.
            m_record.result = RESULT_247;
            ShowError(ACT_DLG_AUTH_CHILD_BOX_6);
            return;
        // After logging out it goes on to the common box below, like a result not listed here.
        case RESULT_LOGGED_OUT: GcLogout(); break;
        default: break;
        }
        ShowError(ACT_DLG_AUTH_CHILD_BOX_7);
    }

private:
    void ToHost(uint32_t message, uintptr_t data = 0, uintptr_t result = 0) const {
        FrSendMessage(Child(ACT_DLG_AUTH_CHILD_HOST), message, data, result);
    }

    void RefreshLogin() const {
        // Starts at 0, so the button is hidden unless the host writes something else through the
        // pointer.
        uint32_t ready = 0;
        ToHost(ACT_CTL_LOGIN_GET_READY, 0, reinterpret_cast<uintptr_t>(&ready));
        FrShow(Child(ACT_DLG_AUTH_CHILD_LOGIN), m_shown && ready ? 1 : 0);
    }

    // The dialog's own controls; its boxes and the wait dialog stay as they are.
    void ShowControls(bool show) {
        // Set before RefreshLogin, which reads it: hiding the controls thus hides the login button
        // too, even with a ready form.
        m_shown = show;
        for (uint32_t id : {ACT_DLG_AUTH_CHILD_TITLE, ACT_DLG_AUTH_CHILD_HOST, ACT_DLG_AUTH_CHILD_CANCEL})
            FrShow(Child(id), show);
        RefreshLogin();
    }

    void ShowError(uint32_t child) {
        // One box per id: an earlier one still open is replaced.
        if (const FrameId old = Child(child))
            FrDestroy(old);
        UiShowError(m_frame, child, GC_APP_LOGIN, &m_record);
        ActLoginDevTraceError(TRACE, child, GC_APP_LOGIN, &m_record);
    }

    void Submit() {
        ActLoginForm form;
        // The host fills this local copy, password included, which is why it is wiped once GcLogin
        // has been called.
        ToHost(ACT_CTL_LOGIN_FILL, reinterpret_cast<uintptr_t>(&form));
        if (const FrameId wait = Child(ACT_DLG_AUTH_CHILD_WAIT))
            FrDestroy(wait);
        FrCreate(m_frame, 0, ACT_DLG_AUTH_CHILD_WAIT, DlgNetCancelProc, 0, nullptr);
        // The flag and the subscription come before GcLogin, so that its result finds the dialog
        // already listening.
        m_pending = true;
        FrSubscribeMessage(m_frame, FR_MSG_SYSTEM_EVENT);
        ShowControls(false);
        ActLoginDevTraceSubmit(TRACE, form);
        // The e-mail comes from m_email and not from the form, since the host is created with
        // ACT_CTL_LOGIN_NO_ACCOUNT.
        GcLogin(m_email, form.password, nullptr, form.securityName);
        MemWipe(&form, sizeof form);
        // The login has the password now: the field keeps no copy of it.
        ToHost(ACT_CTL_LOGIN_CLEAR_PASSWORD);
    }

    // One unit beyond GC_EMAIL_UNITS for the terminator, matching the size given to StrCopyW in
    // OnCreate.
    wchar_t       m_email[GC_EMAIL_UNITS + 1] = {};
    wchar_t       m_security[ACT_LOGIN_SECURITY_UNITS] = {};
    bool          m_pending = false, m_shown = true;
    GcLoginResult m_record{};  // the error dialogs read it
};

} // namespace
} // namespace IActDlgAuth

void ActDlgAuthProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActDlgAuth;
    // The style bits are added to those the creator chose, and the message ends here without
    // reaching UiCtlInstance.
    if (msg->message == FR_MSG_PRECREATE) {
        auto & precreate = *reinterpret_cast<FrPrecreate *>(data);
        *precreate.style |= DIALOG_STYLE_BITS;
        precreate.baseProc = CtlDefFocusGroupProc;
        return;
    }
    UiCtlInstance<CActDlgAuth>(msg, data, result);
}
