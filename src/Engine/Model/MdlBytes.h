// Appending to and patching the byte arrays the expansion writes.
#pragma once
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
