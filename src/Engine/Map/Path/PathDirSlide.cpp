// The directional walk's slides: along the wall that blocked it, round the boundary's corners
// and through portals, until the distance is used up or the direction turns off the wall.
#include "Engine/Map/Path/PathDirWalker.h"

#include <cmath>

namespace IPath {
namespace {

// Carries the walk along the wall that stopped a straight run. PathDirSlide moves to the wall's
// end, asks FindNextWall what the boundary does there, and either follows the next wall or hands
// back to the straight run. The search goes round the corner through HorizontalCase and SideCase,
// which step into neighbours until one meets a wall or a portal. Position, remaining distance and
// current wall live in the shared walker, and towardStart is kept from wall to wall so that the
// slide does not reverse.
constexpr float CORNER = 0.01f;
constexpr float SHORT_WALL_SQUARED = 0.0001f;


bool Near(Vec2 p, float x, float y) {
    return std::fabs(p.x - x) <= CORNER && std::fabs(p.y - y) <= CORNER;
}

void MoveAlongWall(PathDirWalker & w) {
    const DirWall & wall = w.wall;
    const Vec2 target = wall.towardStart ? wall.start : wall.end;
    // Only x changes on a level wall. Setting it to the target exactly lets the search compare it
    // with overlap ends by equality.
    if (wall.side == PATH_EDGE_TOP || wall.side == PATH_EDGE_BOTTOM) {
        const float length = std::fabs(target.x - w.position.x);
        if (w.remaining >= length) {
            w.position.x = target.x;
            w.remaining -= length;
        } else {
            w.position.x += std::copysign(w.remaining, target.x - w.position.x);
            w.remaining = 0.0f;
        }
        return;
    }
    const Vec2 d = PathMinus(target, w.position);
    const float length = std::sqrt(PathDot(d, d));
    if (w.remaining >= length) {
        w.position = target;
        w.remaining -= length;
    } else {
        // This branch needs remaining < length, so length is above zero here.
        w.position = {w.position.x + d.x / length * w.remaining, w.position.y + d.y / length * w.remaining};
        w.remaining = 0.0f;
    }
}

enum class Found { WALL, PORTAL, GUARD };
// ON means that the place has moved to another edge or trapezoid and the search must look again.
enum class Step { ON, WALL, PORTAL };

// The search's place: a case (the edge looked at) of a trapezoid on a plane.
struct Place {
    uint32_t          edge;
    uint32_t          plane;
    const Trapezoid * trapezoid;
};

// A trapezoid that narrows to a point has neither width nor neighbour there. The slide then turns
// straight onto the opposite side.
bool HasEdge(const Trapezoid & t, bool top) {
    const Edge & e = top ? t.top : t.bottom;
    return (top ? t.above[0] : t.below[0]) != PATH_NONE || e.xRight != e.xLeft;
}

// Gives the edge after the wall in the slide's sense: clockwise toward the wall's end, so top
// leads to right and right to bottom, and the reverse toward its start.
uint32_t FirstCase(const DirWall & wall) {
    const Trapezoid & t = *wall.trapezoid;
    switch (wall.side) {
    case PATH_EDGE_TOP: return wall.towardStart ? PATH_EDGE_LEFT : PATH_EDGE_RIGHT;
    case PATH_EDGE_BOTTOM: return wall.towardStart ? PATH_EDGE_RIGHT : PATH_EDGE_LEFT;
    case PATH_EDGE_RIGHT:
        if (!wall.towardStart)
            return HasEdge(t, false) ? PATH_EDGE_BOTTOM : PATH_EDGE_LEFT;
        return HasEdge(t, true) ? PATH_EDGE_TOP : PATH_EDGE_LEFT;
    default:
        if (!wall.towardStart)
            return HasEdge(t, true) ? PATH_EDGE_TOP : PATH_EDGE_RIGHT;
        return HasEdge(t, false) ? PATH_EDGE_BOTTOM : PATH_EDGE_RIGHT;
    }
}

// The top or bottom case: into the neighbour whose overlap holds the position, or the wall of
// the uncovered stretch there. An overlap's end belongs to the stretch in the slide's x direction.
Step HorizontalCase(const PathDirWalker & w, Place & at, bool towardStart, DirWall * next) {
    const bool top = at.edge == PATH_EDGE_TOP;
    const Trapezoid & t = *at.trapezoid;
    const Edge & e = top ? t.top : t.bottom;
    const Trapezoid * n[2];
    float lo[2], hi[2];
    const uint32_t count = PathDirOverlaps(w, at.plane, t, top, n, lo, hi);
    const bool plusX = top ? !towardStart : towardStart;
    const float x = w.position.x;
    for (uint32_t i = 0; i < count; ++i) {
        // With an overlap 20..60 and x = 60, a slide toward larger x meets the wall that begins at
        // 60, while one toward smaller x enters the neighbour.
        if ((lo[i] < x && x < hi[i]) || (x == lo[i] && plusX) || (x == hi[i] && !plusX)) {
            at.trapezoid = n[i];
            // The same side is looked at next in the neighbour: climbing a left side through the
            // top goes on with the left side above.
            at.edge = top == towardStart ? PATH_EDGE_RIGHT : PATH_EDGE_LEFT;
            return Step::ON;
        }
    }
    float from = e.xLeft, to = e.xRight;
    if (count > 0) {
        if (x < lo[0] || (x == lo[0] && !plusX))
            to = lo[0];
        else if (count == 2 && (x < lo[1] || (x == lo[1] && !plusX)))
            from = hi[0], to = lo[1];
        else
            from = hi[count - 1];
    }
    next->side = at.edge;
    next->start = top ? Vec2{from, e.y} : Vec2{to, e.y};
    next->end = top ? Vec2{to, e.y} : Vec2{from, e.y};
    return Step::WALL;
}

// The left or right case: at one of the side's corners the side is the wall, or, through a
// usable portal, the slide's end (the straight run that follows crosses it); elsewhere on to the
// top or bottom case.
Step SideCase(const PathDirWalker & w, Place & at, bool towardStart, DirWall * next) {
    const bool left = at.edge == PATH_EDGE_LEFT;
    const Trapezoid & t = *at.trapezoid;
    const Vec2 top = {left ? t.top.xLeft : t.top.xRight, t.top.y};
    const Vec2 bottom = {left ? t.bottom.xLeft : t.bottom.xRight, t.bottom.y};
    if (!Near(w.position, top.x, top.y) && !Near(w.position, bottom.x, bottom.y)) {
        // The neighbour is wider here, so the wall turns along the edge just crossed. Climbing a
        // left side at x = 20 into a trapezoid whose bottom spans 0..100, the search returns to
        // that bottom and finds the stretch 0..20.
        at.edge = (towardStart == left) ? PATH_EDGE_TOP : PATH_EDGE_BOTTOM;
        return Step::ON;
    }
    if (const Portal * partner = PathDirUsablePortal(w, at.plane, t, left)) {
        const PathMap & other = PathMapOf(w, partner->ownMap);
        for (uint32_t k = 0; k < partner->runLength; ++k) {
            const Trapezoid * n = PathNeighbour(other, other.trapezoidList[partner->run + k]);
            // Only the lower end is compared: a trapezoid whose bottom is at or below the position
            // is enough to end the slide.
            if (n && w.position.y >= n->bottom.y)
                return Step::PORTAL;
        }
    }
    next->side = at.edge;
    next->start = left ? bottom : top;
    next->end = left ? top : bottom;
    return Step::WALL;
}

Found FindNextWall(const PathDirWalker & w, DirWall * next) {
    *next = w.wall;
    Place at = {FirstCase(w.wall), w.wall.plane, w.wall.trapezoid};
    for (uint32_t steps = 0; steps < DIR_WALL_GUARD; ++steps) {
        const Step step = at.edge == PATH_EDGE_TOP || at.edge == PATH_EDGE_BOTTOM
                              ? HorizontalCase(w, at, next->towardStart, next)
                              : SideCase(w, at, next->towardStart, next);
        if (step == Step::PORTAL)
            return Found::PORTAL;
        if (step == Step::WALL) {
            // The cases fill in just the side and the two ends; the rest of the wall is completed
            // here.
            next->vector = PathMinus(next->end, next->start);
            next->plane = at.plane;
            next->trapezoid = at.trapezoid;
            return Found::WALL;
        }
    }
    return Found::GUARD;
}

} // namespace

bool PathDirSlide(PathDirWalker & w) {
    for (uint32_t slides = 0;; ++slides) {
        MoveAlongWall(w);
        if (w.remaining == 0.0f) {
            PathDirEmit(w);
            return true;
        }
        // Saved now because skipping walls of no length overwrites w.wall.
        const Vec2 oldVector = w.wall.vector;
        DirWall next;
        for (uint32_t zero = 0;; ++zero) {
            if (zero >= DIR_GUARD)
                return PathDirGuardTripped(w, DIR_GUARD);
            const Found found = FindNextWall(w, &next);
            if (found == Found::GUARD)
                return PathDirGuardTripped(w, DIR_WALL_GUARD);
            if (found == Found::PORTAL) {
                PathDirEmit(w);
                PathDirRebuildEdges(w);
                return true;
            }
            if (next.vector.x != 0.0f || next.vector.y != 0.0f)
                break;
            // A wall of no length has no direction to test, so the search starts again from it and
            // looks beyond.
            w.wall = next;
        }
        bool leave = false, stop = false;
        // A wall shorter than 0.01 is followed without testing the direction, as 0.01 squared is
        // 0.0001.
        if (PathDot(next.vector, next.vector) >= SHORT_WALL_SQUARED) {
            const float length = std::sqrt(PathDot(next.vector, next.vector));
            const Vec2 unit = {next.vector.x / length, next.vector.y / length};
            // Walkable ground lies to the right of a wall, so a negative cross product means that
            // the direction points back into the open. For a top wall (1, 0) and direction (0.8,
            // -0.6) it is -0.6, and the slide ends.
            if (PathCross(unit, w.direction) < 0.0f) {
                leave = true;
            } else {
                // Measured along the way the slide would go. Toward the start of a wall (1, 0)
                // with direction (0.6, 0.8) it is -0.6: going on would lose ground, so the walk
                // stops for good.
                const float dot = next.towardStart ? -PathDot(unit, w.direction) : PathDot(unit, w.direction);
                if (dot < 0.0f)
                    leave = stop = true;
                else
                    leave = next.plane != w.plane;
            }
        }
        // Set before any emit, which records the plane and trapezoid of the new wall.
        w.plane = next.plane;
        w.trapezoid = next.trapezoid;
        if (leave) {
            PathDirEmit(w);
            if (stop)
                w.remaining = 0.0f;
            else
                PathDirRebuildEdges(w);
            return true;
        }
        // Walls in one line add no point; only a bend does.
        if (PathCross(oldVector, next.vector) != 0.0f)
            PathDirEmit(w);
        w.wall = next;
        if (slides + 1 >= DIR_GUARD)
            return PathDirGuardTripped(w, DIR_GUARD);
    }
}

} // namespace IPath
