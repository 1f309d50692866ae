// The loaded map: its parameters and one object per section built so far.
#pragma once
#include "Engine/Map/MapMission.h"
#include "Engine/Map/MapParams.h"

#include <cstdint>

struct ZnZones;
namespace ITerrain {
struct CTerrain;
}

struct MapObject {
    uint32_t             kind;
    MapParams            params;
    MapMission           mission;
    ITerrain::CTerrain * terrain;
    ZnZones *            zones;
};

// Empties the mission lists; everything else zero.
void MapObjectInit(MapObject * map);
