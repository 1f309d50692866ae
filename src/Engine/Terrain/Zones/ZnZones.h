// The ground-cover object's parts (the ground-cover map around the viewer comes with placement).
#pragma once
#include "Engine/Terrain/Zones/ZnDef.h"
#include "Engine/Terrain/Zones/ZnModel.h"
#include "Engine/Terrain/Zones/ZnZone.h"
#include "Engine/Terrain/Zones/Zones.h"

struct ZnZones {
    ZnDefSet   definitions;
    ZnModelSet models;
    RectF      mapRect{};
    uint32_t   mapFlags = 0;
    ZnZoneSet  zones;
};

// Interactive objects have the zone partition; the bloat's temporary one does not.
ZnZones * ZnCreateObject(const RectF & mapRect, uint32_t mapFlags, bool interactive);
uint32_t  ZnGetDetailLevel();
