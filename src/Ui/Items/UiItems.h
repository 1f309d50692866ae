// Items and trade panels: what other subsystems use of them so far.
#pragma once
#include "Engine/Frame/Frame.h"

// Command 72 with one value (the auto-complete edit removes a row, the value its child id).
void FrSendCmd72(FrameId frame, uintptr_t value);
// Command 76 with one value (an edit's hint: an encoded text, or 0 to clear it).
void FrSendCmd76(FrameId frame, uintptr_t value);
