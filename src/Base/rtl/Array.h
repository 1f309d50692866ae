// Dynamic arrays of plain elements. Every array grows by one shared rule with its own step.
#pragma once
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

constexpr uint32_t ARRAY_DEFAULT_GROWTH = 16;

// The capacity to allocate for `needed` elements (more than `capacity`). A large need against a
// small step doubles the step, which is stored back.
size_t ArrayGrowCapacity(size_t needed, size_t capacity, uint32_t * step);

// Grows `block` in place to `bytes` and returns it; failing that, returns a new block and the
// caller copies the kept elements and frees the old one. 0 bytes gives null.
void * ArrayReallocBuffer(void * block, size_t bytes);

// Copies between two ranges that must not overlap.
void ArrayCopyChecked(void * dst, const void * src, size_t bytes);

template <class T>
void ArrayCopyChecked(T * dst, const T * src, size_t count) {
    ArrayCopyChecked(static_cast<void *>(dst), static_cast<const void *>(src), count * sizeof(T));
}

// Elements move as bytes, so they must be trivially copyable. New elements are uninitialised.
template <class T>
class TArray {
    static_assert(std::is_trivially_copyable_v<T>, "array elements move as bytes");

public:
    explicit TArray(uint32_t growth = ARRAY_DEFAULT_GROWTH) : m_growth(growth) { ASSERT(growth); }

    // Capacity and count `count` at once; no buffer for 0.
    TArray(size_t count, uint32_t growth) : m_growth(growth) {
        ASSERT(growth);
        ASSERT(count <= kMaxCount);
        if (count)
            m_data = static_cast<T *>(ALLOC(count * sizeof(T), 0));
        m_capacity = m_count = count;
    }

    TArray(const TArray & other) : TArray(other.m_count, other.m_growth) {
        MemCopy(m_data, other.m_data, m_count * sizeof(T));
    }

    TArray(TArray && other) noexcept
        : m_data(other.m_data), m_capacity(other.m_capacity), m_count(other.m_count), m_growth(other.m_growth) {
        other.m_data = nullptr;
        other.m_capacity = other.m_count = 0;
    }

    TArray & operator=(const TArray & other) {
        if (this != &other) {
            Reserve(other.m_count);
            MemCopy(m_data, other.m_data, m_count * sizeof(T));
        }
        return *this;
    }

    TArray & operator=(TArray && other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_count, other.m_count);
        std::swap(m_growth, other.m_growth);
        return *this;
    }

    ~TArray() { FREE(m_data); }

    size_t   Count() const { return m_count; }
    size_t   Capacity() const { return m_capacity; }
    bool     Empty() const { return !m_count; }
    uint32_t Growth() const { return m_growth; }
    void     SetGrowth(uint32_t growth) { ASSERT(growth); m_growth = growth; }

    T *       Data() { return m_data; }
    const T * Data() const { return m_data; }
    T *       begin() { return m_data; }
    T *       end() { return m_data + m_count; }
    const T * begin() const { return m_data; }
    const T * end() const { return m_data + m_count; }

    T & operator[](size_t index) {
        ASSERT(index < m_count);
        return m_data[index];
    }
    const T & operator[](size_t index) const {
        ASSERT(index < m_count);
        return m_data[index];
    }

    // Grows by the rule to hold `count` elements; the count becomes `count`.
    void Reserve(size_t count) {
        ASSERT(count <= kMaxCount);
        GrowFor(count);
        m_count = count;
    }

    // Capacity exactly `capacity`, count `count`.
    void Resize(size_t capacity, size_t count) {
        ASSERT(count <= capacity);
        ASSERT(capacity <= kMaxCount);
        SetCapacity(capacity);
        m_count = count;
    }

    // Adds `count` uninitialised elements at the end and returns the first.
    T * Append(size_t count) {
        ASSERT(count <= kMaxCount - m_count);
        GrowFor(m_count + count);
        T * first = m_data + m_count;
        m_count += count;
        return first;
    }

    // Appends copies of `items`, which may lie in this array.
    void Append(const T * items, size_t count) {
        if (!count)
            return;
        bool inside = items >= m_data && items < m_data + m_count;
        size_t from = inside ? size_t(items - m_data) : 0;
        T * dst = Append(count);
        MemCopy(dst, inside ? m_data + from : items, count * sizeof(T));
    }

    void Push(const T & value) {
        T copy = value;  // `value` may live in this array's old buffer
        *Append(1) = copy;
    }

    T Pop() {
        ASSERT(m_count);
        return m_data[--m_count];
    }

    // Removes one element, keeping the order of the rest.
    void RemoveAt(size_t index) {
        ASSERT(index < m_count);
        MemMove(m_data + index, m_data + index + 1, (m_count - index - 1) * sizeof(T));
        --m_count;
    }

    void Truncate(size_t count) {
        ASSERT(count <= m_count);
        m_count = count;
    }

    // Moves `count` elements inside the array; the ranges may overlap.
    void Move(size_t dst, size_t src, size_t count) {
        ASSERT(src <= m_count && count <= m_count - src);
        ASSERT(dst <= m_count && count <= m_count - dst);
        MemMove(m_data + dst, m_data + src, count * sizeof(T));
    }

    // Releases the buffer; the growth step stays.
    void Free() {
        FREE(m_data);
        m_data = nullptr;
        m_capacity = m_count = 0;
    }

private:
    static constexpr size_t kMaxCount = MEM_MAX_REQUEST / sizeof(T);

    void GrowFor(size_t count) {
        if (count > m_capacity)
            SetCapacity(std::min(ArrayGrowCapacity(count, m_capacity, &m_growth), kMaxCount));
    }

    void SetCapacity(size_t capacity) {
        if (capacity == m_capacity)
            return;
        void * block = ArrayReallocBuffer(m_data, capacity * sizeof(T));
        m_count = std::min(m_count, capacity);
        if (block != m_data) {
            MemCopy(block, m_data, m_count * sizeof(T));
            FREE(m_data);
            m_data = static_cast<T *>(block);
        }
        m_capacity = capacity;
    }

    T *      m_data = nullptr;
    size_t   m_capacity = 0;
    size_t   m_count = 0;
    uint32_t m_growth;
};

// Binary search of pointers sorted by address: the index of the first one not below `key`.
template <class T>
size_t ArrayPtrFind(const TArray<T *> * array, const void * key) {
    const auto below = [](const T * element, const void * k) { return std::less<const void *>()(element, k); };
    return size_t(std::lower_bound(array->begin(), array->end(), key, below) - array->begin());
}
