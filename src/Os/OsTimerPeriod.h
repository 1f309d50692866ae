// Resolution of the system's timers (multimedia timer periods).
#pragma once
#include <cstdint>

// The periods the timer device supports, in milliseconds; false when it cannot tell.
bool OsTimerGetPeriodRange(uint32_t * minMs, uint32_t * maxMs);
// Raises the timer resolution to the period; false when refused.
bool OsTimerBeginPeriod(uint32_t ms);
void OsTimerEndPeriod(uint32_t ms);
