// Commands the item panels share with other controls: one value each, the meaning the control's.
#include "Ui/Items/UiItems.h"

void FrSendCmd72(FrameId frame, uintptr_t value) {
    FrSendMessage(frame, 72, value, 0);
}

void FrSendCmd76(FrameId frame, uintptr_t value) {
    FrSendMessage(frame, 76, value, 0);
}
