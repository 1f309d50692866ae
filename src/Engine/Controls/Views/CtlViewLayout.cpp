// The scrolling view's layout: header, bars made or removed as the content needs them, their
// pages and ranges, and the content placed in the viewport.
#include "Engine/Controls/Views/CtlViewInternal.h"
#include "Engine/Controls/Ctl.h"

namespace ICtlView {
namespace {

// A content within this much of the room still fits.
constexpr float    TOLERANCE = 0.1f;
// Space left between a bar and what lies beside it, so each bar costs its own thickness plus 4.
constexpr float    BAR_GAP = 4;
constexpr uint32_t HEADER_DOCK = FR_DOCK_TOP | FR_DOCK_FILL_WIDTH | FR_DOCK_CUT_HEIGHT;
constexpr uint32_t FILL_DOCK = FR_DOCK_FILL_WIDTH | FR_DOCK_FILL_HEIGHT;
constexpr uint32_t VBAR_STYLE = FR_STYLE_SIZE_LAYOUT;
constexpr uint32_t HBAR_STYLE = FR_STYLE_SIZE_LAYOUT | CTL_SCROLL_HORIZONTAL;

Vec2 SizeOf(const FrRect & r) {
    return {r.x1 - r.x0, r.y1 - r.y0};
}

struct CBarPlace {
    uint32_t childId;
    uint32_t style;
    uint32_t side;  // the dock edge
    uint32_t dock;  // fill and cut along the other axis
};

// Makes, places or removes one bar; the bar or 0.
FrameId ArrangeBar(FrameId view, const CBarPlace & place, bool wanted, FrameProc skin, int shown, FrRect * room) {
    // Shrinks the caller's room as it places the bar, so the order of calls decides which bar runs
    // the full length of its edge.
    FrameId bar = Child(view, place.childId);
    if (!wanted) {
        if (bar)
            FrDestroy(bar);
        return 0;
    }
    if (!bar) {
        bar = FrCreate(view, place.style, place.childId, CtlScrollProc, 0, nullptr);
        // The skin is attached only when the bar is made; a bar that already exists keeps the
        // procedure it has.
        if (skin)
            FrAttachProc(bar, skin, 0);
    }
    // Hiding the bar skips neither the placement nor the gap below.
    FrShow(bar, shown);
    FrPlaceInRect(bar, place.side | place.dock, room, nullptr);
    FrInsetRect(place.side, room, BAR_GAP);
    return bar;
}

void SetBar(FrameId bar, float room, float content) {
    if (!bar)
        return;
    // The page is the visible room and the range the whole content, rounded up so that its last
    // part can be reached: room 180.4 and content 500.2 give page 180 and range 0 to 501.
    CtlSendMsg77(bar, MathRoundToUnsigned(room));
    const CtlScrollRange range{0, MathCeilToInt(content)};
    CtlSendMsg79(bar, &range);
}

// The size the last layout gave the content: its rectangle follows only in the next pass.
Vec2 PlacedSize(FrameId content) {
    FrPlacement placement;
    FrGetPlacementRecord(content, &placement);
    // With these flags the four values are the rectangle's corners, as FrSetPosition at the end of
    // Layout leaves them; otherwise the frame's present rectangle is used.
    if (placement.flags == (FR_PLACE_LEFT | FR_PLACE_BOTTOM)) {
        const float * v = placement.values;
        return {v[2] - v[0], v[3] - v[1]};
    }
    Vec2 size;
    FrGetRect(content, nullptr, &size, nullptr, nullptr);
    return size;
}

// A free axis, one the content may overflow, is passed as 0 instead of the room.
Vec2 MeasureContent(FrameId content, Vec2 room, bool freeWidth, bool freeHeight) {
    return FrMeasure(content, {freeWidth ? 0 : room.x, freeHeight ? 0 : room.y});
}

} // namespace

void Layout(const FrameMsg * msg, const FrLayoutRecord & record) {
    const FrameId view = msg->frame;
    const FrameId content = Content(view);
    if (!content)
        return;
    const uint32_t style = msg->style;
    const bool vertical = style & (CTL_VIEW_VBAR_LEFT | CTL_VIEW_VBAR_RIGHT);
    const bool horizontal = style & (CTL_VIEW_HBAR_BOTTOM | CTL_VIEW_HBAR_TOP);
    const FrRect whole{0, 0, record.clientWidth, record.clientHeight};

    FrRect room = whole;
    const FrameId header = Child(view, CTL_VIEW_CHILD_HEADER);
    const bool headerShown = header && FrIsVisible(header);
    // Only a trial: the header's height is cut from the room for the first measurement, and room
    // is reset to the whole area below before anything is placed.
    if (headerShown) {
        Vec2 size{0, 0};
        FrMeasureInRect(header, HEADER_DOCK, &room, &size, nullptr);
    }
    Vec2 available = SizeOf(room);
    Vec2 measured = MeasureContent(content, available, horizontal, vertical);

    // The old size and bar states are read before any bar is made, removed or given a new range,
    // because the size notification reports both sides of the change.
    const Vec2 oldSize = PlacedSize(content);
    const CtlViewScrollInfo oldH = ScrollInfo(Child(view, CTL_VIEW_CHILD_HBAR));
    const CtlViewScrollInfo oldV = ScrollInfo(Child(view, CTL_VIEW_CHILD_VBAR));
    room = whole;

    FrameProc skin = nullptr;
    // skin stays null when nobody answers, and ArrangeBar then attaches nothing.
    FrSendMessage(view, CTL_VIEW_GET_BAR_PROC, 0, reinterpret_cast<uintptr_t>(&skin));
    const int shown = State(msg).barsShown;
    const bool keep = style & CTL_VIEW_KEEP_BARS;
    const CBarPlace vplace{CTL_VIEW_CHILD_VBAR, VBAR_STYLE,
                         (style & CTL_VIEW_VBAR_LEFT) ? FR_DOCK_LEFT : FR_DOCK_RIGHT,
                         FR_DOCK_FILL_HEIGHT | FR_DOCK_CUT_WIDTH};
    // The vertical bar takes its edge first, over the full height, beside the header too. With 200
    // available, content of 200.05 gets no bar and 200.2 does.
    const FrameId vbar = ArrangeBar(view, vplace, vertical && (keep || available.y + TOLERANCE < measured.y), skin,
                                    shown, &room);
    const CBarPlace hplace{CTL_VIEW_CHILD_HBAR, HBAR_STYLE,
                         (style & CTL_VIEW_HBAR_BOTTOM) ? FR_DOCK_BOTTOM : FR_DOCK_TOP,
                         FR_DOCK_FILL_WIDTH | FR_DOCK_CUT_HEIGHT};
    const FrameId hbar = ArrangeBar(view, hplace, horizontal && (keep || available.x + TOLERANCE < measured.x), skin,
                                    shown, &room);
    // Placed after the bars, so the header spans only the width they leave.
    if (headerShown)
        FrPlaceInRect(header, HEADER_DOCK, &room, nullptr);

    const Vec2 left = SizeOf(room);
    // A bar that appeared has narrowed the room, so the content is measured again. Now an axis is
    // free only if its bar exists; otherwise the content must adapt to the room.
    if (left.x != available.x || left.y != available.y) {
        available = left;
        measured = MeasureContent(content, available, hbar != 0, vbar != 0);
    }
    SetBar(vbar, available.y, measured.y);
    SetBar(hbar, available.x, measured.x);

    FrPlaceInRect(Viewport(view), FILL_DOCK, &room, nullptr);
    const float x = (style & CTL_VIEW_RIGHT) && measured.x < available.x ? available.x - measured.x : 0;
    // y grows upwards, so 0 is the bottom and the difference aligns the tops: content 500 in a
    // room of 200 gets y -300. Content taller than the room starts at its top even with
    // CTL_VIEW_BOTTOM.
    const float y = (style & CTL_VIEW_BOTTOM) && measured.y < available.y ? 0 : available.y - measured.y;
    FrSetPosition(content, {x, y}, measured);

    // Bars may have come, gone or changed range above, so the offset is taken from them again.
    ApplyOffset(view);
    // The view takes the wheel only while a shown bar exists that it could move.
    const bool wheel = shown && (vbar || hbar);
    FrSetMouseFlags(view, wheel ? FR_MOUSE_WHEEL : 0, wheel ? 0 : FR_MOUSE_WHEEL);

    // The new bar states are read after SetBar, so they match the new size. The record lives on
    // this stack and ends with the call.
    if (measured.x != oldSize.x || measured.y != oldSize.y) {
        CtlViewSizeChange change{oldSize, oldH, oldV, measured, ScrollInfo(hbar), ScrollInfo(vbar)};
        FrNotifyParent(view, CTL_VIEW_NOTIFY_SIZE, 0, reinterpret_cast<uintptr_t>(&change));
    }
}

} // namespace ICtlView
