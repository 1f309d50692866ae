/*
 * Builds and tears down the ground-cover object and stores the inputs that its placement and
 * drawing read. Creation copies the process-wide detail level into the new object and hands it to
 * the map, so a later change of the level does not reach objects that already exist. Terrain and
 * environment start null and are set afterwards as plain pointers.
 */
#include "Engine/Terrain/Zones/ZnZones.h"

#include "Base/rtl/EdError.h"

#include <algorithm>
#include <atomic>

namespace IZnZones {

std::atomic<uint32_t> s_detail{1};

} // namespace IZnZones

void ZnSetDetailLevel(uint32_t level) {
    IZnZones::s_detail = std::max(level, 1u);
}

uint32_t ZnGetDetailLevel() {
    return IZnZones::s_detail;
}

ZnZones * ZnCreateObject(const RectF & mapRect, uint32_t mapFlags, bool interactive) {
    auto * zones = new ZnZones;
    zones->definitions.detail = ZnGetDetailLevel();
    zones->mapRect = mapRect;
    zones->mapFlags = mapFlags;
    ZnZoneSetInit(&zones->zones, mapRect, interactive);
    ZnMapInit(&zones->map, mapRect, mapFlags, zones->definitions.detail);
    return zones;
}

ZnZones * ZnCreate(const RectF & mapRect, uint32_t mapFlags) {
    return ZnCreateObject(mapRect, mapFlags, true);
}

void ZnDestroy(ZnZones * zones) {
    ASSERT(zones);
    // Clusters are released while the map, zones and models are still in place.
    ZnClusterRelease(zones);
    ZnMapClear(&zones->map);
    ZnZoneSetClear(&zones->zones);
    zones->models.models.clear();
    zones->models.clusters.clear();
    ZnDefSetDestroy(&zones->definitions);
    delete zones;
}

void ZnSetTerrain(ZnZones * zones, ITerrain::CTerrain * terrain) {
    ASSERT(zones);
    zones->terrain = terrain;
}

void ZnSetEnvironment(ZnZones * zones, EnvObject * environment) {
    ASSERT(zones);
    zones->environment = environment;
}

void ZnSetUpdateEnabled(ZnZones * zones, bool on) {
    ASSERT(zones);
    // Stored inverted: `on` clears the flag.
    zones->map.seeThroughOff = !on;
}
