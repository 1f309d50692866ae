// Inside the framework: the tick and frame cycles, the window's size, the input mode and the
// frame capture of played-back sessions.
#pragma once
#include "Engine/Frame/FrFrame.h"

namespace IFrame {

// The handlers join the event context current at start (none: the cycles run only when called).
void CycleStart(HandleRec * device);
void CycleStop();
void CycleTick(uint32_t milliseconds);
// `flags`: the frame event's dispatch flags (never 0).
void CycleFrame(uint32_t flags);
void CycleWindowSize(uint32_t width, uint32_t height);
// The frame's layout pass between frames, when the display is known.
void CycleLayout();
void CycleInputMode(uint32_t first, uint32_t detail, uint32_t mode);
HandleRec * CycleDevice();

// Capture of every drawn frame into the folder "Capture", only in playback and only when the
// folder exists.
void CaptureStart(HandleRec * device);
void CaptureStop();
void CaptureFrame(HandleRec * device);

#ifdef OV_DEV
struct CCycleTimes {
    float average, carry, raw, smoothed, pending;
    bool  displayKnown;
};
CCycleTimes CycleTimes();
#endif

} // namespace IFrame
