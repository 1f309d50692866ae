// Senders of the cinematic requests.
#include "Net/Game/CiMsgSend.h"

#include "Net/Game/GcRequestRecord.h"

void CiMsgSend105() {
    const uint32_t record[] = {105};
    GcGameSend(sizeof record, record);
}
