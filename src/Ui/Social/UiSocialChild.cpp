// A control's pop-up child, shared by the controls that open one.
#include "Ui/Social/UiSocial.h"

void UiCtlDestroyChild1(FrameId frame) {
    if (const FrameId child = FrGetChild(frame, 1))
        FrDestroy(child);
}
