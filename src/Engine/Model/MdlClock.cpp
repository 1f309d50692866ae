// The model clock and its housekeeping: released records are swept every 10 s of model time
// and the material sets age with every step.
#include "Engine/Model/MdlClock.h"

#include "Engine/Model/MdlImpostor.h"
#include "Engine/Model/MdlMatSet.h"
#include "Engine/Model/MdlPreload.h"
#include "Engine/Model/MdlRecords.h"
#include "Engine/Model/Model.h"

namespace IMdlClock {

constexpr int32_t SWEEP_INTERVAL = 1000000;  // 10 s

struct State {
    int64_t clock = 0;
    int32_t housekeeping = 0;
};

State & S() {
    static State state;
    return state;
}

} // namespace IMdlClock

int64_t ModelClock() {
    return IMdlClock::S().clock;
}

void ModelAdvanceTime(float seconds) {
    IMdlClock::State & s = IMdlClock::S();
    ModelImpostorsTick(s.clock);
    const int32_t step = ModelSecondsToUnits(seconds);
    s.clock += step;
    ModelPreloadAdvance(s.clock, step);
    s.housekeeping += step;
    if (s.housekeeping >= IMdlClock::SWEEP_INTERVAL) {
        s.housekeeping = 0;
        ModelFreeUnusedRecords();
    }
    ModelMaterialSetsAge(step);
}

#ifdef OV_DEV
void ModelDevSetClock(int64_t clock) {
    IMdlClock::S().clock = clock;
    IMdlClock::S().housekeeping = 0;
}
#endif
