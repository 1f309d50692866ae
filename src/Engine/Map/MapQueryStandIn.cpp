// Stands in for the current map's sight queries until its section is built: a map is open while
// the thread has a current map or a test names a procedure that answers the sight queries.
#include "Base/rtl/EdError.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Props.h"
#include "Engine/Map/Sound/MapSound.h"
#include "Engine/Terrain/TrnUpdate.h"
#include "Engine/Terrain/Zones/Zones.h"

namespace {

#ifdef OV_DEV
MapDevSightProc    s_sight;
#endif
int32_t     s_streamingSuspended;
uint32_t    s_terrainUpdate;

} // namespace

void MapSetTerrainUpdate(uint32_t flag) {
    s_terrainUpdate = flag;
    if (MapObject * map = MapGetCurrent(); map && map->terrain)
        TrnSetStreaming(map->terrain, flag != 0);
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
    // The background layer fades out; the ambient one goes on.
    if (map->sound)
        MapSoundSetEnabled(map->sound, false, true);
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
    if (map->sound)
        MapSoundSetEnabled(map->sound, true, true);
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

#ifdef OV_DEV
void MapDevGetStreaming(int32_t * suspended, uint32_t * terrainUpdate) {
    *suspended = s_streamingSuspended;
    *terrainUpdate = s_terrainUpdate;
}

void MapDevSetSight(MapDevSightProc proc) {
    s_sight = proc;
}
#endif
