// Streaks, the music state of each region and the model keys of the agent sounds.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

const ConstStreak * ConstGetStreak(uint32_t streak) {
    ASSERT(streak < CONST_STREAKS);
    return &IConst::STREAKS[streak];
}

const ConstRegionMusic * ConstGetRegionMusicState(uint32_t region) {
    return &IConst::REGION_MUSIC[region];
}

const ConstAgentSoundKeys * ConstGetAgentSoundKeys() {
    return &IConst::AGENT_SOUND_KEYS[0];
}
