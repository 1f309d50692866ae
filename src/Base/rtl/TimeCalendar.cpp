#include "Base/rtl/Time.h"
#include "Base/rtl/EdError.h"

namespace ITime {

constexpr uint64_t FILETIME_PER_SECOND = 10000000;
constexpr uint64_t FILETIME_PER_MINUTE = 600000000;
constexpr uint64_t EPOCH_MINUTES = 210379680;

struct UnitLimit {
    uint32_t above;     // the unit applies to durations above this many seconds
    uint32_t length;    // seconds per unit
    TimeUnit unit;
};

// Years and months are average lengths; weeks and days are exact.
constexpr UnitLimit UNIT_LIMITS[] = {
    {31556925, 31556926, TIME_UNIT_YEARS},
    {2629743, 2629744, TIME_UNIT_MONTHS},
    {604799, 604800, TIME_UNIT_WEEKS},
    {86399, 86400, TIME_UNIT_DAYS},
    {3599, 3600, TIME_UNIT_HOURS},
    {59, 60, TIME_UNIT_MINUTES},
};

} // namespace ITime

// Times before the epoch come out as 0 rather than wrapping to a date far ahead.
uint32_t TimeFileTimeToSeconds(uint64_t fileTime) {
    if (fileTime < TIME_EPOCH_FILETIME)
        return 0;
    return uint32_t((fileTime - TIME_EPOCH_FILETIME) / ITime::FILETIME_PER_SECOND);
}

uint32_t TimeFileTimeToMinutes(uint64_t fileTime) {
    if (fileTime < TIME_EPOCH_FILETIME)
        return 0;
    return uint32_t(fileTime / ITime::FILETIME_PER_MINUTE - ITime::EPOCH_MINUTES);
}

uint64_t TimeSecondsToFileTime(uint32_t seconds) {
    return TIME_EPOCH_FILETIME + uint64_t(seconds) * ITime::FILETIME_PER_SECOND;
}

void TimeSplitDuration(uint32_t seconds, TimeDuration * out) {
    ASSERT(out);
    for (const ITime::UnitLimit & limit : ITime::UNIT_LIMITS) {
        if (seconds > limit.above) {
            out->unit = limit.unit;
            out->count = seconds / limit.length;
            return;
        }
    }
    out->unit = TIME_UNIT_SECONDS;
    out->count = seconds;
}
