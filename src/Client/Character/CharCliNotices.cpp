// Character messages that only pass their fields on as a notification or keep one value.
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/CliRecord.h"
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCli.h"

#include <bit>

namespace ICharCliNotices {

// Turns incoming character messages into UI notifications. Most handlers note their arguments in a
// CCliCall, pack them in the order the listener expects and hand the payload to
// FrBroadcastMessage, either as plain words through PostWords or as a notice struct. Payloads are
// locals or temporaries of the handler, so their addresses are good only while the broadcast runs.
// A few handlers also keep a value in the character context, or do only that, and the getters at
// the end read such values back.
constexpr uint32_t MSG122_OUT_OF_PROTOCOL = 0x10000000;
// Subtypes 0 to 5 are posted; 6 and above are dropped.
constexpr uint32_t MSG131_SUBTYPES = 6;

// Folds null and empty text into null, so a listener has one case to test. Other text comes back
// as the caller's own pointer, not a copy.
const wchar_t * NullWhenEmpty(const wchar_t * text) {
    return text && *text ? text : nullptr;
}

// The word count is not passed on: a listener must know from the message number how many words to
// read. The list's backing array lives until the call returns.
void PostWords(uint32_t message, std::initializer_list<uint32_t> words) {
    FrBroadcastMessage(message, words.begin(), 0);
}

} // namespace ICharCliNotices

using namespace ICharCliNotices;

// Posts a list of zero or one entry. Three zeros mean no entry, sent as count 0 with a null
// pointer; a single non-zero value is enough for one, so (0, 0, 7) sends count 1 and the entry {4,
// 0, 0, 7}.
void CharCliPostOptionalEntry(uint32_t message, uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t entry[4] = {4, a, b, c};
    const bool present = a || b || c;
    const CharCliOptionalEntry payload = {0, present ? 1u : 0u, present ? entry : nullptr};
    FrBroadcastMessage(message, &payload, 0);
}

// Message 53 (agent, player number): the party member's agent.
void CharCliOnMsg53(uint32_t agent, uint32_t player) {
    CCliCall("CharCliOnMsg53").U(agent).U(player);
    // The message has the agent first, the party client takes the player first.
    PyCliSetMemberAgent(player, agent);
}

// Each record is logged as nine words. Without records the listener gets count 0 whatever the
// message claimed, so it has no reason to follow the null pointer.
void CharCliOnMsg120(uint32_t value, uint32_t count, const CharCliMsg120Record * records) {
    CCliCall call("CharCliOnMsg120");
    call.U(value).U(count);
    if (!records)
        call.Text(nullptr);
    for (uint32_t i = 0; records && i < count; ++i)
        call.Words(records[i].words, 9);
    // Pointer-wide slots, because numbers and an address share the array.
    const uintptr_t payload[] = {value, records ? count : 0, reinterpret_cast<uintptr_t>(records)};
    FrBroadcastMessage(UI_MSG_HERO_VENDOR120, payload, 0);
}

void CharCliOnMsg52(const wchar_t * text) {
    CCliCall("CharCliOnMsg52").Text(text);
    // The listener receives the address of a one-pointer array, not the text itself.
    const void * payload[] = {text};
    FrBroadcastMessage(UI_MSG_CHAR_VALUE52, payload, 0);
}

void CharCliOnMsg61(const wchar_t * text1, const wchar_t * text2, uint32_t a, uint32_t b) {
    CCliCall("CharCliOnMsg61").Text(text1).Text(text2).U(a).U(b);
    const MsCliTextNotice notice = {NullWhenEmpty(text1), NullWhenEmpty(text2), a, -1.0f, b};
    FrBroadcastMessage(UI_MSG_CHAR_TEXTS61, &notice, 0);
}

void CharCliOnMsg69(uint32_t a, uint32_t b) {
    CCliCall("CharCliOnMsg69").U(a).U(b);
    PostWords(UI_MSG_CHAR_VALUES69, {a, b});
}

// The glue passes the message's third field first.
void CharCliOnMsg70(uint32_t c, uint32_t a, uint32_t b) {
    CCliCall("CharCliOnMsg70").U(c).U(a).U(b);
    // Puts the fields back in message order.
    PostWords(UI_MSG_CHAR_VALUES70, {a, b, c});
}

// The coordinates travel as raw float bits (1.0f as 0x3F800000), so a listener must turn words 2
// and 3 back into floats. The point is dereferenced and must not be null.
void CharCliOnMsg71(const AgPosition * point, uint32_t a, uint32_t b) {
    CCliCall("CharCliOnMsg71").Pos(point).U(a).U(b);
    PostWords(UI_MSG_CHAR_RECORD71,
              {a, b, std::bit_cast<uint32_t>(point->x), std::bit_cast<uint32_t>(point->y), point->plane, 0});
}

void CharCliOnMsg107(uint32_t a, uint32_t b) {
    CCliCall("CharCliOnMsg107").U(a).U(b);
    // Word 1 is a fifth of a as float bits, word 2 is a unchanged: a = 10 sends 2.0f and 10.
    PostWords(UI_MSG_CHAR_VALUE107, {b, std::bit_cast<uint32_t>(float(a) * 0.2f), a, 0});
}

void CharCliOnMsg108(uint32_t a, uint32_t b, uint32_t c) {
    CCliCall("CharCliOnMsg108").U(a).U(b).U(c);
    // The last two fields change places: (1, 2, 3) posts the entry {4, 1, 3, 2}.
    CharCliPostOptionalEntry(UI_MSG_CHAR_VALUES108, a, c, b);
}

void CharCliOnQuestMsg78(uint32_t a, uint32_t b, uint32_t c) {
    CCliCall("CharCliOnQuestMsg78").U(a).U(b).U(c);
    // Same exchange of b and c as in message 108.
    CharCliPostOptionalEntry(UI_MSG_QUEST_VALUES78, a, c, b);
}

void CharCliOnFormationValue(uint32_t value) {
    CCliCall("CharCliOnFormationValue").U(value);
    // Stored before the broadcast, so a listener that calls CharCliGetFormationValue already gets
    // the new value.
    CharCliGetContext()->formationValue = value;
    PostWords(UI_MSG_CHAR_VALUE112, {value});
}

void CharCliOnMsg122(uint32_t flags, const wchar_t * text, uint32_t seconds, uint32_t b, uint32_t c) {
    CCliCall("CharCliOnMsg122").U(flags).Text(text).U(seconds).U(b).U(c);
    // The flag drops the whole message, not just the bit.
    if (flags & MSG122_OUT_OF_PROTOCOL) {
        LogPrintA(LOG_LEVEL_ERROR, "CharCliOnMsg122 (flags %#x): flag %#x is not sent by the server, ignored", flags,
                  MSG122_OUT_OF_PROTOCOL);
        return;
    }
    // Seconds become milliseconds with half a second added: 3 gives 3500, and 0 still gives 500.
    const CharCliNotice122 notice = {flags, text, b, seconds * 1000 + 500, c};
    FrBroadcastMessage(UI_MSG_CHAR_TIMED122, &notice, 0);
}

void CharCliOnMsg123(uint32_t value) {
    CCliCall("CharCliOnMsg123").U(value);
    PostWords(UI_MSG_CHAR_VALUE123, {value});
}

void CharCliOnValue124(uint32_t value) {
    CCliCall("CharCliOnValue124").U(value);
    // Kept without a broadcast; readers poll CharCliGetValue124.
    CharCliGetContext()->value124 = value;
}

void CharCliOnValue125(uint32_t value) {
    CCliCall("CharCliOnValue125").U(value);
    CharCliGetContext()->value125 = value;
}

void CharCliOnMsg130(uint32_t value, uint32_t n) {
    CCliCall("CharCliOnMsg130").U(value).U(n);
    const std::vector<uint32_t> & bits = CharCliGetContext()->seenBits;
    // Bit n sits in word n / 32 at position n % 32, so n = 37 reads bit 5 of word 1. Numbers past
    // the end of the table read as 0.
    const uint32_t bit = n / 32 < bits.size() ? bits[n / 32] >> n % 32 & 1 : 0;
    PostWords(UI_MSG_CHAR_BIT130, {value, n, bit});
}

void CharCliOnMsg131(const uint32_t * record) {
    CCliCall("CharCliOnMsg131").Words(record, 3);
    const uint32_t value = record[0], subType = record[1], flags = record[2];
    // Must come before the addition below, which would otherwise reach message numbers outside
    // this group.
    if (subType >= MSG131_SUBTYPES)
        return;
    // Relies on the six event messages having consecutive numbers.
    const uint32_t message = UI_MSG_CHAR_EVENT131_0 + subType;
    switch (subType) {
    // The second flag is passed as 0 or 2, not 0 or 1: flags 3 posts {value, 1, 2}.
    case 0: PostWords(message, {value, flags & 1, flags & 2}); break;
    case 1: PostWords(message, {value}); break;
    case 2: PostWords(message, {value, flags}); break;
    // Subtypes 3 to 5 carry no payload; value and flags are dropped.
    default: FrBroadcastMessage(message, nullptr, 0); break;
    }
}

void CharCliOnCompassMsg146(uint32_t a, uint32_t b, uint32_t count, const int32_t * pairs) {
    // count is in pairs, so 3 pairs are logged as 6 integers.
    CCliCall("CharCliOnCompassMsg146").U(a).U(b).U(count).Ints(pairs, count * 2);
    const CharCliNotice146 notice = {a, b, count, pairs};
    FrBroadcastMessage(UI_MSG_COMPASS146, &notice, 0);
}

void CharCliOnCompassMsg147(const int32_t * pair, uint32_t value) {
    CCliCall("CharCliOnCompassMsg147").Ints(pair, 2).U(value);
    // Negative numbers keep their bits (-1 becomes 0xFFFFFFFF); a listener casts back to int32_t.
    PostWords(UI_MSG_COMPASS147, {uint32_t(pair[0]), uint32_t(pair[1]), value});
}

// The glue passes the message's third field (C) last.
void CharCliOnMsg159(uint32_t a, const wchar_t * b, const wchar_t * data, uint32_t c) {
    CCliCall("CharCliOnMsg159").U(a).Text(b).Text(data).U(c);
    const CharCliNotice159 notice = {a, b, data, 0, c};
    FrBroadcastMessage(UI_MSG_CHAR_VALUES159, &notice, 0);
}

void CharCliOnMsg166(uint32_t value, const wchar_t * data) {
    CCliCall("CharCliOnMsg166").U(value).Text(data);
    const CharCliValueData notice = {value, data};
    FrBroadcastMessage(UI_MSG_CHAR_VALUES166, &notice, 0);
}

void CharCliOnMsg185() {
    CCliCall("CharCliOnMsg185");
    // The message has no fields; these words are fixed.
    PostWords(UI_MSG_CHAR_NOTICE185, {0, 0, 1});
}

void CharCliOnMsg193(uint32_t a, const wchar_t * first, uint32_t b, const wchar_t * second, uint32_t c) {
    CCliCall("CharCliOnMsg193").U(a).Text(first).U(b).Text(second).U(c);
    const CharCliNotice193 notice = {a, first, b, second, c};
    FrBroadcastMessage(UI_MSG_CHAR_VALUES193, &notice, 0);
}

void CharCliOnVendorMsg207(uint32_t a, uint32_t b) {
    CCliCall("CharCliOnVendorMsg207").U(a).U(b);
    // The leading 15 is fixed; the message's own fields follow it.
    PostWords(UI_MSG_VENDOR_UNLOCK207, {15, a, b});
}

void CharCliOnMsg214() {
    CCliCall("CharCliOnMsg214");
    FrBroadcastMessage(UI_MSG_SKILL_CAPTURE214, nullptr, 0);
}

void CharCliOnTraderMsg248(uint32_t a, uint32_t b) {
    CCliCall("CharCliOnTraderMsg248").U(a).U(b);
    PostWords(UI_MSG_TRADER248, {a, b});
}

void CharCliOnEffectValues253(uint32_t a, uint32_t b) {
    CCliCall("CharCliOnEffectValues253").U(a).U(b);
    CharCliContext * context = CharCliGetContext();
    // Both values are stored before the broadcast, so the two getters agree with what the listener
    // is sent.
    context->effectValues[0] = a;
    context->effectValues[1] = b;
    PostWords(UI_MSG_EFFECT_VALUES253, {a, b});
}

void CharCliOnMsg254(const wchar_t * data, uint32_t value) {
    CCliCall("CharCliOnMsg254").Text(data).U(value);
    // The notice has the value first, in the same layout as message 166, although the arguments
    // arrive the other way round.
    const CharCliValueData notice = {value, data};
    FrBroadcastMessage(UI_MSG_CHAR_VALUES254, &notice, 0);
}

uint32_t CharCliGetFormationValue() {
    return CharCliGetContext()->formationValue;
}

uint32_t CharCliGetValue124() {
    return CharCliGetContext()->value124;
}

// Value 1 is index 0 of the array, value 2 is index 1.
uint32_t CharCliGetEffectValue1() {
    return CharCliGetContext()->effectValues[0];
}

uint32_t CharCliGetEffectValue2() {
    return CharCliGetContext()->effectValues[1];
}
