// The sections a client map always has besides terrain and zones, for tests that put a map
// together by hand: default environment, no props, an empty path set, the water of a map without
// its chunk and no cube-map samples.
#pragma once
#include "Engine/Map/Env.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/PathData.h"
#include "Engine/Map/Props.h"
#include "Engine/Map/Water/CubeMap.h"
#include "Engine/Map/Water/MapWater.h"

inline void MapTestAddSections(MapObject * map) {
    const Vec2 seed = {0.0f, 0.0f};
    map->props = PropsCreate(map->params.rect);
    map->path = PathCreateEmpty(map->params.guid, 1, &seed);
    map->environment = EnvCreateDefault(map->params.rect);
    map->water = MapWaterCreate();
    map->cubeMap = CubeMapCreate();
}
