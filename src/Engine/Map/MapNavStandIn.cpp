// Stands in for the navigation of the world map until it is built: one walkable rectangle (the
// current map's unless a test sets one), optionally with an area on a second plane, unwalkable
// rectangles and round obstacles. Paths are straight lines; a way that crosses an unwalkable area
// is no way.
#include "Base/rtl/EdError.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapNav.h"
#include "Engine/Map/MapNavDouble.h"
#include "Engine/Map/MapQueryInt.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace IMapNav {

struct Rect {
    float x0, y0, x1, y1;

    bool Holds(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

struct Disc {
    float x, y, radius;
};

struct NavState {
    bool               set = false;  // a test set the walkable area: it answers the surface questions
    Rect               walkable = {0, 0, 0, 0};
    bool               hasRect = false;  // a test set the walkable rectangle
    bool               hasSecondPlane = false;
    Rect               secondPlane = {0, 0, 0, 0};
    std::vector<Rect>  blocked;
    std::vector<Disc>  obstacles;
    std::vector<MapPosition> route;
};

NavState s_nav;

uint32_t RouteInto(uint32_t maxCount, MapPosition * points) {
    const uint32_t count = std::min<uint32_t>(maxCount, uint32_t(s_nav.route.size()));
    std::copy_n(s_nav.route.begin(), count, points);
    return count;
}

uint32_t PlaneAt(float x, float y) {
    return s_nav.hasSecondPlane && s_nav.secondPlane.Holds(x, y) ? 1 : 0;
}

// The walkable rectangle: a test's, else the current map's (none without a map).
Rect WalkableArea() {
    if (s_nav.hasRect)
        return s_nav.walkable;
    const MapRect rect = MapGetRect();
    return {rect.minX, rect.minY, rect.maxX, rect.maxY};
}

bool Walkable(float x, float y) {
    if (!WalkableArea().Holds(x, y))
        return false;
    for (const Rect & rect : s_nav.blocked) {
        if (rect.Holds(x, y))
            return false;
    }
    return true;
}

// The part [enter, leave] of the segment p + f d, f in 0..1, inside a rectangle; false when none.
bool Clip(const Rect & rect, float px, float py, float dx, float dy, float * enter, float * leave) {
    float lo = 0.0f, hi = 1.0f;
    const float p[2] = {px, py}, d[2] = {dx, dy}, mins[2] = {rect.x0, rect.y0}, maxs[2] = {rect.x1, rect.y1};
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0.0f) {
            if (p[axis] < mins[axis] || p[axis] > maxs[axis])
                return false;
            continue;
        }
        float a = (mins[axis] - p[axis]) / d[axis], b = (maxs[axis] - p[axis]) / d[axis];
        if (a > b)
            std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    }
    *enter = lo;
    *leave = hi;
    return lo <= hi;
}

// How far along the segment the walk stays on the surface (1: all of it).
float WalkableFraction(float px, float py, float dx, float dy) {
    if (!Walkable(px, py))
        return 0.0f;
    float enter = 0.0f, leave = 1.0f;
    Clip(WalkableArea(), px, py, dx, dy, &enter, &leave);
    float reach = leave;
    for (const Rect & rect : s_nav.blocked) {
        if (Clip(rect, px, py, dx, dy, &enter, &leave))
            reach = std::min(reach, enter);
    }
    return reach;
}

// Earliest time >= 0 at which |offset + velocity t| = reach while closing in; negative when never.
double SweepDisc(double ox, double oy, double vx, double vy, double reach) {
    const double c = ox * ox + oy * oy - reach * reach;
    const double b = ox * vx + oy * vy;  // half the linear term
    if (b >= 0.0)
        return -1.0;  // standing still or moving away
    if (c <= 0.0)
        return 0.0;   // already touching and moving further in
    const double a = vx * vx + vy * vy;
    const double discriminant = b * b - a * c;
    if (discriminant < 0.0)
        return -1.0;
    return c / (-b + std::sqrt(discriminant));  // the smaller root, without cancellation
}

} // namespace IMapNav

using namespace IMapNav;


void MapTraceMove(const MapPosition * from, const float move[2], uint32_t flags, uint32_t maxCount, uint32_t * count,
                  MapPosition * points) {
    ASSERT(from && move && count);
    *count = 0;
    if (!s_nav.route.empty()) {
        *count = RouteInto(maxCount, points);
        return;
    }
    // A route's straight try reaches nothing on a real map here: the map's rectangle knows no
    // walls, and the route search over the path data answers instead.
    if (maxCount == 0 || ((flags & MAP_TRACE_STRAIGHT) && !s_nav.hasRect))
        return;
    const float reach = WalkableFraction(from->x, from->y, move[0], move[1]);
    const float x = from->x + move[0] * reach, y = from->y + move[1] * reach;
    points[0] = {x, y, PlaneAt(x, y), 0};
    *count = 1;
}

float MapSweepObstacles(const MapPosition * position, const float velocity[2], float radius, const int8_t cells[4],
                        MapPosition * contact, float * obstacleRadius) {
    ASSERT(position && velocity && cells && contact && obstacleRadius);
    const Rect area = {cells[0] * MAP_CELL_SIZE, cells[1] * MAP_CELL_SIZE, cells[2] * MAP_CELL_SIZE,
                       cells[3] * MAP_CELL_SIZE};
    double best = -1.0;
    for (const Disc & disc : s_nav.obstacles) {
        if (disc.x + disc.radius < area.x0 || disc.x - disc.radius > area.x1 || disc.y + disc.radius < area.y0 ||
            disc.y - disc.radius > area.y1 || area.x0 >= area.x1 || area.y0 >= area.y1)
            continue;
        const double t = SweepDisc(double(position->x) - disc.x, double(position->y) - disc.y, velocity[0],
                                   velocity[1], double(radius) + disc.radius);
        if (t >= 0.0 && (best < 0.0 || t < best)) {
            best = t;
            *contact = {disc.x, disc.y, position->plane, 0};
            *obstacleRadius = disc.radius;
        }
    }
    return best < 0.0 ? MAP_SWEEP_NONE : float(best);
}

#if defined(OV_DEV) || defined(OV_MAP_BENCH)
void MapDevSetRect(float x0, float y0, float x1, float y1) {
    s_nav.set = true;
    s_nav.walkable = {x0, y0, x1, y1};
    s_nav.hasRect = true;
}

bool MapDevRectDouble(MapRect * rect) {
    if (!s_nav.hasRect)
        return false;
    *rect = {s_nav.walkable.x0, s_nav.walkable.y0, s_nav.walkable.x1, s_nav.walkable.y1};
    return true;
}

namespace IMapNav {

bool StraightWay(const MapPosition * from, const MapPosition * to) {
    return from->plane == PlaneAt(from->x, from->y) && to->plane == PlaneAt(to->x, to->y) &&
           WalkableFraction(from->x, from->y, to->x - from->x, to->y - from->y) >= 1.0f && Walkable(to->x, to->y);
}

} // namespace IMapNav

bool MapDevRouteDouble(const MapPosition & from, const MapPosition & to, uint32_t maxCount, MapPosition * points,
                       uint32_t * count) {
    if (!s_nav.set && s_nav.route.empty())
        return false;
    *count = 0;
    if (!s_nav.route.empty())
        *count = RouteInto(maxCount, points);
    else if (maxCount > 0 && StraightWay(&from, &to))
        points[(*count)++] = {to.x, to.y, to.plane, 0};
    return true;
}

bool MapDevNavAnswers(const MapPosition & position, bool ownPlane, bool * answer) {
    if (!s_nav.set)
        return false;
    *answer = Walkable(position.x, position.y) && (!ownPlane || position.plane == PlaneAt(position.x, position.y));
    return true;
}
#endif

#ifdef OV_DEV

void MapDevSetSecondPlane(float x0, float y0, float x1, float y1) {
    s_nav.set = true;
    s_nav.hasSecondPlane = true;
    s_nav.secondPlane = {x0, y0, x1, y1};
}

void MapDevAddBlocked(float x0, float y0, float x1, float y1) {
    s_nav.set = true;
    s_nav.blocked.push_back({x0, y0, x1, y1});
}

void MapDevAddObstacle(float x, float y, float radius) {
    s_nav.obstacles.push_back({x, y, radius});
}

void MapDevSetRoute(const MapPosition * points, uint32_t count) {
    s_nav.route.assign(points, points + count);
}

void MapDevReset() {
    s_nav = {};
    MapDevResetQueries();
}
#endif
