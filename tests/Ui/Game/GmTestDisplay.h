// A windowed display of 1024 x 768 on the recording device, for the frames' fades and timers to
// run on in the in-game view's tests.
#pragma once
#include "Engine/Frame/FrCycle.h"
#include "Engine/Gr/GrDevice.h"

inline void GmTestDisplay() {
    // The recording device chose no display mode: its options read as zeros until one is.
    GrDeviceSetDisplayMode(nullptr, GR_DISPLAY_WINDOWED);
    GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_WIDTH, 1024);
    GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_HEIGHT, 768);
    IFrame::CycleWindowSize(1024, 768);
}
