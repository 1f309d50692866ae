// The countdown box: asks the player to confirm a change and, when nobody answers before the
// count reaches 0, notifies its parent 9 (as the box's button 4 would) and goes. Button 6 comes
// to the parent as the message box's 11; the parent closes the box.
#pragma once
#include "Engine/Frame/Frame.h"

// The creation parameter is the message text (encoded); the box shows it with the seconds left.
void DlgTimeoutProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// Starts counting down from `seconds`, shown at once.
void DlgTimeoutStart(FrameId dialog, uint32_t seconds);

constexpr uint32_t DLG_TIMEOUT_EXPIRED = 9;
