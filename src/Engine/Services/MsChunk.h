// Headers of the tagged sub-chunks of map section bodies: tag and 32-bit length in the raw and
// bloated variants, the tag alone in the stripped one (read in writing order only).
#pragma once
#include "Base/rtl/Array.h"

#include <cstddef>
#include <cstdint>

enum MapVariant : uint32_t {
    MAP_VARIANT_RAW = 0,
    MAP_VARIANT_STRIPPED = 1,
    MAP_VARIANT_BLOATED = 2,
};

constexpr size_t MS_CHUNK_HEADER = 5;

// Reads a header and checks its tag; with a length, the body must fit before the end. The cursor
// stays after the header even when the check fails; with too few bytes it does not move.
bool MsChunkReadTag(uint32_t variant, const uint8_t ** cursor, const uint8_t * end, uint32_t tag,
                    uint32_t * length);
bool MsChunkReadNextTag(uint32_t variant, const uint8_t ** cursor, const uint8_t * end, uint32_t * tag,
                        uint32_t * length);
// Passes over a header and its body (raw and bloated only). A body reaching past the end fails
// and leaves the cursor at the end.
bool MsChunkSkip(uint32_t variant, const uint8_t ** cursor, const uint8_t * end);
// Appends a header; *lengthAt (when asked) is where its length field lies.
void MsChunkBeginWrite(uint32_t variant, uint32_t tag, uint32_t length, size_t * lengthAt, TArray<uint8_t> * out);
// Sets the length field at lengthAt to the bytes appended after it.
void MsChunkEndWrite(uint32_t variant, size_t lengthAt, TArray<uint8_t> * out);
