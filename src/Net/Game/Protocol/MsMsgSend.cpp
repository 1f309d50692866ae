// Senders of the mission requests.
#include "Net/Game/Protocol/MsMsgSend.h"

#include "Net/Game/Conn/GcRequestRecord.h"

// Sends the mission client's requests, each as a message number followed by its arguments.
// Requests made of plain words are built as a local array for GcGameSend; text, blobs and byte
// lists are appended through CGcRecordBuilder, which ends with Send. Field order and limits follow
// the layouts in MsMsgTables.cpp.
void MsCliSendManifest142() {
    const uint32_t record[] = {142};
    GcGameSend(sizeof record, record);
}

void MsCliSendConfig143() {
    const uint32_t record[] = {143};
    GcGameSend(sizeof record, record);
}

void MsCliSendObserve144() {
    const uint32_t record[] = {144};
    GcGameSend(sizeof record, record);
}

void MsCliSendCreateCode145(const wchar_t * text1, const uint8_t * bytes2) {
    // The limits repeat Str(20) and Blob(8) of kMsOut145. bytes2 comes without a length, so the
    // caller must supply all 8 bytes.
    CGcRecordBuilder(145).Text(text1, 20).Blob(bytes2, 8).Send();
}

void MsCliSendConfig146() {
    const uint32_t record[] = {146};
    GcGameSend(sizeof record, record);
}

void MsCliSendFeat147(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {147, value1, value2};
    GcGameSend(sizeof record, record);
}

void MsCliSendObserveMatch(uint32_t value1) {
    const uint32_t record[] = {148, value1};
    GcGameSend(sizeof record, record);
}

void MsCliSendObserveList() {
    const uint32_t record[] = {150};
    GcGameSend(sizeof record, record);
}

void MsCliSendConfig151(const uint8_t * bytes1) {
    CGcRecordBuilder(151).Blob(bytes1, 16).Send();
}

void MsCliSendConfig152(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {152, value1, value2};
    GcGameSend(sizeof record, record);
}

void MsCliSendManifestMask(uint32_t count, const uint8_t * mask) {
    // An oversized mask is a caller's error, caught before the record is built. The 112 stands
    // here, in the Bytes call and in kMsOut153, and all three must agree; a count of 112 still
    // passes, 113 does not.
    ASSERT(count <= 112);
    CGcRecordBuilder(153).Bytes(count, mask, 112).Send();
}

void MsCliSendManifest154(uint32_t value1) {
    const uint32_t record[] = {154, value1};
    GcGameSend(sizeof record, record);
}

void MsCliSendLanguageA(uint32_t value1) {
    const uint32_t record[] = {155, value1};
    GcGameSend(sizeof record, record);
}

void MsCliSendLanguageB(uint32_t value1) {
    const uint32_t record[] = {156, value1};
    GcGameSend(sizeof record, record);
}

void MsCliSendTourn157(uint32_t value1, uint32_t value2, uint32_t value3) {
    const uint32_t record[] = {157, value1, value2, value3};
    GcGameSend(sizeof record, record);
}
