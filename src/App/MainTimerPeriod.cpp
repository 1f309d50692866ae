/*
 * Holds a system timer period, clamped to the supported range, for the scope's lifetime.
 */
#include "App/Main.h"
#include "Os/OsTimerPeriod.h"

#include <algorithm>

TimerPeriodScope::TimerPeriodScope(uint32_t ms) {
    uint32_t minMs = 0;
    uint32_t maxMs = 0;
    if (!OsTimerGetPeriodRange(&minMs, &maxMs))
        return;
    m_period = std::min(std::max(ms, minMs), maxMs);
    // Zero keeps the destructor from ending a period that never began.
    if (!OsTimerBeginPeriod(m_period))
        m_period = 0;
}

TimerPeriodScope::~TimerPeriodScope() {
    if (m_period)
        OsTimerEndPeriod(m_period);
}
