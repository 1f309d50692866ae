// A flat open-addressing table from 32-bit keys to record numbers for welding and reduction: one
// array of slots probed linearly, erased by shifting the following run back (no tombstones), and
// doubled when more than 80% full, so lookups stay short while edges come and go.
#pragma once
#include <cstdint>
#include <vector>

class CMeshReduceTable {
public:
    static constexpr uint32_t NONE = UINT32_MAX;

    // Empties the table, sized for about `count` keys.
    void Reset(uint32_t count) {
        uint32_t size = 16;
        while (size < count + count / 4 + 1ull)
            size *= 2;
        m_mask = size - 1;
        m_count = 0;
        m_slots.assign(size, {0, NONE});
    }

    uint32_t Find(uint32_t key) const {
        for (uint32_t i = Home(key);; i = (i + 1) & m_mask) {
            const Slot & slot = m_slots[i];
            if (slot.value == NONE || slot.key == key)
                return slot.value;
        }
    }

    // Starts fetching where `key` would be, for a lookup soon after.
    void Prefetch(uint32_t key) const { __builtin_prefetch(&m_slots[Home(key)]); }

    // Adds `key` with `value` and returns NONE, or returns the value the key already has.
    uint32_t Insert(uint32_t key, uint32_t value) {
        if ((m_count + 1ull) * 5 > m_slots.size() * 4ull)
            Grow();
        for (uint32_t i = Home(key);; i = (i + 1) & m_mask) {
            Slot & slot = m_slots[i];
            if (slot.value == NONE) {
                slot = {key, value};
                ++m_count;
                return NONE;
            }
            if (slot.key == key)
                return slot.value;
        }
    }

    // Removes `key` and returns the value it had, or NONE when it was not there.
    uint32_t Erase(uint32_t key) {
        uint32_t i = Home(key);
        while (m_slots[i].key != key || m_slots[i].value == NONE) {
            if (m_slots[i].value == NONE)
                return NONE;
            i = (i + 1) & m_mask;
        }
        const uint32_t value = m_slots[i].value;
        // Entries after the hole move back unless their home lies between the hole and them.
        for (uint32_t j = (i + 1) & m_mask; m_slots[j].value != NONE; j = (j + 1) & m_mask) {
            const uint32_t home = Home(m_slots[j].key);
            if (((j - home) & m_mask) >= ((j - i) & m_mask)) {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i].value = NONE;
        --m_count;
        return value;
    }

    bool Empty() const { return m_count == 0; }

private:
    struct Slot {
        uint32_t key;
        uint32_t value;  // NONE marks a free slot
    };

    uint32_t Home(uint32_t key) const { return uint32_t((key * 0x9E3779B97F4A7C15ull) >> 32) & m_mask; }

    void Grow() {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_mask = uint32_t(old.size() * 2 - 1);
        m_slots.assign(old.size() * 2, {0, NONE});
        for (const Slot & slot : old) {
            if (slot.value == NONE)
                continue;
            uint32_t i = Home(slot.key);
            while (m_slots[i].value != NONE)
                i = (i + 1) & m_mask;
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots;
    uint32_t          m_mask = 0;
    uint32_t          m_count = 0;
};
