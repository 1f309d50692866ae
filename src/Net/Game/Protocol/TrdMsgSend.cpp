// Senders of the trade requests.
#include "Net/Game/Protocol/TrdMsgSend.h"

#include "Net/Game/Conn/GcRequestRecord.h"

// Builds each trade request as an array of 32-bit words, the message number first and the values
// after it, in the field order of the outgoing trade layouts, and passes it to GcGameSend with its
// size in bytes.
void TrdCliSend0(uint32_t value1) {
    const uint32_t record[] = {0, value1};
    GcGameSend(sizeof record, record);
}

void TrdCliSendCancel() {
    const uint32_t record[] = {1};
    GcGameSend(sizeof record, record);
}

void TrdCliSendAddItem(uint32_t value1, uint32_t value2) {
    // value2 fills a whole word here, though its field in the layout is a U8. The size passed on
    // is 3 * 4 = 12 bytes.
    const uint32_t record[] = {2, value1, value2};
    GcGameSend(sizeof record, record);
}

void TrdCliSend3(uint32_t value1) {
    const uint32_t record[] = {3, value1};
    GcGameSend(sizeof record, record);
}

void TrdCliSendAccept() {
    const uint32_t record[] = {4};
    GcGameSend(sizeof record, record);
}

void TrdCliSendRemoveItem(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {5, value1, value2};
    GcGameSend(sizeof record, record);
}

void TrdCliSend6() {
    const uint32_t record[] = {6};
    GcGameSend(sizeof record, record);
}

void TrdCliSendSubmitOffer() {
    const uint32_t record[] = {7};
    GcGameSend(sizeof record, record);
}
