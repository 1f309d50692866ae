// Reading helpers shared by the two parsers: a cursor over a record's own copy of its chunk,
// with byte offsets into that copy, and the key checks that animation evaluation relies on.
#pragma once
#include "Engine/Model/MdlCursor.h"

#include <cstdint>
#include <cstring>
#include <vector>

class CMdlRecordReader : public CMdlCursor {
public:
    explicit CMdlRecordReader(const std::vector<uint8_t> & data) : CMdlCursor(data.data(), data.size()), m_base(data.data()) {}
    uint32_t Offset() const { return uint32_t(Pos() - m_base); }

private:
    const uint8_t * m_base;
};

// `count` items of `size` bytes in place, the product checked against overflow; null (and no
// move) when they run past the end.
inline const uint8_t * MdlTakeItems(CMdlCursor & in, uint64_t count, size_t size) {
    if (size && count > in.Left() / size)
        return nullptr;
    return in.Take(size_t(count * size));
}

inline uint32_t MdlWordAt(const uint8_t * at) {
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// Keys of a track: none, or at least two with rising times (`stride` bytes from one time to the next).
inline bool MdlKeyTimesValid(const uint8_t * times, uint32_t count, size_t stride) {
    if (count == 1)
        return false;
    for (uint32_t i = 1; i < count; ++i)
        if (int32_t(MdlWordAt(times + i * stride)) <= int32_t(MdlWordAt(times + (i - 1) * stride)))
            return false;
    return true;
}
