// Point location over the query graph of a path map: exact, within a 50-unit buffer, and the move
// of a buffered point onto the trapezoid found.
#include "Engine/Map/PathData.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace IPath {
namespace {

constexpr uint32_t LOOP_GUARD = 50000;  // the visit that stops a search
constexpr float    BUFFER = 50.0f;
constexpr float    BUFFER_SQUARED = BUFFER * BUFFER;
// How far MoveOnto pulls the ends of a horizontal edge inward before it projects onto the slanted
// sides.
constexpr float    INSET = 0.01f;

float Cross(Vec2 u, Vec2 w) { return u.x * w.y - u.y * w.x; }

// The y test is strict and the side tests count zero as held, so a point on a slanted side passes
// while one on the top or bottom edge fails. The negated y test also turns a NaN y away.
bool Holds(const Trapezoid & t, Vec2 p) {
    if (!(t.bottom.y < p.y && p.y < t.top.y))
        return false;
    const Vec2 tl = {t.top.xLeft, t.top.y}, bl = {t.bottom.xLeft, t.bottom.y};
    const Vec2 tr = {t.top.xRight, t.top.y}, br = {t.bottom.xRight, t.bottom.y};
    return Cross({bl.x - tl.x, bl.y - tl.y}, {p.x - tl.x, p.y - tl.y}) >= 0.0f &&
           Cross({br.x - tr.x, br.y - tr.y}, {p.x - tr.x, p.y - tr.y}) <= 0.0f;
}

// Projects p onto the segment and keeps the foot between the ends. A zero-length segment, or a NaN
// t, falls back to s.
float SegmentDistanceSquared(Vec2 p, Vec2 s, Vec2 e) {
    const Vec2 d = {e.x - s.x, e.y - s.y};
    float length = d.x * d.x + d.y * d.y;
    Vec2 nearest = s;
    if (length > 0.0f) {
        const float t = ((p.x - s.x) * d.x + (p.y - s.y) * d.y) * MathFastRecip(length);
        if (t > 1.0f)
            nearest = e;
        else if (t >= 0.0f)
            nearest = {s.x + t * d.x, s.y + t * d.y};
    }
    return (p.x - nearest.x) * (p.x - nearest.x) + (p.y - nearest.y) * (p.y - nearest.y);
}

// Zero inside, otherwise the squared distance to the nearest of the four sides. A point on the top
// or bottom edge fails Holds and gets its value from the edge distances instead.
float DistanceSquared(const Trapezoid & t, Vec2 p) {
    if (Holds(t, p))
        return 0.0f;
    const Vec2 tl = {t.top.xLeft, t.top.y}, tr = {t.top.xRight, t.top.y};
    const Vec2 br = {t.bottom.xRight, t.bottom.y}, bl = {t.bottom.xLeft, t.bottom.y};
    return std::min({SegmentDistanceSquared(p, tl, tr), SegmentDistanceSquared(p, tr, br),
                     SegmentDistanceSquared(p, br, bl), SegmentDistanceSquared(p, bl, tl)});
}

const Trapezoid * Leaf(const PathMap & map, NodeRef ref) {
    return &map.trapezoids[map.leafNodes[NodeIndex(ref)]];
}

uint32_t NodeId(const PathMap & map, NodeRef ref) {
    // Numbers a map's nodes in one run, kind by kind, so one visited set can take them together.
    // With 10 segment nodes and 4 vertex nodes, index 2 of kind 2 becomes firstNodeId + 16.
    const uint32_t firsts[3] = {0, uint32_t(map.segmentNodes.size()),
                                uint32_t(map.segmentNodes.size() + map.vertexNodes.size())};
    return map.firstNodeId + firsts[NodeKind(ref)] + NodeIndex(ref);
}

// The point nearest to p on a side from `first` to `second`, y kept within the side.
Vec2 OntoSide(Vec2 p, Vec2 first, Vec2 second) {
    const Vec2 d = {second.x - first.x, second.y - first.y};
    const float length = d.x * d.x + d.y * d.y;
    Vec2 q = first;
    if (length > 0.0f) {
        const float t = ((p.x - first.x) * d.x + (p.y - first.y) * d.y) / length;
        q = t <= 0.0f ? first : t >= 1.0f ? second : Vec2{first.x + t * d.x, first.y + t * d.y};
    }
    // Rounding in the interpolation can carry y just past an end of the side.
    q.y = std::clamp(q.y, std::min(first.y, second.y), std::max(first.y, second.y));
    return q;
}

Vec2 MoveOnto(const Trapezoid & t, Vec2 p) {
    float best = std::numeric_limits<float>::infinity();
    Vec2 result = p;
    const auto offer = [&](Vec2 q) {
        const float d = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
        // Strict, so on a tie the earlier offer stays: top, bottom, right, then left.
        if (d < best)
            best = d, result = q;
    };
    // The import keeps xLeft <= xRight on both edges.
    offer({std::clamp(p.x, t.top.xLeft, t.top.xRight), t.top.y});
    offer({std::clamp(p.x, t.bottom.xLeft, t.bottom.xRight), t.bottom.y});
    Vec2 tl = {t.top.xLeft, t.top.y}, tr = {t.top.xRight, t.top.y};
    Vec2 bl = {t.bottom.xLeft, t.bottom.y}, br = {t.bottom.xRight, t.bottom.y};
    // Off the corners, so that the point lands inside rather than on a neighbour's edge.
    if (tr.x - tl.x >= 2 * INSET)
        tl.x += INSET, tr.x -= INSET;
    // Each edge is inset on its own, and one narrower than 0.02 keeps its corners, which would
    // otherwise swap places. An edge from 0 to 10 becomes 0.01 to 9.99.
    if (br.x - bl.x >= 2 * INSET)
        br.x -= INSET, bl.x += INSET;
    offer(OntoSide(p, tr, br));
    offer(OntoSide(p, tl, bl));
    return result;
}

void LoopExceeded(const char * what) {
    LogPrintA(LOG_LEVEL_INFO, "Path: %s loop count exceeded", what);
}

} // namespace
} // namespace IPath

using namespace IPath;

// Walks the query graph depth first and returns the first leaf popped, without testing the point
// against that trapezoid. Null means a plane out of range, branches that all ended in PATH_NONE,
// or the loop guard.
const Trapezoid * PathFindTrapezoid(PathObject * object, const PathPoint & point) {
    ASSERT(object);
    if (point.plane >= object->set.pathMaps.size())
        return nullptr;
    const PathMap & map = object->set.pathMaps[point.plane];
    std::vector<NodeRef> & stack = object->locateStack;
    stack.assign(1, map.root);
    for (uint32_t visits = 1; !stack.empty(); ++visits) {
        if (visits == LOOP_GUARD) {
            LoopExceeded("FindTrapezoid");
            return nullptr;
        }
        const NodeRef ref = stack.back();
        stack.pop_back();
        if (ref == PATH_NONE)
            continue;
        switch (NodeKind(ref)) {
        case QUERY_NODE_LEAF:
            return Leaf(map, ref);
        case QUERY_NODE_VERTEX: {
            const VertexNode & v = map.vertexNodes[NodeIndex(ref)];
            const float d = point.y - v.vertex.y, e = point.x - v.vertex.x;
            // Height decides first and x breaks a tie: for a vertex at (5, 10), the point (7, 10)
            // goes above and (3, 10) below.
            if (d > 0.0f || (d == 0.0f && e > 0.0f)) {
                stack.push_back(v.above);
            } else if (d == 0.0f && e == 0.0f) {
                // On the vertex itself both branches are kept. The one pushed last is popped
                // first, so below is tried only if above yields no leaf.
                stack.push_back(v.below);
                stack.push_back(v.above);
            } else {
                stack.push_back(v.below);  // below, and a NaN
            }
            break;
        }
        default: {
            const SegmentNode & s = map.segmentNodes[NodeIndex(ref)];
            // The sign of direction × (point − a): with a at the origin and direction (1, 0), the
            // point (0, 3) gives 3 and goes left.
            const float c = (point.y - s.a.y) * s.direction.x - (point.x - s.a.x) * s.direction.y;
            if (c > 0.0f) {
                stack.push_back(s.left);
            } else if (c == 0.0f) {
                stack.push_back(s.right);
                stack.push_back(s.left);
            } else {
                stack.push_back(s.right);  // right, and a NaN
            }
            break;
        }
        }
    }
    return nullptr;
}

// Visits every branch that may lie within the buffer and keeps the nearest leaf. It refills the
// same locateStack as PathFindTrapezoid, and needs the visited set empty on entry.
const Trapezoid * PathFindBufferTrapezoid(PathObject * object, const PathPoint & point) {
    ASSERT(object);
    if (point.plane >= object->set.pathMaps.size())
        return nullptr;
    ASSERT(object->visited.count == 0);
    const PathMap & map = object->set.pathMaps[point.plane];
    const Vec2 p = {point.x, point.y};
    std::vector<NodeRef> & stack = object->locateStack;
    stack.assign(1, map.root);
    float best = std::numeric_limits<float>::infinity();
    const Trapezoid * candidate = nullptr;
    for (uint32_t visits = 1; !stack.empty(); ++visits) {
        if (visits == LOOP_GUARD) {
            LoopExceeded("FindBufferTrapezoid");
            // Gives up the best leaf so far as well, and breaks rather than returns so that the
            // visited set is still cleared.
            candidate = nullptr;
            break;
        }
        const NodeRef ref = stack.back();
        stack.pop_back();
        if (ref == PATH_NONE || !IdCacheInsert(&object->visited, NodeId(map, ref)))
            continue;
        if (NodeKind(ref) == QUERY_NODE_VERTEX) {
            const VertexNode & v = map.vertexNodes[NodeIndex(ref)];
            const float d = p.y - v.vertex.y;
            // Beyond 50 units one branch is enough; nearer, both are searched. d = 60 follows
            // above, d = -60 below, and d = 30 both, above first.
            if (d > BUFFER) {
                stack.push_back(v.above);
                continue;
            }
            stack.push_back(v.below);
            if (d >= -BUFFER)
                stack.push_back(v.above);
        } else if (NodeKind(ref) == QUERY_NODE_SEGMENT) {
            const SegmentNode & n = map.segmentNodes[NodeIndex(ref)];
            float length = n.direction.x * n.direction.x + n.direction.y * n.direction.y;
            // Dividing by the direction's length turns the cross product into a signed distance in
            // map units, comparable with BUFFER. Direction (2, 0) and a point 30 higher give 60 /
            // 2 = 30, so both sides are searched.
            const float s = ((p.y - n.a.y) * n.direction.x - (p.x - n.a.x) * n.direction.y) * MathFastInvSqrt(length);
            if (s > BUFFER) {
                stack.push_back(n.left);
                continue;
            }
            stack.push_back(n.right);
            if (s >= -BUFFER)
                stack.push_back(n.left);
        } else {
            const Trapezoid * t = Leaf(map, ref);
            const float q = DistanceSquared(*t, p);
            // Nothing can be nearer than zero, so the search ends here.
            if (q == 0.0f) {
                candidate = t;
                break;
            }
            // A trapezoid exactly 50 units away is refused, and of two equally near the first
            // found stays.
            if (q < best && q < BUFFER_SQUARED)
                best = q, candidate = t;
        }
    }
    IdCacheClear(&object->visited);
    return candidate;
}

// Tries the exact search first and the buffered one only when that fails. On failure `out` still
// holds the point as given, with reserved 0.
const Trapezoid * PathLocate(PathObject * object, const PathPoint & point, PathPoint * out) {
    ASSERT(object && out);
    *out = point;
    out->reserved = 0;
    const Trapezoid * found = PathFindTrapezoid(object, point);
    if (!found) {
        found = PathFindBufferTrapezoid(object, point);
        if (!found)
            return nullptr;
        const Vec2 moved = MoveOnto(*found, {point.x, point.y});
        out->x = moved.x;
        out->y = moved.y;
    }
    // Stored plus one, so that 0 can mean no trapezoid; PathTrapezoidOf takes the one off again.
    out->reserved = found->index + 1;
    return found;
}

// Unchanged coordinates mean the point was found exactly, or that moving it onto the buffered
// trapezoid left it in place.
bool PathIsPointInside(PathObject * object, const RectF & mapRect, const PathPoint & point) {
    PathPoint located;
    return PathLocate(object, point, &located) && located.x == point.x && located.y == point.y &&
           !PathObstacleContains(object->set.obstacles, mapRect, point.x, point.y);
}

bool PathTrapezoidHolds(const Trapezoid & t, Vec2 p) {
    return Holds(t, p);
}

float PathTrapezoidDistanceSquared(const Trapezoid & t, Vec2 p) {
    return DistanceSquared(t, p);
}

const Trapezoid * PathTrapezoidOf(const PathObject * object, const PathPoint & point) {
    ASSERT(object);
    if (!point.reserved || point.plane >= object->set.pathMaps.size())
        return nullptr;
    const std::vector<Trapezoid> & trapezoids = object->set.pathMaps[point.plane].trapezoids;
    if (trapezoids.empty())
        return nullptr;
    // Trapezoid indices run on across the maps, so the map's first is subtracted. With a first
    // index of 100, reserved 104 gives entry 3, while reserved 90 wraps to a huge number that the
    // size test rejects.
    const uint32_t local = point.reserved - 1 - trapezoids[0].index;
    return local < trapezoids.size() ? &trapezoids[local] : nullptr;
}
