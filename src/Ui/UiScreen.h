// The screen-level keys of the root frame (quit, options, screenshots).
#pragma once
#include "Engine/Frame/Frame.h"

// Attached to the root; passes everything on until the screen keys are handled here.
void UiScreenProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
