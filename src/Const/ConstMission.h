// Maps (missions) and the regions that group them.
#pragma once
#include "Const/ConstTypes.h"

struct ConstMission {
    uint32_t chapter;
    uint32_t region;          // 0-5, 9 outside any region
    uint32_t picture;         // loading picture index
    uint32_t type;
    uint32_t flags;
    FileId   file;
    uint32_t limits[4];       // [1] is the party size
    uint32_t uiValues1[2];
    uint32_t levelLow;
    uint32_t levelHigh;
    uint32_t uiValue2;
    uint32_t linkedMap;
    uint32_t x, y;
    uint32_t rects[2][4];
    FileId   image;
    uint32_t uiValues3[2];
    TextId   name;
    TextId   description;
};
static_assert(sizeof(ConstMission) == 31 * 4);

struct ConstMissionRegion {
    uint32_t         maps[3];     // CONST_MAP_NONE when none
    uint32_t         count;
    const uint32_t * regions;
};

constexpr uint32_t CONST_MISSION_REGIONS = 6;

const ConstMission *       ConstGetMission(uint32_t map);
const ConstMissionRegion * ConstGetMissionRegion(uint32_t region);
// The maps of the region in map order.
const uint32_t *           ConstGetMissionRegionMaps(uint32_t region, uint32_t * count);
