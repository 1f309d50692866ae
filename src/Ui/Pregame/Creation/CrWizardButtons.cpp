// The creation wizard's buttons on the account wizards' button body: cancel and previous take
// Esc, next and create Enter; create comes hidden while the character is not ready.
#include "Ui/Pregame/Creation/CharCreate.h"

#include "Base/rtl/EdError.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Ui/Pregame/Account/ActCreate.h"
#include "Ui/Pregame/Creation/CrContext.h"

namespace ICrWizardButtons {
namespace {

// The creation wizard's cancel keeps the previous step's caption.
constexpr TextId CAPTION_CANCEL = 27, CAPTION_PREV = 27, CAPTION_NEXT = 28, CAPTION_CREATE = 447;

} // namespace
} // namespace ICrWizardButtons

void CrStateCancelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    ActButtonStyledProc(msg, data, result, CTL_BTN_CANCEL, ICrWizardButtons::CAPTION_CANCEL);
}

void CrStatePrevProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    ActButtonStyledProc(msg, data, result, CTL_BTN_CANCEL, ICrWizardButtons::CAPTION_PREV);
}

void CrStateNextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    ActButtonStyledProc(msg, data, result, CTL_BTN_DEFAULT, ICrWizardButtons::CAPTION_NEXT);
}

void CrStateCreateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    uint32_t style = CTL_BTN_DEFAULT;
    if (msg->message == FR_MSG_PRECREATE) {
        const auto * context = reinterpret_cast<const CCrContext *>(reinterpret_cast<const FrPrecreate *>(data)->param);
        ASSERT(context);
        // Hidden rather than disabled: the wizard shows it when the context becomes ready, and a
        // disabled frame would stay undrawn.
        if (!CrContextIsReady(context))
            style |= FR_STYLE_HIDDEN;
    }
    ActButtonStyledProc(msg, data, result, style, ICrWizardButtons::CAPTION_CREATE);
}
