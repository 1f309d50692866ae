// Maps and mission regions.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

// CONST_MAP_NONE marks no map and has no row to return.
const ConstMission * ConstGetMission(uint32_t map) {
    ASSERT(map < CONST_MAP_NONE);
    return &IConst::MISSIONS[map];
}

// A map outside any region carries region 9, which must be filtered out before calling.
const ConstMissionRegion * ConstGetMissionRegion(uint32_t region) {
    ASSERT(region < CONST_MISSION_REGIONS);
    return &IConst::MISSION_REGIONS[region];
}

// The count is written unconditionally and bounds the returned array.
const uint32_t * ConstGetMissionRegionMaps(uint32_t region, uint32_t * count) {
    ASSERT(region < CONST_MISSION_REGIONS);
    *count = IConst::REGION_MAPS[region].count;
    return IConst::REGION_MAPS[region].maps;
}
