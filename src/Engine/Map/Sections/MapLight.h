// The "Light" section: the map's static point lights, placed in the renderer's default light
// zone when the map loads.
#pragma once
#include "Base/rtl/RtlMath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct HandleRec;

struct MapLightRecord {
    Vec3    position;
    uint8_t colour[3];  // blue, green, red
    float   intensity;
    float   nearRange;
    float   farRange;
};

struct MapLightObject {
    std::vector<MapLightRecord> records;
    std::vector<HandleRec *>    handles;  // one light per record, made on the renderer's thread only
};

MapLightObject * MapLightCreate();
// Null when the body is damaged; no light is made then.
MapLightObject * MapLightLoad(size_t size, const uint8_t * body);
void             MapLightDestroy(MapLightObject * light);
