// A list of pending entries, each due at a time of the authoritative agent clock, served in due
// order by one timer of the agent timer queue. A derived class says what happens when an entry
// falls due and when one is withdrawn before.
#pragma once
#include "Engine/Agent/AgTimer.h"

#include <cstdint>
#include <list>

struct ItemTimerEntry {
    uint32_t due;
    uint32_t key;
    uint32_t value;
};

class ItemTimer : public CAgTimerObject {
public:
    ItemTimer() = default;
    // The entry list must be empty (ItemTimerDestroy withdraws what is left).
    ~ItemTimer() override;

    void OnTimer() final;
    virtual void OnDue(uint32_t key, uint32_t value) = 0;
    virtual void OnWithdrawn(uint32_t key, uint32_t value) = 0;

    // Sorted by due time, earliest first; among equal times the newest first.
    std::list<ItemTimerEntry> m_entries;
};

// A delay of 0 calls OnDue at once and stores nothing.
void ItemTimerAdd(ItemTimer * timer, uint32_t key, uint32_t delayMs, uint32_t value);
// Withdraws the first entry with the key; an absent key does nothing.
void ItemTimerRemove(ItemTimer * timer, uint32_t key);
// Withdraws every entry, then deletes the timer.
void ItemTimerDestroy(ItemTimer * timer);
