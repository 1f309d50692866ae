// The login control: its fields, the accept-key walk between them, readiness for the host and
// the login form record the host sends.
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Text/Text.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Edit/UiCtlEdit.h"
#include "Ui/Pregame/Login/ActCtlLogin.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Shell/Services/UiServices.h"

#include <cstring>
#include <vector>

namespace IActCtlLogin {
namespace {

// Holds the account, password and security name edits of a login and answers its host's commands.
// Edits report changes and accept keys through OnChildNotify: a change sends the host a fresh
// readiness, an accept key moves the focus on through Accepted. Host commands arrive at the frame
// procedure, which hands them to Command before the ordinary control handling. Fill is where the
// typed texts leave the control, in a record the host owns.
constexpr uint32_t TITLE_STYLE = CTL_TEXT_MIDDLE;
constexpr uint32_t TITLE_TEXT_STYLE = 8;
constexpr uint32_t DESC_TEXT_STYLE = 0;
constexpr uint32_t SECURITY_STYLE = 0x92E000;
constexpr uint32_t PASSWORD_READ_UNITS = 404;
constexpr PrefNumberId PREF_REMEMBER = 45;
constexpr uint32_t PAGE_SECURITY = 15;
constexpr int32_t SECURITY_LINK = 1;

constexpr TextId TEXT_ACCOUNT = 171, TEXT_PASSWORD = 172, TEXT_SECURITY_TITLE = 89049, TEXT_SECURITY_DESC = 89050,
                 TEXT_REMEMBER = 89051;

enum : uint32_t {
    C_ACCOUNT_TITLE = ACT_CTL_LOGIN_CHILD_ACCOUNT_TITLE,
    C_ACCOUNT = ACT_CTL_LOGIN_CHILD_ACCOUNT,
    C_REMEMBER = ACT_CTL_LOGIN_CHILD_REMEMBER,
    C_PASSWORD_TITLE = ACT_CTL_LOGIN_CHILD_PASSWORD_TITLE,
    C_PASSWORD = ACT_CTL_LOGIN_CHILD_PASSWORD,
    C_SECURITY_TITLE = ACT_CTL_LOGIN_CHILD_SECURITY_TITLE,
    C_SECURITY_DESC = ACT_CTL_LOGIN_CHILD_SECURITY_DESC,
    C_SECURITY = ACT_CTL_LOGIN_CHILD_SECURITY,
};

uintptr_t Encoded(TextId id) {
    return reinterpret_cast<uintptr_t>(TextEncodeId(id));
}

// Reads an edit into a zeroed buffer of `units` and wipes the copy with the object.
struct CSecretText {
    // One unit beyond the requested size keeps the text terminated: 404 units make a buffer of 405
    // zeros. The buffer is never resized, so no earlier copy is left behind by a reallocation.
    explicit CSecretText(FrameId edit, uint32_t units) : m_text(units + 1, 0) {
        CtlEditGetText(edit, m_text.size(), m_text.data());
    }
    ~CSecretText() { std::memset(m_text.data(), 0, m_text.size() * sizeof(wchar_t)); }
    const wchar_t * c_str() const { return m_text.data(); }
    uint32_t        Length() const { return uint32_t(StrLenW(m_text.data())); }

private:
    std::vector<wchar_t> m_text;
};

class CActCtlLogin : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        ASSERT(param);
        const auto & pair = *reinterpret_cast<const ActCtlLoginParam *>(param);
        FrSetMouseFlags(m_frame, 0, ~0u);
        Title(C_ACCOUNT_TITLE, TEXT_ACCOUNT, L"TxtAccount");
        // Without an account field in the host's style the edit is still created, just hidden,
        // because Ready, Fill and the focus code use this child without checking that it exists.
        const FrameId account = FrCreate(m_frame, Hidden(ACT_CTL_LOGIN_NO_ACCOUNT), C_ACCOUNT,
                                         ActLoginAccountFieldProc, 0, L"EditAccount");
        if (pair.email)
            CtlEditSetText(account, pair.email);
        // Left out altogether when the host asks for none; apart from its own notifications
        // nothing else here refers to the box.
        if (!FrTestStyle(m_frame, ACT_CTL_LOGIN_NO_REMEMBER)) {
            const FrameId remember = FrCreate(m_frame, CTL_BTN_CHECK_BOX, C_REMEMBER, UiCtlBtnProc, 0, L"BtnRemember");
            CtlBtnSetText(remember, reinterpret_cast<const wchar_t *>(TextEncodeId(TEXT_REMEMBER)));
            // Any nonzero stored number counts as checked.
            CtlBtnSetCheck(remember, PrefGetNumber(PREF_REMEMBER) ? 1 : 0);
        }
        Title(C_PASSWORD_TITLE, TEXT_PASSWORD, L"TxtPassword");
        const FrameId password =
            FrCreate(m_frame, CTL_EDIT_PASSWORD, C_PASSWORD, UiCtlEditProc, 0, L"EditPassword");
        FrSendMessage(password, CTL_EDIT_MSG_SET_MAX_LENGTH, PASSWORD_READ_UNITS, 0);
        Title(C_SECURITY_TITLE, TEXT_SECURITY_TITLE, L"TxtSecurityTitle");
        const FrameId desc =
            FrCreate(m_frame, TITLE_STYLE, C_SECURITY_DESC, CtlTextMlProc, Encoded(TEXT_SECURITY_DESC), L"TxtSecurityDesc");
        FrSetTextStyle(desc, DESC_TEXT_STYLE);
        const FrameId security = FrCreate(m_frame, Hidden(ACT_CTL_LOGIN_NO_SECURITY) | SECURITY_STYLE, C_SECURITY,
                                          UiCtlEditProc, 0, L"EditSecurity");
        FrSendMessage(security, CTL_EDIT_MSG_SET_MAX_LENGTH, ACT_LOGIN_SECURITY_UNITS, 0);
        if (pair.securityName)
            CtlEditSetText(security, pair.securityName);
        ActLoginDevName("ActCtlLogin", L"EditAccount", account);
        ActLoginDevName("ActCtlLogin", L"EditPassword", password);
        ActLoginDevName("ActCtlLogin", L"EditSecurity", security);
        // A given e-mail already fills the account, so typing starts at the password.
        FrSetFocus(pair.email ? password : account);
        FrApplyForm(m_frame, L"ActCtlLogin");
    }

    // Showing respects the host's style bits, so a field the host ruled out stays hidden. The
    // focus then follows the account's present text: filled goes to the password, empty to the
    // account. Hiding leaves the focus alone.
    void OnShow(uintptr_t shown) override {
        FrShow(Child(C_ACCOUNT), shown && !FrTestStyle(m_frame, ACT_CTL_LOGIN_NO_ACCOUNT));
        FrShow(Child(C_PASSWORD), int(shown != 0));
        FrShow(Child(C_SECURITY), shown && !FrTestStyle(m_frame, ACT_CTL_LOGIN_NO_SECURITY));
        if (!shown)
            return;
        FrSetFocus(CtlEditGetLength(Child(C_ACCOUNT)) ? Child(C_PASSWORD) : Child(C_ACCOUNT));
    }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        switch (n.childId) {
        case C_ACCOUNT:
        case C_PASSWORD:
        case C_SECURITY:
            if (n.code == CTL_EDIT_NOTIFY_CHANGED)
                ReportReady();
            else if (n.code == CTL_EDIT_NOTIFY_TAB)
                Accepted(n.childId);
            break;
        case C_REMEMBER:
            // The preference is stored as soon as the box is toggled, whether or not a login
            // follows.
            if (n.code == CTL_BTN_CHECKED || n.code == CTL_BTN_UNCHECKED)
                PrefSetNumber(PREF_REMEMBER, n.code == CTL_BTN_CHECKED ? 1 : 0);
            break;
        case C_SECURITY_DESC:
            if (n.code == CTL_TEXT_ML_LINK_CLICKED && int32_t(n.value) == SECURITY_LINK)
                UiOpenUrlById(PAGE_SECURITY);
            break;
        default: break;
        }
    }

    // Host commands; false for other messages.
    bool Command(uint32_t message, uintptr_t data, uintptr_t result) {
        switch (message) {
        case ACT_CTL_LOGIN_FILL:
            ASSERT(data);
            Fill(*reinterpret_cast<ActLoginForm *>(data)); return true;
        case ACT_CTL_LOGIN_RESET:
            // Readiness is reported after both edits are empty, so the host hears 0. The security
            // name is kept.
            CtlEditSetText(Child(C_PASSWORD), L"");
            CtlEditSetText(Child(C_ACCOUNT), L"");
            FrSetFocus(Child(C_ACCOUNT));
            ReportReady();
            return true;
        case ACT_CTL_LOGIN_CLEAR_PASSWORD:
            CtlEditSetText(Child(C_PASSWORD), L"");
            ReportReady();
            return true;
        case ACT_CTL_LOGIN_GET_READY:
            ASSERT(result);
            *reinterpret_cast<uint32_t *>(result) = Ready();
            return true;
        case ACT_CTL_LOGIN_FOCUS_ACCOUNT: FrSetFocus(Child(C_ACCOUNT)); return true;
        case ACT_CTL_LOGIN_FOCUS_FIRST_EMPTY:
            // The account gets the focus only if it is both empty and visible; in all other cases
            // the password does, even when it already holds text.
            FrSetFocus(!CtlEditGetLength(Child(C_ACCOUNT)) && FrIsVisible(Child(C_ACCOUNT)) ? Child(C_ACCOUNT)
                                                                                            : Child(C_PASSWORD));
            return true;
        case ACT_CTL_LOGIN_SET_MODE:
            // The mode concerns only the account field and is passed on unchanged.
            FrSendMessage(Child(C_ACCOUNT), ACT_LOGIN_FIELD_SET_MODE, data, 0);
            return true;
        default: return false;
        }
    }

private:
    FrameId Child(uint32_t id) const { return FrGetChild(m_frame, id); }
    // Turns a host style bit into a creation style for a child: with ACT_CTL_LOGIN_NO_ACCOUNT set
    // on this frame the account gets FR_STYLE_HIDDEN, otherwise 0.
    uint32_t Hidden(uint32_t styleBit) const { return FrTestStyle(m_frame, styleBit) ? FR_STYLE_HIDDEN : 0; }

    void Title(uint32_t id, TextId text, const wchar_t name[]) {
        FrSetTextStyle(FrCreate(m_frame, TITLE_STYLE, id, CtlTextProc, Encoded(text), name), TITLE_TEXT_STYLE);
    }

    // Visibility plays no part: a hidden account field must still hold text, such as the e-mail
    // given at creation, for the control to be ready. The security name is not required.
    uint32_t Ready() const {
        return CtlEditGetLength(Child(C_ACCOUNT)) && CtlEditGetLength(Child(C_PASSWORD)) ? 1 : 0;
    }

    void ReportReady() { FrNotifyParent(m_frame, ACT_CTL_LOGIN_NOTIFY_READY, Ready(), 0); }

    // Moves the focus in a ring over the visible fields: account, password, security, then account
    // again. With security hidden the password leads straight back to the account; with the
    // account hidden too, next stays 0 and the focus does not move. From security with a hidden
    // account it returns to the password.
    void Accepted(uint32_t from) {
        const FrameId account = Child(C_ACCOUNT), password = Child(C_PASSWORD), security = Child(C_SECURITY);
        FrameId next = 0;
        if (from == C_ACCOUNT)
            next = password;
        else if (from == C_PASSWORD)
            next = FrIsVisible(security) ? security : FrIsVisible(account) ? account : 0;
        else
            next = FrIsVisible(account) ? account : password;
        if (next)
            FrSetFocus(next);
    }

    void Fill(ActLoginForm & form) const {
        // Zeroed first so that no field carries over what the host's record held before.
        std::memset(&form, 0, sizeof form);
        // Asked of the field by message rather than read as plain edit text, because the account
        // field has its own answer for the account name.
        FrSendMessage(Child(C_ACCOUNT), ACT_LOGIN_FIELD_GET_ACCOUNT, ACT_LOGIN_ACCOUNT_UNITS,
                      reinterpret_cast<uintptr_t>(form.account));
        const CSecretText password(Child(C_PASSWORD), PASSWORD_READ_UNITS);
        // Takes the length of the whole text read, not of the shortened copy below: a password of
        // 150 characters gives 150 here, while the form receives its first 101.
        GcSetSessionValue(password.Length());
        StrCopyW(form.password, password.c_str(), ACT_LOGIN_PASSWORD_COPIED + 1);
        CtlEditGetText(Child(C_SECURITY), ACT_LOGIN_SECURITY_UNITS, form.securityName);
    }
};

} // namespace
} // namespace IActCtlLogin

void ActCtlLoginProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActCtlLogin;
    // The commands are recognised as one range, 1070 to 1076, so a new one must lie within it and
    // have a case in Command. The checks on param make sure the control object exists before it is
    // used; otherwise, or when Command returns false, the message takes the ordinary path below.
    if (msg->message >= ACT_CTL_LOGIN_FILL && msg->message <= ACT_CTL_LOGIN_SET_MODE && msg->param && *msg->param &&
        static_cast<CActCtlLogin *>(UiCtlInstanceGetObject(msg))->Command(msg->message, data, result))
        return;
    UiCtlInstance<CActCtlLogin>(msg, data, result);
}
