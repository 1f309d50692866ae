// Senders of the party requests.
#include "Net/Game/Protocol/PyMsgSend.h"

#include "Net/Game/Conn/GcRequestRecord.h"

// Sends the party client's requests, numbered 159 to 185 without a gap. Most build a small array
// of 32-bit words, number first, and pass it with its byte size to GcGameSend; the four that carry
// text or a blob chain their fields on CGcRecordBuilder and finish with Send. The functions share
// no state and return nothing, so a caller can't learn from them whether a request went out.
void PyCliSendEnterMission() {
    const uint32_t record[] = {159};
    GcGameSend(sizeof record, record);
}

void PyCliSendEnterMissionAlt() {
    const uint32_t record[] = {160};
    GcGameSend(sizeof record, record);
}

void PyCliSendRequest161() {
    const uint32_t record[] = {161};
    GcGameSend(sizeof record, record);
}

void PyCliSendSetReady(uint32_t value1) {
    const uint32_t record[] = {162, value1};
    GcGameSend(sizeof record, record);
}

void PyCliSendAcceptInvitation(uint32_t value1) {
    const uint32_t record[] = {163, value1};
    GcGameSend(sizeof record, record);
}

void PyCliSendRequest164(uint32_t value1) {
    const uint32_t record[] = {164, value1};
    GcGameSend(sizeof record, record);
}

void PyCliSendRejectInvitation(uint32_t value1) {
    const uint32_t record[] = {165, value1};
    GcGameSend(sizeof record, record);
}

void PyCliSendJoin(uint32_t value1) {
    const uint32_t record[] = {166, value1};
    GcGameSend(sizeof record, record);
}

void PyCliSendInviteAgent(uint32_t value1) {
    const uint32_t record[] = {167, value1};
    GcGameSend(sizeof record, record);
}

// Text needs the builder because its length varies, unlike the word arrays. Names beyond the
// field's limit of 20 are cut, not refused.
void PyCliSendInviteByName(const wchar_t * text1) {
    CGcRecordBuilder(168).Text(text1, 20).Send();
}

void PyCliSendRequest169() {
    const uint32_t record[] = {169};
    GcGameSend(sizeof record, record);
}

void PyCliSendRequest170() {
    const uint32_t record[] = {170};
    GcGameSend(sizeof record, record);
}

void PyCliSendRequest171(uint32_t value1, const wchar_t * text2) {
    // The word comes first and the text second. The limit is 64 here, against 20 in
    // PyCliSendInviteByName and 32 in PyCliSendSearch: each belongs to its own message, so they
    // can't be merged into one constant.
    CGcRecordBuilder(171).Word(value1).Text(text2, 64).Send();
}

void PyCliSendTravelOutpost(uint32_t value1) {
    const uint32_t record[] = {172, value1};
    GcGameSend(sizeof record, record);
}

void PyCliSendTravel(uint32_t value1, uint32_t value2, uint32_t value3) {
    const uint32_t record[] = {173, value1, value2, value3};
    GcGameSend(sizeof record, record);
}

void PyCliSendRequest174() {
    const uint32_t record[] = {174};
    GcGameSend(sizeof record, record);
}

void PyCliSendKickMember(uint32_t value1) {
    const uint32_t record[] = {175, value1};
    GcGameSend(sizeof record, record);
}

void PyCliSendLeaveParty(uint32_t value1) {
    const uint32_t record[] = {176, value1};
    GcGameSend(sizeof record, record);
}

// The text stands between the two words, so value3 must be appended after it even though both
// words have the same type.
void PyCliSendSearch(uint32_t value1, const wchar_t * text2, uint32_t value3) {
    CGcRecordBuilder(177).Word(value1).Text(text2, 32).Word(value3).Send();
}

void PyCliSendRequest178() {
    const uint32_t record[] = {178};
    GcGameSend(sizeof record, record);
}

void PyCliSendSearchRequest179(uint32_t value1) {
    const uint32_t record[] = {179, value1};
    GcGameSend(sizeof record, record);
}

void PyCliSendSearchRequest180(uint32_t value1) {
    const uint32_t record[] = {180, value1};
    GcGameSend(sizeof record, record);
}

void PyCliSendSearchRequest181(uint32_t value1) {
    const uint32_t record[] = {181, value1};
    GcGameSend(sizeof record, record);
}

void PyCliSendSetPlayerFlag(uint32_t value1) {
    const uint32_t record[] = {182, value1};
    GcGameSend(sizeof record, record);
}

void PyCliSendRequest183(const uint8_t * bytes1, uint32_t value2) {
    // Blob is told to take 16 bytes whatever the caller has, since bytes1 arrives without a
    // length. A shorter buffer would be read past its end.
    CGcRecordBuilder(183).Blob(bytes1, 16).Word(value2).Send();
}

// The longest of the word arrays here: the number and five arguments make six words, so sizeof
// gives 24 bytes.
void PyCliSendRequest184(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5) {
    const uint32_t record[] = {184, value1, value2, value3, value4, value5};
    GcGameSend(sizeof record, record);
}

void PyCliSendRequest185(uint32_t value1) {
    const uint32_t record[] = {185, value1};
    GcGameSend(sizeof record, record);
}
