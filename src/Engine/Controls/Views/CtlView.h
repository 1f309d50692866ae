// The scrolling view: one content frame seen through a clipping viewport, scroll bars made and
// removed by the layout as the content needs them, an optional header above the content, and
// smooth scrolling by a step on arrows, track clicks and the wheel. Control messages the view
// does not know go on to the content, so a caller treats the view as its content.
#pragma once
#include "Engine/Controls/Scroll/CtlScroll.h"

#include <cstdint>

// Creation style: content shorter than the viewport at the bottom (else the top), narrower at
// the right (else the left); the bars' edges; the allowed bars always exist.
constexpr uint32_t CTL_VIEW_BOTTOM = 0x2000;
constexpr uint32_t CTL_VIEW_RIGHT = 0x4000;
constexpr uint32_t CTL_VIEW_HBAR_BOTTOM = 0x8000;
constexpr uint32_t CTL_VIEW_VBAR_LEFT = 0x10000;
constexpr uint32_t CTL_VIEW_VBAR_RIGHT = 0x20000;
constexpr uint32_t CTL_VIEW_HBAR_TOP = 0x40000;
constexpr uint32_t CTL_VIEW_KEEP_BARS = 0x80000;

// Child ids: the viewport (whose child 0 is the content), the header and the bars.
enum : uint32_t {
    CTL_VIEW_CHILD_VIEWPORT = 0,
    CTL_VIEW_CHILD_HEADER = 1,
    CTL_VIEW_CHILD_HBAR = 2,
    CTL_VIEW_CHILD_VBAR = 3,
};

// The view's own commands count down from the top; every other command from 70 up goes to the
// content.
enum : uint32_t {
    CTL_VIEW_GET_HEADER = 0x7fffffff,
    CTL_VIEW_GET_HSCROLL = 0x7ffffffe,
    CTL_VIEW_GET_BAR_PROC = 0x7ffffffd,  // asked of the view's own chain at every layout
    CTL_VIEW_GET_CONTENT = 0x7ffffffc,
    CTL_VIEW_GET_VSCROLL = 0x7ffffffb,
    CTL_VIEW_SHOW_BARS = 0x7ffffffa,
    CTL_VIEW_ENSURE_VISIBLE = 0x7ffffff9,
    CTL_VIEW_SET_HEADER = 0x7ffffff8,
    CTL_VIEW_SET_HSCROLL_POS = 0x7ffffff7,
    CTL_VIEW_SET_STEP = 0x7ffffff6,
    CTL_VIEW_SET_CONTENT = 0x7ffffff5,
    CTL_VIEW_SET_VSCROLL_POS = 0x7ffffff4,
    CTL_VIEW_SHOW_HEADER = 0x7ffffff3,
    CTL_VIEW_LAST_COMMAND = CTL_VIEW_SHOW_HEADER,
};

// Notification to the view's parent when a layout found the content's size changed; the data
// points to a CtlViewSizeChange valid during the call.
constexpr uint32_t CTL_VIEW_NOTIFY_SIZE = 0x7fffffff;

// A child the view creates for its caller (content or header); 0x300 is added to the style.
struct CtlViewChildDesc {
    uint32_t  style;
    FrameProc proc;
    uintptr_t param;
};

// A bar's state; all 0 without the bar.
struct CtlViewScrollInfo {
    uint32_t page;
    int32_t  min, max;
    int32_t  position;
};

struct CtlViewSizeChange {
    Vec2              oldSize;
    CtlViewScrollInfo oldH, oldV;
    Vec2              newSize;
    CtlViewScrollInfo newH, newV;
};

struct CtlViewState {
    int32_t scrollStep;
    FrameId frame;
    int32_t barsShown;
};

void CtlViewProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

FrameId CtlViewGetHeader(FrameId view);
void    CtlViewGetHScroll(FrameId view, CtlViewScrollInfo * out);
FrameId CtlViewGetContent(FrameId view);
void    CtlViewGetVScroll(FrameId view, CtlViewScrollInfo * out);
void    CtlViewShowBars(FrameId view, int show);
// A rectangle in content coordinates; x0 <= x1 and y0 <= y1.
void    CtlViewEnsureVisible(FrameId view, const FrRect * rect);
void    CtlViewSetHeader(FrameId view, uint32_t style, FrameProc proc, uintptr_t param);
void    CtlViewSetHScrollPos(FrameId view, int32_t position);
void    CtlViewSetScrollStep(FrameId view, int32_t step);
void    CtlViewSetContent(FrameId view, uint32_t style, FrameProc proc, uintptr_t param);
void    CtlViewSetScrollPos(FrameId view, int32_t position);
void    CtlViewShowHeader(FrameId view, int show);
