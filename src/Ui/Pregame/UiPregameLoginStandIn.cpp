// The login frame until the login screens exist: it hosts the login dialog as its child 11 and
// hands a successful login's record to the pre-game screen (code 6) and the dialog's account
// creation on (code 7). The panels that follow a login in the finished frame are not there.
#include "Net/Game/Auth/GcAuth.h"
#include "Ui/Pregame/ActDlgLogin.h"
#include "Ui/Pregame/ActLoginDev.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameStandIn.h"

#include <cstring>

namespace IUiPregameLogin {
namespace {

constexpr uint32_t LOGIN_REPLY = 6;
constexpr uint32_t CREATE_ACCOUNT = 7;
constexpr float    DIALOG_WIDTH = 360, DIALOG_HEIGHT = 400;
constexpr uint32_t PLACE_FILL = FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP;

// One login frame at a time: the record the pre-game screen is handed, and the region value
// (-1 unknown) an account creation starts with.
struct CState {
    FrameId       frame;
    GcLoginResult reply;
    int32_t       region;
};
CState s_state;

void DialogNotified(FrameId frame, const FrNotify & n) {
    switch (n.code) {
    case ACT_DLG_LOGIN_DONE:
        std::memcpy(&s_state.reply, reinterpret_cast<const ActDlgLoginDone *>(n.data)->record, sizeof s_state.reply);
        FrNotifyParent(frame, LOGIN_REPLY, 0, reinterpret_cast<uintptr_t>(&s_state.reply));
        break;
    case ACT_DLG_LOGIN_CREATE_ACCOUNT: {
        uint32_t value = 0;
        s_state.region = GcGetAuthState(&value) == 0 ? int32_t(value) : -1;
        FrNotifyParent(frame, CREATE_ACCOUNT, 0, reinterpret_cast<uintptr_t>(&s_state.region));
        break;
    }
    default: break;
    }
}

} // namespace
} // namespace IUiPregameLogin

void ActFrLoginProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiPregameLogin;
    UiPregameStandInRecord("ActFrLoginProc", msg, data);
    switch (msg->message) {
    case FR_MSG_CREATE: {
        s_state = {};
        s_state.frame = msg->frame;
        FrSetPlacementRecord(msg->frame, {PLACE_FILL, {0, 0, 0, 0}});
        // The dialog is handed the frame's own creation data, which it does not read.
        const FrameId dialog = FrCreate(msg->frame, 0, ACT_LOGIN_CHILD_DIALOG, ActDlgLoginProc,
                                        *reinterpret_cast<const uintptr_t *>(data), L"Login");
        FrSetPlacementRecord(dialog, {0, {DIALOG_WIDTH / 2, DIALOG_HEIGHT / 2, DIALOG_WIDTH / 2, DIALOG_HEIGHT / 2}});
        break;
    }
    case FR_MSG_DESTROY:
        // A login frame fading out may go after its successor came.
        if (s_state.frame == msg->frame)
            s_state = {};
        break;
    case FR_MSG_CHILD_NOTIFY: {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        ActLoginDevTraceNotify("ActFrLogin", msg->frame, n);
        if (n.childId == ACT_LOGIN_CHILD_DIALOG)
            DialogNotified(msg->frame, n);
        break;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void ActFrLoginSendCmd70(FrameId login, uintptr_t value, uint32_t) {
    if (const FrameId child = FrGetChild(login, ACT_LOGIN_CHILD_DIALOG))
        FrSendMessage(child, ACT_DLG_LOGIN_SUBMIT, value, 0);
}
