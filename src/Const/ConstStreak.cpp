// Streaks and the music state of each region.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

const ConstStreak * ConstGetStreak(uint32_t streak) {
    ASSERT(streak < CONST_STREAKS);
    return &IConst::STREAKS[streak];
}

const ConstRegionMusic * ConstGetRegionMusicState(uint32_t region) {
    return &IConst::REGION_MUSIC[region];
}
