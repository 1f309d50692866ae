// Docking helpers: a child docked inside a working rectangle, which then loses what the child took.
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

namespace IFrame {
namespace {

// Works out a child's size and position inside a rectangle, then shrinks that rectangle so that
// the next child gets what is left. FrPlaceInRect and FrMeasureInRect share Dock, and differ in
// whether the frame is really moved. The rectangle is changed in both cases, so a measuring pass
// needs its own copy if the placing pass is to start from the same one. y grows upwards: y0 is the
// bottom edge.
constexpr uint32_t LIMIT_WIDTH_FIXED = 0x1;
constexpr uint32_t LIMIT_WIDTH_MAX = 0x2;
constexpr uint32_t LIMIT_WIDTH_MIN = 0x4;
constexpr uint32_t LIMIT_HEIGHT_FIXED = 0x8;
constexpr uint32_t LIMIT_HEIGHT_MAX = 0x10;
constexpr uint32_t LIMIT_HEIGHT_MIN = 0x20;
constexpr uint32_t LIMIT_FLAGS_END = 0x40;

// One axis of the size: filled, fixed, at most, at least, else measured.
float AxisSize(bool fill, float rectSize, uint32_t limits, uint32_t fixed, uint32_t most, uint32_t least, float record,
               float measured) {
    // The order of the tests is the precedence: fill beats every limit, and a maximum beats a
    // minimum when both flags are set.
    if (fill)
        return rectSize;
    if (limits & fixed)
        return record;
    if (limits & most)
        return std::min(record, measured);
    if (limits & least)
        return std::max(record, measured);
    return measured;
}

// Where the frame goes within the rectangle, and the rectangle cut; the size it took.
Vec2 Dock(FrameId id, uint32_t flags, FrRect * rect, FrPlaceLimits * limits, bool place) {
    CFrame * frame = FrMsgGetFrame(id);
    ASSERT(rect);
    ASSERT(rect->x0 <= rect->x1 && rect->y0 <= rect->y1);
    FrPlaceLimits none{};
    FrPlaceLimits & record = limits ? *limits : none;
    ASSERT(record.flags < LIMIT_FLAGS_END);
    const float rectWidth = rect->x1 - rect->x0;
    const float rectHeight = rect->y1 - rect->y0;
    const bool fillWidth = flags & FR_DOCK_FILL_WIDTH;
    const bool fillHeight = flags & FR_DOCK_FILL_HEIGHT;
    const Vec2 available{(record.flags & LIMIT_WIDTH_FIXED) ? record.width : rectWidth,
                         (record.flags & LIMIT_HEIGHT_FIXED) ? record.height : rectHeight};
    Vec2 measured{0, 0};
    const bool widthFixed = fillWidth || (record.flags & LIMIT_WIDTH_FIXED);
    const bool heightFixed = fillHeight || (record.flags & LIMIT_HEIGHT_FIXED);
    // Measuring is skipped when fill or a fixed limit settles both axes, since AxisSize would not
    // use the result.
    if (!widthFixed || !heightFixed)
        measured = Measure(frame, available);
    const float width = AxisSize(fillWidth, rectWidth, record.flags, LIMIT_WIDTH_FIXED, LIMIT_WIDTH_MAX,
                                 LIMIT_WIDTH_MIN, record.width, measured.x);
    const float height = AxisSize(fillHeight, rectHeight, record.flags, LIMIT_HEIGHT_FIXED, LIMIT_HEIGHT_MAX,
                                  LIMIT_HEIGHT_MIN, record.height, measured.y);

    float x = 0;
    if (flags & (FR_DOCK_LEFT | FR_DOCK_FILL_WIDTH))
        x = rect->x0;
    else if (flags & FR_DOCK_RIGHT)
        x = rect->x1 - width;
    else if (flags & FR_DOCK_CENTER)
        x = rect->x0 + (rectWidth - width) / 2;
    else
        FATAL("No horizontal placement flags were specified.");
    float y = 0;
    if (flags & (FR_DOCK_BOTTOM | FR_DOCK_FILL_HEIGHT))
        y = rect->y0;
    else if (flags & FR_DOCK_TOP)
        y = rect->y1 - height;
    else if (flags & FR_DOCK_CENTER)
        y = rect->y0 + (rectHeight - height) / 2;
    else
        FATAL("No vertical placement flags were specified.");

    if (place)
        FrSetPosition(id, {x, y}, {width, height});
    // The position was taken from the uncut rectangle, so cutting comes after placing. A filling
    // child leaves a rectangle of no width at its middle, 0 to 100 becoming 50 to 50, which still
    // passes the order assertion of the next call. Otherwise FrInsetRect needs a left or right
    // flag and asserts on a child that is only centred.
    if (flags & FR_DOCK_CUT_WIDTH) {
        if (fillWidth)
            rect->x0 = rect->x1 = (rect->x0 + rect->x1) / 2;
        else
            FrInsetRect(flags & (FR_DOCK_LEFT | FR_DOCK_RIGHT), rect, width);
    }
    if (flags & FR_DOCK_CUT_HEIGHT) {
        if (fillHeight)
            rect->y0 = rect->y1 = (rect->y0 + rect->y1) / 2;
        else
            FrInsetRect(flags & (FR_DOCK_BOTTOM | FR_DOCK_TOP), rect, height);
    }
    // Only the result fields are written, so the same limits can serve for another child.
    if (limits) {
        limits->x = x;
        limits->y = y;
        limits->resultWidth = width;
        limits->resultHeight = height;
    }
    return {width, height};
}

} // namespace
} // namespace IFrame

// Returns the width the child took; its height is available only through the limits' resultHeight.
float FrPlaceInRect(FrameId frame, uint32_t flags, FrRect * rect, FrPlaceLimits * limits) {
    return IFrame::Dock(frame, flags, rect, limits, true).x;
}

// Adds to the size the caller passes in, so it should start at zero. A cut axis sums the children
// and an uncut one keeps the largest: 30 by 20 and then 40 by 10, both cutting height, give 40 by
// 30.
void FrMeasureInRect(FrameId frame, uint32_t flags, FrRect * rect, Vec2 * size, FrPlaceLimits * limits) {
    ASSERT(size);
    const Vec2 used = IFrame::Dock(frame, flags, rect, limits, false);
    size->x = (flags & FR_DOCK_CUT_WIDTH) ? size->x + used.x : std::max(size->x, used.x);
    size->y = (flags & FR_DOCK_CUT_HEIGHT) ? size->y + used.y : std::max(size->y, used.y);
}

// Each moved edge stops at the opposite one, so too large an amount empties the rectangle instead
// of turning it inside out: 15 off the left of 0 to 10 gives 10 to 10.
void FrInsetRect(uint32_t flags, FrRect * rect, float amount) {
    ASSERT(rect);
    ASSERT(flags & (FR_DOCK_BOTTOM | FR_DOCK_LEFT | FR_DOCK_RIGHT | FR_DOCK_TOP));
    if (flags & FR_DOCK_BOTTOM)
        rect->y0 = std::min(rect->y0 + amount, rect->y1);
    if (flags & FR_DOCK_LEFT)
        rect->x0 = std::min(rect->x0 + amount, rect->x1);
    if (flags & FR_DOCK_RIGHT)
        rect->x1 = std::max(rect->x1 - amount, rect->x0);
    if (flags & FR_DOCK_TOP)
        rect->y1 = std::max(rect->y1 - amount, rect->y0);
}

void FrInsetAdjust(uint32_t flags, FrRect * rect, float amount, Vec2 * size) {
    ASSERT(rect && size);
    const FrRect old = *rect;
    FrInsetRect(flags, rect, amount);
    // Counts what the edges really moved, not the amount asked for: 15 taken from a width of 10
    // adds 10.
    size->x += (old.x1 - rect->x1) + (rect->x0 - old.x0);
    size->y += (old.y1 - rect->y1) + (rect->y0 - old.y0);
}
