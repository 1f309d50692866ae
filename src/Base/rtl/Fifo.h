// First-in first-out queues of plain elements in a growable ring buffer.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace IFifo {

// The capacity for `needed` entries. Without a step, a need of 64 or more sets the step to 64.
inline size_t GrowCapacity(size_t needed, size_t capacity, uint32_t * step) {
    if (!capacity || needed >= std::max(2 * capacity, size_t(*step)))
        return needed;
    if (*step || needed >= 64) {
        if (!*step)
            *step = 64;
        size_t grown = capacity + *step;
        return grown >= needed ? grown : (needed + *step - 1) / *step * *step;
    }
    return std::max(2 * capacity, needed);
}

} // namespace IFifo

template <class T>
class TFifo {
    static_assert(std::is_trivially_copyable_v<T>, "entries move as bytes");

public:
    // Step 0: growth doubles until the step is set by a large request.
    explicit TFifo(uint32_t growth = 0) : m_growth(growth) {}
    ~TFifo() { FREE(m_buffer); }
    TFifo(const TFifo &) = delete;
    TFifo & operator=(const TFifo &) = delete;

    size_t   Count() const { return m_count; }
    size_t   Capacity() const { return m_capacity; }
    uint32_t Growth() const { return m_growth; }
    bool     Empty() const { return !m_count; }

    void Push(const T & value) {
        if (m_count == m_capacity)
            Reserve(m_count + 1);
        m_buffer[(m_read + m_count) % m_capacity] = value;
        ++m_count;
    }

    T Pop() {
        ASSERT(m_count);
        T value = m_buffer[m_read];
        m_read = (m_read + 1) % m_capacity;
        --m_count;
        return value;
    }

    // The entry `index` places after the oldest.
    const T & Peek(size_t index = 0) const {
        ASSERT(index < m_count);
        return m_buffer[(m_read + index) % m_capacity];
    }

    // Room for `count` entries. A count below the current one drops the oldest entries.
    void Reserve(size_t count) {
        if (count < m_count) {
            m_read = (m_read + m_count - count) % m_capacity;
            m_count = count;
        }
        if (count <= m_capacity)
            return;
        ASSERT(count <= MEM_MAX_REQUEST / sizeof(T));
        size_t capacity = std::min(IFifo::GrowCapacity(count, m_capacity, &m_growth), MEM_MAX_REQUEST / sizeof(T));
        auto * buffer = static_cast<T *>(ArrayReallocBuffer(m_buffer, capacity * sizeof(T)));
        size_t first = std::min(m_count, m_capacity - m_read);  // entries before the old end
        if (buffer == m_buffer) {
            // Grown in place: entries wrapped around the old end move to the new end.
            if (first < m_count) {
                MemMove(buffer + capacity - first, buffer + m_read, first * sizeof(T));
                m_read = capacity - first;
            }
        } else {
            if (m_count) {
                MemCopy(buffer, m_buffer + m_read, first * sizeof(T));
                MemCopy(buffer + first, m_buffer, (m_count - first) * sizeof(T));
            }
            FREE(m_buffer);
            m_buffer = buffer;
            m_read = 0;
        }
        m_capacity = capacity;
    }

private:
    T *      m_buffer = nullptr;
    size_t   m_capacity = 0;
    uint32_t m_growth;
    size_t   m_count = 0;
    size_t   m_read = 0;
};
