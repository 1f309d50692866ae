// The funnel walk: a taut line pulled through the search's chain of trapezoids. A way point at
// every corner where the funnel collapses, and where a leg crosses a portal into another path
// map, the crossing point with the new plane.
#include "Engine/Map/PathData.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/Map.h"

#include <bit>
#include <cmath>
#include <limits>

namespace IPath {
namespace {

// Follows the parent links of the search nodes from the start's trapezoid to the goal's and turns
// them into way points. Each crossing gives a left and a right end that narrow a funnel seen from
// the apex; when the sides cross, or the goal lies outside them, a corner becomes the new apex and
// the walk goes on from there. Portal crossings wait in the path object's list until a new apex or
// the goal fixes the line through them. The search must have filled the nodes beforehand.
constexpr uint32_t STEP_GUARD = 3000;
constexpr float    DEAD_ZONE = 0.01f;
// A fraction of the crossing segment's length, not a distance in map units.
constexpr float    CROSSING_SLACK = 0.01f;

struct Side {
    Vec2              at;
    uint32_t          plane;
    const Trapezoid * trapezoid;
    uint32_t          crossings;  // length of the crossing list when the side was made
};

bool IsZero(Vec2 v) { return v.x == 0.0f && v.y == 0.0f; }
bool SameSpot(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
Vec2 Minus(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
float LengthSquared(Vec2 v) { return v.x * v.x + v.y * v.y; }

// The cross product with a dead zone: 0 for an unset vector and for nearly parallel ones;
// positive when b lies counter-clockwise of a.
float Cross0(Vec2 a, Vec2 b) {
    // An unset funnel side gives 0, which passes both tests in Narrow, so the first crossing after
    // a new apex sets both sides.
    if (IsZero(a) || IsZero(b))
        return 0.0f;
    const float c = a.x * b.y - a.y * b.x;
    if (-DEAD_ZONE < c && c < DEAD_ZONE)
        return 0.0f;
    // A small product can come from short vectors or from a small angle, so it is tested again as
    // the sine of the angle. (10, 0) and (10, 0.05) give 0.5 but a sine of 0.005, so they count as
    // parallel; (0.5, 0) and (0, 0.5) give 0.25 with sine 1, which stays.
    if (-1.0f < c && c < 1.0f) {
        const float unit = c / (std::sqrt(LengthSquared(a)) * std::sqrt(LengthSquared(b)));
        if (-DEAD_ZONE < unit && unit < DEAD_ZONE)
            return 0.0f;
    }
    return c;
}

struct Walker {
    PathObject *      object;
    PathPoint         start, goal;
    Side              left, right;
    Vec2              leftVector = {0, 0}, rightVector = {0, 0};
    Vec2              apex;
    uint32_t          apexPlane, currentPlane;
    const Trapezoid * apexTrapezoid;
    Vec2              lastEmitted = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    uint32_t          lastPlane = PATH_NONE;
    PathPoint *       out;
    uint32_t          written = 0, limit;
    PathNode *        current;

    PathNode * NodeOf(const Trapezoid * t) const { return object->nodeOfTrapezoid[t->index]; }

    // Takes the plane and the length of the crossing list as they stand now, so a portal crossing
    // must be recorded before its sides are made.
    Side Make(Vec2 at, const Trapezoid * t) const {
        return {at, currentPlane, t, uint32_t(object->crossings.size())};
    }

    void Write(Vec2 p, uint32_t plane, const Trapezoid * t) {
        if (SameSpot(p, lastEmitted) && plane == lastPlane)
            return;
        lastEmitted = p;
        lastPlane = plane;
        if (written == limit)
            return;
        const PathPoint point = {p.x, p.y, plane, t->index + 1};
        // A corner lying on a portal can come once with the old plane and once with the new one;
        // the later entry replaces the earlier, so neighbouring way points never share a position.
        if (written && out[written - 1].x == p.x && out[written - 1].y == p.y)
            out[written - 1] = point;
        else
            out[written++] = point;
    }

    // The crossings since the apex as way points, then q.
    void EmitTo(Vec2 q, uint32_t plane, const Trapezoid * t) {
        const Vec2 r = Minus(q, apex);
        for (const Crossing & c : object->crossings) {
            if (written == limit)
                break;
            Vec2 at = c.u;
            const float denominator = r.x * c.d.y - r.y * c.d.x;
            if (!IsZero(c.d) && denominator != 0.0f) {
                // Solves for the fraction s along the crossing where the line from the apex to q
                // meets it. With apex (0, 0), q (8, 12), u (4, 8) and d (0, -4), s is 16 / 32 =
                // 0.5 and the point is (4, 6). A line that misses the segment by more than the
                // slack takes the nearer end, and a parallel one keeps u.
                const Vec2 au = Minus(apex, c.u);
                const float s = (au.x * r.y - au.y * r.x) / -denominator;
                at = s < -CROSSING_SLACK ? c.u
                   : s > 1.0f + CROSSING_SLACK ? Vec2{c.u.x + c.d.x, c.u.y + c.d.y}
                                               : Vec2{c.u.x + s * c.d.x, c.u.y + s * c.d.y};
            }
            Write(at, c.newPlane, c.trapezoid);
        }
        object->crossings.clear();
        Write(q, plane, t);
    }

    void NewApex(const Side & side) {
        ASSERT(side.crossings <= object->crossings.size());
        // Crossings recorded after this side was made lie beyond the new apex. They are dropped
        // here and found again when the walk repeats that stretch.
        object->crossings.resize(side.crossings);
        EmitTo(side.at, side.plane, side.trapezoid);
        apex = side.at;
        apexPlane = currentPlane = side.plane;
        apexTrapezoid = side.trapezoid;
        leftVector = rightVector = {0, 0};
    }

    void Collapse(const Side & candidateLeft, const Side & candidateRight) {
        const bool leftMoved = !SameSpot(candidateLeft.at, left.at);
        const bool rightMoved = !SameSpot(candidateRight.at, right.at);
        if (leftMoved && rightMoved) {
            // Both ends moved in the same crossing, so the old corner on the side whose new end is
            // nearer the apex is taken. The current node stays, and the same crossing is tried
            // again from the new apex.
            const bool toRight = LengthSquared(Minus(candidateRight.at, apex)) <= LengthSquared(Minus(candidateLeft.at, apex));
            NewApex(toRight ? right : left);
        } else {
            CollapseOnto(leftMoved);
        }
    }

    // Both sides onto one (the right when `ontoRight`), which becomes the new apex.
    void CollapseOnto(bool ontoRight) {
        Side & onto = ontoRight ? right : left;
        (ontoRight ? left : right) = onto;
        // The nodes after the corner were crossed with the old apex, so the walk goes back to the
        // trapezoid entered when the corner was made.
        current = NodeOf(onto.trapezoid);
        NewApex(onto);
    }

    void Narrow(Vec2 leftEnd, Vec2 rightEnd, const Trapezoid * n) {
        Vec2 vl = Minus(leftEnd, apex), vr = Minus(rightEnd, apex);
        Side candidateLeft = left, candidateRight = right;
        // An end is taken only when it does not widen the funnel. With sides (-2, 4) and (2, 4)
        // from the apex, a left end at (5, 8) gives 36 and is taken, while a right end at (6, 8)
        // gives 8 and the old right side stays. The sides (5, 8) and (2, 4) then give 4, so they
        // have crossed and the right corner becomes the apex.
        if (Cross0(vl, leftVector) >= 0.0f)
            candidateLeft = Make(leftEnd, n);
        else
            vl = leftVector;
        if (Cross0(vr, rightVector) > 0.0f)
            vr = rightVector;
        else
            candidateRight = Make(rightEnd, n);
        if (!IsZero(leftVector) && Cross0(vl, vr) > 0.0f) {
            Collapse(candidateLeft, candidateRight);
            return;
        }
        leftVector = vl;
        left = candidateLeft;
        rightVector = vr;
        right = candidateRight;
        // Reached only while the funnel is open; after a collapse the current node is chosen there
        // instead.
        current = current->parent;
    }

    // The portal of the current path map at `index` (a trapezoid's side) whose partner's run holds n.
    const Portal * PortalTo(uint16_t index, const Trapezoid * n) const {
        if (index == PATH_WALL)
            return nullptr;
        const PathMap & map = object->set.pathMaps[currentPlane];
        ASSERT(index < map.portals.size());
        const Portal & portal = map.portals[index];
        if (portal.partner == PATH_NONE)
            return nullptr;
        const PathMap & other = object->set.pathMaps[portal.otherMap];
        ASSERT(portal.partner < other.portals.size());
        const Portal & partner = other.portals[portal.partner];
        for (uint32_t k = 0; k < partner.runLength; ++k) {
            if (&other.trapezoids[other.trapezoidList[partner.run + k]] == n)
                return &portal;
        }
        return nullptr;
    }

    // One crossing from the current node's trapezoid into its successor's; false when they do
    // not join.
    bool Cross() {
        const Trapezoid & t = *current->trapezoid;
        const Trapezoid * n = current->parent->trapezoid;
        const PathMap & map = object->set.pathMaps[currentPlane];
        const auto in = [&](uint32_t index) { return index != PATH_NONE && &map.trapezoids[index] == n; };
        // Neighbours above and below share the path map, so the plane stays. The ends are the
        // overlap of the two edges: 0 to 6 against 4 to 10 leaves 4 to 6. Left and right are as
        // seen in the walking direction, so they swap in x when going down.
        if (in(t.above[0]) || in(t.above[1])) {
            Narrow({std::max(t.top.xLeft, n->bottom.xLeft), t.top.y}, {std::min(t.top.xRight, n->bottom.xRight), t.top.y},
                   n);
            return true;
        }
        if (in(t.below[0]) || in(t.below[1])) {
            Narrow({std::min(t.bottom.xRight, n->top.xRight), t.bottom.y},
                   {std::max(t.bottom.xLeft, n->top.xLeft), t.bottom.y}, n);
            return true;
        }
        const Portal * portal = PortalTo(t.rightPortal, n);
        const bool toRight = portal != nullptr;
        if (!toRight)
            portal = PortalTo(t.leftPortal, n);
        if (!portal) {
            if (PathLogAllowed())
                LogPrintA(LOG_LEVEL_INFO, "Next pathing trapezoid not found");
            return false;
        }
        Vec2 upper, lower;
        // The opening runs from the lower of the two tops to the higher of the two bottoms. A
        // trapezoid from y 0 to 10 beside one from 4 to 12 joins it from 4 to 10.
        if (toRight) {
            upper = t.top.y >= n->top.y ? Vec2{n->top.xLeft, n->top.y} : Vec2{t.top.xRight, t.top.y};
            lower = t.bottom.y > n->bottom.y ? Vec2{t.bottom.xRight, t.bottom.y} : Vec2{n->bottom.xLeft, n->bottom.y};
        } else {
            upper = t.top.y >= n->top.y ? Vec2{n->top.xRight, n->top.y} : Vec2{t.top.xLeft, t.top.y};
            lower = t.bottom.y > n->bottom.y ? Vec2{t.bottom.xLeft, t.bottom.y} : Vec2{n->bottom.xRight, n->bottom.y};
        }
        // Must come before Narrow, whose sides copy this plane and count this crossing. Should the
        // funnel collapse onto an older side, NewApex takes both back.
        currentPlane = portal->otherMap;
        object->crossings.push_back({upper, Minus(lower, upper), currentPlane, n});
        if (toRight)
            Narrow(upper, lower, n);
        else
            Narrow(lower, upper, n);
        return true;
    }

    // True when the goal ended the walk.
    bool AddGoal() {
        const Vec2 g = {goal.x, goal.y};
        const Vec2 v = Minus(g, apex);
        const bool leftOk = Cross0(v, leftVector) >= 0.0f;
        // The goal acts as a crossing of no width. When it lies outside a side, that side's corner
        // becomes the apex and the walk resumes there; after a collapse both vectors are unset, so
        // a goal tested right away is accepted.
        if (leftOk && !(Cross0(v, rightVector) > 0.0f)) {
            EmitTo(g, goal.plane, PathTrapezoidOf(object, goal));
            return true;
        }
        CollapseOnto(leftOk);
        return false;
    }

    void Guard() const {
        if (!PathLogAllowed())
            return;
        LogPrintA(LOG_LEVEL_INFO, "PathFind: map=%d (0x%x,0x%x,%d) (0x%08x,0x%08x,%d)", MapGetId(),
                  std::bit_cast<uint32_t>(start.x), std::bit_cast<uint32_t>(start.y), start.plane,
                  std::bit_cast<uint32_t>(goal.x), std::bit_cast<uint32_t>(goal.y), goal.plane);
    }

    void Run() {
        const PathNode * goalNode = NodeOf(PathTrapezoidOf(object, goal));
        // Collapses send the walk back over nodes it has passed, so the steps can outnumber the
        // chain and need their own bound. When the bound is hit or a crossing fails, the way
        // points written so far remain and are counted.
        for (uint32_t step = 0;; ++step) {
            if (step >= STEP_GUARD) {
                Guard();
                return;
            }
            ASSERT(current);
            if (current->parent && current != goalNode) {
                if (!Cross())
                    return;
            } else if (AddGoal()) {
                return;
            }
        }
    }
};

} // namespace
} // namespace IPath

using namespace IPath;

void PathWalk(PathObject * object, const PathPoint & start, const PathPoint & goal, uint32_t maxPoints,
              uint32_t * count, PathPoint * points) {
    ASSERT(object && count && points);
    const Trapezoid * startTrapezoid = PathTrapezoidOf(object, start);
    ASSERT(startTrapezoid && PathTrapezoidOf(object, goal));
    Walker walker{object, start, goal};
    const Side origin = {{start.x, start.y}, start.plane, startTrapezoid, 0};
    walker.left = walker.right = origin;
    walker.apex = origin.at;
    walker.apexPlane = walker.currentPlane = start.plane;
    walker.apexTrapezoid = startTrapezoid;
    walker.out = points;
    walker.limit = maxPoints;
    walker.current = walker.NodeOf(startTrapezoid);
    // The list belongs to the path object and may hold entries of an earlier walk, while the
    // origin side counts from an empty one.
    object->crossings.clear();
    walker.Run();
    *count = walker.written;
}
