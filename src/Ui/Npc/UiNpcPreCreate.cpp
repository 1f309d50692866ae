// Pre-create bodies shared by the windows' procedures.
#include "Ui/Npc/UiNpc.h"

void FrPreCreateAddStyle40(const FrameMsg * msg, uintptr_t data) {
    if (msg->message == FR_MSG_PRECREATE)
        *reinterpret_cast<FrPrecreate *>(data)->style |= FR_STYLE_CLIP;
}
