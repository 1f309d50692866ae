// Recording stand-ins of the login, account and character screens: small frames that record
// the messages they are sent, so that hosts can be tested before the screens exist.
#include "Ui/Pregame/UiPregame.h"

#include "Client/CliRecord.h"

namespace IUiPregame {
namespace {

// Records the frame's creation and destruction and the screen's own commands.
void Record(const char name[], const FrameMsg * msg, uintptr_t data) {
    switch (msg->message) {
    case FR_MSG_CREATE:
        CCliCall(name).Text(L"create").U(msg->style);
        break;
    case FR_MSG_DESTROY:
        CCliCall(name).Text(L"destroy");
        break;
    default:
        if (msg->message >= FR_MSG_USER && msg->message < 0x10000000)
            CCliCall(name).U(msg->message).U(uint32_t(data));
        break;
    }
}

} // namespace
} // namespace IUiPregame

void ActFrLoginProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    IUiPregame::Record("ActFrLoginProc", msg, data);
    FrDefaultProc(msg, data, result);
}

void ActFrLoginSendCmd70(FrameId login, uintptr_t value, uint32_t) {
    if (const FrameId child = FrGetChild(login, ACT_LOGIN_CHILD_DIALOG))
        FrSendMessage(child, FR_MSG_USER, value, 0);
}

void UiChSelectProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    IUiPregame::Record("UiChSelectProc", msg, data);
    // No slot is selected: the caller's preset -1 stands.
    if (msg->message == UI_CH_SELECT_GET_SLOT)
        return;
    FrDefaultProc(msg, data, result);
}

void CharCreateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    IUiPregame::Record("CharCreateProc", msg, data);
    FrDefaultProc(msg, data, result);
}

void ActCreateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    IUiPregame::Record("ActCreateProc", msg, data);
    FrDefaultProc(msg, data, result);
}

void ActEditProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    IUiPregame::Record("ActEditProc", msg, data);
    FrDefaultProc(msg, data, result);
}

void ActDlgAuthProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    IUiPregame::Record("ActDlgAuthProc", msg, data);
    FrDefaultProc(msg, data, result);
}

void ActDlgConciseSkillTextOfferProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    IUiPregame::Record("ActDlgConciseSkillTextOfferProc", msg, data);
    FrDefaultProc(msg, data, result);
}
