// The hit-rate window: hits counted in four buckets of a quarter window each on the agent-view
// clock; the oldest buckets drop out as time passes, and a long silence starts the window anew.
#include "AgentView/Sound/AvSound.h"
#include "Base/rtl/EdError.h"

#include <cmath>

namespace IAvSoundRate {

constexpr uint32_t BUCKETS = 4;
constexpr double   RESTART_BUCKETS = 8.0;

} // namespace IAvSoundRate

void AvSoundRateInit(AvSoundRateWindow * window, float seconds) {
    ASSERT(window && seconds > 0.0f);
    *window = {};
    window->bucket = seconds / float(IAvSoundRate::BUCKETS);
    window->inverse = 1.0f / window->bucket;
}

void AvSoundRateTick(AvSoundRateWindow * window, double now) {
    using namespace IAvSoundRate;
    ASSERT(window);
    const double since = now - window->start;
    if (!(since < RESTART_BUCKETS * double(window->bucket))) {
        window->start = now;
        window->total = 0;
        for (uint32_t & count : window->counts)
            count = 0;
        ++window->counts[window->oldest];
    } else {
        // The clock never runs back; a bucket before the start counts as the oldest.
        uint32_t n = since > 0.0 ? uint32_t(std::trunc(since * double(window->inverse))) : 0;
        for (; n >= BUCKETS; --n) {
            window->start += double(window->bucket);
            window->total -= window->counts[window->oldest];
            window->counts[window->oldest] = 0;
            window->oldest = (window->oldest + 1) % BUCKETS;
        }
        ++window->counts[(window->oldest + n) % BUCKETS];
    }
    ++window->total;
}
