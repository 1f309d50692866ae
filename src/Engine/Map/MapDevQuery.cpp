// The development builds' doubles of the terrain queries: what a test set answers in place of the
// current map until it is reset.
#include "Engine/Map/MapQueryInt.h"

#ifdef OV_DEV
namespace IMapDevQuery {
namespace {
MapDevTerrainProc  s_terrain;
MapDevAltitudeProc s_altitude;
bool               s_hasGround;
Vec3               s_groundNormal;
uint32_t           s_groundType;
} // namespace
} // namespace IMapDevQuery

using namespace IMapDevQuery;

void MapDevSetTerrain(MapDevTerrainProc proc) {
    s_terrain = proc;
}

void MapDevSetAltitude(MapDevAltitudeProc proc) {
    s_altitude = proc;
}

void MapDevSetGround(const Vec3 & normal, uint32_t type) {
    s_hasGround = true;
    s_groundNormal = normal;
    s_groundType = type;
}

MapDevTerrainProc MapDevTerrainDouble() {
    return s_terrain;
}

MapDevAltitudeProc MapDevAltitudeDouble() {
    return s_altitude;
}

bool MapDevGroundDouble(Vec3 * normal, uint32_t * type) {
    if (!s_hasGround)
        return false;
    *normal = s_groundNormal;
    *type = s_groundType;
    return true;
}

void MapDevResetQueries() {
    s_terrain = nullptr;
    s_altitude = nullptr;
    s_hasGround = false;
}
#endif
