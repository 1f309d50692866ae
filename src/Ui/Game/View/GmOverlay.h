// The overlay flash: one colour over the whole view, its material made on create.
#pragma once
#include "Engine/Frame/Frame.h"

// The creation parameter points to the flash's payload, whose first word is the ARGB colour.
void GmOverlayProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
