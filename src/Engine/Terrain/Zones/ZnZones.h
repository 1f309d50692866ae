// The ground-cover object's parts: definitions, models, the map around the viewer and the zones,
// with what placement works from.
#pragma once
#include "Engine/Terrain/Zones/ZnDef.h"
#include "Engine/Terrain/Zones/ZnMap.h"
#include "Engine/Terrain/Zones/ZnModel.h"
#include "Engine/Terrain/Zones/ZnZone.h"
#include "Engine/Terrain/Zones/Zones.h"

#include <set>
#include <tuple>

struct ZnZones {
    ZnDefSet   definitions;
    ZnModelSet models;
    RectF      mapRect{};
    uint32_t   mapFlags = 0;
    ZnGroundMap map;
    ZnZoneSet  zones;
    ITerrain::CTerrain * terrain = nullptr;
    EnvObject *          environment = nullptr;
    // An export run: its list and the cells it has written (level, x, y).
    std::vector<ZnExportRecord> * exportList = nullptr;
    uint32_t             exportFlags = 0;
    std::set<std::tuple<uint32_t, int32_t, int32_t>> exported;
};

// Interactive objects have the zone partition; the bloat's temporary one does not.
ZnZones * ZnCreateObject(const RectF & mapRect, uint32_t mapFlags, bool interactive);
uint32_t  ZnGetDetailLevel();
// Generates the objects of a cell of a level in its window (or exports them in an export run).
void ZnPopulateCell(ZnZones * zones, uint32_t level, int32_t cx, int32_t cy);
// Releases a cell's objects: its block freed, its models closed.
void ZnReleaseCell(ZnZones * zones, uint32_t level, int32_t cx, int32_t cy);
