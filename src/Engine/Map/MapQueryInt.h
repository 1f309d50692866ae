// What the map's query files share: the current map's terrain, the clamp of query points into the
// map's rectangle, and the development builds' doubles that answer in place of the current map.
#pragma once
#include "Engine/Map/Map.h"
#include "Engine/Map/MapNav.h"

#include <cstdint>

namespace ITerrain { struct CTerrain; }

// The current map's terrain; null without a map or without terrain.
ITerrain::CTerrain * MapCurrentTerrain();
// Moves (x, y) into the current map's rectangle, 1 unit inside its edges (less for a narrower
// one); the map's first such point is logged under the caller's name, the rest counted.
void MapClampToRect(const char caller[], uint32_t plane, float * x, float * y);

// The path data's route search from `from` to `to` within the cost limit: the way points, at most
// maxCount, the last of them `to`; 0 when there is no way.
uint32_t MapNavFindRoute(const MapPosition * from, const MapPosition * to, float costLimit, uint32_t maxCount,
                         MapPosition * points);

#if defined(OV_DEV) || defined(OV_MAP_BENCH)
// The rectangle a test set (MapDevSetRect); false while none is set.
bool MapDevRectDouble(MapRect * rect);
#endif
#ifdef OV_DEV
MapDevTerrainProc  MapDevTerrainDouble();
MapDevAltitudeProc MapDevAltitudeDouble();
// False while no ground is set.
bool               MapDevGroundDouble(Vec3 * normal, uint32_t * type);
// Drops the terrain, altitude and ground doubles.
void               MapDevResetQueries();
#endif

// The current map's props: the visible props' collision geosets swept along the ray within
// *range (shortened on a hit), with the path map of the part hit; the prop and part (from 0)
// under a walkable plane; that part's surface height under the point; the ground type of the
// prop's model (0 without one).
bool     MapSweepProps(const Vec3 & origin, const Vec3 & direction, float * range, uint32_t * plane);
bool     MapPropOfPlane(uint32_t plane, uint32_t * prop, uint32_t * part);
bool     MapPropSurfaceHeight(uint32_t plane, const Vec3 & point, float value, float * height);
uint32_t MapPropGroundType(uint32_t plane);
