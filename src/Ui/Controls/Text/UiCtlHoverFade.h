// A frame resting at 70 % opacity that brightens to full while the mouse is over it or any of
// its children.
#pragma once
#include "Engine/Frame/Frame.h"

void UiCtlHoverFadeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
