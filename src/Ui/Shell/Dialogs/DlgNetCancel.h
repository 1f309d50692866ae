// The waiting box of a server operation: one cancel button; it shows itself and takes the
// keyboard focus only 3 seconds after it opened, so quick answers never flash it. The caller
// learns of the button through the message box's notification 7.
#pragma once
#include "Engine/Frame/Frame.h"

void DlgNetCancelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
