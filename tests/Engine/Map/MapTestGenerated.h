// The script's generated terrain section (tools/terrain_query.py's files in the folder) as the
// terrain of a client map put together by hand, made the thread's current map.
#pragma once
#include "Engine/Map/Map.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapTestSections.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "Engine/Terrain/Zones/Zones.h"

// False, with failed expectations, when the section does not import.
inline bool MapTestOpenGenerated(const std::string & folder, TArray<uint8_t> * bloated) {
    auto * map = new MapObject;
    MapObjectInit(map);
    map->kind = MAP_KIND_CLIENT;
    map->terrain = TrnImportGenerated(folder, bloated);
    EXPECT_TRUE(map->terrain);
    if (!map->terrain) {
        delete map;
        return false;
    }
    map->params.rect = map->terrain->extent;
    map->zones = ZnCreate(map->params.rect, 0);
    MapTestAddSections(map);
    MapSetCurrent(map);
    return true;
}
