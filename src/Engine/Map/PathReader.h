// Bounds-checked little-endian reads over a section body and its tagged sub-chunks.
#pragma once
#include "Engine/Services/MsChunk.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace IPath {

struct Reader {
    const uint8_t * at;
    const uint8_t * end;
    uint32_t        variant;

    size_t Left() const { return size_t(end - at); }

    template <typename T> bool Get(T * value) {
        if (Left() < sizeof(T))
            return false;
        std::memcpy(value, at, sizeof(T));
        at += sizeof(T);
        return true;
    }

    // The sub-chunk `tag` next: `payload` reads its body (to the end in the stripped variant),
    // and this reader moves past it.
    bool Chunk(uint32_t tag, Reader * payload) {
        if (at == end)
            return false;
        uint32_t length = 0;
        const bool sized = variant != MAP_VARIANT_STRIPPED;
        if (!MsChunkReadTag(variant, &at, end, tag, sized ? &length : nullptr))
            return false;
        *payload = {at, sized ? at + length : end, variant};
        if (sized)
            at += length;
        return true;
    }

    // A payload of exactly `count` records of `size` bytes.
    bool Holds(uint64_t count, size_t size) const { return count * size == Left(); }
};

} // namespace IPath
