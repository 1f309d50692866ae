// The product's skins of the scrolling view and the scroll bar: arrow cells by the pressed part,
// a tiled track and a framed thumb, 16 units thick.
#pragma once
#include "Engine/Frame/Frame.h"

// Art files: the arrow sheets, then the tracks and thumbs (vertical, horizontal).
constexpr uint32_t UI_ART_SCROLL_ARROWS_V = 134723;
constexpr uint32_t UI_ART_SCROLL_ARROWS_H = 134724;
constexpr uint32_t UI_ART_SCROLL_TRACK_V = 134725;
constexpr uint32_t UI_ART_SCROLL_TRACK_H = 134726;
constexpr uint32_t UI_ART_SCROLL_THUMB_V = 134727;
constexpr uint32_t UI_ART_SCROLL_THUMB_H = 134728;

// Arrow-sheet entries: back and forward at rest, then held.
enum : uint32_t {
    UI_SCROLL_ARROW_BACK,
    UI_SCROLL_ARROW_FORWARD,
    UI_SCROLL_ARROW_BACK_HELD,
    UI_SCROLL_ARROW_FORWARD_HELD,
    UI_SCROLL_ARROW_ENTRIES,
};

// Names CtlViewProc as its base; every bar the view makes wears UiCtlScrollProc.
void UiCtlViewProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// Names CtlScrollProc as its base; also attached above a bar the engine made.
void UiCtlScrollProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
