// Appending to and patching the byte arrays the expansion writes.
#pragma once
#include "Engine/Model/MdlCursor.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

inline void MdlAppend(std::vector<uint8_t> * out, const void * data, size_t size) {
    if (size)
        out->insert(out->end(), static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
}

template <typename T>
void MdlAppendValue(std::vector<uint8_t> * out, const T & value) {
    static_assert(std::is_trivially_copyable_v<T>);
    MdlAppend(out, &value, sizeof(T));
}

template <typename T>
void MdlAppendArray(std::vector<uint8_t> * out, const std::vector<T> & values) {
    static_assert(std::is_trivially_copyable_v<T>);
    MdlAppend(out, values.data(), values.size() * sizeof(T));
}

template <typename T>
void MdlPatch(std::vector<uint8_t> * out, size_t offset, const T & value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(out->data() + offset, &value, sizeof(T));
}

// Copies `bytes` bytes from the cursor onto the output.
inline bool MdlCopy(CMdlCursor & in, size_t bytes, std::vector<uint8_t> * out) {
    const uint8_t * at = in.Take(bytes);
    if (!at)
        return false;
    MdlAppend(out, at, bytes);
    return true;
}

// `count` items of `size` bytes.
inline bool MdlCopyItems(CMdlCursor & in, uint64_t count, uint64_t size, std::vector<uint8_t> * out) {
    if (size && count > in.Left() / size)
        return false;
    return MdlCopy(in, size_t(count * size), out);
}

// A counted section (count at most `limit`): each record walked and checked by `verify`, then
// the records copied as one run; the count itself lives in the bloated header only.
template <typename Verify>
bool MdlCopyRecords(CMdlCursor & in, uint32_t limit, uint32_t * count, std::vector<uint8_t> * out, Verify verify) {
    if (!in.Read(count) || *count > limit)
        return false;
    const uint8_t * start = in.Pos();
    for (uint32_t i = 0; i < *count; ++i)
        if (!verify(in))
            return false;
    MdlAppend(out, start, size_t(in.Pos() - start));
    return true;
}
