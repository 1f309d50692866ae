/*
 * Decodes integers of variable length from a byte cursor. The first byte of a code holds six
 * magnitude bits, a sign bit and a continuation bit, and further bytes add higher bits. Both
 * decoders apply the magnitude to history supplied by the caller and write their output only on
 * success, though the cursor has moved on even after a failure. MdlExpandKeyTimes runs the 32-bit
 * decoder over a list and feeds each result back as history for the next.
 */
#include "Engine/Model/MdlDecomp.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

namespace IMdlDecomp {

constexpr uint8_t CONTINUE = 0x80;
constexpr uint8_t SIGN = 0x40;

void ParseError(const char * function, int level) {
    LogPrintA(LOG_LEVEL_ERROR, "%s() parse error lvl(%d)", function, level);
}

}  // namespace IMdlDecomp

bool ExpandUnsignedDeltaDeltaVLEToDword(CMdlCursor & cursor, uint32_t * value, uint32_t previous,
                                        uint32_t beforePrevious) {
    using namespace IMdlDecomp;
    static const char NAME[] = "ExpandUnsignedDeltaDeltaVLEToDword";
    uint8_t byte;
    if (!cursor.Read(&byte))
        return false;
    // A set bit 6 means add here; in the 16-bit code below it means subtract.
    const bool add = byte & SIGN;
    uint32_t magnitude = byte & 0x3f;
    // Continuation bytes carry 7 bits each from bit 6 on; the fifth only bits 27-31.
    unsigned shift = 6;
    for (int level = 0; byte & CONTINUE; ++level) {
        if (!cursor.Read(&byte)) {
            ParseError(NAME, level);
            return false;
        }
        // The four continuation bytes land at shifts 6, 13, 20 and 27. At 27 five bits of the
        // result are left, so the last byte must be below 32, which also rules out another
        // continuation.
        if (level == 3) {
            if (byte >= 32) {
                ParseError(NAME, 4);
                return false;
            }
            magnitude |= uint32_t(byte) << shift;
            break;
        }
        magnitude |= uint32_t(byte & 0x7f) << shift;
        shift += 7;
    }
    ASSERT(previous >= beforePrevious);
    // The prediction repeats the last step. After 10 and 20 it is 30, so the byte 0x45 gives 35
    // and 0x05 gives 25, while 0x0B would give 19, below 20, and is refused.
    const uint32_t predicted = previous + (previous - beforePrevious);
    const uint32_t result = add ? predicted + magnitude : predicted - magnitude;
    if (result < previous) {
        LogPrintA(LOG_LEVEL_ERROR, "%s() decomp error %u %u %u %u", NAME, result, previous, beforePrevious,
                  magnitude);
        ParseError(NAME, 5);
        return false;
    }
    *value = result;
    return true;
}

bool ExpandSignedDeltaVLEToWord(CMdlCursor & cursor, uint16_t * value, uint16_t previous) {
    using namespace IMdlDecomp;
    static const char NAME[] = "ExpandSignedDeltaVLEToWord";
    uint8_t byte;
    if (!cursor.Read(&byte)) {
        ParseError(NAME, 0);
        return false;
    }
    // With previous 5 the byte 0x46 subtracts 6, and the cast to 16 bits turns -1 into 65535.
    // Angles may wrap like this, so there is no order test.
    const bool subtract = byte & SIGN;
    uint32_t magnitude = byte & 0x3f;
    if (byte & CONTINUE) {
        if (!cursor.Read(&byte)) {
            ParseError(NAME, 1);
            return false;
        }
        magnitude |= uint32_t(byte & 0x7f) << 6;
        if (byte & CONTINUE) {
            if (!cursor.Read(&byte)) {
                ParseError(NAME, 2);
                return false;
            }
            // 6 and 7 bits are already read, which leaves 3 of the 16 for the third byte.
            if (byte >= 8) {
                ParseError(NAME, 3);
                return false;
            }
            magnitude |= uint32_t(byte) << 13;
        }
    }
    *value = static_cast<uint16_t>(subtract ? previous - magnitude : previous + magnitude);
    return true;
}

// Evenly spaced keys cost one byte each after the first: 0x4A, 0x40, 0x40 decode to 10, 20, 30. On
// failure the times decoded so far stay in `times`.
bool MdlExpandKeyTimes(CMdlCursor & cursor, uint32_t count, uint32_t * times) {
    uint32_t previous = 0;
    uint32_t beforePrevious = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value;
        if (!ExpandUnsignedDeltaDeltaVLEToDword(cursor, &value, previous, beforePrevious))
            return false;
        ASSERT(value >= previous);
        times[i] = value;
        beforePrevious = previous;
        previous = value;
    }
    return true;
}
