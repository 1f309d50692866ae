/*
 * Computes the largest decoded record a format can produce, and the limits its fields must
 * respect. MsgFormatMaxSize walks the descriptors once, adding each field's slot and asserting
 * that counts, arrays and groups appear in a valid order. Registration checks the result against
 * MSG_RECORD_MAX_BYTES.
 */
#include "Base/rtl/EdError.h"
#include "Net/Msg/MsgInternal.h"

uint32_t MsgFormatMaxSize(const uint32_t format[], uint32_t fieldCount, uint32_t limit) {
    ASSERT(format || fieldCount < 2);
    // The code word's 4 bytes; descriptors therefore start at index 1.
    uint64_t size = 4;
    uint64_t waiting = 0;  // a count's slot size, until its array
    uint64_t groupStart = 0;
    uint32_t groupN = 0;
    for (uint32_t i = 1; i < fieldCount; ++i) {
        const uint32_t desc = format[i];
        const uint32_t type = MsgDescType(desc);
        const uint64_t n = MsgDescSize(desc);
        ASSERT(type < MSG_FIELD_TYPES);
        const bool isArray = type == MSG_FIELD_ARRAY || type == MSG_FIELD_ARRAY2;
        ASSERT(!waiting || isArray);
        switch (type) {
        case MSG_FIELD_RAW32:
        case MSG_FIELD_DWORD: size += 4; break;
        case MSG_FIELD_DWORD2: size += 8; break;
        case MSG_FIELD_DWORD3: size += 12; break;
        case MSG_FIELD_INT:
        case MSG_FIELD_INT2:
            ASSERT(n >= 1 && n <= 4 && n <= limit);
            size += 4;
            break;
        case MSG_FIELD_BLOB:
        case MSG_FIELD_BLOB2:
            ASSERT(n >= 1 && n <= limit);
            size += n;
            break;
        case MSG_FIELD_COUNT:
            // Held back until the array that must come next: 10 elements with shift 2 reserve 40
            // bytes, plus 4 for the count itself.
            waiting = n << MsgDescShift(desc);
            ASSERT(waiting >= 1 && waiting <= limit);
            size += 4;
            break;
        case MSG_FIELD_ARRAY:
        case MSG_FIELD_ARRAY2:
            ASSERT(waiting);
            size += waiting;
            waiting = 0;
            break;
        case MSG_FIELD_STRING:
            ASSERT(n >= 1 && n <= limit / 2 && n % 2 == 0 && MsgDescShift(desc) == 1);
            // N counts 16-bit units, so 32 units take 64 bytes.
            size += n * 2;
            break;
        case MSG_FIELD_GROUP:
            ASSERT(!groupN);
            ASSERT(n >= 1 && n <= 128);
            size += 4;
            // Set after the repetition count's 4 bytes, so everything added from here on belongs
            // to one element.
            groupStart = size;
            groupN = uint32_t(n);
            break;
        }
    }
    ASSERT(!waiting);
    if (groupN) {
        const uint64_t element = size - groupStart;
        ASSERT(element);
        // One element is already included: 8 bytes of header, an 8-byte element and N = 3 give 16
        // + 24 = 40, room for one element more than N.
        size += element * groupN;
    }
    // Past this every registration fails anyway; keep the sum in range for the callers' checks.
    return size > UINT32_MAX ? UINT32_MAX : uint32_t(size);
}

uint32_t MsgOutgoingLimit(int32_t channel, uint32_t side) {
    if (side)
        return 4096;
    // Channels 0 and 3 lack bit 0x80, so side 0 gets 512 there.
    return (channel & 0x80) ? 4096 : 512;
}

uint32_t MsgIncomingLimit(int32_t channel, uint32_t side) {
    // What one side receives is what the other sends, so side 0 accepts up to 4096.
    return MsgOutgoingLimit(channel, side ? 0 : 1);
}
