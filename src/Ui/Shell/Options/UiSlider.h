// The product slider: the engine slider drawn with the product's track and thumb art.
#pragma once
#include "Engine/Frame/Frame.h"

// Art files: the track while enabled and disabled, the thumb while enabled and disabled.
constexpr uint32_t UI_ART_SLIDER_TRACK = 134729;
constexpr uint32_t UI_ART_SLIDER_TRACK_DISABLED = 205451;
constexpr uint32_t UI_ART_SLIDER_THUMB = 134730;
constexpr uint32_t UI_ART_SLIDER_THUMB_DISABLED = 205452;

// Names CtlSliderProc as its base; range, value, dragging and notifications are the base's.
void UiSliderProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
