// A read position inside a byte range: every model reader takes its bytes through one, so a
// read past the end fails instead of touching memory behind the data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class CMdlCursor {
public:
    CMdlCursor(const void * data, size_t size)
        : m_pos(static_cast<const uint8_t *>(data)), m_end(m_pos + size) {}
    CMdlCursor(const uint8_t * pos, const uint8_t * end) : m_pos(pos), m_end(end) {}

    size_t Left() const { return static_cast<size_t>(m_end - m_pos); }
    bool AtEnd() const { return m_pos == m_end; }
    const uint8_t * Pos() const { return m_pos; }
    const uint8_t * End() const { return m_end; }

    // Copies the next record or number out of the bytes; false (and no move) when too few are left.
    template <typename T>
    bool Read(T * out) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (Left() < sizeof(T))
            return false;
        std::memcpy(out, m_pos, sizeof(T));
        m_pos += sizeof(T);
        return true;
    }
    // `count` records into `out`; false (and no move) when they do not all fit.
    template <typename T>
    bool ReadArray(T * out, size_t count) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (count > Left() / sizeof(T))
            return false;
        if (!count)
            return true;  // `out` may be null then
        std::memcpy(out, m_pos, count * sizeof(T));
        m_pos += count * sizeof(T);
        return true;
    }
    // The next `bytes` bytes in place (for copying on); null (and no move) when they run past the end.
    const uint8_t * Take(size_t bytes) {
        if (bytes > Left())
            return nullptr;
        const uint8_t * at = m_pos;
        m_pos += bytes;
        return at;
    }
    bool Skip(size_t bytes) { return SkipItems(bytes, 1); }
    // `count` items of `size` bytes, the product checked against overflow.
    bool SkipItems(size_t count, size_t size) {
        if (size != 0 && count > Left() / size)
            return false;
        m_pos += count * size;
        return true;
    }

private:
    const uint8_t * m_pos;
    const uint8_t * m_end;
};
