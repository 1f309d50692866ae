// Recording stand-ins of the account and character screens: small frames that record the
// messages they are sent, so that hosts can be tested before the screens exist.
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameStandIn.h"

#include "Client/CliRecord.h"

void UiPregameStandInRecord(const char name[], const FrameMsg * msg, uintptr_t data) {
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

void ActEditProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiPregameStandInRecord("ActEditProc", msg, data);
    FrDefaultProc(msg, data, result);
}

void ActDlgConciseSkillTextOfferProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiPregameStandInRecord("ActDlgConciseSkillTextOfferProc", msg, data);
    FrDefaultProc(msg, data, result);
}
