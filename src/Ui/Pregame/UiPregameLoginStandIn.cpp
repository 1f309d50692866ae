// The login frame until the login screens exist: a panel with the account name and a "Log in"
// button as its login dialog (child 11). The dialog logs in with the account name of the
// pre-game block, the password given to it (message 70) and the start record's character
// name; the start record's password is wiped once the login has it. A successful login is
// handed to the pre-game screen, a failed one shown in an error box.
#include "App/Main.h"
#include "App/MainStartParams.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlText.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcPortal.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameStandIn.h"
#include "Ui/UiError.h"

#include <cstring>

namespace IUiPregameLogin {
namespace {

enum : uint32_t {
    CHILD_ACCOUNT = 1,
    CHILD_LOG_IN = 2,
    CHILD_ERROR = 12,
};
constexpr uint32_t DIALOG_LOG_IN = 70;
constexpr uint32_t LOGIN_REPLY = 6;
constexpr uint32_t ERROR_KIND_LOGIN = GC_APP_LOGIN;
constexpr uint32_t ACCOUNT_UNITS = GC_EMAIL_UNITS;

// One login frame at a time: its account name, whether a login is on its way, and the reply
// the pre-game screen is handed.
struct CState {
    FrameId       frame;
    wchar_t       account[ACCOUNT_UNITS];
    bool          pending;
    GcLoginResult reply;
};
CState s_state;

constexpr uint32_t PLACE_FILL = FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP;

// A row of the panel, from its lower left corner.
FrameId AddControl(FrameId parent, uint32_t id, FrameProc proc, float y) {
    const FrameId control = FrCreate(parent, 0, id, proc, 0, nullptr);
    FrSetPlacementRecord(control, {FR_PLACE_LEFT | FR_PLACE_BOTTOM, {20, y, 340, y + 28}});
    return control;
}

void Submit(const wchar_t password[]) {
    const MainStartParams * start = MainGetStartRecord();
    s_state.pending = true;
    GcLogin(s_state.account, password, start->characterName, L"");
    MainClearStartPassword();
}

void LoginEvent(FrameId dialog, const FrSystemEventRecord & event) {
    if (event.messageId != GC_APP_LOGIN || !s_state.pending)
        return;
    if (event.bytes != sizeof(GcLoginResult))
        return;
    s_state.pending = false;
    std::memcpy(&s_state.reply, event.data, sizeof s_state.reply);
    if (s_state.reply.result == 0) {
        FrNotifyParent(FrGetParent(dialog), LOGIN_REPLY, 0, reinterpret_cast<uintptr_t>(&s_state.reply));
        return;
    }
    if (const FrameId old = FrGetChild(dialog, CHILD_ERROR))
        FrDestroy(old);
    UiShowError(dialog, CHILD_ERROR, ERROR_KIND_LOGIN, &s_state.reply);
}

void DialogProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_CREATE:
        CtlTextSetTextAlt(AddControl(msg->frame, CHILD_ACCOUNT, CtlTextProc, 60), s_state.account);
        CtlBtnSetHotkeyText(AddControl(msg->frame, CHILD_LOG_IN, CtlBtnProc, 20), L"Log in");
        FrSubscribeMessage(msg->frame, FR_MSG_SYSTEM_EVENT);
        break;
    case FR_MSG_CHILD_NOTIFY: {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        if (n.childId == CHILD_LOG_IN && n.code == CTL_BTN_CLICKED)
            Submit(MainGetStartRecord()->password);
        break;
    }
    case FR_MSG_SYSTEM_EVENT: LoginEvent(msg->frame, *reinterpret_cast<const FrSystemEventRecord *>(data)); break;
    case DIALOG_LOG_IN: Submit(reinterpret_cast<const wchar_t *>(data)); return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

} // namespace
} // namespace IUiPregameLogin

void ActFrLoginProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiPregameLogin;
    UiPregameStandInRecord("ActFrLoginProc", msg, data);
    switch (msg->message) {
    case FR_MSG_CREATE: {
        // The pre-game block starts with the account name; a login after a logout has none.
        const auto * block = reinterpret_cast<const wchar_t *>(*reinterpret_cast<const uintptr_t *>(data));
        s_state = {};
        s_state.frame = msg->frame;
        StrCopyW(s_state.account, block ? block : L"", ACCOUNT_UNITS);
        FrSetPlacementRecord(msg->frame, {PLACE_FILL, {0, 0, 0, 0}});
        FrSetPlacementRecord(FrCreate(msg->frame, 0, ACT_LOGIN_CHILD_DIALOG, DialogProc, 0, L"Login"),
                             {PLACE_FILL, {0, 0, 0, 0}});
        break;
    }
    case FR_MSG_DESTROY:
        // A login frame fading out may go after its successor came.
        if (s_state.frame == msg->frame)
            s_state = {};
        break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void ActFrLoginSendCmd70(FrameId login, uintptr_t value, uint32_t) {
    if (const FrameId child = FrGetChild(login, ACT_LOGIN_CHILD_DIALOG))
        FrSendMessage(child, IUiPregameLogin::DIALOG_LOG_IN, value, 0);
}
