// Senders of the cinematic requests.
#include "Net/Game/Protocol/CiMsgSend.h"

#include "Net/Game/Conn/GcRequestRecord.h"

void CiMsgSend105() {
    const uint32_t record[] = {105};
    GcGameSend(sizeof record, record);
}
