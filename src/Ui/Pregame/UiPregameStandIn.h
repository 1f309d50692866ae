// What the login screens' stand-in frames share.
#pragma once
#include "Engine/Frame/Frame.h"

// Records the frame's creation and destruction and the screen's own commands (CliTestRecord).
void UiPregameStandInRecord(const char name[], const FrameMsg * msg, uintptr_t data);
