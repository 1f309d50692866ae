// The directional walk across trapezoids: straight runs from edge to edge, each ending where the
// distance is used up or at a wall; in sliding mode the walk then follows the walls.
#include "Engine/Map/Path/PathDirWalker.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/Map.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>

namespace IPath {
namespace {

// Walks a given distance over the trapezoids and records the points where the path bends, changes
// plane or ends. PathTraceMove locates the start and fills a PathDirWalker, the state that every
// step reads and changes. Walk then alternates StraightRun, which goes from edge to edge until the
// distance is spent or a wall blocks it, with PathDirSlide, which follows that wall. Within a run
// the order is fixed: choose the exit and move to it, cross it, then rebuild the edges for the
// trapezoid entered. A tripped guard or a missing exit makes the whole move yield no points.
constexpr float    AXIS_LIMIT = 0.001f;
constexpr float    AXIS_MINOR = 0.001f;
// The float just below 1 that an axis move keeps: bits 0x3F7FFFEF.
constexpr float    AXIS_MAJOR = std::bit_cast<float>(0x3F7FFFEFu);
constexpr float    EDGE_SLACK = 0.001f;
// Crossings whose distances differ by no more than this count as one corner.
constexpr float    TIE = 0.01f;
constexpr float    CORNER = 0.01f;
constexpr float    RECT_MARGIN = 1024.0f;

std::atomic<bool> s_guardLogged{false};

Vec2 Unit(Vec2 v) {
    const float length = std::sqrt(PathDot(v, v));
    return length > 0.0f ? Vec2{v.x / length, v.y / length} : Vec2{0.0f, 0.0f};
}

// entryEdge names the edge by which the last trapezoid was left. Leaving by the top puts the walk
// on the next one's bottom, which must not be taken as an exit again.
bool Opposite(uint32_t entry, uint32_t edge) {
    return entry != PATH_EDGE_NONE && edge == (entry + 2) % 4;
}

// Where the ray position + s direction meets the edge's line: s, and t along the edge.
bool Intersect(const PathDirWalker & w, const DirEdge & e, float * s, float * t) {
    const float denominator = PathCross(w.direction, e.vector);
    if (denominator == 0.0f)
        return false;
    const Vec2 o = PathMinus(e.origin, w.position);
    *s = PathCross(o, e.vector) / denominator;
    *t = PathCross(o, w.direction) / denominator;
    return true;
}

// The edges the ray may leave by: the top or the bottom by the direction, then the sides.
uint32_t Candidates(const PathDirWalker & w, uint32_t out[3]) {
    uint32_t n = 0;
    for (const uint32_t edge : {w.direction.y > 0.0f ? uint32_t(PATH_EDGE_TOP) : uint32_t(PATH_EDGE_BOTTOM),
                                uint32_t(PATH_EDGE_LEFT), uint32_t(PATH_EDGE_RIGHT)}) {
        if (!Opposite(w.entryEdge, edge))
            out[n++] = edge;
    }
    return n;
}

// Among edges leaving through one corner: the one best aligned with the direction.
uint32_t BreakTie(const PathDirWalker & w, uint32_t mask, uint32_t fallback) {
    const Trapezoid & t = *w.trapezoid;
    const bool nearTop = std::fabs(t.top.y - w.position.y) < std::fabs(w.position.y - t.bottom.y);
    const Edge & e = nearTop ? t.top : t.bottom;
    const bool nearLeft = std::fabs(w.position.x - e.xLeft) <= std::fabs(e.xRight - w.position.x);
    const Vec2 corner = {nearLeft ? e.xLeft : e.xRight, e.y};
    // Without height the sides have no length, so only top and bottom can be exits.
    const bool flat = t.top.y == t.bottom.y;
    uint32_t exit = fallback;
    float best = -std::numeric_limits<float>::infinity();
    for (uint32_t edge = 0; edge < 4; ++edge) {
        if (!(mask & 1u << edge) || Opposite(w.entryEdge, edge) ||
            (flat && edge != PATH_EDGE_TOP && edge != PATH_EDGE_BOTTOM))
            continue;
        const DirEdge & d = w.edges[edge];
        Vec2 u = Unit(d.vector);
        if (!(std::fabs(d.origin.x - corner.x) <= CORNER && std::fabs(d.origin.y - corner.y) <= CORNER))
            u = {-u.x, -u.y};
        const float dot = PathDot(u, w.direction);
        if (dot > best) {
            best = dot;
            exit = edge;
        }
    }
    return exit;
}

// Picks the exit edge and moves to it, or as far as the distance left reaches; false without one.
bool ChooseExitAndAdvance(PathDirWalker & w) {
    uint32_t edges[3];
    const uint32_t n = Candidates(w, edges);
    float best = -std::numeric_limits<float>::infinity();
    uint32_t hits = 0, mask = 0, exit = PATH_EDGE_NONE;
    for (uint32_t i = 0; i < n; ++i) {
        // The farthest crossing wins: from inside a convex shape the nearer ones lie at or behind
        // the position. Near ties keep the first edge's distance and are gathered in the mask.
        float s, t;
        if (!Intersect(w, w.edges[edges[i]], &s, &t) || t < -EDGE_SLACK || t > 1.0f + EDGE_SLACK || s < best - TIE)
            continue;
        if (s <= best + TIE) {
            ++hits;
            mask |= 1u << edges[i];
        } else {
            best = s;
            hits = 1;
            mask = 1u << edges[i];
            exit = edges[i];
        }
    }
    if (hits == 0) {
        // Rounding can let the ray slip past every edge's ends. The edge missed by the least is
        // taken then, measured in edge lengths: t = -0.05 misses by 0.05, t = 1.2 by 0.2.
        float least = std::numeric_limits<float>::infinity();
        for (uint32_t i = 0; i < n; ++i) {
            float s, t;
            if (!Intersect(w, w.edges[edges[i]], &s, &t))
                continue;
            const float miss = t < -EDGE_SLACK ? -t : t > 1.0f + EDGE_SLACK ? t - 1.0f : 0.0f;
            if (miss < least) {
                least = miss;
                exit = edges[i];
                best = s;
            }
        }
        hits = exit == PATH_EDGE_NONE ? 0 : 1;
    }
    if (hits == 0)
        return false;
    if (hits > 1)
        exit = BreakTie(w, mask, exit);
    w.entryEdge = exit;
    const Trapezoid & t = *w.trapezoid;
    Vec2 point = {w.position.x + best * w.direction.x, w.position.y + best * w.direction.y};
    bool clamped = false;
    // The point is put exactly on the edge, since the overlap tests that follow compare x without
    // slack.
    if (exit == PATH_EDGE_TOP || exit == PATH_EDGE_BOTTOM) {
        const Edge & e = exit == PATH_EDGE_TOP ? t.top : t.bottom;
        const float x = std::min(std::max(point.x, e.xLeft), e.xRight);
        clamped = x != point.x;
        point = {x, e.y};
    } else {
        const bool left = exit == PATH_EDGE_LEFT;
        if (point.y > t.top.y) {
            point = {left ? t.top.xLeft : t.top.xRight, t.top.y};
            clamped = true;
        } else if (point.y < t.bottom.y) {
            point = {left ? t.bottom.xLeft : t.bottom.xRight, t.bottom.y};
            clamped = true;
        }
    }
    const Vec2 d = PathMinus(point, w.position);
    // A clamped point is no longer best away, so its true distance is charged. A crossing slightly
    // behind the position costs nothing.
    const float step = clamped ? std::sqrt(PathDot(d, d)) : std::max(best, 0.0f);
    if (w.remaining >= step) {
        w.position = point;
        w.remaining -= step;
    } else {
        w.position = {w.position.x + w.remaining * w.direction.x, w.position.y + w.remaining * w.direction.y};
        w.remaining = 0.0f;
    }
    return true;
}

bool InsideGrownRect(Vec2 p) {
    const MapRect r = MapGetRect();
    return p.x >= r.minX - RECT_MARGIN && p.x < r.maxX + RECT_MARGIN && p.y >= r.minY - RECT_MARGIN &&
           p.y < r.maxY + RECT_MARGIN;
}

// One straight run: false when a guard trips or no exit edge exists.
bool StraightRun(PathDirWalker & w) {
    // No edge is ruled out at the start of a run, which may begin inside a trapezoid or on a wall.
    w.entryEdge = PATH_EDGE_NONE;
    PathDirRebuildEdges(w);
    for (uint32_t steps = 0;; ++steps) {
        if (!ChooseExitAndAdvance(w))
            return false;
        // An end point further than the margin outside the map's rectangle is dropped, yet the run
        // still succeeds.
        if (w.remaining == 0.0f) {
            if (InsideGrownRect(w.position))
                PathDirEmit(w);
            return true;
        }
        // w.wall now describes the obstacle, and the distance left over is what the slide may use.
        if (!PathDirCrossExit(w)) {
            PathDirEmit(w);
            return true;
        }
        PathDirRebuildEdges(w);
        if (steps + 1 >= DIR_GUARD)
            return PathDirGuardTripped(w, DIR_GUARD);
    }
}

// A single step gives up whatever distance remains at the first wall.
bool Walk(PathDirWalker & w, bool singleStep) {
    if (singleStep)
        return StraightRun(w);
    const Trapezoid * lastBlocked = nullptr;
    for (uint32_t rounds = 0;; ++rounds) {
        if (!StraightRun(w))
            return false;
        if (w.remaining == 0.0f)
            return true;
        // Blocked in the same trapezoid in two successive rounds, the walk is caught in a corner;
        // spending the distance ends it instead of repeating run and slide.
        if (w.trapezoid == lastBlocked) {
            w.remaining = 0.0f;
            return true;
        }
        lastBlocked = w.trapezoid;
        if (!PathDirSlide(w))
            return false;
        if (w.remaining == 0.0f)
            return true;
        if (rounds + 1 >= DIR_GUARD)
            return PathDirGuardTripped(w, DIR_GUARD);
    }
}

} // namespace

const PathMap & PathMapOf(const PathDirWalker & w, uint32_t plane) {
    ASSERT(plane < w.object->set.pathMaps.size());
    return w.object->set.pathMaps[plane];
}

const Trapezoid * PathNeighbour(const PathMap & map, uint32_t local) {
    return local < map.trapezoids.size() ? &map.trapezoids[local] : nullptr;
}

// Once the array is full, points are dropped while the walk goes on. A point at the same position
// as the last takes no new slot: it replaces that one if the plane differs, as after a portal, and
// is otherwise ignored.
void PathDirEmit(PathDirWalker & w) {
    if (w.written >= w.limit)
        return;
    const PathPoint point = {w.position.x, w.position.y, w.plane, w.trapezoid->index + 1};
    if (w.written > 0) {
        PathPoint & last = w.begin[w.written - 1];
        if (last.x == point.x && last.y == point.y) {
            if (last.plane != point.plane)
                last = point;
            return;
        }
    }
    w.begin[w.written++] = point;
}

// The edges form a clockwise loop, each starting where the one before it ends. BreakTie uses the
// origins to tell which way an edge points from a corner.
void PathDirRebuildEdges(PathDirWalker & w) {
    const Trapezoid & t = *w.trapezoid;
    const Vec2 tl = {t.top.xLeft, t.top.y}, tr = {t.top.xRight, t.top.y};
    const Vec2 br = {t.bottom.xRight, t.bottom.y}, bl = {t.bottom.xLeft, t.bottom.y};
    w.edges[PATH_EDGE_TOP] = {tl, PathMinus(tr, tl)};
    w.edges[PATH_EDGE_RIGHT] = {tr, PathMinus(br, tr)};
    w.edges[PATH_EDGE_BOTTOM] = {br, PathMinus(bl, br)};
    w.edges[PATH_EDGE_LEFT] = {bl, PathMinus(tl, bl)};
}

// Returns false so that callers can pass the failure straight up; only the first trip can write a
// log line.
bool PathDirGuardTripped(const PathDirWalker & w, uint32_t limit) {
    if (!s_guardLogged.exchange(true) && PathLogAllowed())
        LogPrintA(LOG_LEVEL_INFO, "PathDir: map=%d (0x%x,0x%x,%d) (0x%08x,0x%08x)  value < %d", MapGetId(),
                  std::bit_cast<uint32_t>(w.start.x), std::bit_cast<uint32_t>(w.start.y), w.start.plane,
                  std::bit_cast<uint32_t>(w.asked.x), std::bit_cast<uint32_t>(w.asked.y), int(limit));
    return false;
}

} // namespace IPath

using namespace IPath;

void PathTraceMove(PathObject * object, const PathPoint & start, Vec2 direction, float distance, bool singleStep,
                   uint32_t maxPoints, uint32_t * count, PathPoint * points) {
    ASSERT(object && count && points);
    *count = 0;
    PathDirWalker w{};
    w.object = object;
    PathPoint located;
    w.trapezoid = PathLocate(object, start, &located);
    if (!w.trapezoid)
        return;
    w.position = {located.x, located.y};
    w.plane = located.plane;
    w.start = start;
    // Kept as given for the log, before the axis adjustment below.
    w.asked = direction;
    // A nearly axis-parallel direction gets a small positive minor part, so it is not parallel to
    // the level edges or to upright sides. (1, -0.0005) thus becomes just under 1 in x and +0.001
    // in y, and looks for its exit at the top.
    if (std::fabs(direction.y) < AXIS_LIMIT)
        direction = {std::copysign(AXIS_MAJOR, direction.x), AXIS_MINOR};
    else if (std::fabs(direction.x) < AXIS_LIMIT)
        direction = {AXIS_MINOR, std::copysign(AXIS_MAJOR, direction.y)};
    w.direction = direction;
    w.remaining = distance > 0.0f ? distance : 0.0f;  // NaN too
    w.begin = points;
    w.limit = maxPoints;
    // On failure the count stays 0 even if points were already written.
    if (Walk(w, singleStep))
        *count = w.written;
}
