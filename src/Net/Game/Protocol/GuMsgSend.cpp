// Senders of the guild requests.
#include "Net/Game/Protocol/GuMsgSend.h"

#include "Net/Game/Conn/GcRequestRecord.h"

// Packs guild requests into records that start with the message number and sends them. Requests
// with a text or a byte block go through CGcRecordBuilder, those made of numbers alone through a
// plain array and GcGameSend. The order of the values and the text and block sizes must match the
// kGuOut layouts of the guild tables.
void GuCliSend186(uint32_t value1, const wchar_t * text2) {
    CGcRecordBuilder(186).Word(value1).Text(text2, 20).Send();
}

void GuCliSend187(uint32_t value1, const wchar_t * text2) {
    CGcRecordBuilder(187).Word(value1).Text(text2, 20).Send();
}

void GuCliSendInvite(uint32_t value1, const wchar_t * text2, uint32_t value3) {
    CGcRecordBuilder(188).Word(value1).Text(text2, 32).Word(value3).Send();
}

// The caller gives no length: the block is fixed at 16 bytes, as in the layout.
void GuCliSendInviteAccept(uint32_t value1, const uint8_t * bytes2, uint32_t value3) {
    CGcRecordBuilder(189).Word(value1).Blob(bytes2, 16).Word(value3).Send();
}

void GuCliSendInviteDecline(uint32_t value1, const uint8_t * bytes2, uint32_t value3) {
    CGcRecordBuilder(190).Word(value1).Blob(bytes2, 16).Word(value3).Send();
}

void GuCliSend191(uint32_t value1, const wchar_t * text2) {
    CGcRecordBuilder(191).Word(value1).Text(text2, 20).Send();
}

// The size is taken from the array, three words or 12 bytes. value2 fills a whole word although
// its layout field is U16.
void GuCliSend192(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {192, value1, value2};
    GcGameSend(sizeof record, record);
}

void GuCliSend193(uint32_t value1, const wchar_t * text2) {
    CGcRecordBuilder(193).Word(value1).Text(text2, 20).Send();
}

void GuCliSendRequest194(uint32_t value1) {
    const uint32_t record[] = {194, value1};
    GcGameSend(sizeof record, record);
}

void GuCliSend195(uint32_t value1) {
    const uint32_t record[] = {195, value1};
    GcGameSend(sizeof record, record);
}

void GuCliSend196(uint32_t value1, const wchar_t * text2) {
    CGcRecordBuilder(196).Word(value1).Text(text2, 20).Send();
}

void GuCliSendAnnouncement(uint32_t value1, const wchar_t * text2) {
    CGcRecordBuilder(197).Word(value1).Text(text2, 256).Send();
}

// value2 comes before the text and is passed as a full word, although the layout has U8.
void GuCliSend198(uint32_t value1, uint32_t value2, const wchar_t * text3) {
    CGcRecordBuilder(198).Word(value1).Word(value2).Text(text3, 32).Send();
}
