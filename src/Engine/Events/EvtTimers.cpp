#include "Engine/Events/EvtTimers.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

// Heap order by signed difference, so due times order correctly across the clock's wrap;
// equal due times fire in the order the timers were added.
bool CEvtTimerHeap::Later(const Timer & a, const Timer & b) {
    int32_t diff = int32_t(a.dueMs - b.dueMs);
    return diff > 0 || (diff == 0 && int32_t(a.serial - b.serial) > 0);
}

void CEvtTimerHeap::Add(EvtHandler callback, uintptr_t userValue, uint32_t nowMs, uint32_t delayMs) {
    ASSERT(callback);
    m_heap.push_back(Timer{callback, userValue, nowMs, nowMs + delayMs, m_nextSerial++});
    std::push_heap(m_heap.begin(), m_heap.end(), Later);
}

void CEvtTimerHeap::Remove(EvtHandler callback, uintptr_t userValue) {
    for (size_t i = 0; i < m_heap.size(); ++i) {
        if (m_heap[i].callback == callback && m_heap[i].userValue == userValue) {
            m_heap.erase(m_heap.begin() + ptrdiff_t(i));
            std::make_heap(m_heap.begin(), m_heap.end(), Later);
            return;
        }
    }
}

uint32_t CEvtTimerHeap::EarliestDue() const {
    ASSERT(!m_heap.empty());
    return m_heap.front().dueMs;
}

void CEvtTimerHeap::Fire(uint32_t clockMs) {
    static const EvtDispatch s_timerEvent{0, EVT_TIMER, sizeof(EvtTimerPayload), nullptr, nullptr};
    // Timers that callbacks add now wait for the next pass, so a callback that re-adds
    // itself with delay 0 cannot keep this loop going.
    const uint32_t firstNew = m_nextSerial;
    while (!m_heap.empty() && int32_t(m_heap.front().dueMs - clockMs) <= 0 &&
           int32_t(m_heap.front().serial - firstNew) < 0) {
        std::pop_heap(m_heap.begin(), m_heap.end(), Later);
        Timer timer = m_heap.back();
        m_heap.pop_back();
        const EvtTimerPayload payload{timer.userValue, float(clockMs - timer.addedMs) * 0.001f};
        timer.callback(&s_timerEvent, &payload);
    }
}
