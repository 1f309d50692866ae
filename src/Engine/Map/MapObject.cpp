/*
 * Overwrites a map object with its empty state, without destroying sections it pointed to.
 */
#include "Engine/Map/MapObject.h"

void MapObjectInit(MapObject * map) {
    *map = {};
    map->drawFlags = 0xFFFFFFFF;
}
