// The login frame's panels until their screens exist: empty panels that record their lives and
// answer on their first timer. The validation notice continues without validating, the e-mail
// change is cancelled and the second step ends.
#include "Ui/Pregame/ActFrLogin.h"
#include "Ui/Pregame/UiPregameStandIn.h"

namespace IActPanelStandIn {
namespace {

constexpr uint32_t ANSWER_TIMER = 1;

void Answering(const char name[], uint32_t code, const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiPregameStandInRecord(name, msg, data);
    switch (msg->message) {
    case FR_MSG_CREATE: FrSetTimer(msg->frame, ANSWER_TIMER, 0); break;
    case FR_MSG_TIMER:
        if (reinterpret_cast<const FrTimerRecord *>(data)->id == ANSWER_TIMER) {
            FrKillTimer(msg->frame, ANSWER_TIMER);
            // The parent takes the panel away.
            FrNotifyParent(msg->frame, code, 0, 0);
            return;
        }
        break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

constexpr uint32_t EMAIL_CANCELLED = 7, VALIDATION_CONTINUE = 8, SECOND_STEP_DONE = 6;

} // namespace
} // namespace IActPanelStandIn

void ActCtlChangeEmailProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActPanelStandIn;
    Answering("ActCtlChangeEmailProc", EMAIL_CANCELLED, msg, data, result);
}

void ActDlgValidationErrorProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActPanelStandIn;
    Answering("ActDlgValidationErrorProc", VALIDATION_CONTINUE, msg, data, result);
}

void ActDlgSecondAuthProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActPanelStandIn;
    Answering("ActDlgSecondAuthProc", SECOND_STEP_DONE, msg, data, result);
}
