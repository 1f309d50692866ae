/*
 * Queries and changes the multimedia timer's resolution; a successful OsTimerBeginPeriod must be
 * matched by OsTimerEndPeriod with the same value.
 */
#include "Os/OsTimerPeriod.h"

#include <windows.h>
#include <mmsystem.h>

bool OsTimerGetPeriodRange(uint32_t * minMs, uint32_t * maxMs) {
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof(caps)) != MMSYSERR_NOERROR)
        return false;
    *minMs = caps.wPeriodMin;
    *maxMs = caps.wPeriodMax;
    return true;
}

bool OsTimerBeginPeriod(uint32_t ms) {
    return timeBeginPeriod(ms) == TIMERR_NOERROR;
}

void OsTimerEndPeriod(uint32_t ms) {
    timeEndPeriod(ms);
}
