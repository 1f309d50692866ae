// The in-game view's selection preferences, and the development click.
#pragma once
#include "Engine/Frame/Frame.h"

// Takes the preference changes; the message goes on to the default handling.
void GmViewPickMessage(const FrameMsg * msg, uintptr_t data);
// Each render, under the view's matrices: the development click of its draw.
void GmViewPickRender(FrameId view);
// The target highlight's tag mask from numeric preference 59.
void GmViewApplyPref59Flags();
