#include "Engine/Terrain/TrnSection.h"

#include "Base/rtl/EdError.h"
#include "Engine/Services/MsProgress.h"

bool TrnRunSteps(MsProgress * progress, uint32_t count, const std::function<float(uint32_t)> & weight,
                 const std::function<bool(uint32_t)> & step) {
    ASSERT(progress);
    for (uint32_t i = 0; i < count; ++i) {
        MsProgressPush(progress, weight(i));
        if (!step(i)) {
            // The caller's range is on top again, so that its own pop ends its range.
            MsProgressDrop(progress);
            return false;
        }
        MsProgressPop(progress);
    }
    return true;
}
