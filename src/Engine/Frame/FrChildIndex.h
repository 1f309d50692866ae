// The index of children by (parent id, child id): small entries side by side in one array, so a
// lookup touches a cache line or two instead of the frames themselves. Open addressing with
// linear probing; along a probe run entries keep their insertion order, so the first match is
// the oldest child with that id.
#pragma once
#include "Base/rtl/EdError.h"
#include "Engine/Frame/Frame.h"

#include <cstdint>
#include <memory>

namespace IFrame {

class CChildIndex {
public:
    // Adds a child after every entry with the same key.
    void Insert(FrameId parent, uint32_t childId, FrameId child) {
        ASSERT(parent && child);
        if (2 * (m_count + 1) > m_mask + 1)
            Resize(m_entries ? 2 * (size_t(m_mask) + 1) : 64);
        Place(CEntry{parent, childId, child});
        ++m_count;
    }

    // Takes the child's entry out; later entries move back without passing one another.
    void Remove(FrameId parent, uint32_t childId, FrameId child) {
        uint32_t hole = Home(parent, childId);
        while (!(m_entries[hole].parent == parent && m_entries[hole].child == child)) {
            ASSERT(m_entries[hole].parent);
            hole = (hole + 1) & m_mask;
        }
        for (uint32_t next = (hole + 1) & m_mask; m_entries[next].parent; next = (next + 1) & m_mask) {
            const uint32_t home = Home(m_entries[next].parent, m_entries[next].childId);
            // Stays unless its home lies cyclically outside (hole, next].
            if (((next - home) & m_mask) >= ((next - hole) & m_mask)) {
                m_entries[hole] = m_entries[next];
                hole = next;
            }
        }
        m_entries[hole] = CEntry{};
        --m_count;
    }

    // The oldest child of `parent` with this child id, or 0.
    FrameId Find(FrameId parent, uint32_t childId) const {
        if (!m_entries)
            return 0;
        for (uint32_t i = Home(parent, childId);; i = (i + 1) & m_mask) {
            const CEntry & entry = m_entries[i];
            if (entry.parent == parent && entry.childId == childId)
                return entry.child;
            if (!entry.parent)
                return 0;
        }
    }

private:
    struct CEntry {
        FrameId  parent = 0;  // 0: a free slot
        uint32_t childId = 0;
        FrameId  child = 0;
    };

    uint32_t Home(FrameId parent, uint32_t childId) const {
        const uint64_t key = (uint64_t(parent) << 32 | childId) * 0x9E3779B97F4A7C15ull;
        return uint32_t(key >> 32) & m_mask;
    }

    void Place(const CEntry & entry) {
        uint32_t i = Home(entry.parent, entry.childId);
        while (m_entries[i].parent)
            i = (i + 1) & m_mask;
        m_entries[i] = entry;
    }

    // Moves every entry over, each probe run from its start, so that runs keep their order.
    void Resize(size_t count) {
        std::unique_ptr<CEntry[]> old = std::move(m_entries);
        const uint32_t oldMask = m_mask;
        m_entries = std::make_unique<CEntry[]>(count);
        m_mask = uint32_t(count - 1);
        if (!old)
            return;
        uint32_t start = 0;
        while (old[start].parent)
            ++start;
        for (uint32_t n = 1; n <= oldMask + 1; ++n) {
            const CEntry & entry = old[(start + n) & oldMask];
            if (entry.parent)
                Place(entry);
        }
    }

    std::unique_ptr<CEntry[]> m_entries;
    uint32_t                  m_mask = 0;
    uint32_t                  m_count = 0;
};

} // namespace IFrame
