#include "Client/Item/ItemTimer.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <climits>

namespace IItemTimer {

// Scheduled exactly while entries are pending: for the first one's due time.
void Reschedule(ItemTimer * timer) {
    if (timer->m_entries.empty())
        AgTimerUnschedule(timer);
    else
        AgTimerSchedule(timer, timer->m_entries.front().due);
}

} // namespace IItemTimer

ItemTimer::~ItemTimer() {
    ASSERT(m_entries.empty());
    AgTimerUnschedule(this);
}

void ItemTimer::OnTimer() {
    ASSERT(!m_entries.empty());
    const ItemTimerEntry entry = m_entries.front();
    m_entries.pop_front();
    IItemTimer::Reschedule(this);
    // The derived class may destroy the timer here.
    OnDue(entry.key, entry.value);
}

void ItemTimerAdd(ItemTimer * timer, uint32_t key, uint32_t delayMs, uint32_t value) {
    ASSERT(timer);
    if (!delayMs) {
        timer->OnDue(key, value);
        return;
    }
    // Times compare by their signed difference: a longer delay would lie in the past.
    uint32_t due = AgGetTime() + std::min<uint32_t>(delayMs, INT32_MAX);
    if (!due)
        due = 1;   // 0 means none in stored due times
    auto at = timer->m_entries.begin();
    while (at != timer->m_entries.end() && int32_t(at->due - due) < 0)
        ++at;
    const bool first = at == timer->m_entries.begin();
    timer->m_entries.insert(at, {due, key, value});
    if (first)
        AgTimerSchedule(timer, due);
}

void ItemTimerRemove(ItemTimer * timer, uint32_t key) {
    ASSERT(timer);
    auto & entries = timer->m_entries;
    for (auto at = entries.begin(); at != entries.end(); ++at) {
        if (at->key != key)
            continue;
        const ItemTimerEntry entry = *at;
        const bool first = at == entries.begin();
        entries.erase(at);
        if (first)
            IItemTimer::Reschedule(timer);
        timer->OnWithdrawn(entry.key, entry.value);
        return;
    }
}

void ItemTimerDestroy(ItemTimer * timer) {
    ASSERT(timer);
    while (!timer->m_entries.empty()) {
        const ItemTimerEntry entry = timer->m_entries.front();
        timer->OnWithdrawn(entry.key, entry.value);
        timer->m_entries.pop_front();
    }
    delete timer;
}
