/*
 * Turns the party client's notices and requests into short strings, so that tests can compare
 * plain lists of lines, and builds the wire bytes that go in at the other end. The PyCliBench
 * constructor hands PyCliTestFormat to the model bench and hooks OnSend into the game connection.
 * Notices then come out through Take(), while requests gather in g_requests until
 * PyCliTestTakeRequests moves them out. The hook, the request list and the clock mode outlive a
 * single fixture object, so the destructor puts them back.
 */
#include "PyCliTestSupport.h"
#include "Base/rtl/Time.h"
#include "Client/Communication/CommCli.h"
#include "Client/Party/PyCli.h"
#include "Net/Game/Session/GcGame.h"
#include "Support/TestText.h"
#include "Text/Text.h"

namespace {

// Shared by the free function OnSend, which appends, and PyCliTestTakeRequests, which empties it.
// The bench clears it at both ends, so requests don't carry over between tests.
Lines g_requests;

void OnSend(const std::vector<uint32_t> & words) {
    std::string line = std::to_string(words.empty() ? 0 : words[0]);
    // The first word is the request code and the rest go in brackets; a request of one word is
    // printed as the bare code, without an empty bracket.
    if (words.size() > 1)
        line += ' ' + GmbWords(words.data() + 1, uint32_t(words.size() - 1));
    g_requests.push_back(line);
}

// Puts the space in front, so that pieces can be chained after a name without separators.
std::string U(uint32_t value) {
    return ' ' + std::to_string(value);
}

// Reads a record as consecutive 32-bit words, so it suits only records that begin with as many
// such fields as the caller indexes.
const uint32_t * W(const void * record) {
    return static_cast<const uint32_t *>(record);
}

// A text made of one id without parameters as "#id", else its words.
std::string Text(const uint16_t * text) {
    if (!text)
        return " null";
    // The id is built from digits, most significant first: two units with digits a and b give a *
    // TEXT_WORD_VALUE_RANGE + b. The top bit is masked off because it marks continuation and is
    // not part of the digit.
    uint32_t id = 0;
    size_t n = 0;
    for (;; ++n) {
        const uint16_t w = text[n];
        // A unit below the base is no digit. This also stops at the terminator, and at once for
        // raw letters, which leaves the id at 0.
        if ((w & 0x7FFF) < TEXT_WORD_VALUE_BASE)
            break;
        id = id * TEXT_WORD_VALUE_RANGE + ((w & 0x7FFF) - TEXT_WORD_VALUE_BASE);
        if (!(w & TEXT_WORD_BIT_MORE)) {
            // The break skips the loop's own increment, so the last digit is stepped over here;
            // otherwise it would be printed again as a leftover.
            ++n;
            break;
        }
    }
    std::string line = " #" + std::to_string(id);
    // Whatever follows the id, such as parameters or raw text, is shown as numbers up to the
    // terminating zero.
    if (text[n]) {
        std::vector<uint32_t> rest;
        while (text[n])
            rest.push_back(text[n++]);
        line += '+' + GmbWords(rest.data(), uint32_t(rest.size()));
    }
    return line;
}

// A null text prints without quotes, which keeps it apart from an empty one, printed as "".
std::string Quote(const wchar_t * text) {
    return text ? " \"" + TestNarrow(text) + '"' : " null";
}

std::string Value(const char name[], const void * record) {
    return name + U(*W(record));
}

std::string Pair(const char name[], const void * record) {
    return name + U(W(record)[0]) + U(W(record)[1]);
}

std::string Reason(const char name[], const void * record) {
    const auto * n = static_cast<const PyCliReasonNotice *>(record);
    return name + U(n->reason) + Text(n->text);
}

// The notice holds a pointer to the entry, and the caller says how many words of it to print: 3
// for S466, giving "S466 0 [6 0 4]", and 6 for S455. The entry must be at least that long.
std::string Entry(const char name[], const void * record, uint32_t words) {
    const auto * n = static_cast<const PyCliEntryNotice *>(record);
    return name + U(n->party) + ' ' + GmbWords(static_cast<const uint32_t *>(n->entry), words);
}

std::string Search(const void * record) {
    const auto * n = static_cast<const PyCliSearchNotice *>(record);
    return "SEARCH_CHANGED" + U(n->entry->id) + U(n->mask);
}

} // namespace

// The message number decides which type the record is cast to, so a case must match what the
// client passes with that message; the compiler can't check it.
std::string PyCliTestFormat(uint32_t message, const void * record) {
    switch (message) {
    case UI_MSG_CHAT_PLAYER: {
        const auto * n = static_cast<const CommCliChatNotice *>(record);
        return "CHAT" + U(n->channel) + Text(n->text);
    }
    // The record is the address of a text pointer, not the text itself, hence the extra
    // dereference.
    case UI_MSG_PARTY_S473: return "S473" + Quote(*static_cast<const wchar_t * const *>(record));
    case UI_MSG_PARTY_CHANGED: return Value("CHANGED", record);
    case UI_MSG_PARTY_MEMBER_UPDATED: return Pair("MEMBER_UPDATED", record);
    case UI_MSG_TOURNAMENT_OR_PARTY_LIST_CHANGED: return "LIST_CHANGED";
    case UI_MSG_PARTY_115: return Reason("R115", record);
    case UI_MSG_PARTY_FLAG40_CHANGED: return Value("FLAG40", record);
    case UI_MSG_PARTY_REQUEST_REFUSED: return Reason("REFUSED", record);
    case UI_MSG_PARTY_S451: return Value("S451", record);
    // Printed field by field instead of through Entry(), because the name would not be readable as
    // a row of words.
    case UI_MSG_PARTY_S452: {
        const auto * n = static_cast<const PyCliEntryNotice *>(record);
        const auto * h = static_cast<const PartyClient::Henchman *>(n->entry);
        return "S452" + U(n->party) + U(h->agent) + Quote(h->name) + U(h->valueA) + U(h->valueB);
    }
    case UI_MSG_PARTY_S453: return Pair("S453", record);
    case UI_MSG_PARTY_S454: return Value("S454", record);
    case UI_MSG_PARTY_S455: return Entry("S455", record, 6);
    // Unlike S455, the four words lie in the record itself, with no entry pointer to follow.
    case UI_MSG_PARTY_S456: return "S456 " + GmbWords(W(record), 4);
    case UI_MSG_PARTY_S457: return Value("S457", record);
    case UI_MSG_PARTY_S458: return Value("S458", record);
    case UI_MSG_PARTY_120: return "P120";
    case UI_MSG_PARTY_S464: return Entry("S464", record, 3);
    case UI_MSG_PARTY_S465: return Entry("S465", record, 3);
    case UI_MSG_PARTY_S466: return Entry("S466", record, 3);
    case UI_MSG_PARTY_S467: return Entry("S467", record, 3);
    case UI_MSG_PARTY_S468: return Entry("S468", record, 3);
    case UI_MSG_PARTY_S469: return Pair("S469", record);
    case UI_MSG_PARTY_S470: return Entry("S470", record, 3);
    case UI_MSG_PARTY_LOCK_CHANGED: return Value("LOCK", record);
    case UI_MSG_PARTY_S474: return "S474";
    case UI_MSG_PARTY_12A: return Reason("R12A", record);
    case UI_MSG_PARTY_12B: {
        const auto * n = static_cast<const PyCliTextNotice *>(record);
        return "P12B" + Quote(n->text) + U(n->flag) + U(n->value);
    }
    case UI_MSG_PARTY_PENDING_RECORD: {
        const auto * n = static_cast<const PyCliPendingRecord *>(record);
        // A triple is three words, so a count of 2 prints six numbers.
        return "PENDING_RECORD " + GmbWords(n->values, n->valueCount) + ' ' + GmbWords(n->triples, n->tripleCount * 3);
    }
    case UI_MSG_PARTY_S477: return "S477";
    case UI_MSG_PARTY_S478: return Value("S478", record);
    case UI_MSG_PARTY_12F: return Pair("P12F", record);
    case UI_MSG_PARTY_S479: return Pair("S479", record);
    case UI_MSG_PARTY_SEARCH_ADDED:
        return "SEARCH_ADDED" + U((*static_cast<const PartyClient::SearchEntry * const *>(record))->id);
    case UI_MSG_PARTY_S483: return Value("S483", record);
    case UI_MSG_PARTY_S484: return Value("S484", record);
    case UI_MSG_PARTY_SEARCH_CHANGED: return Search(record);
    case UI_MSG_PARTY_S480: return Value("S480", record);
    case UI_MSG_PARTY_136: return Value("P136", record);
    case UI_MSG_PARTY_S480_137: return Value("S480_137", record);
    case UI_MSG_PARTY_138: {
        const auto * n = static_cast<const PyCliResultNotice *>(record);
        return "P138" + U(n->reason) + U(n->result) + Text(n->text);
    }
    case UI_MSG_PARTY_MINION_ADDED: return Pair("MINION_ADDED", record);
    case UI_MSG_PARTY_MINION_REMOVED: return Pair("MINION_REMOVED", record);
    case UI_MSG_PARTY_S491: return Reason("S491", record);
    default: return {};
    }
}

// The length counts units, not bytes, and no terminator follows: "Gate" becomes a 4 and then four
// 16-bit units.
Bytes PyStr(const std::wstring & text) {
    Bytes out = GmdU16(uint32_t(text.size()));
    for (wchar_t c : text) {
        const Bytes unit = GmdU16(uint32_t(c));
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

// Fields are joined without padding or a count, so their widths and order must match the
// connection's table for that code.
Bytes PyMsg(uint32_t code, std::initializer_list<Bytes> fields) {
    Bytes out = GmdU16(code);
    for (const Bytes & field : fields)
        out.insert(out.end(), field.begin(), field.end());
    return out;
}

Lines PyCliTestTakeRequests() {
    // The exchange leaves an empty list behind, so a second call returns only requests sent since
    // the first.
    return std::exchange(g_requests, {});
}

PyCliBench::PyCliBench() : m_bench(PyCliTestFormat) {
    // The clock starts 65536 steps before a 32-bit counter wraps to zero, so a test that advances
    // it further also runs the client's time arithmetic across the wrap.
    TimeSetThreadClock(0xFFFF0000u, TIME_EPOCH_FILETIME);
    TimeUseThreadClocks();
    g_requests.clear();
    GcGameTestSetSendHook(OnSend);
}

PyCliBench::~PyCliBench() {
    // Unhooked in the destructor body, which runs before m_bench is destroyed, so nothing sent
    // during that teardown reaches the list.
    GcGameTestSetSendHook(nullptr);
    g_requests.clear();
    TimeUseRealClock();
}
