// World map: the navigation queries of the game model (walkable surface, paths, moves over the
// surface and the dynamic path obstacles).
#pragma once
#include "Base/rtl/RtlMath.h"

#include <cstdint>

// A point of the map and its path plane; unset when x and y are both +infinity.
struct MapPosition {
    float    x;
    float    y;
    uint32_t plane;
    uint32_t reserved;  // 0
};
static_assert(sizeof(MapPosition) == 16);

// What a sweep that touches nothing answers, in seconds.
constexpr float MAP_SWEEP_NONE = 1.0e30f;
constexpr float MAP_CELL_SIZE = 2048.0f;

// The current map's rectangle; all 0 without a map.
using MapRect = RectF;
MapRect  MapGetRect();
// The ground under the point (x, y) on plane 0 for a body of that radius (MapQueryAltitude's).
float    MapGetAltitude(const float point[2], float radius);
// On the walkable surface, on any plane.
bool     MapIsPointOnPath(const MapPosition * position);
// On the walkable surface of its own plane.
bool     MapIsPointInsidePath(const MapPosition * position);
// The walking distance, at most limit + 1 (no way, or no map); with `straight` the distance as the
// crow flies.
float    MapGetPathDistance(const MapPosition * from, const MapPosition * to, float limit, uint32_t straight);
// The way points from `from` to `to`, the last of them `to`; count 0 when there is no way.
void     MapFindPath(const MapPosition * from, const MapPosition * to, float limit, uint32_t maxCount,
                     uint32_t * count, MapPosition * points);
// Walks from `from` along `move` over the walkable surface: the points reached, the last where
// the walk ended, each with the plane it lies on. MAP_TRACE_STRAIGHT in `option`: a route's first
// try, straight to its goal.
constexpr uint32_t MAP_TRACE_STRAIGHT = 1;
void     MapTraceMove(const MapPosition * from, const float move[2], uint32_t option, uint32_t maxCount,
                      uint32_t * count, MapPosition * points);
// Seconds until a circle of `radius` at `position` moving with `velocity` touches a dynamic
// obstacle reaching into the cell rectangle (signed cell numbers x-first, y-first, x-end, y-end,
// ends exclusive); `contact` gets the obstacle's centre and `obstacleRadius` its radius;
// MAP_SWEEP_NONE when none; 0 when the circle already touches one it moves toward.
float    MapSweepObstacles(const MapPosition * position, const float velocity[2], float radius, const int8_t cells[4],
                           MapPosition * contact, float * obstacleRadius);

#if defined(OV_DEV) || defined(OV_MAP_BENCH)
// Test seam of the flat navigation stand-in, also in the benchmarks: the walkable rectangle (plane 0),
// which is also the map's rectangle in place of the current map's until MapDevReset.
void     MapDevSetRect(float x0, float y0, float x1, float y1);
#endif
#ifdef OV_DEV
// Test seams of the flat navigation stand-in: an area of the walkable rectangle on plane 1,
// unwalkable rectangles and obstacle discs.
void     MapDevSetSecondPlane(float x0, float y0, float x1, float y1);
void     MapDevAddBlocked(float x0, float y0, float x1, float y1);
void     MapDevAddObstacle(float x, float y, float radius);
// Paths and traced moves answer these points, whatever they are asked (count 0: as before).
void     MapDevSetRoute(const MapPosition * points, uint32_t count);
// Back to an empty 0..0 map without obstacles.
void     MapDevReset();
#endif
