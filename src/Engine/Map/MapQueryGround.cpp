// The ground under a point of the current map: altitude, normal and ground type from its terrain,
// and on a prop's plane from the prop. Points outside the map's rectangle are answered 1 unit inside it, so
// that agent and server points never reach the terrain's own checks.
#include "Base/rtl/EdError.h"
#include "Engine/Map/MapQueryInt.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnQuery.h"

#include <algorithm>

namespace IMapQueryGround {
namespace {

constexpr Vec3     FLAT = {0.0f, 0.0f, -1.0f};
constexpr uint32_t GROUND_TYPE_MASK = 0x3C;
constexpr uint32_t GROUND_TYPE_DEFAULT = 4;

// The terrain's disc radius; what is not a non-negative number is 0 (raised to 1 by the terrain).
float Radius(float radius) {
    return radius >= 0.0f ? radius : 0.0f;
}

} // namespace
} // namespace IMapQueryGround

using namespace IMapQueryGround;

bool MapQueryAltitude(float x, float y, uint32_t plane, float radius, float * altitude, Vec3 * normal) {
    ASSERT(altitude);
#ifdef OV_DEV
    if (MapDevAltitudeProc proc = MapDevAltitudeDouble()) {
        const MapDevTerrainProc terrain = MapDevTerrainDouble();
        *altitude = terrain ? terrain(x, y) : 0.0f;
        Vec3 flat = FLAT;
        return proc(x, y, plane, altitude, normal ? normal : &flat);
    }
    if (MapDevTerrainProc terrain = MapDevTerrainDouble()) {
        *altitude = terrain(x, y);
        if (normal)
            *normal = FLAT;
        return true;
    }
#endif
    *altitude = 0.0f;
    if (normal)
        *normal = FLAT;
    const ITerrain::CTerrain * terrain = MapCurrentTerrain();
    if (!terrain)
        return false;
    MapClampToRect("MapQueryAltitude", plane, &x, &y);
    const bool found = TrnQueryAltitude(terrain, {x, y, Radius(radius)}, altitude, normal);
    if (!found)
        *altitude = 0.0f;
    if (!plane)
        return found;
    if (normal)
        *normal = FLAT;
    // Heights grow downwards: the higher of the terrain and the prop's surface is the smaller.
    float surface = 0.0f;
    if (!MapPropSurfaceHeight(plane, {x, y, *altitude}, radius, &surface))
        return false;
    *altitude = std::min(*altitude, surface);
    return true;
}

float MapGetAltitude(const float point[2], float radius) {
    ASSERT(point);
    float altitude;
    MapQueryAltitude(point[0], point[1], 0, radius, &altitude, nullptr);
    return altitude;
}

float MapGetTerrainAltitude(const Vec2 & point) {
#ifdef OV_DEV
    if (MapDevTerrainProc terrain = MapDevTerrainDouble())
        return terrain(point.x, point.y);
#endif
    const ITerrain::CTerrain * terrain = MapCurrentTerrain();
    if (!terrain)
        return 0.0f;
    float x = point.x, y = point.y, altitude = 0.0f;
    MapClampToRect("MapGetTerrainAltitude", 0, &x, &y);
    if (!TrnQueryAltitude(terrain, {x, y, 0.0f}, &altitude, nullptr))
        return 0.0f;
    return altitude;
}

void MapGetGroundNormal(const MapPosition & ground, Vec3 * normal, uint32_t radius) {
    ASSERT(normal);
    *normal = FLAT;
    if (ground.plane)
        return;
#ifdef OV_DEV
    uint32_t type;
    if (MapDevGroundDouble(normal, &type))
        return;
#endif
    const ITerrain::CTerrain * terrain = MapCurrentTerrain();
    if (!terrain)
        return;
    float x = ground.x, y = ground.y;
    MapClampToRect("MapGetGroundNormal", 0, &x, &y);
    TrnQueryNormal(terrain, {x, y, float(radius)}, normal);
}

uint32_t MapGetGroundType(const MapPosition & ground) {
#ifdef OV_DEV
    Vec3     normal;
    uint32_t type;
    if (MapDevGroundDouble(&normal, &type))
        return type;
#endif
    if (ground.plane)
        return MapPropGroundType(ground.plane);
    const ITerrain::CTerrain * terrain = MapCurrentTerrain();
    if (!terrain)
        return 0;
    float   x = ground.x, y = ground.y;
    int32_t i, j;
    MapClampToRect("MapGetGroundType", 0, &x, &y);
    if (!TrnPointToCell(terrain, {x, y}, &i, &j))
        return 0;
    const uint32_t cell = TrnMapGetCellType(terrain, i, j) & GROUND_TYPE_MASK;
    return cell ? cell : GROUND_TYPE_DEFAULT;
}
