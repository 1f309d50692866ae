// The sections a client map always has besides terrain and zones, for tests that put a map
// together by hand: default environment, no props, an empty path set, no locations, walls, lights
// or sound sources, the water of a map without its chunk and no cube-map samples.
#pragma once
#include "Engine/Map/Env.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/PathData.h"
#include "Engine/Map/Props.h"
#include "Engine/Map/Sections/MapCollision.h"
#include "Engine/Map/Sections/MapLight.h"
#include "Engine/Map/Sections/MapLocations.h"
#include "Engine/Map/Sound/MapSound.h"
#include "Engine/Map/Water/CubeMap.h"
#include "Engine/Map/Water/MapWater.h"

inline void MapTestAddSections(MapObject * map) {
    const Vec2 seed = {0.0f, 0.0f};
    map->props = PropsCreate(map->params.rect);
    map->path = PathCreateEmpty(map->params.guid, 1, &seed);
    map->environment = EnvCreateDefault(map->params.rect);
    map->locations = LocCreate();
    map->collision = CollCreate();
    map->light = MapLightCreate();
    map->sound = MapSoundCreate(map->params);
    map->water = MapWaterCreate();
    map->cubeMap = CubeMapCreate();
}
