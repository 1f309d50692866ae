// Moves over the current map's walkable surface and sweeps through its obstacle circles, as the
// agent model and the character client ask for them.
#include "Base/rtl/EdError.h"
#include "Engine/Map/MapNavDouble.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/PathData.h"

#include <cmath>

namespace {

// Answers two questions about the current map: where a move over the walkable surface leads, and
// when a moving circle first meets an obstacle. Both functions check that a map with path data
// exists, turn the caller's arrays into the path code's types and pass the work on. Without path
// data a move yields no points and a sweep yields MAP_SWEEP_NONE.
constexpr float TRACE_MARGIN = 0.5f;

IPath::PathObject * CurrentPath() {
    MapObject * map = MapGetCurrent();
    return map ? map->path : nullptr;
}

} // namespace

void MapTraceMove(const MapPosition * from, const float move[2], uint32_t option, uint32_t maxCount, uint32_t * count,
                  MapPosition * points) {
    ASSERT(from && move && count);
    *count = 0;
#if defined(OV_DEV) || defined(OV_MAP_BENCH)
    if (MapDevTraceDouble(*from, move, maxCount, count, points))
        return;
#endif
    IPath::PathObject * path = CurrentPath();
    // Positions and moves out of game messages may be anything.
    if (!path || maxCount == 0 || !std::isfinite(from->x) || !std::isfinite(from->y) || !std::isfinite(move[0]) ||
        !std::isfinite(move[1]))
        return;
    ASSERT(points);
    const float length = std::hypot(move[0], move[1]);
    // A zero move has no direction to divide out, so the start itself is the single point.
    if (length == 0.0f) {
        points[0] = *from;
        *count = 1;
        return;
    }
    // The walk wants a unit direction and a distance: move (3, 4) becomes (0.6, 0.8) over 5.5. The
    // straight option ends it at the first wall instead of sliding on.
    PathTraceMove(path, *from, {move[0] / length, move[1] / length}, length + TRACE_MARGIN,
                  (option & MAP_TRACE_STRAIGHT) != 0, maxCount, count, points);
    ASSERT(*count <= maxCount);
}

float MapSweepObstacles(const MapPosition * position, const float velocity[2], float radius, const int8_t cells[4],
                        MapPosition * contact, float * obstacleRadius) {
    ASSERT(position && velocity && cells && contact && obstacleRadius);
#if defined(OV_DEV) || defined(OV_MAP_BENCH)
    if (float seconds; MapDevSweepDouble(*position, velocity, radius, cells, contact, obstacleRadius, &seconds))
        return seconds;
#endif
    MapObject * map = MapGetCurrent();
    IPath::PathObject * path = CurrentPath();
    // A path implies a map, so map may be dereferenced below this check.
    if (!path)
        return MAP_SWEEP_NONE;
    const RectF clip = {cells[0] * MAP_CELL_SIZE, cells[1] * MAP_CELL_SIZE, cells[2] * MAP_CELL_SIZE,
                        cells[3] * MAP_CELL_SIZE};
    Vec2 centre;
    const float seconds = PathSweepObstacles(path, map->params.rect, {position->x, position->y},
                                             {velocity[0], velocity[1]}, radius, clip, &centre, obstacleRadius);
    // Written as a negation so that NaN also counts as no contact; contact is then left unwritten.
    if (!(seconds < MAP_SWEEP_NONE))
        return MAP_SWEEP_NONE;
    *contact = {centre.x, centre.y, position->plane, 0};
    return seconds;
}
