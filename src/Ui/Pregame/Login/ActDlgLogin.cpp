// The login dialog: its children, the territory choice, the submit with its e-mail check and
// wait dialog, and the results of the login request.
#include "Ui/Pregame/Login/ActDlgLogin.h"

#include "App/Diag.h"
#include "App/Inst.h"
#include "App/Param.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Friends/Friend.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Buttons/CtlTextBtn.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Engine/Sound/Snd.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcPortal.h"
#include "Os/OsPath.h"
#include "Os/OsStrFile.h"
#include "Text/GmName.h"
#include "Text/Text.h"
#include "Text/TextDecode.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Lists/UiCtlList.h"
#include "Ui/Controls/Text/UiCtlUrl.h"
#include "Ui/Shell/Dialogs/DlgNetCancel.h"
#include "Ui/Pregame/Login/ActCtlLogin.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Pregame/Login/ActLoginHost.h"
#include "Ui/Shell/Errors/UiError.h"
#include "Ui/Shell/Services/UiServices.h"

#include <cstring>

namespace IActDlgLogin {
namespace {

// Runs the login dialog through free functions that share one CState, allocated on creation,
// reached through the frame's param and deleted on destruction. A login goes from SubmitForm,
// which fetches the form from the host control, to Submit, which checks the e-mail, opens the wait
// dialog and calls GcLogin. SystemEvent and LoginResult take the answer, store the record and tell
// the parent or open a box. The dialog's controls are hidden while a request runs, and ShowAgain
// returns to editing. The territory row sets the host's mode and is preset from the text language
// and authentication state.
constexpr uint32_t LOGIN_STYLE = 0x224000;  // wide, skinned, the default button
constexpr uint32_t LOGIN_TEXT_STYLE = 1;
constexpr uint32_t LINK_ARGB = 0xFFFFEAB8, LINK_HOVER_ARGB = 0xFFFFF5DF;
constexpr uint32_t LINK_SUPPORT = 13;
constexpr uint32_t PAGE_FORGOT = 11;
constexpr uint32_t DIAG_FADE_MS = 100;
constexpr uint32_t EMAIL_FLAGS = GM_EMAIL_NO_DOT | GM_EMAIL_SEPARATORS;
constexpr uint32_t LANGUAGE_SIMPLIFIED_CHINESE = 7;
constexpr uint32_t STATE_DEFAULT = 7, STATE_SIMPLIFIED = 5, STATE_OTHER = 6;
constexpr uint32_t LOGIN_ERROR_KIND = GC_APP_LOGIN;
constexpr uint32_t REQUESTS_LOGIN = 1;

// Login results treated apart.
constexpr uint32_t RESULT_CANCELLED = 1, RESULT_LOGGED_OUT = 8, RESULT_SHOWN_AS_247 = 3039, RESULT_247 = 247;

// Territory choices: {authentication-state value, list value}, in the list's order.
struct CTerritory {
    uint32_t state, listValue;
};
constexpr uint32_t   TERRITORIES = 3;
constexpr CTerritory TERRITORY[TERRITORIES] = {{7, 0}, {5, 1}, {6, 2}};
constexpr char     TRACE[] = "ActDlgLogin";

constexpr PrefNumberId PREF_REMEMBER = 45;
constexpr TextId TEXT_LOGIN = 173, TEXT_CREATE = 174, TEXT_FORGOT = 177, TEXT_NET_DIAG = 82770,
                 TEXT_TERRITORY = 47364, TEXT_BAD_EMAIL = 1276;
// Same order as TERRITORY: one index serves both tables and is also the row in the drop list.
constexpr TextId TERRITORY_TEXTS[TERRITORIES] = {47369, 47368, 47759};

struct CState {
    // Taken from an account status event during a login and handed to the parent with the
    // successful result.
    uint32_t      status = 0;     // account status word
    bool          shown = true;   // the dialog's own controls are shown
    // Set by Submit and cleared by a login result of the right size; while it is false, system
    // events are ignored.
    bool          pending = false;
    // The last login result. The parent gets a pointer to it, so it has to live in the state and
    // not on the stack.
    GcLoginResult record{};
};

CState & State(const FrameMsg * msg) {
    // The state exists from creation to destruction of the frame; a message handled outside that
    // span must not come here.
    ASSERT(msg->param && *msg->param);
    return *reinterpret_cast<CState *>(*msg->param);
}

FrameId Child(FrameId dialog, uint32_t id) {
    return FrGetChild(dialog, id);
}

// One child of an id at a time: a new box or wait dialog replaces the one still there.
void DestroyChild(FrameId dialog, uint32_t id) {
    if (const FrameId child = Child(dialog, id))
        FrDestroy(child);
}

void ToHost(FrameId dialog, uint32_t message, uintptr_t data = 0, uintptr_t result = 0) {
    // Without a host nothing is sent and nothing written, so callers that want a value back must
    // set a default first.
    if (const FrameId host = Child(dialog, ACT_DLG_LOGIN_CHILD_HOST))
        FrSendMessage(host, message, data, result);
}

uintptr_t Encoded(TextId id) {
    return reinterpret_cast<uintptr_t>(TextEncodeId(id));
}

// The prefill: the remembered e-mail and security name, replaced by the command line's.
ActCtlLoginParam Prefill() {
    // Both stay null when nothing is remembered and the command line is silent.
    ActCtlLoginParam pair{nullptr, nullptr};
    if (PrefGetNumber(PREF_REMEMBER)) {
        pair.email = PrefGetString(PREF_STRING_EMAIL);
        pair.securityName = PrefGetString(PREF_STRING_SECURITY_CHARACTER_NAME);
    }
    // The two command line values count separately: with just a character given, the remembered
    // e-mail is kept.
    if (ParamGetString(PARAM_EMAIL)[0])
        pair.email = ParamGetString(PARAM_EMAIL);
    if (ParamGetString(PARAM_CHARACTER)[0])
        pair.securityName = ParamGetString(PARAM_CHARACTER);
    return pair;
}

void RefreshLoginButton(FrameId dialog, const CState & s) {
    uint32_t ready = 0;
    ToHost(dialog, ACT_CTL_LOGIN_GET_READY, 0, reinterpret_cast<uintptr_t>(&ready));
    // Shown when the dialog's controls are up and the host calls the form ready; with either
    // missing it is hidden.
    FrShow(Child(dialog, ACT_DLG_LOGIN_CHILD_LOGIN), s.shown && ready ? 1 : 0);
}

// The dialog's own controls; its boxes and the wait dialog stay as they are.
void ShowControls(FrameId dialog, CState & s, bool show) {
    // Set first, because RefreshLoginButton reads it.
    s.shown = show;
    for (uint32_t id : {ACT_DLG_LOGIN_CHILD_HOST, ACT_DLG_LOGIN_CHILD_CREATE, ACT_DLG_LOGIN_CHILD_TERRITORY,
                        ACT_DLG_LOGIN_CHILD_TERRITORY_TITLE, ACT_DLG_LOGIN_CHILD_FORGOT, ACT_DLG_LOGIN_CHILD_SUPPORT,
                        ACT_DLG_LOGIN_CHILD_NET_DIAG})
        if (const FrameId child = Child(dialog, id))
            FrShow(child, show);
    // The login button is not in the list above, since showing the controls does not settle it:
    // the form must be ready too.
    if (show)
        RefreshLoginButton(dialog, s);
    else
        FrShow(Child(dialog, ACT_DLG_LOGIN_CHILD_LOGIN), 0);
}

// Back to editing: shown, no password, the focus on the first empty field.
void ShowAgain(FrameId dialog, CState & s) {
    // The controls come back before the focus is moved into one of them.
    ShowControls(dialog, s, true);
    ToHost(dialog, ACT_CTL_LOGIN_CLEAR_PASSWORD);
    ToHost(dialog, ACT_CTL_LOGIN_FOCUS_FIRST_EMPTY);
}

void UpdateTerritory(FrameId dialog, uint32_t language) {
    // Simplified Chinese fixes the state at 5 without asking for the authentication state. In
    // other languages 5 and 6 are kept, and a failed query or any other value becomes 7.
    uint32_t state = STATE_SIMPLIFIED;
    if (language != LANGUAGE_SIMPLIFIED_CHINESE) {
        uint32_t value = 0;
        state = GcGetAuthState(&value) == 0 ? value : STATE_DEFAULT;
        if (state != STATE_SIMPLIFIED && state != STATE_OTHER)
            state = STATE_DEFAULT;
    }
    for (uint32_t i = 0; i < TERRITORIES; ++i) {
        if (TERRITORY[i].state != state)
            continue;
        // State 6 is found at index 2, so the host gets mode 2 and row 2 is selected;
        // ActLoginSuffixRegion turns that mode into region 6.
        ToHost(dialog, ACT_CTL_LOGIN_SET_MODE, TERRITORY[i].listValue);
        CtlDropListSelect(Child(dialog, ACT_DLG_LOGIN_CHILD_TERRITORY), int32_t(i));
    }
    const int32_t territory = InGetTerritory();
    // The choice is open in territories 5 and 6 or with Simplified Chinese; elsewhere the list
    // shows the derived row but is disabled.
    const int enabled = territory == 5 || territory == 6 || language == LANGUAGE_SIMPLIFIED_CHINESE;
    FrEnable(Child(dialog, ACT_DLG_LOGIN_CHILD_TERRITORY), enabled);
    FrEnable(Child(dialog, ACT_DLG_LOGIN_CHILD_TERRITORY_TITLE), enabled);
}

// A named child, traced in development builds.
FrameId Make(FrameId dialog, uint32_t style, uint32_t id, FrameProc proc, uintptr_t param, const wchar_t name[]) {
    const FrameId frame = FrCreate(dialog, style, id, proc, param, name);
    ActLoginDevName(TRACE, name, frame);
    return frame;
}

FrameId LinkButton(FrameId dialog, uint32_t id, TextId text, const wchar_t name[]) {
    const FrameId link = Make(dialog, 0, id, CtlTextBtnProc, Encoded(text), name);
    // The colours are passed by address, which is why they are constants with static storage.
    FrSendMessage(link, CTL_TEXT_BTN_SET_COLOR, reinterpret_cast<uintptr_t>(&LINK_ARGB), 0);
    FrSendMessage(link, CTL_TEXT_BTN_SET_HOVER_COLOR, reinterpret_cast<uintptr_t>(&LINK_HOVER_ARGB), 0);
    FrAttachProc(link, UiArtSideImageProc, 0);
    return link;
}

void Create(FrameId dialog, const CState & s) {
    // The host receives the address of this local, which holds pointers to the strings and not
    // copies of them.
    const ActCtlLoginParam pair = Prefill();
    const FrameId host =
        Make(dialog, 0, ACT_DLG_LOGIN_CHILD_HOST, ActLoginHostProc, reinterpret_cast<uintptr_t>(&pair), L"Login");
    FrSetOrderKey(host, -1);
    const FrameId login = Make(dialog, LOGIN_STYLE, ACT_DLG_LOGIN_CHILD_LOGIN, UiCtlBtnProc, 0, L"BtnLogin");
    CtlBtnSetText(login, reinterpret_cast<const wchar_t *>(TextEncodeId(TEXT_LOGIN)));
    FrSetTextStyle(login, LOGIN_TEXT_STYLE);

    const FrameId title =
        Make(dialog, 0, ACT_DLG_LOGIN_CHILD_TERRITORY_TITLE, CtlTextProc, Encoded(TEXT_TERRITORY), L"TxtTerritory");
    const FrameId territory = Make(dialog, 0, ACT_DLG_LOGIN_CHILD_TERRITORY, UiCtlDropListProc, 0, L"DrpTerritory");
    FrSetOrderKey(title, 1);
    FrSetOrderKey(territory, 1);
    for (uint32_t i = 0; i < TERRITORIES; ++i)
        CtlDropListAddItem(territory, reinterpret_cast<const wchar_t *>(TextEncodeId(TERRITORY_TEXTS[i])),
                           int32_t(TERRITORY[i].listValue));
    // Follows the items, because it selects one of them, and the host, because it sets the mode
    // there.
    UpdateTerritory(dialog, TextGetLanguage());

    LinkButton(dialog, ACT_DLG_LOGIN_CHILD_CREATE, TEXT_CREATE, L"BtnCreate");
    LinkButton(dialog, ACT_DLG_LOGIN_CHILD_FORGOT, TEXT_FORGOT, L"BtnForgot");
    LinkButton(dialog, ACT_DLG_LOGIN_CHILD_NET_DIAG, TEXT_NET_DIAG, L"BtnNetDiag");
    const FrameId support = Make(dialog, 0, ACT_DLG_LOGIN_CHILD_SUPPORT, UiCtlUrlProc, LINK_SUPPORT, L"UrlSupport");
    FrAttachProc(support, UiArtSideImageProc, 0);

    FrApplyForm(dialog, L"ActDlgLogin");
    FrSubscribeMessage(dialog, FR_MSG_DISPLAY_CHANGED);
    // Sets the first state of the login button, which a prefilled form may affect.
    RefreshLoginButton(dialog, s);
}

void RunNetDiag() {
    SndFadeOutAll(DIAG_FADE_MS);
    wchar_t folder[OS_PATH_CHARS];
    // The log goes into the documents folder, which is created before the path in it is used.
    InGetDocumentsPath(folder, OS_PATH_CHARS);
    OsCreateDirectory(folder, nullptr);
    wchar_t path[OS_PATH_CHARS];
    PathMake(path, OS_PATH_CHARS, nullptr, folder, DiagGetLogFileName(), nullptr);
    DiagRun(path);
}

void Submit(FrameId dialog, CState & s, const ActLoginForm & form) {
    // Done before the check, so the controls are hidden whether a box or the wait dialog comes
    // next.
    ShowControls(dialog, s, false);
    wchar_t echo[GC_EMAIL_UNITS] = {};
    // The check fills echo, which the message quotes. On a refusal no request starts, pending
    // stays false, and dismissing the box returns to editing.
    if (GmEmailIsValid(echo, form.account, GC_EMAIL_UNITS, EMAIL_FLAGS) != GM_RESULT_OK) {
        const uint16_t * text =
            TextEncodeIdParams(TEXT_BAD_EMAIL, TEXT_PARAM_STR1, TextLiteralFrom(echo).c_str(), TEXT_PARAM_END);
        // The wide box measures itself around the text.
        DestroyChild(dialog, ACT_DLG_LOGIN_CHILD_BOX);
        UiMessageBox(dialog, ACT_DLG_LOGIN_CHILD_BOX, text, false, true);
        ActLoginDevTraceBox(TRACE, ACT_DLG_LOGIN_CHILD_BOX, 0, 0, text);
        return;
    }
    ActLoginDevTraceSubmit(TRACE, form);
    // A wait dialog that was cancelled is hidden but may still exist; it is replaced, so the id
    // names one child.
    DestroyChild(dialog, ACT_DLG_LOGIN_CHILD_WAIT);
    FrCreate(dialog, 0, ACT_DLG_LOGIN_CHILD_WAIT, DlgNetCancelProc, 0, nullptr);
    // The flag and the subscription precede GcLogin, because SystemEvent drops whatever arrives
    // while pending is false.
    s.pending = true;
    FrSubscribeMessage(dialog, FR_MSG_SYSTEM_EVENT);
    FriendTableResetAll();
    GcLogin(form.account, form.password, ParamGetString(PARAM_CHARACTER), form.securityName);
    // The login has the password now: the field keeps no copy of it.
    ToHost(dialog, ACT_CTL_LOGIN_CLEAR_PASSWORD);
}

// Reads the form, with the password replaced when one is given; the copy is wiped after use.
void SubmitForm(FrameId dialog, CState & s, const wchar_t password[]) {
    ActLoginForm form;
    ToHost(dialog, ACT_CTL_LOGIN_FILL, reinterpret_cast<uintptr_t>(&form));
    // Null keeps the password the player typed. The size given covers ACT_LOGIN_PASSWORD_COPIED
    // characters and the terminator.
    if (password)
        StrCopyW(form.password, password, ACT_LOGIN_PASSWORD_COPIED + 1);
    Submit(dialog, s, form);
    // Submit has several ways out, and wiping here covers them all, the refused e-mail included.
    MemWipe(&form, sizeof form);
}

void ShowError(FrameId dialog, uint32_t child, const GcLoginResult & record) {
    DestroyChild(dialog, child);
    // The record is passed by address, and LoginResult may pass a local copy of it.
    UiShowError(dialog, child, LOGIN_ERROR_KIND, &record);
    ActLoginDevTraceError(TRACE, child, LOGIN_ERROR_KIND, &record);
}

void Remember(const GcLoginResult & record) {
    // With remembering switched off, what an earlier login saved is erased as well.
    if (!PrefGetNumber(PREF_REMEMBER)) {
        PrefSetString(PREF_STRING_EMAIL, L"");
        PrefSetString(PREF_STRING_SECURITY_CHARACTER_NAME, L"");
        return;
    }
    // The record's texts need not end within their fields.
    wchar_t email[GC_EMAIL_UNITS + 1] = {}, security[GC_NAME_UNITS + 1] = {};
    // The buffers start as zeros and are one unit longer than the named lengths, so a field filled
    // to its last unit still ends in a terminator.
    std::memcpy(email, record.email, sizeof record.email);
    std::memcpy(security, record.secondName, sizeof record.secondName);
    PrefSetString(PREF_STRING_EMAIL, email);
    PrefSetString(PREF_STRING_SECURITY_CHARACTER_NAME, security);
}

void LoginResult(FrameId dialog, CState & s, const FrSystemEventRecord & event) {
    // The copy below needs exactly this size. A result of another size is logged and leaves the
    // wait dialog and the pending flag as they are.
    if (event.bytes != sizeof(GcLoginResult)) {
        LogPrintA(LOG_LEVEL_ERROR, "ActDlgLogin: login result of %u bytes ignored", event.bytes);
        return;
    }
    DestroyChild(dialog, ACT_DLG_LOGIN_CHILD_WAIT);
    FrUnsubscribeMessage(dialog, FR_MSG_SYSTEM_EVENT);
    s.pending = false;
    // Copied into the state before anyone is told, since the event's data belongs to the sender.
    std::memcpy(&s.record, event.data, sizeof s.record);
    LogPrintA(0, "OnAccountLogin err=%u", s.record.result);
    switch (s.record.result) {
    case 0: {
        Remember(s.record);
        // A local whose address goes to the parent: it may be used during the notification but not
        // kept.
        const ActDlgLoginDone done{&s.record, s.status};
        // The controls stay hidden after a success. If the login frame enables the dialog again
        // later, Activated brings them back.
        FrNotifyParent(dialog, ACT_DLG_LOGIN_DONE, 0, reinterpret_cast<uintptr_t>(&done));
        return;
    }
    // The player cancelled, so no box appears and editing goes on.
    case RESULT_CANCELLED: ShowAgain(dialog, s); return;
    case RESULT_SHOWN_AS_247: {
        // The number is changed in a copy, so s.record still holds the 3039 that was received.
        GcLoginResult copy = s.record;
        copy.result = RESULT_247;
        ShowError(dialog, ACT_DLG_LOGIN_CHILD_ERROR, copy);
        // Here the controls return at once, while the box opened at the end of this function keeps
        // them hidden until it is dismissed.
        ShowAgain(dialog, s);
        return;
    }
    // Logs out first and then shows the same box as the results not listed.
    case RESULT_LOGGED_OUT: GcLogout(); break;
    default: break;
    }
    ShowError(dialog, ACT_DLG_LOGIN_CHILD_BOX, s.record);
}

uint32_t Word(const FrSystemEventRecord & event) {
    uint32_t word = 0;
    // Copied bytewise, so the data need not be aligned. Callers check first that there are at
    // least four bytes.
    std::memcpy(&word, event.data, sizeof word);
    return word;
}

void SystemEvent(FrameId dialog, CState & s, const FrSystemEventRecord & event) {
    // Keeps events of requests made elsewhere from changing this dialog.
    if (!s.pending)
        return;
    switch (event.messageId) {
    case GC_APP_LOGIN: LoginResult(dialog, s, event); break;
    case GC_APP_ACCOUNT_STATUS:
        // Just stored: the word travels with ACT_DLG_LOGIN_DONE if the login succeeds.
        if (event.bytes >= sizeof(uint32_t))
            s.status = Word(event);
        break;
    case GC_APP_PORTAL_SECOND_STEP:
        // The request stays pending and the wait dialog stays; the parent is told of the extra
        // step with its word.
        if (event.bytes >= sizeof(uint32_t))
            FrNotifyParent(dialog, ACT_DLG_LOGIN_SECOND_STEP, Word(event), 0);
        break;
    default: break;
    }
}

void ChildNotified(FrameId dialog, CState & s, const FrNotify & n) {
    ActLoginDevTraceNotify(TRACE, dialog, n);
    switch (n.childId) {
    case ACT_DLG_LOGIN_CHILD_HOST:
        // The host's readiness changes the button while the controls are up; during a request it
        // stays hidden.
        if (n.code == ACT_CTL_LOGIN_NOTIFY_READY)
            FrShow(Child(dialog, ACT_DLG_LOGIN_CHILD_LOGIN), s.shown && n.value ? 1 : 0);
        break;
    case ACT_DLG_LOGIN_CHILD_LOGIN:
        // Null stands for the password in the form, unlike ACT_DLG_LOGIN_SUBMIT, which can bring
        // its own.
        if (n.code == CTL_BTN_CLICKED)
            SubmitForm(dialog, s, nullptr);
        break;
    case ACT_DLG_LOGIN_CHILD_CREATE:
        if (n.code == CTL_TEXT_BTN_CLICKED)
            FrNotifyParent(dialog, ACT_DLG_LOGIN_CREATE_ACCOUNT, 0, 0);
        break;
    case ACT_DLG_LOGIN_CHILD_TERRITORY:
        // The notification carries the row, and the host wants the item's value, so the row is
        // looked up in the list.
        if (n.code == CTL_DROP_LIST_NOTIFY_CHANGED)
            ToHost(dialog, ACT_CTL_LOGIN_SET_MODE,
                   uint32_t(CtlDropListGetItemValue(Child(dialog, ACT_DLG_LOGIN_CHILD_TERRITORY), int32_t(n.value))));
        break;
    case ACT_DLG_LOGIN_CHILD_FORGOT:
        if (n.code == CTL_TEXT_BTN_CLICKED)
            UiOpenUrlById(PAGE_FORGOT);
        break;
    case ACT_DLG_LOGIN_CHILD_NET_DIAG:
        if (n.code == CTL_TEXT_BTN_CLICKED)
            RunNetDiag();
        break;
    case ACT_DLG_LOGIN_CHILD_WAIT:
        if (n.code == DLG_MSG_PRESSED_2) {
            GcCancelAccountRequests(REQUESTS_LOGIN);
            // Hidden, not destroyed: the login result that follows the cancelling still has to
            // come in, and LoginResult then removes the dialog and clears pending.
            FrShow(Child(dialog, ACT_DLG_LOGIN_CHILD_WAIT), 0);
        }
        break;
    case ACT_DLG_LOGIN_CHILD_BOX:
        if (n.code == UI_ERROR_DISMISSED) {
            // The box goes before ShowAgain, which moves the focus back to the fields.
            FrDestroy(n.frame);
            ShowAgain(dialog, s);
        }
        break;
    default: break;
    }
}

// Focus gained or enabled: the host's focus and the login button; lost or disabled: no password.
// Enabled again by the login frame after a login it did not finish: editing again.
void Activated(FrameId dialog, CState & s, uint32_t message, uintptr_t on) {
    // While a wait dialog exists, even a hidden one, changes of focus or enabling do not touch the
    // fields.
    if (Child(dialog, ACT_DLG_LOGIN_CHILD_WAIT))
        return;
    // Hidden controls with no request and no box are what a successful login leaves behind. An
    // enable message then restores editing; in other cases it moves the focus and refreshes the
    // button.
    if (on && message == FR_MSG_ENABLE && !s.shown && !s.pending && !Child(dialog, ACT_DLG_LOGIN_CHILD_BOX)) {
        ShowAgain(dialog, s);
    } else if (on) {
        ToHost(dialog, ACT_CTL_LOGIN_FOCUS_FIRST_EMPTY);
        RefreshLoginButton(dialog, s);
    } else {
        ToHost(dialog, ACT_CTL_LOGIN_CLEAR_PASSWORD);
    }
}

} // namespace
} // namespace IActDlgLogin

void ActDlgLoginProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActDlgLogin;
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlDefFocusGroupProc; return;
    case FR_MSG_CREATE:
        *msg->param = reinterpret_cast<uintptr_t>(new CState);
        // The state is stored first, because State asserts that it is there.
        Create(msg->frame, State(msg));
        break;
    case FR_MSG_DESTROY:
        // The param is tested since a frame may be destroyed without a state, and it is zeroed
        // after the delete so nothing finds the freed one.
        if (msg->param && *msg->param) {
            CState * s = &State(msg);
            MemWipe(&s->record, sizeof s->record);
            delete s;
            *msg->param = 0;
        }
        break;
    case FR_MSG_FOCUS:
    case FR_MSG_ENABLE: Activated(msg->frame, State(msg), msg->message, data); return;
    case FR_MSG_CHILD_NOTIFY: ChildNotified(msg->frame, State(msg), *reinterpret_cast<const FrNotify *>(data)); break;
    // The language decides both the territory row and whether the list is enabled, so both are
    // worked out again.
    case FR_MSG_DISPLAY_CHANGED: UpdateTerritory(msg->frame, TextGetLanguage()); break;
    case FR_MSG_SYSTEM_EVENT:
        SystemEvent(msg->frame, State(msg), *reinterpret_cast<const FrSystemEventRecord *>(data));
        break;
    case FR_MSG_RECT_CHANGED: ActLoginDevTracePlacement(TRACE, msg->frame); break;
    // data may be null, in which case the typed password is used.
    case ACT_DLG_LOGIN_SUBMIT: SubmitForm(msg->frame, State(msg), reinterpret_cast<const wchar_t *>(data)); return;
    case ACT_DLG_LOGIN_CLEAR: ToHost(msg->frame, ACT_CTL_LOGIN_RESET); return;
    case ACT_DLG_LOGIN_CLEAR_PASSWORD: ToHost(msg->frame, ACT_CTL_LOGIN_CLEAR_PASSWORD); return;
    // data points to the caller's form, which the host fills; wiping that copy is up to the
    // caller.
    case ACT_DLG_LOGIN_FILL: ToHost(msg->frame, ACT_CTL_LOGIN_FILL, data); return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
