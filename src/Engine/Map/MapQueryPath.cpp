// Walking distances and paths over the current map, asked of its path data: the pair's order,
// the shortcuts for points next to each other and the straight walk come first.
#include "Base/rtl/EdError.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQueryInt.h"

#include <algorithm>
#include <cmath>

namespace IMapQueryPath {
namespace {

constexpr uint32_t DISTANCE_POINTS = 20;
constexpr float    DISTANCE_COST_MARGIN = 500.0f;
constexpr float    SAME_POINT_SQUARED = 1.1920929e-7f;
constexpr float    WALK_MARGIN = 0.5f;

// Paths are asked of the current map (or, in development builds, of a test's rectangle).
bool HasPaths() {
#if defined(OV_DEV) || defined(OV_MAP_BENCH)
    MapRect rect;
    if (MapDevRectDouble(&rect))
        return true;
#endif
    return MapGetCurrent() != nullptr;
}

// Coordinates out of game messages may be anything; the search gets finite ones only.
bool Finite(const MapPosition & a, const MapPosition & b) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y);
}

float Leg(float x0, float y0, float x1, float y1) {
    float squared = (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0);
    return MathFastSqrt(squared);
}

// The straight walk from start towards goal, when it reaches goal: its points with goal last.
uint32_t StraightWalk(const MapPosition & start, const MapPosition & goal, float distance, uint32_t maxCount,
                      MapPosition * points) {
    const float scale = (distance + WALK_MARGIN) / distance;
    const float move[2] = {(goal.x - start.x) * scale, (goal.y - start.y) * scale};
    uint32_t count = 0;
    MapTraceMove(&start, move, MAP_TRACE_STRAIGHT, maxCount, &count, points);
    if (count == 0)
        return 0;
    const MapPosition & last = points[count - 1];
    if (std::hypot(last.x - start.x, last.y - start.y) < distance || last.plane != goal.plane ||
        !MapIsPointInsidePath(&goal))
        return 0;
    points[count - 1] = goal;
    // Earlier points on goal's spot are goal itself.
    while (count > 1 && points[count - 2].x == goal.x && points[count - 2].y == goal.y) {
        points[count - 2] = goal;
        --count;
    }
    return count;
}

} // namespace
} // namespace IMapQueryPath

using namespace IMapQueryPath;

float MapGetPathDistance(const MapPosition * a, const MapPosition * b, float limit, uint32_t straight) {
    ASSERT(a && b);
    const float none = limit + 1.0f;
    if (!HasPaths() || !Finite(*a, *b))
        return none;
    // The route starts at the higher plane, for equal planes at the larger y: the answer is the
    // same both ways round.
    const bool aFirst = a->plane != b->plane ? a->plane > b->plane : a->y >= b->y;
    const MapPosition & start = aFirst ? *a : *b;
    const MapPosition & goal = aFirst ? *b : *a;
    const float d = std::hypot(goal.x - start.x, goal.y - start.y);
    if ((start.plane == goal.plane && d * d <= 1.0f) || straight)
        return std::min(d, none);
    MapPosition points[DISTANCE_POINTS];
    const uint32_t count = MapNavFindRoute(&start, &goal, limit + DISTANCE_COST_MARGIN, DISTANCE_POINTS, points);
    if (count == 0)
        return none;
    float length = Leg(start.x, start.y, points[0].x, points[0].y);
    for (uint32_t i = 1; i < count; ++i)
        length += Leg(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    length += Leg(points[count - 1].x, points[count - 1].y, goal.x, goal.y);
    return std::min(length, none);
}

void MapFindPath(const MapPosition * from, const MapPosition * to, float limit, uint32_t maxCount, uint32_t * count,
                 MapPosition * points) {
    ASSERT(from && to && count);
    *count = 0;
    if (maxCount == 0 || !HasPaths() || !Finite(*from, *to))
        return;
    ASSERT(points);
    const float dx = to->x - from->x, dy = to->y - from->y;
    if (dx * dx + dy * dy <= SAME_POINT_SQUARED) {
        points[0] = *to;
        *count = 1;
        return;
    }
    *count = StraightWalk(*from, *to, std::hypot(dx, dy), maxCount, points);
    if (*count == 0)
        *count = MapNavFindRoute(from, to, limit, maxCount, points);
}
