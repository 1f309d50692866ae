// The UI's graphics device: created at start-up, presented at every frame.
#pragma once
#include "Engine/Gr/GrDevice.h"

// Creates the default device and chooses its display mode; false when no mode works (the
// handle, when one was made, is left in `out`).
bool UiCreateDevice(HGrDevice * out);
void UiPresentEachFrame();
// Stops the presents and closes the UI's device handle, which ends the device.
void UiCloseDevice();
