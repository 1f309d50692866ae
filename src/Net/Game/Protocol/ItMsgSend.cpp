// Senders of the item requests.
#include "Net/Game/Protocol/ItMsgSend.h"

#include "Net/Game/Conn/GcRequestRecord.h"

// Sends item actions to the game server, one request per call. A fixed-size request is a local
// array of 32-bit words, the message number first and the arguments after it in parameter order,
// handed to GcGameSend with its size in bytes; the two requests that carry a list go through
// CGcRecordBuilder instead. The word order has to match the outgoing layout with the same number
// in ItMsgTables.cpp. No state is kept between calls, and the void return tells a caller nothing
// about delivery.
void ItCliSendItemAction107(uint32_t value1) {
    const uint32_t record[] = {107, value1};
    // The size is in bytes, here two words or 8. It is right only while record is an array in this
    // scope; through a pointer, sizeof would give the pointer's size.
    GcGameSend(sizeof record, record);
}

void ItCliSendUseItemOnItem(uint32_t value1, uint32_t value2, uint32_t value3) {
    const uint32_t record[] = {108, value1, value2, value3};
    GcGameSend(sizeof record, record);
}

// kItOut109 gives value2 and value4 a U8 field and value3 a U16, so at most 255, 255 and 65535
// fit. All four parameters share one type, so the compiler won't notice swapped arguments.
void ItCliSendItemToSlot(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4) {
    const uint32_t record[] = {109, value1, value2, value3, value4};
    GcGameSend(sizeof record, record);
}

void ItCliSendItemAction111(uint32_t value1) {
    const uint32_t record[] = {111, value1};
    GcGameSend(sizeof record, record);
}

// The 4 is the list's capacity and equals U32List(4) in kItOut112; change both together. count2
// counts elements, not bytes.
void ItCliSendApplyItems(uint32_t value1, uint32_t count2, const uint32_t * values2) {
    CGcRecordBuilder(112).Word(value1).List(count2, values2, 4).Send();
}

void ItCliSendItemAction113(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {113, value1, value2};
    GcGameSend(sizeof record, record);
}

void ItCliSendItemOnItem114(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {114, value1, value2};
    GcGameSend(sizeof record, record);
}

void ItCliSendUseTome(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {115, value1, value2};
    GcGameSend(sizeof record, record);
}

void ItCliSendItemAction118(uint32_t value1) {
    const uint32_t record[] = {118, value1};
    GcGameSend(sizeof record, record);
}

void ItCliSendItemMove(uint32_t value1, uint32_t value2, uint32_t value3) {
    const uint32_t record[] = {120, value1, value2, value3};
    GcGameSend(sizeof record, record);
}

void ItCliSendItemAction121(uint32_t value1) {
    const uint32_t record[] = {121, value1};
    GcGameSend(sizeof record, record);
}

void ItCliSendBagAction122(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {122, value1, value2};
    GcGameSend(sizeof record, record);
}

// Takes one word more than ItCliSendItemMove: kItOut123 has a second U32 ahead of the U16 and U8.
void ItCliSendItemSplitMove(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4) {
    const uint32_t record[] = {123, value1, value2, value3, value4};
    GcGameSend(sizeof record, record);
}

void ItCliSendAgentEquipItem(uint32_t value1, uint32_t value2, uint32_t value3) {
    const uint32_t record[] = {125, value1, value2, value3};
    GcGameSend(sizeof record, record);
}

void ItCliSendCancel126() {
    const uint32_t record[] = {126};
    GcGameSend(sizeof record, record);
}

void ItCliSendCancel127() {
    const uint32_t record[] = {127};
    GcGameSend(sizeof record, record);
}

void ItCliSendCancel128() {
    const uint32_t record[] = {128};
    GcGameSend(sizeof record, record);
}

void ItCliSendItemAction129(uint32_t value1) {
    const uint32_t record[] = {129, value1};
    GcGameSend(sizeof record, record);
}

void ItCliSendChangeGold(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {130, value1, value2};
    GcGameSend(sizeof record, record);
}

void ItCliSendEquipBag(uint32_t value1, uint32_t value2, uint32_t value3) {
    const uint32_t record[] = {131, value1, value2, value3};
    GcGameSend(sizeof record, record);
}

void ItCliSendItemAction132(uint32_t value1) {
    const uint32_t record[] = {132, value1};
    GcGameSend(sizeof record, record);
}

void ItCliSendRequest133(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {133, value1, value2};
    GcGameSend(sizeof record, record);
}

void ItCliSendAgentItem134(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {134, value1, value2};
    GcGameSend(sizeof record, record);
}

void ItCliSendAction135() {
    const uint32_t record[] = {135};
    GcGameSend(sizeof record, record);
}

void ItCliSendAction136() {
    const uint32_t record[] = {136};
    GcGameSend(sizeof record, record);
}

void ItCliSendRequest138(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {138, value1, value2};
    GcGameSend(sizeof record, record);
}

void ItCliSendRequest139(uint32_t value1) {
    const uint32_t record[] = {139, value1};
    GcGameSend(sizeof record, record);
}

void ItCliSendAgentSetEquipment(uint32_t value1, uint32_t value2, uint32_t count3, const uint16_t * values3,
                                uint32_t value4, uint32_t value5, uint32_t value6) {
    // The calls follow kItOut140 field by field. Halves reads 16-bit elements where List reads
    // 32-bit ones, and its 4 equals U16List(4).
    CGcRecordBuilder(140).Word(value1).Word(value2).Halves(count3, values3, 4).Word(value4).Word(value5).Word(value6)
        .Send();
}
