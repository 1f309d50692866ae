// Stands in for the current map's queries until the world map is built: a map is open while the
// thread has a current map or a test names a procedure that answers the sight queries; the open
// map's terrain (flat without one) without water.
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Props.h"
#include "Engine/Terrain/TrnUpdate.h"
#include "Engine/Terrain/Zones/Zones.h"

#include <cmath>

namespace {

#ifdef OV_DEV
MapDevSightProc    s_sight;
MapDevAltitudeProc s_altitude;
MapDevTerrainProc  s_terrain;
#endif
Vec3        s_groundNormal = {0.0f, 0.0f, -1.0f};
uint32_t    s_groundType = 4;
float       s_waterLevel = 1.0e30f;  // far below everything (z points down): no water
int32_t     s_streamingSuspended;
HandleRec * s_defaultCube;  // the cube map of a map without samples
constexpr uint32_t DEFAULT_CUBE_ARGB = 0xFF808080;
uint32_t    s_terrainUpdate;

// The open map's terrain (level at 0 without one), where a test gives no height of its own.
float TerrainAt(float x, float y) {
#ifdef OV_DEV
    if (s_terrain)
        return s_terrain(x, y);
#endif
    return MapGetOpenAltitude(x, y);
}

} // namespace

float MapGetTerrainAltitude(const Vec2 & point) {
    return TerrainAt(point.x, point.y);
}

void MapGetGroundNormal(const MapPosition & ground, Vec3 * normal, uint32_t) {
    ASSERT(normal);
    *normal = ground.plane ? Vec3{0.0f, 0.0f, -1.0f} : s_groundNormal;
}

uint32_t MapGetGroundType(const MapPosition &) {
    return s_groundType;
}

float MapGetWaterLevel() {
    return s_waterLevel;
}

bool MapIntersectTerrain(const Vec3 & origin, const Vec3 & direction, float * length) {
    ASSERT(length);
    // Walks the ray until it passes below the terrain (z grows downwards).
    constexpr int STEPS = 512;
    const float limit = *length;
    if (!std::isfinite(limit) || !(limit > 0.0f))
        return false;
    for (int i = 1; i <= STEPS; ++i) {
        const float t = limit * float(i) / STEPS;
        if (origin.z + t * direction.z >= TerrainAt(origin.x + t * direction.x, origin.y + t * direction.y)) {
            *length = t;
            return true;
        }
    }
    return false;
}

bool MapIntersectRay(const Vec3 & origin, const Vec3 & direction, Vec3 * hit, uint32_t * plane) {
    ASSERT(hit && plane);
    constexpr float RANGE = 25000.0f;
    float length = RANGE;
    *plane = 0;
    if (!MapIntersectTerrain(origin, direction, &length)) {
        *hit = {};
        return false;
    }
    *hit = {origin.x + direction.x * length, origin.y + direction.y * length, origin.z + direction.z * length};
    return true;
}

bool MapQueryTerrainLine(const Vec2 & from, const Vec2 & to, std::vector<Vec3> * points) {
    ASSERT(points);
    points->clear();
    constexpr int STEPS = 16;
    for (int i = 0; i <= STEPS; ++i) {
        const float f = float(i) / STEPS;
        const float x = from.x + (to.x - from.x) * f, y = from.y + (to.y - from.y) * f;
        points->push_back({x, y, TerrainAt(x, y)});
    }
    return true;
}

HandleRec * MapFindCubeMap(const Vec3 &) {
    if (!s_defaultCube)
        s_defaultCube = GrBuildSolidCubeTexture(DEFAULT_CUBE_ARGB, 0);
    return s_defaultCube;
}

void MapReleaseCubeMaps() {
    if (s_defaultCube)
        HandleClose(s_defaultCube);
    s_defaultCube = nullptr;
}

void MapSetTerrainUpdate(uint32_t flag) {
    s_terrainUpdate = flag;
}

// The count stands in for the cinematic's callers without a map; a current map also takes the
// suspension itself.
void MapSuspendStreaming() {
    ++s_streamingSuspended;
    MapObject * map = MapGetCurrent();
    if (!map)
        return;
    map->streamingSuspended = 1;
    if (map->terrain)
        TrnSetBudgetMode(map->terrain, 1);
    if (map->zones)
        ZnSetUpdateEnabled(map->zones, false);
    if (map->props)
        PropsEnableFading(map->props, false);
}

void MapResumeStreaming() {
    --s_streamingSuspended;
    MapObject * map = MapGetCurrent();
    if (!map)
        return;
    map->streamingSuspended = 0;
    if (map->terrain) {
        TrnSetBudgetMode(map->terrain, 0);
        TrnSetStreaming(map->terrain, true);
    }
    if (map->zones)
        ZnSetUpdateEnabled(map->zones, true);
    if (map->props)
        PropsEnableFading(map->props, true);
}

bool MapIsOpen() {
    if (MapGetCurrent())
        return true;
#ifdef OV_DEV
    return s_sight != nullptr;
#else
    return false;
#endif
}

bool MapQueryLineOfSight(const Vec3 & from, const Vec3 & to, uint32_t flags, float * fraction) {
    ASSERT(fraction);
    *fraction = 1.0f;
    if (from.x == to.x && from.y == to.y && from.z == to.z)
        return false;
#ifdef OV_DEV
    if (s_sight)
        return s_sight(from, to, flags, fraction);
#else
    (void)flags;
#endif
    return false;
}

bool MapQueryAltitude(float x, float y, uint32_t plane, float radius, float * altitude, Vec3 * normal) {
    ASSERT(altitude && normal);
    (void)radius;
    *altitude = TerrainAt(x, y);
    *normal = {0.0f, 0.0f, -1.0f};
#ifdef OV_DEV
    if (s_altitude)
        return s_altitude(x, y, plane, altitude, normal);
#else
    (void)plane;
#endif
    return true;
}

#ifdef OV_DEV
void MapDevSetTerrain(MapDevTerrainProc proc) {
    s_terrain = proc;
}

void MapDevSetGround(const Vec3 & normal, uint32_t type) {
    s_groundNormal = normal;
    s_groundType = type;
}

void MapDevSetWater(float level, uint32_t mode) {
    s_waterLevel = level;
    MapDevSetWaterMode(mode);
}

void MapDevGetStreaming(int32_t * suspended, uint32_t * terrainUpdate) {
    *suspended = s_streamingSuspended;
    *terrainUpdate = s_terrainUpdate;
}

void MapDevSetAltitude(MapDevAltitudeProc proc) {
    s_altitude = proc;
}

void MapDevSetSight(MapDevSightProc proc) {
    s_sight = proc;
}
#endif
