/*
 * Turns what goes in and out of the tournament, observe and feat code into bytes and text that
 * tests can compare. Builders lay out server messages field by field in wire order, one formatter
 * renders the notifications they cause as short lines, and a send hook collects four kinds of
 * request in a shared list. The fixture installs the substitute clock and the hook before a test
 * and removes them afterwards, emptying the list both times.
 */
#include "MsCliListsSupport.h"
#include "Base/rtl/Time.h"
#include "Client/Account/AcctCliTemplate.h"
#include "Client/Mission/MsCliFeat.h"
#include "Client/Mission/MsCliObserve.h"
#include "Client/Mission/MsCliTourn.h"
#include "Client/Party/PyCli.h"
#include "Net/Game/Session/GcGame.h"

#include <cstdio>
#include <utility>

namespace {

Lines g_requests;

void OnSend(const std::vector<uint32_t> & words) {
    // The empty check has to come first, since the others read words[0].
    if (words.empty() || (words[0] != 147 && words[0] != 148 && words[0] != 150 && words[0] != 157))
        return;
    std::string line = std::to_string(words[0]) + " " + GmbWords(words.data() + 1, uint32_t(words.size() - 1));
    g_requests.push_back(line);
}

// Joins the units as hex with dots, so 0x108, 0x107 reads "108.107". Null gives "null", which
// keeps it apart from an empty text.
std::string Words(const uint16_t * text) {
    if (!text)
        return "null";
    std::string out;
    for (; *text; ++text) {
        // Room for the dot, four hex digits and the terminator.
        char word[8];
        std::snprintf(word, sizeof word, "%s%x", out.empty() ? "" : ".", *text);
        out += word;
    }
    return out;
}

// For these messages the number travels in the pointer itself, so the record is printed and must
// not be dereferenced.
std::string Value(const char * name, const void * record) {
    return std::string(name) + " " + std::to_string(uint32_t(reinterpret_cast<uintptr_t>(record)));
}

} // namespace

std::string MsListsFormat(uint32_t message, const void * record) {
    // Only a cast: w may be read solely in the cases whose record really is an array of words.
    const auto * w = static_cast<const uint32_t *>(record);
    switch (message) {
    case UI_MSG_MISSION_TOURN_NOTICE: {
        const auto * n = static_cast<const MsCliTournNotice *>(record);
        return "TOURN_NOTICE " + std::to_string(n->id) + " icon " + std::to_string(n->icon) + " left " +
               std::to_string(n->remaining) + " " + Words(n->text);
    }
    case UI_MSG_TOURNAMENT_OR_PARTY_LIST_CHANGED: return "TOURN_LIST";
    case UI_MSG_MISSION_TOURN_CHANGED: return "TOURN_CHANGED";
    case UI_MSG_MISSION_TOURN_SLOT: return "TOURN_SLOT " + std::to_string(w[0]) + " " + std::to_string(w[1]);
    case UI_MSG_MISSION_OBSERVE_LIST: return "OBSERVE_LIST";
    case UI_MSG_MISSION_FEAT_LIST: return "FEAT_LIST " + std::to_string(w[0]) + " " + std::to_string(w[1]);
    case UI_MSG_TEMPLATE_SAVED: return Value("TEMPLATE_SAVED", record);
    case UI_MSG_TEMPLATE_LIST_CHANGED: return Value("TEMPLATE_LIST_CHANGED", record);
    case UI_MSG_TEMPLATE_FOLDERS_RESCANNED: return Value("TEMPLATE_FOLDERS_RESCANNED", record);
    case UI_MSG_TEMPLATE_STORE_CHANGED: return Value("TEMPLATE_STORE_CHANGED", record);
    default: return {};
    }
}

// Apart from the slot count, the fixed values equal their field numbers, so a value read from the
// wrong place shows itself. The name is derived from the id: tournament 3 has name 1003.
Bytes MsTournMsg(uint32_t code, const TournFields & t) {
    // f1 id, f2 kind, f3 name, f4, f5 elapsed, f6, f7, f8 delay, f9-f10, f11 number A, f12 state,
    // f13 number B, f14, f15 slot count, f16-f18, f19, f20, f21, f22, f23 phase.
    return GmdMsg(code, {GmdU32(t.id), GmdU8(t.kind), GmdU32(1000 + t.id), GmdU32(4), GmdU32(t.elapsed),
                            GmdU32(6), GmdU32(7), GmdU32(t.delay), GmdU8(9), GmdU8(10), GmdU8(11), GmdU8(t.state),
                            GmdU8(13), GmdU16(14), GmdU16(4), GmdU16(16), GmdU16(17), GmdU16(18), GmdU32(19),
                            GmdU8(20), GmdU8(21), GmdU32(22), GmdU8(t.phase)});
}

Bytes MsRegistrationMsg(uint32_t code, uint32_t id, uint32_t value, uint32_t state, const std::wstring & name) {
    return GmdMsg(code, {GmdU32(id), GmdU16(value), GmdU8(state), GmdStr(name)});
}

// From the fifth field on, each value is its own field number.
Bytes MsParticipantMsg(uint32_t g1, const std::wstring & name) {
    return GmdMsg(381, {GmdU16(g1), GmdStr(name), GmdStr(L"TAG"), GmdU16(0xFFFF), GmdU8(5), GmdU8(6),
                           GmdU8(7), GmdU8(8), GmdU16(9), GmdU16(10), GmdU8(11), GmdU8(12), GmdU8(13), GmdU8(14),
                           GmdU16(15), GmdU16(16), GmdU32(17), GmdU32(18), GmdU32(19), GmdU8(20)});
}

// The count byte in the head must match the party records appended after it. With two parties the
// first gets 3, 4 and the given name, the other 1, 5 and "Second".
Bytes MsObserveMsg(uint32_t id, uint32_t map, uint32_t parties, const std::wstring & first) {
    Bytes out = GmdMsg(418, {GmdU32(id), GmdU16(map), GmdU16(7), GmdU8(1), GmdU8(2), GmdU8(3), GmdU8(parties)});
    for (uint32_t i = 0; i < parties; ++i) {
        const Bytes party = GmdCat({GmdU8(i ? 1 : 3), GmdU8(4 + i), GmdU8(1), GmdU8(2), GmdU8(3), GmdU8(4), GmdU8(5),
                                    GmdU16(600), GmdU8(7), GmdStr(i ? L"Second" : first)});
        out.insert(out.end(), party.begin(), party.end());
    }
    return out;
}

Bytes MsFeatMsg(uint32_t category, uint32_t selector, uint32_t index, const std::wstring & text,
                std::initializer_list<std::wstring> names) {
    // The fifth field follows the index, so index 2 sends 102. The number of names goes last,
    // directly before the names.
    Bytes out = GmdMsg(407, {GmdU16(category), GmdU8(5), GmdU8(selector), GmdU8(index), GmdU32(100 + index),
                                GmdStr(text), GmdU8(uint32_t(names.size()))});
    for (const std::wstring & name : names) {
        const Bytes field = GmdStr(name);
        out.insert(out.end(), field.begin(), field.end());
    }
    return out;
}

Lines MsListsTakeRequests() {
    // Hands over the list and leaves it empty in one step, so a later call returns only newer
    // requests.
    return std::exchange(g_requests, {});
}

MsListsTest::MsListsTest() : m_bench(MsListsFormat) {
    // The millisecond clock wraps 65,536 ms after this start, which lets a test cross zero with a
    // short advance.
    TimeSetThreadClock(0xFFFF0000u, TimeSecondsToFileTime(MS_TEST_SECONDS));
    TimeUseThreadClocks();
    g_requests.clear();
    GcGameTestSetSendHook(OnSend);
}

MsListsTest::~MsListsTest() {
    // Unhooked before the list is cleared, so nothing can be added in between. The bench and the
    // driver are destroyed after this body, with hook and clock already gone.
    GcGameTestSetSendHook(nullptr);
    g_requests.clear();
    TimeUseRealClock();
}

void MsListsTest::EnterMap(uint32_t map) {
    Feed(GmdMsg(414, {GmdU32(1), GmdU16(map), GmdU8(0), GmdU32(1), GmdU8(0), GmdU8(0)}));
    // The instance alone sends no languages (the connection has not answered) and posts nothing.
    const Lines lines = Take();
    EXPECT_EQ(lines, Lines{});
}
