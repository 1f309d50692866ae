// Pre-create bodies shared by the windows' procedures.
#include "Ui/Npc/UiNpc.h"
#include "Ui/Controls/Text/UiCtlTip.h"

// Helpers that edit the FrPrecreate record behind data: one ORs a bit into the style, keeping
// those already set, the other replaces the base procedure. Both return nothing, so the caller
// continues its own handling.
void FrPreCreateAddStyle40(const FrameMsg * msg, uintptr_t data) {
    if (msg->message == FR_MSG_PRECREATE)
        *reinterpret_cast<FrPrecreate *>(data)->style |= FR_STYLE_CLIP;
}

void FrUseTipBaseProc(const FrameMsg * msg, uintptr_t data) {
    if (msg->message == FR_MSG_PRECREATE)
        reinterpret_cast<FrPrecreate *>(data)->baseProc = UiCtlTipProc;
}
