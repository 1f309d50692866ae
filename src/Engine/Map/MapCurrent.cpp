// The calling thread's current map, kept in its property context: opening, closing, its id and
// the queries on its mission.
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Events/Evt.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapFrameInt.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapOverlayInt.h"
#include "Engine/Map/MapVisInt.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnUpdate.h"

namespace IMapCurrent {
namespace {

// Keeps one map per thread in a slot of the thread's property context. Opening and closing both go
// through MapSetCurrent, which destroys the map it replaces. MapOpen loads first and swaps
// afterwards, so a failed load without a default leaves the old map in place. The functions differ
// on a missing map: MapSetId and MapGetMissionVectors assert one, while the id, point and count
// queries answer 0 or null.
constexpr unsigned PROP_SLOT = 5;
constexpr float    DEFAULT_SIDE = 6144.0f;
constexpr uint32_t CLOSE_FADE_MS = 500;

#ifdef OV_DEV
MapDevTraceProc s_trace;
#endif

// Runs from MapSetCurrent and, through the registration below, when a thread's context ends. The
// overlays are told first, while the map's data still exists.
void DestroyMap(void * map) {
    MapOverlaysMapClosed();
    MapDataDestroy(static_cast<MapObject *>(map));
    MapReleaseCubeMaps();
}

// A thread's context that goes with a map still current takes the map with it.
const PropSlotDestroyProc s_registered = PropRegisterSlotDestroy(PROP_SLOT, DestroyMap);

} // namespace
} // namespace IMapCurrent

#ifdef OV_DEV
void MapTrace(const char step[]) {
    if (IMapCurrent::s_trace)
        IMapCurrent::s_trace(step);
}

void MapDevSetTrace(MapDevTraceProc proc) {
    IMapCurrent::s_trace = proc;
}
#endif

MapObject * MapGetCurrent() {
    return static_cast<MapObject *>(PropGetSlot(IMapCurrent::PROP_SLOT));
}

MapObject * MapGetCurrentRequired() {
    MapObject * map = MapGetCurrent();
    ASSERT(map);
    return map;
}

void MapSetCurrent(MapObject * map) {
    using namespace IMapCurrent;
    // The slot holds the old map until PropSetSlot, so MapGetCurrent still returns it during
    // DestroyMap. The new map must not be the one already current, since that one is destroyed
    // here.
    if (MapObject * current = MapGetCurrent()) {
        LogPrintA(0, "trace map close %u", current->mapId);
        MapTrace("close");
        DestroyMap(current);
    }
    PropSetSlot(PROP_SLOT, map);
}

bool MapOpen(const wchar_t name[], uint32_t kind, bool createDefault, MsProgress * progress) {
    using namespace IMapCurrent;
    ASSERT(name && progress);
    MapObject * map = MapLoadFile(name, kind, progress);
    if (!map && createDefault) {
        if (!EvtIsPlayback())
            LogPrintA(LOG_LEVEL_ERROR, "Creating default map");
        // Moves the progress to the start of its last range before the default map is built; there
        // must be at least one range.
        progress->current = progress->ranges[progress->ranges.Count() - 1].start;
        MsProgressUpdate(progress, 0);
        map = MapDataCreateDefault(kind, {DEFAULT_SIDE, DEFAULT_SIDE}, progress);
        ASSERT(map);
    }
    if (!map)
        return false;
    // From here the slot owns the map, and the thread's previous one is gone.
    MapSetCurrent(map);
    // The terrain streams as after a resume: budget mode 0, streaming on.
    if (map->terrain) {
        TrnSetBudgetMode(map->terrain, 0);
        TrnSetStreaming(map->terrain, true);
        LogPrintA(0, "trace map terrain quality %u", map->terrain->texSet.quality);
    }
    const RectF & e = map->params.rect;
    LogPrintA(0, "trace map open %u extent %.1f %.1f %.1f %.1f", FileNameToId(name), double(e.minX), double(e.minY),
              double(e.maxX), double(e.maxY));
    MapTrace("open");
    return true;
}

bool MapOpenWithProgress(const wchar_t name[], MsProgressProc callback, void * user) {
    ASSERT(name);
    // Covers a null name when the assertion does not stop the program.
    if (!name)
        return false;
    MapVisReset();
    MsProgress progress;
    MsProgressInit(&progress, callback, user);
    return MapOpen(name, MAP_KIND_CLIENT, true, &progress);
}

void MapClose() {
    // The fade is requested even when no map is open.
    SndFadeOutAll(IMapCurrent::CLOSE_FADE_MS);
    MapSetCurrent(nullptr);
}

void MapSetId(uint32_t id) {
    MapGetCurrentRequired()->mapId = id;
}

// A result of 0 can also mean that there is no map.
uint32_t MapGetId() {
    const MapObject * map = MapGetCurrent();
    return map ? map->mapId : 0;
}

void MapGetMissionVectors(Vec3 * eye, Vec3 * target) {
    const MapObject * map = MapGetCurrentRequired();
    *eye = map->mission.vectors[0];
    *target = map->mission.vectors[1];
}

const MapMissionPoint * MapGetMissionPoint(uint32_t list, uint32_t index) {
    ASSERT(list < MAP_MISSION_LISTS);
    const MapObject * map = MapGetCurrent();
    if (!map)
        return nullptr;
    const auto & points = map->mission.lists[list];
    // The pointer leads into the map's own list, so it must not be kept beyond the map. An index
    // equal to the size already gives null.
    return index < points.size() ? &points[index] : nullptr;
}

uint32_t MapGetMissionPointCount(uint32_t list) {
    ASSERT(list < MAP_MISSION_LISTS);
    const MapObject * map = MapGetCurrent();
    return map ? uint32_t(map->mission.lists[list].size()) : 0;
}
