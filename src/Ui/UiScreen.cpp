// The root's second procedure: everything passes on for now.
#include "Ui/UiScreen.h"

void UiScreenProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    FrDefaultProc(msg, data, result);
}
