/*
 * Reads and writes the small headers that stand before sub-chunk bodies in a byte buffer. The
 * three readers share ReadHeader, which moves the caller's cursor past the header and tells
 * separately whether the body fits before the end. A writer calls MsChunkBeginWrite, appends the
 * body, then passes the saved offset to MsChunkEndWrite, which fills in the length.
 */
#include "Engine/Services/MsChunk.h"

#include "Base/rtl/EdError.h"

#include <cstring>

namespace {

bool HasLength(uint32_t variant) { return variant == MAP_VARIANT_RAW || variant == MAP_VARIANT_BLOATED; }

// Lengths are compared with the bytes left: a sum with the cursor could wrap on 32-bit builds.
bool ReadHeader(uint32_t variant, const uint8_t ** cursor, const uint8_t * end, uint32_t * tag, uint32_t * length,
                bool * fits) {
    ASSERT(cursor && *cursor && end && *cursor <= end);
    // No length is stored in this form, so *fits is simply true and *length stays unwritten.
    if (!HasLength(variant)) {
        if (*cursor == end)
            return false;
        *tag = *(*cursor)++;
        *fits = true;
        return true;
    }
    if (size_t(end - *cursor) < MS_CHUNK_HEADER)
        return false;
    uint32_t value;
    // The length follows the one-byte tag with no alignment promised, so it is copied out, in the
    // machine's own byte order.
    std::memcpy(&value, *cursor + 1, 4);
    *tag = **cursor;
    *cursor += MS_CHUNK_HEADER;
    if (length)
        *length = value;
    *fits = value <= size_t(end - *cursor);
    return true;
}

} // namespace

bool MsChunkReadTag(uint32_t variant, const uint8_t ** cursor, const uint8_t * end, uint32_t tag,
                    uint32_t * length) {
    ASSERT(tag < 256);
    ASSERT(HasLength(variant) || !length);
    uint32_t found = 0;
    bool fits = false;
    return ReadHeader(variant, cursor, end, &found, length, &fits) && found == tag && fits;
}

bool MsChunkReadNextTag(uint32_t variant, const uint8_t ** cursor, const uint8_t * end, uint32_t * tag,
                        uint32_t * length) {
    ASSERT(tag);
    bool fits = false;
    return ReadHeader(variant, cursor, end, tag, HasLength(variant) ? length : nullptr, &fits) && fits;
}

bool MsChunkSkip(uint32_t variant, const uint8_t ** cursor, const uint8_t * end) {
    ASSERT(HasLength(variant));
    uint32_t tag = 0, length = 0;
    bool fits = false;
    if (!ReadHeader(variant, cursor, end, &tag, &length, &fits))
        return false;
    *cursor = fits ? *cursor + length : end;
    return fits;
}

void MsChunkBeginWrite(uint32_t variant, uint32_t tag, uint32_t length, size_t * lengthAt, TArray<uint8_t> * out) {
    ASSERT(tag < 256 && out);
    if (!HasLength(variant)) {
        out->Push(uint8_t(tag));
        return;
    }
    if (lengthAt)
        *lengthAt = out->Count() + 1;
    uint8_t * header = out->Append(MS_CHUNK_HEADER);
    header[0] = uint8_t(tag);
    std::memcpy(header + 1, &length, 4);
}

void MsChunkEndWrite(uint32_t variant, size_t lengthAt, TArray<uint8_t> * out) {
    ASSERT(HasLength(variant) && out);
    ASSERT(lengthAt >= 1 && lengthAt + 4 <= out->Count());
    // The 4 bytes of the field itself do not count: with lengthAt 11 and 21 bytes in the array,
    // the body is 21 - 11 - 4 = 6 bytes.
    const uint32_t length = uint32_t(out->Count() - lengthAt - 4);
    std::memcpy(out->Data() + lengthAt, &length, 4);
}
