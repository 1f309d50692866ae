// The "Locations" section: two lists of oriented points kept with the map.
#pragma once
#include "Base/rtl/Array.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct MapLocation {
    float x;
    float y;
    float angle;  // radians
    float value;
};
static_assert(sizeof(MapLocation) == 16);

struct MapLocations {
    std::vector<MapLocation> lists[2];
};

MapLocations * LocCreate();
// The bloated body; null when it is damaged.
MapLocations * LocLoad(size_t size, const uint8_t * body);
void           LocDestroy(MapLocations * locations);
// The stripped body converted to the bloated one, appended to `out`.
bool           LocBloat(size_t size, const uint8_t * body, TArray<uint8_t> * out);
