// Inside the scroll bar: its state, one class per orientation, and the geometry of its parts
// from the size last drawn.
#pragma once
#include "Engine/Controls/Scroll/CtlScroll.h"

// A running animated scroll: the signed units to move and the seconds gone.
struct CtlScrollAnim {
    int32_t total;
    float   elapsed;
};

// The virtual operations say how one axis maps to rectangles and which way is back: on a
// vertical bar back is up (larger y), on a horizontal one left.
class CtlScrollState {
public:
    virtual ~CtlScrollState();
    // Part 1 from the arrow coordinate `a`; part 2 from the track end `b`.
    virtual FrRect ForwardArrowRect(float a) const = 0;
    virtual FrRect BackArrowRect(float b) const = 0;
    // The full thickness between two coordinates along the axis.
    virtual FrRect Band(float from, float to) const = 0;
    // Whether `p` lies further back than `q`.
    virtual bool   LiesBeyond(float p, float q) const = 0;
    virtual float  ArrowCoord(float arrowLength) const = 0;
    virtual float  TrackEnd(float a) const = 0;
    virtual float  ThumbEnd(float start, float length) const = 0;
    // The thumb's back edge for a position (in units of `step`), or while dragged.
    virtual float  ThumbStart(float b, float step, float position) const = 0;
    virtual float  DraggedStart(float a, float b, float thumbLength) const = 0;
    // The distance along the axis from the track end `b` forwards to the coordinate.
    virtual float  FromTrackEnd(float b, float coordinate) const = 0;

    uint32_t        pressed = 0;
    FrameId         frame = 0;
    float           width = 0, height = 0;
    float           mouse = 0;
    uint32_t        page = 0;
    int32_t         position = 0;
    int32_t         min = 0, max = 0;
    int32_t         orientation = 0;  // 1 vertical, 0 horizontal: the size component of the axis
    CtlScrollAnim * anim = nullptr;
    float           grab = 0;
};

namespace ICtlScroll {

CtlScrollState * CreateState(FrameId frame, bool horizontal);

// Where the parts lie for the stored size, range, page and position.
struct CGeometry {
    float a, b;
    float thumbLength;
    float step;  // length per position unit, 0 when everything fits
    float thumbStart, thumbEnd;
};
CGeometry Geometry(const CtlScrollState & state, uint32_t style);
// The part under a coordinate along the axis; on the thumb the grab offset is stored.
uint32_t  HitTest(CtlScrollState & state, uint32_t style, float coordinate);
// The clamped position a drag of the thumb to that coordinate asks for.
int32_t   DragPosition(const CtlScrollState & state, uint32_t style, float coordinate);
int32_t   Clamp(int32_t position, uint32_t page, int32_t min, int32_t max);

} // namespace ICtlScroll
