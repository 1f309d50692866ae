// The in-game view's click picking and the view preferences, until the mouse handling is built.
#pragma once
#include "Engine/Frame/Frame.h"

void GmViewPickReset();
// Takes its part of a message (the mouse, preference changes); the message goes on to the
// default handling.
void GmViewPickMessage(const FrameMsg * msg, uintptr_t data);
// Each render, under the view's matrices: the click waiting since the last one.
void GmViewPickRender();
// The target highlight's tag mask from numeric preference 59.
void GmViewApplyPref59Flags();
