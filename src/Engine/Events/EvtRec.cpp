#include "Engine/Events/EvtRec.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <cstring>

bool EvtRecRead(const uint8_t ** cursor, const uint8_t * end, EvtRecord * record) {
    ASSERT(cursor && *cursor && record);
    const uint8_t * at = *cursor;
    if (at >= end)
        return false;
    const uint32_t type = at[0] & 0x7F;
    if (type >= EVT_TYPE_COUNT) {
        LogPrintA(LOG_LEVEL_ERROR, "Event log file invalid");
        return false;
    }
    ++at;
    int32_t size = EvtTypeSize(type);
    if (size == EVT_SIZE_VARIABLE) {
        if (end - at < 2)
            return false;
        uint16_t length;
        std::memcpy(&length, at, sizeof(length));
        at += sizeof(length);
        size = length;
        // Variable records still begin with their fixed header.
        if ((type == EVT_START && size < int32_t(sizeof(EvtStartHeader))) ||
            (type == EVT_APP_MESSAGE && size < int32_t(sizeof(EvtAppMessage)))) {
            LogPrintA(LOG_LEVEL_ERROR, "Event log file invalid");
            return false;
        }
    }
    if (end - at < size)
        return false;
    record->type = type;
    record->live = (**cursor & 0x80) != 0;
    record->size = uint32_t(size);
    record->payload = at;
    *cursor = at + size;
    return true;
}
