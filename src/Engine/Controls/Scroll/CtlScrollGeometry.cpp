// The scroll bar's geometry: arrows, track and thumb from the drawn size, the hit test and the
// position a thumb drag asks for.
#include "Engine/Controls/Scroll/CtlScrollState.h"
#include "Base/rtl/Mem.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace ICtlScroll {
namespace {

// Floor for the thumb's length; Geometry goes below it when the track is shorter than 64, where
// half the track is taken instead.
constexpr float MIN_THUMB = 32;

// Track from y = a (forward end) up to y = b; positions grow downwards.
class CVertical final : public CtlScrollState {
public:
    FrRect ForwardArrowRect(float a) const override { return {0, 0, width, a}; }
    FrRect BackArrowRect(float b) const override { return {0, b, width, height}; }
    FrRect Band(float from, float to) const override { return {0, std::min(from, to), width, std::max(from, to)}; }
    bool   LiesBeyond(float p, float q) const override { return p > q; }
    // Half the height caps the arrow so the two never overlap: at height 20 with an arrow length
    // of 16, a is 10, TrackEnd gives 10 and the track has no length.
    float  ArrowCoord(float arrowLength) const override { return std::min(height / 2, arrowLength); }
    float  TrackEnd(float a) const override { return height - a; }
    float  ThumbEnd(float start, float length) const override { return start - length; }
    float  ThumbStart(float b, float step, float pos) const override { return b - step * pos; }
    // The mouse plus the grab distance is the thumb's back edge. The limits keep the whole thumb
    // between a and b.
    float  DraggedStart(float a, float b, float length) const override {
        return std::min(b, std::max(mouse + grab, a + length));
    }
    float FromTrackEnd(float b, float coordinate) const override { return b - coordinate; }
};

// Track from x = b (back end) to x = a; positions grow to the right.
class CHorizontal final : public CtlScrollState {
public:
    FrRect ForwardArrowRect(float a) const override { return {a, 0, width, height}; }
    FrRect BackArrowRect(float b) const override { return {0, 0, b, height}; }
    FrRect Band(float from, float to) const override { return {std::min(from, to), 0, std::max(from, to), height}; }
    bool   LiesBeyond(float p, float q) const override { return p < q; }
    // Here a is the left edge of the forward arrow, so it is the larger coordinate: width 100 and
    // arrow length 16 give a = 84 and b = 16.
    float  ArrowCoord(float arrowLength) const override { return std::max(width - arrowLength, width / 2); }
    float  TrackEnd(float a) const override { return width - a; }
    float  ThumbEnd(float start, float length) const override { return start + length; }
    float  ThumbStart(float b, float step, float pos) const override { return b + step * pos; }
    float  DraggedStart(float a, float b, float length) const override {
        return std::max(b, std::min(mouse - grab, a - length));
    }
    float FromTrackEnd(float b, float coordinate) const override { return coordinate - b; }
};

// The span as a wide number: max - min + 1 does not fit 32 bits for the widest ranges.
int64_t Span(const CtlScrollState & state) {
    return int64_t(state.max) - state.min + 1;
}

// Equality counts as fitting, because a page as long as the span leaves one position. Geometry
// relies on this: past the test, span - page is at least 1 and can be divided by.
bool PageFits(uint32_t page, int64_t span) {
    return int64_t(page) >= span;
}

} // namespace

// The object is constructed in a block from ALLOC, so a plain delete does not match it; the caller
// owns the result.
CtlScrollState * CreateState(FrameId frame, bool horizontal) {
    CtlScrollState * state = horizontal ? static_cast<CtlScrollState *>(new (ALLOC(sizeof(CHorizontal), 0)) CHorizontal)
                                        : new (ALLOC(sizeof(CVertical), 0)) CVertical;
    state->frame = frame;
    state->orientation = horizontal ? 0 : 1;
    return state;
}

CGeometry Geometry(const CtlScrollState & state, uint32_t style) {
    // The zeros matter: an arrow length still 0 after the query means square arrows, as long as
    // the bar is thick.
    CtlScrollSizes sizes{0, 0};
    FrSendMessage(state.frame, CTL_SCROLL_GET_SIZES, reinterpret_cast<uintptr_t>(&sizes), 0);
    const float thickness = state.orientation ? state.width : state.height;
    CGeometry g{};
    g.a = state.ArrowCoord(sizes.arrowLength != 0 ? sizes.arrowLength : thickness);
    g.b = state.TrackEnd(g.a);
    // b is above a on a vertical bar but left of it on a horizontal one, hence the absolute value.
    const float track = std::fabs(g.b - g.a);
    const int64_t span = Span(state);
    if (PageFits(state.page, span)) {
        g.thumbLength = track;
        g.step = 0;
    } else {
        // With range 0..99, page 10 and track 200 the share is 20, so the thumb is raised to 32
        // and the step becomes (200 - 32) / 90, about 1.87. The divisor is the number of moves
        // from the first position to the last.
        const float proportional = float(state.page) / float(span) * track;
        g.thumbLength = proportional >= MIN_THUMB ? proportional : std::min(track / 2, MIN_THUMB);
        g.step = (track - g.thumbLength) / float(span - state.page);
    }
    // During a drag the thumb follows the mouse and the stored position is ignored, so it does not
    // jump between whole positions.
    if (state.pressed == CTL_SCROLL_PART_THUMB) {
        g.thumbStart = state.DraggedStart(g.a, g.b, g.thumbLength);
    } else {
        int64_t position = state.position;
        // Mirrors the position in 64 bits, as the sum may leave the 32-bit range. With range 0..99
        // and page 10, position 0 is drawn where 90 would be.
        if (style & CTL_SCROLL_REVERSED)
            position = int64_t(state.max) + state.min + 1 - state.page - position;
        g.thumbStart = state.ThumbStart(g.b, g.step, float(position));
    }
    g.thumbEnd = state.ThumbEnd(g.thumbStart, g.thumbLength);
    return g;
}

uint32_t HitTest(CtlScrollState & state, uint32_t style, float c) {
    const float length = state.orientation ? state.height : state.width;
    if (c < 0 || c > length)
        return CTL_SCROLL_PART_NONE;
    const CGeometry g = Geometry(state, style);
    // The comparisons are strict, so a point exactly on a or b belongs to the track or thumb, not
    // to an arrow.
    if (state.LiesBeyond(c, g.b))
        return CTL_SCROLL_PART_BACK;
    if (state.LiesBeyond(g.a, c))
        return CTL_SCROLL_PART_FORWARD;
    if (state.LiesBeyond(c, g.thumbStart))
        return CTL_SCROLL_PART_PAGE_BACK;
    if (state.LiesBeyond(g.thumbEnd, c))
        return CTL_SCROLL_PART_PAGE_FORWARD;
    // Distance from the thumb's back edge to the press. DraggedStart adds it back, so the thumb
    // keeps its place under the mouse.
    state.grab = std::fabs(g.thumbStart - c);
    return CTL_SCROLL_PART_THUMB;
}

int32_t DragPosition(const CtlScrollState & state, uint32_t style, float coordinate) {
    const CGeometry g = Geometry(state, style);
    const float v = state.FromTrackEnd(g.b, coordinate);
    // Taking off the grab gives the back edge's distance from the track end: v = 50, grab 10 and
    // step 2 ask for position 20. A step of 0 must not divide.
    int64_t position = g.step > 0 ? MathRoundToInt((v - state.grab) / g.step) : 0;
    if (style & CTL_SCROLL_REVERSED)
        position = int64_t(state.max) - state.page + state.min - position + 1;
    // Saturates before narrowing; a far drag would otherwise wrap to the opposite sign.
    const int64_t clamped = std::clamp<int64_t>(position, INT32_MIN, INT32_MAX);
    return Clamp(int32_t(clamped), state.page, state.min, state.max);
}

// Signed comparisons against the range: a negative minimum keeps positions below zero.
int32_t Clamp(int32_t position, uint32_t page, int32_t min, int32_t max) {
    const int64_t span = int64_t(max) - min + 1;
    if (PageFits(page, span))
        return min;
    // The last position puts the page's end on max: 0..99 with page 10 ends at 90.
    const int64_t last = int64_t(max) - page + 1;
    return int32_t(std::clamp<int64_t>(position, min, last));
}

} // namespace ICtlScroll

CtlScrollState::~CtlScrollState() = default;
