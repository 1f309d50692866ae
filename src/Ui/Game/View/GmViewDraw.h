// The in-game view's world drawing, hover and click picking, and the view preferences, until the
// per-frame update is built.
#pragma once
#include "Engine/Frame/Frame.h"

void GmViewDrawReset();
// Takes its part of a message (the update, the mouse, the cache draw, preference changes); the
// message goes on to the default handling.
void GmViewDrawMessage(const FrameMsg * msg, uintptr_t data);
// The target highlight's tag mask from numeric preference 59.
void GmViewApplyPref59Flags();
