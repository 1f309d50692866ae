// The slider: an integer value in a range {minimum, maximum}, shown as a thumb on a track. The
// thumb is dragged, a press beside it pages towards the press, the arrow keys step by one. The
// parent hears each new value while it changes and the final one when the mouse is released.
// A skin above the slider may answer the metrics query and draw track and thumb.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// Creation style: vertical, positions running upwards from the bottom edge (else horizontal,
// running to the right).
constexpr uint32_t CTL_SLIDER_VERTICAL = 0x2000;

// Commands.
enum : uint32_t {
    CTL_SLIDER_SET_RANGE = 70,   // data: const CtlSliderRange *; the position stays
    CTL_SLIDER_SET_VALUE = 71,   // data: the value (inside the range); no notification
    CTL_SLIDER_GET_VALUE = 72,   // result: int32_t *
    CTL_SLIDER_GET_METRICS = 73, // result: CtlSliderMetrics *, asked of the slider's own chain
};

// Notifications to the parent: a press of button 0 (value 0); a new value while it changes; the
// final value at the release of button 0.
constexpr uint32_t CTL_SLIDER_NOTIFY_PRESSED = 6;
constexpr uint32_t CTL_SLIDER_NOTIFY_CHANGED = 7;
constexpr uint32_t CTL_SLIDER_NOTIFY_RELEASED = 8;

// Background kinds the slider draws in solid colours unless a skin does.
constexpr uint32_t CTL_SLIDER_KIND_TRACK = 1;
constexpr uint32_t CTL_SLIDER_KIND_THUMB = 2;
constexpr uint32_t CTL_SLIDER_TRACK_LAYER = 4;
constexpr uint32_t CTL_SLIDER_THUMB_LAYER = 5;

// A range of one value (minimum = maximum) keeps the thumb at the track's start. Maximum below
// minimum, or a range wider than 4,194,303, is a caller's error.
struct CtlSliderRange {
    int32_t min, max;
};

struct CtlSliderMetrics {
    float trackThickness;
    float thumbHeight;
    float thumbWidth;
};

// Creation parameter: a CtlSliderRange * or 0 for {0, 0}.
void CtlSliderProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
