// The product's message box: answers the engine box's request for its children's procedures.
#include "Ui/Controls/Dialogs/UiCtlMsgBox.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"

void UiCtlMsgBoxProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE:
        reinterpret_cast<FrPrecreate *>(data)->baseProc = DlgMsgProc;
        return;
    case DLG_MSG_GET_PROCS:
        // The product's view skin comes with the scroll bars' art; until then the engine's view.
        *reinterpret_cast<DlgMsgProcs *>(result) = {UiCtlBtnProc, nullptr};
        return;
    default:
        break;
    }
    FrDefaultProc(msg, data, result);
}
