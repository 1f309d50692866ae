/*
 * Parses event-log bytes into records, one for each successful EvtRecRead; EvtRecCheckHeader steps
 * over the file header in front of them. A record is a type byte whose top bit is the live mark, a
 * 16-bit length for variable types only, and the payload. The cursor advances only when a whole
 * record has passed Consistent, so a caller with partial data can retry from the same place.
 */
#include "Engine/Events/EvtRec.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Engine/Events/EvtInput.h"
#include "Os/OsInput.h"

#include <cstring>

namespace IEvtRec {

// Ten minutes: the longest step that a clock or frame record may claim.
constexpr uint32_t MAX_ELAPSED_MS = 600000;

// Copies the word because a payload follows one or three bytes of prefix and need not be aligned.
uint32_t Word(const uint8_t * payload, uint32_t index) {
    uint32_t value;
    std::memcpy(&value, payload + 4 * index, sizeof(value));
    return value;
}

// Whether a complete record's payload agrees with its type.
bool Consistent(uint32_t type, uint32_t size, const uint8_t * payload) {
    switch (type) {
    case EVT_START:
        // The clock starts from the header's file time: it must be set.
        return size >= sizeof(EvtStartHeader) && Word(payload, 3) == size - sizeof(EvtStartHeader) &&
               (Word(payload, 0) || Word(payload, 1));
    case EVT_APP_MESSAGE:
        // Word 2 is the byte count that EvtQueuePostApp fills in. The size test runs first, so the
        // word is there to read.
        return size >= sizeof(EvtAppMessage) && Word(payload, 2) == size - sizeof(EvtAppMessage);
    case EVT_IME_CAND_CHANGED:
    case EVT_IME_CAND_OPENED:
    case EVT_IME_READING:
    case EVT_IME_COMPOSITION: {
        const uint32_t header = IEvtInput::ImeHeaderSize(type);
        return size >= header && IEvtInput::ImeDataSize(type, payload) == size - header;
    }
    case EVT_CLOCK_STEP:
    case EVT_FRAME:
        return Word(payload, 0) <= MAX_ELAPSED_MS;
    case EVT_KEY_DOWN:
    case EVT_KEY_UP:
        return Word(payload, 0) < OS_KEY_COUNT;
    case EVT_MOUSE_DOWN:
    case EVT_MOUSE_UP:
        return Word(payload, 0) < EVT_MOUSE_BUTTONS;
    default:
        return true;
    }
}

EvtRecResult Invalid() {
    LogPrintA(LOG_LEVEL_ERROR, "Event log file invalid");
    return EvtRecResult::INVALID;
}

} // namespace IEvtRec

EvtRecResult EvtRecRead(const uint8_t ** cursor, const uint8_t * end, EvtRecord * record) {
    ASSERT(cursor && record);
    const uint8_t * at = *cursor;
    if (at >= end)
        return EvtRecResult::INCOMPLETE;
    const uint32_t type = at[0] & ~uint32_t(EVT_REC_LIVE);
    if (type >= EVT_TYPE_COUNT)
        return IEvtRec::Invalid();
    ++at;
    int32_t size = EvtTypeSize(type);
    if (size == EVT_SIZE_VARIABLE) {
        uint16_t length;
        if (end - at < ptrdiff_t(sizeof(length)))
            return EvtRecResult::INCOMPLETE;
        std::memcpy(&length, at, sizeof(length));
        at += sizeof(length);
        size = length;
    }
    // Must precede Consistent, which reads payload words without checking how much data is left.
    if (end - at < size)
        return EvtRecResult::INCOMPLETE;
    if (!IEvtRec::Consistent(type, uint32_t(size), at))
        return IEvtRec::Invalid();
    record->type = type;
    // The cursor still points at the type byte here, so this has to come before it moves. The
    // payload stays in the caller's buffer.
    record->live = (**cursor & EVT_REC_LIVE) != 0;
    record->size = uint32_t(size);
    record->payload = at;
    *cursor = at + size;
    return EvtRecResult::RECORD;
}

bool EvtRecCheckHeader(const uint8_t ** cursor, const uint8_t * end, uint32_t * build) {
    ASSERT(cursor && build);
    EvtLogHeader header;
    if (end - *cursor < ptrdiff_t(sizeof(header)))
        return false;
    std::memcpy(&header, *cursor, sizeof(header));
    if (header.magic != EVT_LOG_MAGIC)
        return false;
    *cursor += sizeof(header);
    *build = header.build;
    return header.build == AppGetBuild();
}
