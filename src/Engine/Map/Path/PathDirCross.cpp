// The directional walk's crossings of the edge a straight run leaves by: into the neighbour
// across a top or bottom edge, through a side's portal onto another path map, or blocked by a
// wall, which the slide then follows.
#include "Engine/Map/Path/PathDirWalker.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/Map.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace IPath {
namespace {

// Decides what happens when the directional walk stands on the edge named by entryEdge.
// PathDirCrossExit either moves the walker into the trapezoid beyond, changing its plane as well
// when a portal is crossed, and returns true, or describes the blocking wall in w.wall and returns
// false. The slide starts from that wall. PathDirOverlaps and PathDirUsablePortal hold the
// neighbour and portal rules, and the slide uses them too, so both agree on what is open.
constexpr float HEIGHT_SLACK = 0.01f;
// A fraction of the side's length, not a distance: on a side 200 units long it allows 2 units past
// either end.
constexpr float PORTAL_SLACK = 0.01f;

void MapLine(const PathDirWalker & w) {
    if (!PathLogAllowed())
        return;
    LogPrintA(LOG_LEVEL_INFO, "PathDir: map=%d (0x%x,0x%x,%d) (0x%08x,0x%08x)", MapGetId(),
              std::bit_cast<uint32_t>(w.start.x), std::bit_cast<uint32_t>(w.start.y), w.start.plane,
              std::bit_cast<uint32_t>(w.asked.x), std::bit_cast<uint32_t>(w.asked.y));
}

// The slide heads for the wall's end that agrees with the direction; a head-on hit, where the dot
// product is 0, goes toward the start.
void Block(PathDirWalker & w, uint32_t side, Vec2 start, Vec2 end) {
    DirWall & wall = w.wall;
    wall.start = start;
    wall.end = end;
    wall.vector = PathMinus(end, start);
    wall.side = side;
    wall.plane = w.plane;
    wall.trapezoid = w.trapezoid;
    wall.towardStart = PathDot(wall.vector, w.direction) <= 0.0f;
}

// Across the top or bottom edge: into the neighbour whose overlap holds the position, else
// blocked by the uncovered stretch.
bool CrossHorizontal(PathDirWalker & w, bool top) {
    const Trapezoid & t = *w.trapezoid;
    const Edge & e = top ? t.top : t.bottom;
    const Trapezoid * n[2];
    float lo[2], hi[2];
    const uint32_t count = PathDirOverlaps(w, w.plane, t, top, n, lo, hi);
    const float x = w.position.x;
    float from = e.xLeft, to = e.xRight;
    // On the seam of two touching overlaps both would match, so the direction picks: with 0..10
    // and 10..20 at x = 10, a positive x direction enters the second.
    if (count == 2 && x == hi[0] && x == lo[1]) {
        w.trapezoid = w.direction.x > 0.0f ? n[1] : n[0];
        return true;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (lo[i] <= x && x <= hi[i]) {
            w.trapezoid = n[i];
            return true;
        }
    }
    // Only the stretch around x without a neighbour is wall. On an edge 0..100 with one overlap
    // 20..60, x = 10 gives 0..20 and x = 80 gives 60..100. This relies on the neighbours being
    // listed from left to right.
    if (count > 0) {
        if (x < lo[0])
            to = lo[0];
        else if (count == 2 && x < lo[1])
            from = hi[0], to = lo[1];
        else
            from = hi[count - 1];
    }
    // Walls run clockwise, the top left to right and the bottom right to left, so the walkable
    // side lies to the right of the vector. The slide's cross product test depends on this.
    if (top)
        Block(w, PATH_EDGE_TOP, {from, e.y}, {to, e.y});
    else
        Block(w, PATH_EDGE_BOTTOM, {to, e.y}, {from, e.y});
    return false;
}

bool CrossSide(PathDirWalker & w, bool left) {
    const Trapezoid & t = *w.trapezoid;
    if (const Portal * partner = PathDirUsablePortal(w, w.plane, t, left)) {
        const PathMap & other = PathMapOf(w, partner->ownMap);
        for (uint32_t k = 0; k < partner->runLength; ++k) {
            const Trapezoid * n = PathNeighbour(other, other.trapezoidList[partner->run + k]);
            if (!n)
                continue;
            // The side of N that faces this one: its right side when leaving by the left.
            const Vec2 a = left ? Vec2{n->top.xRight, n->top.y} : Vec2{n->top.xLeft, n->top.y};
            const Vec2 b = left ? Vec2{n->bottom.xRight, n->bottom.y} : Vec2{n->bottom.xLeft, n->bottom.y};
            const Vec2 ab = PathMinus(b, a);
            const float squared = PathDot(ab, ab);
            // Projects the position onto the facing side, 0 at its top and 1 at its bottom. A side
            // of no length gives 0 and is accepted.
            const float along = squared > 0.0f ? PathDot(PathMinus(w.position, a), ab) / squared : 0.0f;
            if (along >= -PORTAL_SLACK && along <= 1.0f + PORTAL_SLACK) {
                // Plane and trapezoid change before the emit because the point records both.
                w.plane = partner->ownMap;
                w.trapezoid = n;
                PathDirEmit(w);
                return true;
            }
        }
    }
    if (left)
        Block(w, PATH_EDGE_LEFT, {t.bottom.xLeft, t.bottom.y}, {t.top.xLeft, t.top.y});
    else
        Block(w, PATH_EDGE_RIGHT, {t.top.xRight, t.top.y}, {t.bottom.xRight, t.bottom.y});
    return false;
}

} // namespace

bool PathDirCrossExit(PathDirWalker & w) {
    switch (w.entryEdge) {
    case PATH_EDGE_TOP: return CrossHorizontal(w, true);
    case PATH_EDGE_BOTTOM: return CrossHorizontal(w, false);
    case PATH_EDGE_LEFT: return CrossSide(w, true);
    default: return CrossSide(w, false);
    }
}

// Missing neighbours are skipped and the results packed, so n[0] may come from the second slot;
// read only the first count entries.
uint32_t PathDirOverlaps(const PathDirWalker & w, uint32_t plane, const Trapezoid & t, bool top, const Trapezoid * n[2],
                         float lo[2], float hi[2]) {
    const PathMap & map = PathMapOf(w, plane);
    const Edge & e = top ? t.top : t.bottom;
    uint32_t count = 0;
    for (const uint32_t local : top ? t.above : t.below) {
        const Trapezoid * x = PathNeighbour(map, local);
        if (!x)
            continue;
        const Edge & shared = top ? x->bottom : x->top;
        // A height mismatch is only logged; the overlap is still used.
        if (std::fabs(shared.y - e.y) >= HEIGHT_SLACK)
            MapLine(w);
        n[count] = x;
        lo[count] = std::max(e.xLeft, shared.xLeft);
        hi[count] = std::min(e.xRight, shared.xRight);
        ++count;
    }
    return count;
}

// Returns the partner, the portal as seen from the other path map, so its ownMap is the plane
// being entered. Null means the side acts as a wall: no portal, an index out of range, no partner,
// or a plane whose disabled bit 0 is set.
const Portal * PathDirUsablePortal(const PathDirWalker & w, uint32_t plane, const Trapezoid & t, bool left) {
    const uint16_t index = left ? t.leftPortal : t.rightPortal;
    const PathMap & map = PathMapOf(w, plane);
    if (index == PATH_WALL || index >= map.portals.size())
        return nullptr;
    const Portal & portal = map.portals[index];
    if (portal.partner == PATH_NONE || portal.otherMap >= w.object->set.pathMaps.size() ||
        (w.object->disabled[portal.otherMap] & 1))
        return nullptr;
    const PathMap & other = w.object->set.pathMaps[portal.otherMap];
    return portal.partner < other.portals.size() ? &other.portals[portal.partner] : nullptr;
}

} // namespace IPath
