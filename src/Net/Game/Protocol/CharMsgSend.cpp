// Senders of the character requests.
#include "Net/Game/Protocol/CharMsg.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Agent/Agent.h"
#include "Net/Game/Session/GcGame.h"
#include "Net/Game/Conn/GcRequestRecord.h"

#include <algorithm>
#include <cstring>

// Builds the numbered character requests and passes them to the game connection. The plain senders
// lay out an array of 32-bit words on the stack, request number first and arguments behind it, and
// give its byte size and address to GcGameSend. Requests with lists, texts or positions go through
// a CGcRecordBuilder, which takes the number in its constructor, collects the fields in call order
// and finishes with Send. Either way the fields must follow the template with the same number in
// CharMsgTables.cpp. No state is kept here between calls.
void CharMsgSend14(uint32_t value1, uint32_t value2, uint32_t value3) {
    const uint32_t record[] = {14, value1, value2, value3};
    // The size is in bytes, so this record of four words is sent as 16. The expression holds only
    // while record is a real array in scope; through a pointer parameter sizeof would give the
    // size of the pointer.
    GcGameSend(sizeof record, record);
}

void CharMsgSend15(uint32_t value1, uint32_t value2, uint32_t value3) {
    const uint32_t record[] = {15, value1, value2, value3};
    GcGameSend(sizeof record, record);
}

void CharMsgSend18(uint32_t value1) {
    const uint32_t record[] = {18, value1};
    GcGameSend(sizeof record, record);
}

void CharMsgSend19(uint32_t value1) {
    const uint32_t record[] = {19, value1};
    GcGameSend(sizeof record, record);
}

// A request without arguments still needs its number, so the record is one word and 4 bytes long.
void CharMsgSend20() {
    const uint32_t record[] = {20};
    GcGameSend(sizeof record, record);
}

// The template calls the second argument a U8, yet it travels to GcGameSend as a whole 32-bit
// word, because the record holds one word for each scalar field whatever its declared width.
void CharMsgSend22(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {22, value1, value2};
    GcGameSend(sizeof record, record);
}

void CharMsgSend23(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {23, value1, value2};
    GcGameSend(sizeof record, record);
}

void CharMsgSend24(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {24, value1, value2};
    GcGameSend(sizeof record, record);
}

void CharMsgSend25(uint32_t value1) {
    const uint32_t record[] = {25, value1};
    GcGameSend(sizeof record, record);
}

void CharMsgSend28(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {28, value1, value2};
    GcGameSend(sizeof record, record);
}

void CharMsgSend32(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4) {
    const uint32_t record[] = {32, value1, value2, value3, value4};
    GcGameSend(sizeof record, record);
}

void CharMsgSend33(uint32_t value1, uint32_t value2, uint32_t value3) {
    const uint32_t record[] = {33, value1, value2, value3};
    GcGameSend(sizeof record, record);
}

// The field is a U16 in the template, so a caller should keep value1 within 0 to 65535 although
// the parameter is wider.
void CharMsgSend35(uint32_t value1) {
    const uint32_t record[] = {35, value1};
    GcGameSend(sizeof record, record);
}

void CharMsgSend36(uint32_t value1) {
    const uint32_t record[] = {36, value1};
    GcGameSend(sizeof record, record);
}

void CharMsgSend37(uint32_t value1) {
    const uint32_t record[] = {37, value1};
    GcGameSend(sizeof record, record);
}

void CharMsgSend38(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {38, value1, value2};
    GcGameSend(sizeof record, record);
}

void CharMsgSend39(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {39, value1, value2};
    GcGameSend(sizeof record, record);
}

// Here the U8 field comes first and the agent second, the reverse of request 44. Both parameters
// are uint32_t, so the compiler will not notice swapped arguments.
void CharMsgSend40(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {40, value1, value2};
    GcGameSend(sizeof record, record);
}

void CharMsgSend42(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {42, value1, value2};
    GcGameSend(sizeof record, record);
}

void CharMsgSend43(uint32_t value1, uint32_t value2, uint32_t value3) {
    const uint32_t record[] = {43, value1, value2, value3};
    GcGameSend(sizeof record, record);
}

void CharMsgSend44(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {44, value1, value2};
    GcGameSend(sizeof record, record);
}

void CharMsgSend45(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4) {
    const uint32_t record[] = {45, value1, value2, value3, value4};
    GcGameSend(sizeof record, record);
}

void CharMsgSend46() {
    const uint32_t record[] = {46};
    GcGameSend(sizeof record, record);
}

void CharMsgSend47(uint32_t value1) {
    const uint32_t record[] = {47, value1};
    GcGameSend(sizeof record, record);
}

void CharMsgSend50(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {50, value1, value2};
    GcGameSend(sizeof record, record);
}

void CharMsgSend52() {
    const uint32_t record[] = {52};
    GcGameSend(sizeof record, record);
}

void CharMsgSend53(uint32_t value1) {
    const uint32_t record[] = {53, value1};
    GcGameSend(sizeof record, record);
}

void CharMsgSend56(uint32_t value1) {
    const uint32_t record[] = {56, value1};
    GcGameSend(sizeof record, record);
}

void CharMsgSend57(uint32_t value1) {
    const uint32_t record[] = {57, value1};
    GcGameSend(sizeof record, record);
}

// The narrow field is the middle one: the template reads U32, U8, U32.
void CharMsgSend59(uint32_t value1, uint32_t value2, uint32_t value3) {
    const uint32_t record[] = {59, value1, value2, value3};
    GcGameSend(sizeof record, record);
}

void CharMsgSend63(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {63, value1, value2};
    GcGameSend(sizeof record, record);
}

void CharMsgSend65(uint32_t value1) {
    const uint32_t record[] = {65, value1};
    GcGameSend(sizeof record, record);
}

void CharMsgSend66(uint32_t value1) {
    const uint32_t record[] = {66, value1};
    GcGameSend(sizeof record, record);
}

void CharMsgSend69(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {69, value1, value2};
    GcGameSend(sizeof record, record);
}

void CharMsgSend70(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {70, value1, value2};
    GcGameSend(sizeof record, record);
}

void CharMsgSend71(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {71, value1, value2};
    GcGameSend(sizeof record, record);
}

void CharMsgSend72(uint32_t value1) {
    const uint32_t record[] = {72, value1};
    GcGameSend(sizeof record, record);
}

void CharMsgSend73(uint32_t value1) {
    const uint32_t record[] = {73, value1};
    GcGameSend(sizeof record, record);
}

void CharMsgSend74(uint32_t value1) {
    const uint32_t record[] = {74, value1};
    GcGameSend(sizeof record, record);
}

// The agent is the third argument here, not the first as in most senders that take one; the
// template order is U32, U32, AGENT, U8.
void CharMsgSend76(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4) {
    const uint32_t record[] = {76, value1, value2, value3, value4};
    GcGameSend(sizeof record, record);
}

void CharMsgSend79(uint32_t value1) {
    const uint32_t record[] = {79, value1};
    GcGameSend(sizeof record, record);
}

void CharMsgSend81(uint32_t value1) {
    const uint32_t record[] = {81, value1};
    GcGameSend(sizeof record, record);
}

void CharMsgSend85(uint32_t value1, uint32_t value2, uint32_t value3) {
    const uint32_t record[] = {85, value1, value2, value3};
    GcGameSend(sizeof record, record);
}

// Takes the same three trailing fields as request 85, with an agent placed in front of them.
void CharMsgSend86(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4) {
    const uint32_t record[] = {86, value1, value2, value3, value4};
    GcGameSend(sizeof record, record);
}

void CharMsgSend87(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {87, value1, value2};
    GcGameSend(sizeof record, record);
}

void CharMsgSend88(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {88, value1, value2};
    GcGameSend(sizeof record, record);
}

void CharMsgSend89(uint32_t value1) {
    const uint32_t record[] = {89, value1};
    GcGameSend(sizeof record, record);
}

void CharMsgSend91(uint32_t value1) {
    const uint32_t record[] = {91, value1};
    GcGameSend(sizeof record, record);
}

void CharMsgSend92(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {92, value1, value2};
    GcGameSend(sizeof record, record);
}

void CharMsgSend93(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {93, value1, value2};
    GcGameSend(sizeof record, record);
}

void CharMsgSend94(uint32_t value1) {
    const uint32_t record[] = {94, value1};
    GcGameSend(sizeof record, record);
}

void CharMsgSend95() {
    const uint32_t record[] = {95};
    GcGameSend(sizeof record, record);
}

void CharMsgSend96() {
    const uint32_t record[] = {96};
    GcGameSend(sizeof record, record);
}

void CharMsgSend97(uint32_t value1) {
    const uint32_t record[] = {97, value1};
    GcGameSend(sizeof record, record);
}

void CharMsgSend98(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4) {
    const uint32_t record[] = {98, value1, value2, value3, value4};
    GcGameSend(sizeof record, record);
}

// The longest of the plain records: six words, 24 bytes.
void CharMsgSend100(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5) {
    const uint32_t record[] = {100, value1, value2, value3, value4, value5};
    GcGameSend(sizeof record, record);
}

void CharMsgSend101(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4) {
    const uint32_t record[] = {101, value1, value2, value3, value4};
    GcGameSend(sizeof record, record);
}

void CharMsgSend102(uint32_t value1, uint32_t value2) {
    const uint32_t record[] = {102, value1, value2};
    GcGameSend(sizeof record, record);
}

// Both lists share one count, so first and second must be parallel arrays of that length. Each is
// added with a limit of 16, the limit given in template 16.
void CharMsgSend16(uint32_t agent, uint32_t count, const uint32_t * first, const uint32_t * second) {
    CGcRecordBuilder(16).Word(agent).List(count, first, 16).List(count, second, 16).Send();
}

// One Position call stands for two descriptors of the template, the POINT and the U32 behind it,
// which is why nothing is added after it.
void CharMsgSend30(uint32_t agent, const AgPosition * position) {
    CGcRecordBuilder(30).Word(agent).Position(position).Send();
}

void CharMsgSend31(const AgPosition * position) {
    CGcRecordBuilder(31).Position(position).Send();
}

// The count is a number of pairs, not of integers: pairs must hold two entries for each one, so a
// count of 3 reads pairs[0] to pairs[5].
void CharMsgSend49(uint32_t value, uint32_t count, const int32_t * pairs) {
    uint32_t packed[16];
    // Keeps the loop inside the 16-word buffer when the caller passes a larger count.
    const uint32_t n = std::min<uint32_t>(count, 16);
    // Puts the first number of a pair in the low half and the second in the high half, so {5, 2}
    // becomes 0x00020005. The mask matters for negative numbers: -1 in the first place would
    // otherwise set all 32 bits and wipe out the second number, while masked it gives just 0xFFFF.
    for (uint32_t i = 0; i < n; ++i)
        packed[i] = uint32_t(pairs[2 * i + 1]) << 16 | (uint32_t(pairs[2 * i]) & 0xFFFF);
    CGcRecordBuilder(49).Word(value).List(count, packed, 16).Send();
}

// The parameters are not in record order: value is written first and smallValue second, as the
// template wants U32 and then U8.
void CharMsgSend58(uint32_t smallValue, uint32_t value, uint32_t count, const uint32_t * list) {
    CGcRecordBuilder(58).Word(value).Word(smallValue).List(count, list, 4).Send();
}

// The limits 32 and 6 are the ones in the Str fields of template 60; change them in both places
// together.
void CharMsgSend60(uint32_t value, const wchar_t * text1, const wchar_t * text2) {
    CGcRecordBuilder(60).Word(value).Text(text1, 32).Text(text2, 6).Send();
}

// Sends one word and then seven more from fields, so the caller must supply at least seven
// entries. By the template, fields[0] to fields[4] and fields[6] are U8 and fields[5] is a U16.
void CharMsgSend62(uint32_t value, const uint32_t * fields) {
    ASSERT(fields);
    // The builder has a name here because the loop adds fields in separate statements; each call
    // changes this same object, and Send comes after the last of them.
    CGcRecordBuilder request(62);
    request.Word(value);
    for (uint32_t i = 0; i < 7; ++i)
        request.Word(fields[i]);
    request.Send();
}

// The two positions are written differently: first fills a POINT and its U32, while second fills a
// POINT alone, and value takes the U32 slot that follows it. Using Position for both would add one
// field too many.
void CharMsgSend67(const AgPosition * first, const AgPosition * second, uint32_t value) {
    CGcRecordBuilder(67).Position(first).Point(second).Word(value).Send();
}

void CharMsgSend68(const AgPosition * position) {
    CGcRecordBuilder(68).Position(position).Send();
}

// Sends a counted list of bytes, limited to 256 as in template 75.
void CharMsgSend75(uint32_t count, const uint8_t * bytes) {
    CGcRecordBuilder(75).Bytes(count, bytes, 256).Send();
}

void CharMsgSend77(const AgPosition * position) {
    CGcRecordBuilder(77).Position(position).Send();
}

void CharMsgSend78(const AgPosition * position) {
    CGcRecordBuilder(78).Position(position).Send();
}

namespace {

// Request 83's byte list: the low byte of each flag, or 1 without flags.
void FlagBytes(CGcRecordBuilder & request, uint32_t count, const uint32_t * flags) {
    // The flags arrive as 32-bit words but the list is made of bytes, so they are narrowed into a
    // local buffer first.
    uint8_t bytes[16];
    const uint32_t n = std::min<uint32_t>(count, 16);
    // Narrowing keeps just the low 8 bits: 0x102 becomes 2, and 0x100 becomes 0 although the flag
    // was not zero. The null test is made for the pointer, so a missing array gives 1 for each
    // entry.
    for (uint32_t i = 0; i < n; ++i)
        bytes[i] = flags ? uint8_t(flags[i]) : 1;
    request.Bytes(count, bytes, 16);
}

} // namespace

// Chooses between two requests. Without either flag array it sends the shorter 80; with at least
// one it sends 83, which has a byte list after each value list.
void CharMsgSend80(uint32_t smallValue, uint32_t value, uint32_t countA, const uint32_t * listA,
                   const uint32_t * flagsA, uint32_t valueC, uint32_t countB, const uint32_t * listB,
                   const uint32_t * flagsB) {
    // Both pointers must be null for the short form. If just flagsA is given, the B side still
    // needs its bytes in request 83, and FlagBytes fills them with 1.
    if (!flagsA && !flagsB) {
        CGcRecordBuilder(80).Word(smallValue).Word(value).List(countA, listA, 16).Word(valueC).List(countB, listB, 16).Send();
        return;
    }
    CGcRecordBuilder request(83);
    request.Word(smallValue).Word(value).List(countA, listA, 16);
    // Uses the same count as the list just added, so entry i of the bytes belongs to entry i of
    // listA. It must be called before valueC is added, or the fields would no longer line up with
    // template 83.
    FlagBytes(request, countA, flagsA);
    request.Word(valueC).List(countB, listB, 16);
    FlagBytes(request, countB, flagsB);
    request.Send();
}

// Same fields as request 80 with one more after smallValue. The flag is reduced to 0 or 1 before
// it is added, so a value such as 0x100 counts as set and does not depend on narrowing to the U8
// field.
void CharMsgSend82(uint32_t smallValue, uint32_t flag, uint32_t value, uint32_t countA, const uint32_t * listA,
                   uint32_t valueB, uint32_t countB, const uint32_t * listB) {
    CGcRecordBuilder(82)
        .Word(smallValue)
        .Word(flag ? 1 : 0)
        .Word(value)
        .List(countA, listA, 16)
        .Word(valueB)
        .List(countB, listB, 16)
        .Send();
}

// The text limit of 122 is the size in the Str field of template 84.
void CharMsgSend84(uint32_t smallValue, const wchar_t * text) {
    CGcRecordBuilder(84).Word(smallValue).Text(text, 122).Send();
}

// The list limit is 8 here, half that of the lists in request 16, and it matches template 99.
void CharMsgSend99(uint32_t agent, uint32_t count, const uint32_t * list) {
    CGcRecordBuilder(99).Word(agent).List(count, list, 8).Send();
}

// The text comes before the small value, the opposite order to request 84.
void CharMsgSend199(const wchar_t * text, uint32_t smallValue) {
    CGcRecordBuilder(199).Text(text, 32).Word(smallValue).Send();
}
