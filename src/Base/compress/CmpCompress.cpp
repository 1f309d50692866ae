/*
 * Chooses plain or delta coding, encodes through a bit writer limited to the source length, then
 * keeps the result or falls back to a raw copy. The decoder recognises a raw copy by its length
 * equalling the output length.
 */
#include "Base/compress/CmpApi.h"

#include "Base/compress/CmpDict.h"
#include "Base/compress/CmpFormat.h"
#include "Base/compress/CmpIo.h"
#include "Base/rtl/EdError.h"

#include <cstring>

void CmpCompress(void * dest, uint32_t * outLength, const void * source, uint32_t sourceLength,
                 const void * reference, uint32_t referenceLength, uint32_t flags) {
    ASSERT(dest && outLength && flags == 0);
    ASSERT(source || !sourceLength);
    ASSERT(reference || !referenceLength);
    ASSERT(sourceLength < 0x80000000u && referenceLength < 0x80000000u);
    ASSERT(!ICmp::Overlap(dest, sourceLength, source, sourceLength));
    ASSERT(!ICmp::Overlap(dest, sourceLength, reference, referenceLength));

    const auto * src = static_cast<const uint8_t *>(source);
    const auto * ref = static_cast<const uint8_t *>(reference);
    // The products are 64-bit so that doubling cannot overflow; a 100-byte source accepts a
    // reference of 50 to 200 bytes.
    const bool delta = reference && 2 * uint64_t(referenceLength) >= sourceLength &&
                       2 * uint64_t(sourceLength) >= referenceLength;
    CCmpBitWriter writer(dest, sourceLength);
    writer.Put(delta ? ICmp::MODE_DELTA : ICmp::MODE_PLAIN, 4);
    if (delta)
        ICmp::CmpEncodeDelta(writer, src, sourceLength, ref, referenceLength);
    else
        ICmp::CmpEncodePlain(writer, src, sourceLength);
    writer.Flush();

    // Coding must save at least four bytes; otherwise the data goes as it is.
    if (writer.BytesWritten() + 4 > sourceLength) {
        // For 100 source bytes, 96 coded bytes are kept but 97 are replaced by this copy.
        if (sourceLength)
            std::memcpy(dest, source, sourceLength);
        *outLength = sourceLength;
    } else {
        *outLength = uint32_t(writer.BytesWritten());
    }
}
