// The scroll bar: a strip with an arrow at each end and a thumb on a track between them. It
// holds a position inside a range with a page size and tells its parent what the user asked for
// (a line, a page or a new position); the parent writes the position back with
// CTL_SCROLL_SET_POS. Vertical positions grow downwards, horizontal ones to the right.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// Creation style: horizontal (else vertical); reversed (every forward/back code swapped, the
// thumb mirrored); arrows only (no track or thumb, the length never stretched).
constexpr uint32_t CTL_SCROLL_HORIZONTAL = 0x2000;
constexpr uint32_t CTL_SCROLL_REVERSED = 0x4000;
constexpr uint32_t CTL_SCROLL_ARROWS_ONLY = 0x8000;

// Commands. 70 the bar sends to its own chain with a zeroed CtlScrollSizes for a skin to fill.
enum : uint32_t {
    CTL_SCROLL_GET_SIZES = 70,
    CTL_SCROLL_GET_PRESSED = 71,  // result int32: the pressed part
    CTL_SCROLL_GET_PAGE = 72,     // result uint32
    CTL_SCROLL_GET_POS = 73,      // result int32
    CTL_SCROLL_GET_RANGE = 74,    // result CtlScrollRange
    CTL_SCROLL_ANIMATE = 75,      // data: signed count of units
    CTL_SCROLL_SHOW_SPAN = 76,    // data: pointer to CtlScrollRange {first, last}
    CTL_SCROLL_SET_PAGE = 77,     // data: page (0 stores 1)
    CTL_SCROLL_SET_POS = 78,      // data: position, clamped; no notification
    CTL_SCROLL_SET_RANGE = 79,    // data: pointer to CtlScrollRange
};

// Parts: also the background kinds of the drawn parts (1 and 2 arrows, 3 track, 4 thumb).
enum : uint32_t {
    CTL_SCROLL_PART_NONE = 0,
    CTL_SCROLL_PART_FORWARD = 1,     // bottom or right arrow
    CTL_SCROLL_PART_BACK = 2,        // top or left arrow
    CTL_SCROLL_PART_PAGE_FORWARD = 3,
    CTL_SCROLL_PART_PAGE_BACK = 4,
    CTL_SCROLL_PART_THUMB = 5,
};
constexpr uint32_t CTL_SCROLL_KIND_TRACK = 3;
constexpr uint32_t CTL_SCROLL_KIND_THUMB = 4;

// Notifications to the parent; the value of CTL_SCROLL_NOTIFY_POS is the clamped position.
enum : uint32_t {
    CTL_SCROLL_NOTIFY_LINE_FORWARD = 6,
    CTL_SCROLL_NOTIFY_LINE_BACK = 7,
    CTL_SCROLL_NOTIFY_PAGE_FORWARD = 8,
    CTL_SCROLL_NOTIFY_PAGE_BACK = 9,
    CTL_SCROLL_NOTIFY_POS = 10,
};

// Content layers: the thumb, and the track with the arrows.
constexpr uint32_t CTL_SCROLL_THUMB_LAYER = 5;
constexpr uint32_t CTL_SCROLL_TRACK_LAYER = 4;

struct CtlScrollSizes {
    float thickness;
    float arrowLength;
};

struct CtlScrollRange {
    int32_t min, max;
};

void CtlScrollProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Command 74's answer.
void CtlQueryPair74(FrameId frame, CtlScrollRange * out);
// Whether the page is smaller than the range: there is something to scroll.
bool CtlScrollCanScroll(FrameId bar);
