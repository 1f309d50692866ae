// The window place handle: a popup laid over a sibling window (the target) while the player
// places the windows; dragging, resizing or nudging it with the arrow keys moves the target and
// stores its placement in the window preferences.
#pragma once
#include "Engine/Frame/Frame.h"

// Broadcasts of the options window the handle follows: the customising page shown (1) or hidden
// (0), and closed (the handles go).
enum : uint32_t {
    UI_MSG_CUSTOMIZE_CLOSED = 0x10000174,
    UI_MSG_OPTIONS_CUSTOMIZE_ACTIVE = 0x10000175,
};

// The creation parameter points to this record.
struct UiPlaceTarget {
    uint32_t childId;  // the target: the sibling with this child id
    uint32_t slot;     // its window-placement preference
};

// Handle squares are this many units on a side, centred on the rectangle's points.
constexpr float UI_PLACE_SQUARE = 8;

// The hit code of a point of a rectangle of that size: a handle square (4-11, FR_HIT_UPPER_LEFT
// to FR_HIT_LEFT), else the move area (12), else none.
uint32_t UiCtlPlaceHitCode(float x, float y, float width, float height);

void UiCtlPlaceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
