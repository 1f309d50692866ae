// The two-dimensional BSP of a zone's edges: exact point and circle tests, and the segment
// classification the coverage grids are made from. Uses the base library alone (it also builds
// natively, where it is measured against a geometry library).
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"

#include <cstdint>

struct ZnBspNode {
    float   x, y;    // a point of the edge's line
    float   dx, dy;  // the edge's direction
    int32_t front;   // node index, or ZN_BSP_LEAF: inside
    int32_t back;    // node index, or ZN_BSP_LEAF: outside
};
static_assert(sizeof(ZnBspNode) == 24);

constexpr int32_t ZN_BSP_LEAF = -1;
// The shuffle's generator is seeded with the minimal-standard generator's value for 0.
constexpr uint32_t ZN_BSP_SEED = 123459876;

enum ZnSegmentClass : uint32_t {
    ZN_SEGMENT_OUTSIDE = 0,
    ZN_SEGMENT_INSIDE = 1,
    ZN_SEGMENT_MIXED = 2,
};

// Appends the nodes of a closed polygon of at least 3 vertices whose inside lies on the front
// side of its edges (clockwise with y up); returns the root's index.
int32_t ZnBspBuild(const Vec2 * vertices, uint32_t count, TArray<ZnBspNode> * nodes);
bool    ZnBspContainsPoint(const ZnBspNode * nodes, int32_t root, Vec2 point);
// Conservative: a circle near an edge line whose node has a leaf on either side is not inside.
bool    ZnBspContainsCircle(const ZnBspNode * nodes, int32_t root, Vec2 centre, float radius);
ZnSegmentClass ZnBspClassifySegment(const ZnBspNode * nodes, int32_t root, Vec2 from, Vec2 to);
