// The login frame's procedure: creation, reset, the panels it opens, its children's
// notifications and the application messages it listens to.
#include "Ui/Pregame/Login/ActFrLoginParts.h"

#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Os/OsLocale.h"
#include "Text/Text.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Buttons/UiCtlHideUi.h"
#include "Ui/Controls/Text/UiCtlHoverFade.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Pregame/Login/UiMotd.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Shell/Errors/UiError.h"
#include "Ui/Shell/Root/UiRoot.h"

#include <cstring>
#include <iterator>

namespace IActFrLogin {
namespace {

constexpr PrefNumberId PREF_AUTO_HIDE_UI = 20;
constexpr uint32_t     HIDE_UI_BORDER = 4;
constexpr uint32_t     OPTIONS_STYLE = 0x20000;
constexpr TextId       TEXT_OPTIONS = 1345, TEXT_EMAIL_CHANGED = 315, TEXT_VALIDATION_SENT = 338;
constexpr uint32_t     REQUESTS_LOGIN = 1;

// The panel number is the index, so the rows must stay in the order of the ACT_FR_LOGIN_PANEL_
// values: the matrix card is panel 2, row 2 and child 12. Row 5 holds the gap in that numbering,
// and its null procedure makes ActFrLoginGetPanelDef assert.
constexpr ActFrLoginPanelDef PANELS[ACT_FR_LOGIN_PANELS] = {
    {ActDlgEulaProc, L"Eula", 0, 292},
    {ActDlgLoginProc, L"Login", 0, 173},
    {MatrixCardProc, L"MatrixCard", 0, 58760},
    {ActCtlChangeEmailProc, L"Rename", 0, 311},
    {ActDlgValidationErrorProc, L"ValidationError", 0, 333},
    {nullptr, nullptr, 0, TEXT_ID_NONE},
    {ActDlgSecondAuthProc, nullptr, 0, 1},
};

// The state's address sits in the frame's param cell from FR_MSG_CREATE until FR_MSG_DESTROY.
// Outside that span the cell is empty and this asserts, so handlers that can run without a state
// must test the cell first.
State & TheState(const FrameMsg * msg) {
    ASSERT(msg->param && *msg->param);
    return *reinterpret_cast<State *>(*msg->param);
}

FrameId Panel(const State & s, uint32_t panel) {
    return Child(s, ACT_FR_LOGIN_CHILD_PANEL + panel);
}

void DestroyPanel(const State & s, uint32_t panel) {
    DestroyChild(s, ACT_FR_LOGIN_CHILD_PANEL + panel);
}

// The message-of-the-day panel when there is none; disabled while the second step is open.
void CreateMotd(State & s) {
    // Create and every GC_APP_DATA_FILE message come here, so a second call must not make another
    // child with the same id.
    if (Child(s, ACT_FR_LOGIN_CHILD_MOTD))
        return;
    const FrameId motd = Make(s.frame, 0, ACT_FR_LOGIN_CHILD_MOTD, UiMotdProc, 0, L"Motd");
    FrApplyForm(s.frame, FORM);
    // Opening the second step disables only a message of the day that exists at that moment. One
    // made later is brought to the same state here, and Reset enables it again.
    if (Panel(s, ACT_FR_LOGIN_PANEL_SECOND_STEP))
        FrEnable(motd, 0);
}

// The order matters: region and country are set before ShowRating reads them, and the login dialog
// exists before Reset looks for it to enable and focus it.
void Create(State & s, uintptr_t param) {
    ActLoginDevName(TRACE, L"ActFrLogin", s.frame);
    const FrameId hide = Make(s.frame, 0, ACT_FR_LOGIN_CHILD_HIDE_UI, UiCtlHideUiProc, 0, L"HideUi");
    FrAttachProc(hide, UiCtlHoverFadeProc, 0);
    FrAttachProc(hide, UiCtlBorderProc, HIDE_UI_BORDER);
    // The stored preference gives the first check state; the two HIDE_UI rows of ROWS store later
    // changes as 1 and 0.
    if (PrefGetNumber(PREF_AUTO_HIDE_UI))
        CtlBtnSetCheck(hide, 1);

    // ActFrLoginOpenPanel creates its frame without Make, so the login dialog is named for the
    // trace here.
    ActLoginDevName(TRACE, L"Login", ActFrLoginOpenPanel(s.frame, ACT_FR_LOGIN_PANEL_LOGIN, 0, param));

    Make(s.frame, OPTIONS_STYLE, ACT_FR_LOGIN_CHILD_OPTIONS, UiCtlBtnProc,
         reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_OPTIONS)), L"OptionsBtn");
    CreateBottomBar(s.frame);

    s.region = -1;
    const int country = OsGetUserCountry();
    // A failed lookup becomes 0, so the country that stands in for an unknown region is never -1
    // itself.
    s.country = country == -1 ? 0 : country;
    // GC_APP_HELLO comes through this subscription and supplies the region when the connection is
    // not yet ready for the query below.
    FrSubscribeMessage(s.frame, FR_MSG_SYSTEM_EVENT);
    // Only a ready connection reports a value; without one the region stays unknown.
    uint32_t value = uint32_t(-1);
    if (GcGetAuthState(&value) != -1)
        s.region = int32_t(value);

    ShowRating(s);
    s.status = 0;
    Reset(s);
    CreateMotd(s);
    FrApplyForm(s.frame, FORM);
    FrSubscribeMessage(s.frame, FR_MSG_DISPLAY_CHANGED);
}

// Reset closes no panel, so the caller destroys its own before it calls this.
void LogOut(State & s) {
    GcLogout();
    Reset(s);
}

// The rows of the child-notification table.
struct Row {
    // Both fields together are the key; a code means nothing without its child.
    uint32_t child, code;
    // The lambdas in ROWS capture nothing, which lets them convert to this plain pointer. What
    // they need of the frame comes through State.
    void (*action)(State & s, const FrNotify & n);
};

void EmailChanged(State & s, const FrNotify & n) {
    // The record is the form's: it goes with the form, so its texts are taken first. They need
    // not end within their fields.
    const auto * reply = reinterpret_cast<const GcChangeEmailPayload *>(n.data);
    // One unit longer than the field and filled with zeros, so an address that uses all
    // GC_EMAIL_UNITS still has an end after the copy.
    wchar_t changed[GC_EMAIL_UNITS + 1] = {}, was[GC_EMAIL_UNITS + 1] = {};
    if (reply) {
        std::memcpy(changed, reply->newEmail, sizeof reply->newEmail);
        std::memcpy(was, reply->oldEmail, sizeof reply->oldEmail);
    }
    DestroyPanel(s, ACT_FR_LOGIN_PANEL_EMAIL);
    // The session ends and the dialog is cleared before Reset gives the dialog back, so the user
    // starts on a fresh login.
    GcLogout();
    if (const FrameId dialog = Panel(s, ACT_FR_LOGIN_PANEL_LOGIN))
        FrSendMessage(dialog, ACT_DLG_LOGIN_CLEAR, 0, 0);
    Reset(s);
    // Without a record there are no addresses to show, but the log-out and the reset above have
    // still been done.
    if (!reply)
        return;
    const uint16_t * text = TextEncodeIdParams(TEXT_EMAIL_CHANGED, TEXT_PARAM_STR1, TextLiteralFrom(changed).c_str(),
                                               TEXT_PARAM_STR1 + 1, TextLiteralFrom(was).c_str(), TEXT_PARAM_END);
    UiMessageBox(s.frame, ACT_FR_LOGIN_CHILD_BOTTOM_BAR, text, true, false);
    ActLoginDevTraceBox(TRACE, ACT_FR_LOGIN_CHILD_BOTTOM_BAR, 0, 0, text);
}

// The sequence pauses at the message box: LicenceStep runs from the row for the box's
// UI_ERROR_DISMISSED.
void ValidationSent(State & s, const FrNotify &) {
    DestroyPanel(s, ACT_FR_LOGIN_PANEL_VALIDATION);
    Reset(s);
    // The notification's data is not used; the address comes from the record LoginSucceeded
    // copied. The extra zero unit ends it when it fills the field.
    wchar_t email[GC_EMAIL_UNITS + 1] = {};
    std::memcpy(email, s.record.email, sizeof s.record.email);
    const uint16_t * text =
        TextEncodeIdParams(TEXT_VALIDATION_SENT, TEXT_PARAM_STR1, TextLiteralFrom(email).c_str(), TEXT_PARAM_END);
    UiMessageBox(s.frame, ACT_FR_LOGIN_CHILD_VALIDATION_BOX, text, true, false);
    ActLoginDevTraceBox(TRACE, ACT_FR_LOGIN_CHILD_VALIDATION_BOX, 0, 0, text);
}

// These are child ids, not panel numbers: LICENCE is 10 where ACT_FR_LOGIN_PANEL_LICENCE is 0.
// Child and EnableChild take these, while DestroyPanel and ActFrLoginOpenPanel take the panel
// number.
constexpr uint32_t LICENCE = ACT_FR_LOGIN_CHILD_LICENCE, LOGIN = ACT_FR_LOGIN_CHILD_DIALOG,
                   MATRIX = ACT_FR_LOGIN_CHILD_MATRIX, EMAIL = ACT_FR_LOGIN_CHILD_EMAIL,
                   VALIDATION = ACT_FR_LOGIN_CHILD_VALIDATION, SECOND_STEP = ACT_FR_LOGIN_CHILD_SECOND_STEP;

// Numeric codes are private to each child: 6 is acceptance from the licence but cancellation from
// the matrix card, where 7 carries the answer. A child and code pair must appear once, since
// ChildNotified stops at the first match.
constexpr Row ROWS[] = {
    {ACT_FR_LOGIN_CHILD_HIDE_UI, CTL_BTN_CHECKED, [](State &, const FrNotify &) { PrefSetNumber(PREF_AUTO_HIDE_UI, 1); }},
    {ACT_FR_LOGIN_CHILD_HIDE_UI, CTL_BTN_UNCHECKED, [](State &, const FrNotify &) { PrefSetNumber(PREF_AUTO_HIDE_UI, 0); }},
    {ACT_FR_LOGIN_CHILD_OPTIONS, CTL_BTN_CLICKED,
     [](State &, const FrNotify &) { FrBroadcastMessage(UI_MSG_REQUEST_OPTIONS, nullptr, 0); }},
    {ACT_FR_LOGIN_CHILD_VALIDATION_BOX, UI_ERROR_DISMISSED, [](State & s, const FrNotify &) { LicenceStep(s); }},
    {ACT_FR_LOGIN_CHILD_MATRIX_ERROR, UI_ERROR_DISMISSED,
     [](State & s, const FrNotify &) {
         // A refused matrix card ends the whole login. The panel may be absent, because MatrixStep
         // shows this error without opening it when the challenge itself is bad; DestroyPanel then
         // does nothing.
         DestroyChild(s, ACT_FR_LOGIN_CHILD_MATRIX_ERROR);
         DestroyPanel(s, ACT_FR_LOGIN_PANEL_MATRIX);
         LogOut(s);
     }},
    {LICENCE, 6,
     [](State & s, const FrNotify & n) {
         // The version travels as one byte, so only the low eight bits of the value are sent: 258
         // would go out as 2.
         GcAuthSendByte38(uint8_t(n.value));
         DestroyPanel(s, ACT_FR_LOGIN_PANEL_LICENCE);
         MatrixStep(s);
     }},
    {LICENCE, 7,
     [](State & s, const FrNotify &) {
         DestroyPanel(s, ACT_FR_LOGIN_PANEL_LICENCE);
         LogOut(s);
     }},
    {LOGIN, ACT_DLG_LOGIN_DONE,
     [](State & s, const FrNotify & n) { LoginSucceeded(s, *reinterpret_cast<const ActDlgLoginDone *>(n.data)); }},
    {LOGIN, ACT_DLG_LOGIN_CREATE_ACCOUNT,
     [](State & s, const FrNotify &) {
         // The announced region wins and the country stands in: region -1 with country 3 hands on
         // 3. The cell is a member of State because the parent receives its address, not the
         // value.
         s.regionCell = s.region == -1 ? s.country : s.region;
         FrNotifyParent(s.frame, ACT_FR_LOGIN_CREATE_ACCOUNT, 0, reinterpret_cast<uintptr_t>(&s.regionCell));
     }},
    {LOGIN, ACT_DLG_LOGIN_SECOND_STEP,
     [](State & s, const FrNotify & n) {
         // The dialog is disabled rather than destroyed, so Reset can bring it back when the
         // second step is left.
         EnableChild(s, LOGIN, 0);
         EnableChild(s, ACT_FR_LOGIN_CHILD_MOTD, 0);
         ActFrLoginOpenPanel(s.frame, ACT_FR_LOGIN_PANEL_SECOND_STEP, 0, n.value);
     }},
    {MATRIX, 7,
     [](State & s, const FrNotify & n) {
         // A text the request cannot carry leaves the page as it is, the answer kept.
         if (!GcAuthRequest50(reinterpret_cast<const wchar_t *>(n.data))) {
             LogPrintA(LOG_LEVEL_ERROR, "ActFrLogin: the matrix-card answer could not be sent");
             return;
         }
         // The page is hidden, not destroyed: MatrixVerdict ignores a verdict that finds no panel,
         // and shows the page again when one arrives.
         FrShow(Child(s, MATRIX), 0);
     }},
    {MATRIX, 6,
     [](State & s, const FrNotify &) {
         DestroyPanel(s, ACT_FR_LOGIN_PANEL_MATRIX);
         LogOut(s);
     }},
    {EMAIL, 6, EmailChanged},
    {EMAIL, 7,
     [](State & s, const FrNotify &) {
         DestroyPanel(s, ACT_FR_LOGIN_PANEL_EMAIL);
         LogOut(s);
     }},
    {VALIDATION, 6,
     [](State & s, const FrNotify &) {
         DestroyPanel(s, ACT_FR_LOGIN_PANEL_VALIDATION);
         EnableChild(s, LOGIN, 0);
         ActFrLoginOpenPanel(s.frame, ACT_FR_LOGIN_PANEL_EMAIL, 0, 0);
     }},
    {VALIDATION, 7,
     [](State & s, const FrNotify &) {
         DestroyPanel(s, ACT_FR_LOGIN_PANEL_VALIDATION);
         LogOut(s);
     }},
    {VALIDATION, 8,
     [](State & s, const FrNotify &) {
         DestroyPanel(s, ACT_FR_LOGIN_PANEL_VALIDATION);
         // Goes on just as LoginSucceeded does for an account that needs no validation.
         LicenceStep(s);
     }},
    {VALIDATION, 9, ValidationSent},
    {SECOND_STEP, 6,
     [](State & s, const FrNotify &) {
         DestroyPanel(s, ACT_FR_LOGIN_PANEL_SECOND_STEP);
         // LoginSucceeded closes this panel itself after a login. This way out cancels the login
         // requests before the dialog becomes usable again.
         GcCancelAccountRequests(REQUESTS_LOGIN);
         Reset(s);
     }},
};

// A notification that matches no row has no effect here and still goes on to FrDefaultProc.
void ChildNotified(State & s, const FrNotify & n) {
    ActLoginDevTraceNotify(TRACE, s.frame, n);
    for (const Row & row : ROWS) {
        if (row.child == n.childId && row.code == n.code) {
            row.action(s, n);
            // Nothing may read n after the action, which may have destroyed the child that sent
            // it.
            return;
        }
    }
}

// Copies the bytes instead of casting, so the data needs no particular alignment. The caller must
// have checked that at least four bytes are there.
uint32_t Word(const FrSystemEventRecord & event) {
    uint32_t word = 0;
    std::memcpy(&word, event.data, sizeof word);
    return word;
}

void SystemEvent(State & s, const FrSystemEventRecord & event) {
    switch (event.messageId) {
    case GC_APP_HELLO:
        if (event.bytes < sizeof(uint32_t))
            return;
        s.region = int32_t(Word(event));
        // ShowRating compares the new value with the one on display, so a repeated announcement
        // does not rebuild the notice.
        ShowRating(s);
        break;
    case GC_APP_DATA_FILE: CreateMotd(s); break;
    case GC_APP_REQUEST_50: MatrixVerdict(s, event); break;
    default: break;
    }
}

} // namespace

FrameId Make(FrameId login, uint32_t style, uint32_t id, FrameProc proc, uintptr_t param, const wchar_t name[]) {
    const FrameId frame = FrCreate(login, style, id, proc, param, name);
    ActLoginDevName(TRACE, name, frame);
    return frame;
}

FrameId Child(const State & s, uint32_t id) {
    return FrGetChild(s.frame, id);
}

void DestroyChild(const State & s, uint32_t id) {
    if (const FrameId child = Child(s, id))
        FrDestroy(child);
}

void EnableChild(const State & s, uint32_t id, int enable) {
    if (const FrameId child = Child(s, id))
        FrEnable(child, enable);
}

// Returns control to the login dialog and touches neither the record, the status nor any other
// open panel.
void Reset(State & s) {
    if (const FrameId dialog = Panel(s, ACT_FR_LOGIN_PANEL_LOGIN)) {
        FrEnable(dialog, 1);
        FrShow(dialog, 1);
        FrSetFocus(dialog);
    }
    EnableChild(s, ACT_FR_LOGIN_CHILD_MOTD, 1);
}

} // namespace IActFrLogin

const ActFrLoginPanelDef & ActFrLoginGetPanelDef(uint32_t panel) {
    // The range test alone is not enough: panel 5 is below ACT_FR_LOGIN_PANELS but has no
    // procedure.
    ASSERT(panel < ACT_FR_LOGIN_PANELS && IActFrLogin::PANELS[panel].proc);
    return IActFrLogin::PANELS[panel];
}

FrameId ActFrLoginOpenPanel(FrameId login, uint32_t panel, uint32_t style, uintptr_t data) {
    ASSERT(panel < ACT_FR_LOGIN_PANELS);
    ASSERT(!FrGetChild(login, ACT_FR_LOGIN_CHILD_PANEL + panel));
    const ActFrLoginPanelDef & def = ActFrLoginGetPanelDef(panel);
    const FrameId frame = FrCreate(login, style, ACT_FR_LOGIN_CHILD_PANEL + panel, def.proc, data, def.name);
    FrAttachProc(frame, UiCtlDlgProc, def.handlerFlags);
    if (def.caption < TEXT_ID_NONE)
        FrSetCaption(frame, TextEncodeId(def.caption));
    // The form is applied again because its last application came before this child existed.
    FrApplyForm(login, IActFrLogin::FORM);
    return frame;
}

// The first three cases return and so skip FrDefaultProc; the others do their own work and then
// pass the message on.
void ActFrLoginProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActFrLogin;
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlDefFocusGroupProc; return;
    case FR_MSG_PROC_INIT: OpenArt(); return;
    case FR_MSG_PROC_SHUTDOWN: CloseArt(); return;
    case FR_MSG_DRAW_CONTENT: DrawLogo(msg->frame, *reinterpret_cast<const FrContentRecord *>(data)); break;
    case FR_MSG_CREATE: {
        // The creation data goes on to the login dialog, which does not read it.
        const uintptr_t param = *reinterpret_cast<const uintptr_t *>(data);
        auto * s = new State;
        s->frame = msg->frame;
        // The cell points into the state itself, so a State must not be copied or moved once this
        // is set.
        s->recordCell = &s->record;
        *msg->param = reinterpret_cast<uintptr_t>(s);
        // Runs after the state is stored in the param cell; a message reaching this frame while
        // its children are being made would otherwise assert in TheState.
        Create(*s, param);
        break;
    }
    case FR_MSG_DESTROY:
        // Tested before TheState is called, which would assert for a frame that has no state.
        if (msg->param && *msg->param) {
            State * s = &TheState(msg);
            // The login result is overwritten before its memory is released.
            MemWipe(&s->record, sizeof s->record);
            delete s;
            *msg->param = 0;
        }
        break;
    case FR_MSG_CHILD_NOTIFY: ChildNotified(TheState(msg), *reinterpret_cast<const FrNotify *>(data)); break;
    case FR_MSG_ENABLE:
        if (data)
            Reset(TheState(msg));
        break;
    case FR_MSG_DISPLAY_CHANGED: FrInvalidate(msg->frame); break;
    case FR_MSG_SYSTEM_EVENT: SystemEvent(TheState(msg), *reinterpret_cast<const FrSystemEventRecord *>(data)); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// The value is passed on to the login dialog as a submit message. Without a dialog nothing
// happens, and the last parameter is ignored.
void ActFrLoginSendCmd70(FrameId login, uintptr_t value, uint32_t) {
    if (const FrameId dialog = FrGetChild(login, ACT_FR_LOGIN_CHILD_PANEL + ACT_FR_LOGIN_PANEL_LOGIN))
        FrSendMessage(dialog, ACT_DLG_LOGIN_SUBMIT, value, 0);
}
