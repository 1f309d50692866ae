// One-shot timers of a context, measured on its thread clock.
#pragma once
#include "Engine/Events/Evt.h"

#include <cstdint>
#include <vector>

class CEvtTimerHeap {
public:
    void Add(EvtHandler callback, uintptr_t userValue, uint32_t nowMs, uint32_t delayMs);
    // Removes the first timer with both values; nothing when there is none.
    void Remove(EvtHandler callback, uintptr_t userValue);
    // Fires every timer due at the clock value, earliest first.
    void Fire(uint32_t clockMs);
    bool Empty() const { return m_heap.empty(); }
    uint32_t EarliestDue() const;

private:
    struct Timer {
        EvtHandler callback;
        uintptr_t userValue;
        uint32_t addedMs;
        uint32_t dueMs;
        uint32_t serial;    // orders equal due times; marks timers added while firing
    };
    static bool Later(const Timer & a, const Timer & b);
    std::vector<Timer> m_heap;
    uint32_t m_nextSerial = 0;
};
