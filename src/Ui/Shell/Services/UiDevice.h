// The UI's graphics device: created at start-up, closed at shutdown.
#pragma once
#include "Engine/Gr/GrDevice.h"

// Creates the default device with the screen and window preferences and chooses its display
// mode; safe mode (Shift, Control and Alt held at start) starts full screen at 800 x 600. False
// when no mode works (the handle, when one was made, is left in `out`).
bool UiCreateDevice(HGrDevice * out, bool safeMode);
// Closes the UI's device handle; the device lives on as the default device while the frames and
// the event loop hold it.
void UiCloseDevice();
