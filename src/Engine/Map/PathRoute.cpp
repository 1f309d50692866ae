// The route search: A* over the trapezoids of the path maps, across their horizontal edges and
// through portals, positioned at entry points on the crossed edges; the chain it finds goes to the
// funnel walk. Without a chain: the trapezoid of another path map that covers the goal, else a
// straight trace toward it.
#include "Engine/Map/PathData.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace IPath {
namespace {

// Weights of an entry point that the line toward the goal does not fix: mostly where the route
// stands, a little toward the goal. The second is the value stored, just above 0.1.
constexpr float NEAR_WEIGHT = 0.9f;
constexpr float GOAL_WEIGHT = 0.100000024f;
constexpr float GOAL_LEVEL_BONUS = 0.01f;

float FastDistance(Vec2 a, Vec2 b) {
    float squared = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    return MathFastSqrt(squared);
}

float Cross(Vec2 u, Vec2 w) { return u.x * w.y - u.y * w.x; }

// Into [a, b] without the standard clamp's precondition (a broken stretch may have a > b).
float Clamp(float x, float a, float b) { return std::min(std::max(x, a), b); }

// The open set orders by f, least first, exactly: the float's bits in a monotone 32-bit order,
// its upper 31 bits as the queue's priority (so that their differences never wrap) and the last
// bit as its tie order.
uint32_t OrderedBits(float f) {
    const uint32_t bits = std::bit_cast<uint32_t>(f == 0.0f ? 0.0f : f);
    return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}

struct Search {
    PathObject * object;
    PathPoint    goal;  // located
    float        costLimit;

    // Where the line from p toward the goal meets the edge [a, b] at height y.
    Vec2 EdgeEntry(Vec2 p, float a, float b, float y) const {
        if (goal.y != p.y) {
            float span = goal.y - p.y;
            const float h = (y - p.y) * MathFastRecip(span);
            if (h >= 0.0f)
                return {Clamp(p.x + h * (goal.x - p.x), a, b), y};
        }
        const float x = GOAL_WEIGHT * Clamp(goal.x, a, b) + NEAR_WEIGHT * Clamp(p.x, a, b);
        return {Clamp(x, a, b), y};
    }

    // Where the line from p toward the goal meets the portal segment from u to l.
    Vec2 PortalEntry(Vec2 p, Vec2 u, Vec2 l) const {
        const Vec2 d = {l.x - u.x, l.y - u.y}, r = {goal.x - p.x, goal.y - p.y};
        const Vec2 pu = {p.x - u.x, p.y - u.y};
        const float denominator = Cross(d, r);
        if (denominator != 0.0f) {
            const float t = Cross(pu, r) / denominator;
            if (t >= 0.0f) {
                const float s = std::min(t, 1.0f);
                return {u.x + s * d.x, u.y + s * d.y};
            }
        }
        float length = d.x * d.x + d.y * d.y;
        if (length == 0.0f)
            return u;
        const float scale = MathFastRecip(length);
        const float tP = std::clamp((pu.x * d.x + pu.y * d.y) * scale, 0.0f, 1.0f);
        const float tG = std::clamp(((goal.x - u.x) * d.x + (goal.y - u.y) * d.y) * scale, 0.0f, 1.0f);
        const float t = NEAR_WEIGHT * tP + GOAL_WEIGHT * tG;
        return {u.x + t * d.x, u.y + t * d.y};
    }

    float Heuristic(const Trapezoid & n) const {
        const Vec2 g = {goal.x, goal.y};
        const Vec2 bottom = {Clamp(g.x, n.bottom.xLeft, n.bottom.xRight), n.bottom.y};
        const Vec2 top = {Clamp(g.x, n.top.xLeft, n.top.xRight), n.top.y};
        float h = std::min(FastDistance(g, bottom), FastDistance(g, top));
        if (n.bottom.y <= g.y && g.y <= n.top.y)
            h -= GOAL_LEVEL_BONUS;
        return h;
    }

    // Opens n, or updates its node when this way is at least as good (ties update).
    void Open(const Trapezoid & n, PathPoint entry, float g, float f, PathNode * parent) {
        PathNode *& slot = object->nodeOfTrapezoid[n.index];
        PathNode * node = slot;
        if (!node) {
            ASSERT(object->usedNodes < object->set.trapezoidCount);
            node = slot = &object->pool[object->usedNodes++];
        } else {
            if (node->f < f)
                return;
            if (node->link.queue)
                PriQRemove(&object->open, node);
        }
        const uint32_t order = OrderedBits(f);
        node->closed = 0;
        node->g = g;
        node->f = f;
        node->parent = parent;
        node->entry = entry;
        node->trapezoid = &n;
        PriQPush(&object->open, node, order >> 1, order & 1);
    }

    void Relax(PathNode * from, const Trapezoid & n, Vec2 e, uint32_t plane) {
        const float g = from->g + FastDistance(e, {from->entry.x, from->entry.y});
        if (!(g < costLimit))
            return;
        Open(n, {e.x, e.y, plane, n.index + 1}, g, g + Heuristic(n), from);
    }

    bool Closed(const Trapezoid & n) const {
        const PathNode * node = object->nodeOfTrapezoid[n.index];
        return node && node->closed;
    }

    void ExpandEdges(PathNode * node) {
        const Trapezoid & t = *node->trapezoid;
        const PathMap & map = object->set.pathMaps[node->entry.plane];
        const Vec2 p = {node->entry.x, node->entry.y};
        for (int side = 0; side < 4; ++side) {
            const uint32_t index = side < 2 ? t.above[side] : t.below[side - 2];
            if (index == PATH_NONE)
                continue;
            ASSERT(index < map.trapezoids.size());
            const Trapezoid & n = map.trapezoids[index];
            if (Closed(n))
                continue;
            const bool up = side < 2;
            const Edge & mine = up ? t.top : t.bottom;
            const Edge & theirs = up ? n.bottom : n.top;
            const Vec2 e = EdgeEntry(p, std::max(mine.xLeft, theirs.xLeft), std::min(mine.xRight, theirs.xRight),
                                     mine.y);
            Relax(node, n, e, node->entry.plane);
        }
    }

    void ExpandPortal(PathNode * node, uint16_t index, bool right) {
        if (index == PATH_WALL)
            return;
        const Trapezoid & t = *node->trapezoid;
        const PathMap & map = object->set.pathMaps[node->entry.plane];
        ASSERT(index < map.portals.size());
        const Portal & portal = map.portals[index];
        if ((portal.flags & PORTAL_FLAG_NO_ROUTE) || portal.partner == PATH_NONE ||
            (object->disabled[portal.otherMap] & 1))
            return;
        const PathMap & other = object->set.pathMaps[portal.otherMap];
        ASSERT(portal.partner < other.portals.size());
        const Portal & partner = other.portals[portal.partner];
        const Vec2 p = {node->entry.x, node->entry.y};
        for (uint32_t k = 0; k < partner.runLength; ++k) {
            const uint32_t at = other.trapezoidList[partner.run + k];
            ASSERT(at < other.trapezoids.size());
            const Trapezoid & n = other.trapezoids[at];
            if (Closed(n))
                continue;
            // The upper point on the side whose top is lower, the lower on the side whose bottom
            // is higher; the partner's on a tie.
            const float upperY = std::min(t.top.y, n.top.y), lowerY = std::max(t.bottom.y, n.bottom.y);
            if (upperY < lowerY)
                continue;
            const float tTop = right ? t.top.xRight : t.top.xLeft, nTop = right ? n.top.xLeft : n.top.xRight;
            const float tBottom = right ? t.bottom.xRight : t.bottom.xLeft;
            const float nBottom = right ? n.bottom.xLeft : n.bottom.xRight;
            const Vec2 u = {t.top.y < n.top.y ? tTop : nTop, upperY};
            const Vec2 l = {t.bottom.y > n.bottom.y ? tBottom : nBottom, lowerY};
            Relax(node, n, PortalEntry(p, u, l), partner.ownMap);
        }
    }

    void Reset() {
        PriQClear(&object->open);
        for (uint32_t i = 0; i < object->usedNodes; ++i)
            object->nodeOfTrapezoid[object->pool[i].trapezoid->index] = nullptr;
        object->usedNodes = 0;
    }
};

// Turns the parent links of the chain ending at `last` around: the start's leads onward.
void Reverse(PathNode * last) {
    ASSERT(last);
    PathNode * next = nullptr;
    while (last) {
        PathNode * parent = last->parent;
        last->parent = next;
        next = last;
        last = parent;
    }
}

} // namespace
} // namespace IPath

using namespace IPath;

void PathFindRoute(PathObject * object, const PathPoint & start, const PathPoint & goal, float costLimit,
                   uint32_t maxPoints, uint32_t * count, PathPoint * points) {
    ASSERT(object && count && points);
    ASSERT(maxPoints > 0);
    *count = 0;
    const Trapezoid * startTrapezoid = PathFindBufferTrapezoid(object, start);
    if (!startTrapezoid)
        return;
    PathPoint located;
    const Trapezoid * goalTrapezoid = PathLocate(object, goal, &located);
    if (goalTrapezoid == startTrapezoid) {
        points[0] = located;
        *count = 1;
        return;
    }
    Search search{object, located, costLimit};
    PathPoint from = start;
    from.reserved = startTrapezoid->index + 1;
    search.Open(*startTrapezoid, from, 0.0f, 0.0f, nullptr);
    float bestDistance = std::numeric_limits<float>::infinity();
    PathNode * best = nullptr;
    while (PathNode * node = object->open.Pop()) {
        node->closed = 1;
        const Trapezoid & t = *node->trapezoid;
        if (&t == goalTrapezoid) {
            Reverse(node);
            PathWalk(object, from, located, maxPoints, count, points);
            search.Reset();
            return;
        }
        const float q = PathTrapezoidDistanceSquared(t, {located.x, located.y});
        if (q < bestDistance)
            bestDistance = q, best = node;
        search.ExpandEdges(node);
        search.ExpandPortal(node, t.leftPortal, false);
        search.ExpandPortal(node, t.rightPortal, true);
    }
    if (best && PathTrapezoidHolds(*best->trapezoid, {located.x, located.y})) {
        Reverse(best);
        const PathPoint under = {located.x, located.y, best->entry.plane, best->trapezoid->index + 1};
        PathWalk(object, from, under, maxPoints, count, points);
    } else {
        const Vec2 toward = {goal.x - start.x, goal.y - start.y};
        float length = toward.x * toward.x + toward.y * toward.y;
        const float scale = length > 0.0f ? 1.0f / std::sqrt(length) : 0.0f;
        PathTraceMove(object, start, {toward.x * scale, toward.y * scale}, costLimit, true, maxPoints, count, points);
    }
    search.Reset();
}
