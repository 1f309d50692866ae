// NPC windows and vendor lists: words collected in the context's two word lists (messages 132,
// 216, 217, 250, 225) and posted by the message that opens the window; the interaction agent.
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/CliRecord.h"

#include <vector>

namespace ICharCliVendor {

// Gathers lists that arrive in pieces and hands them on in one broadcast. The collecting messages
// append to word list 0 or 1; a later message builds a notice that points into the lists,
// broadcasts it and empties what it used, so the collecting messages must come first. Window
// notices also name the interaction agent and carry the fresh flag, which is 1 for the first
// window after CharCliOnInteractionAgent and 0 from then on, because Post clears it.
constexpr uint32_t WINDOW_PAIRS = 10;
constexpr uint32_t WINDOW_THREE_VALUES = 12;
constexpr uint32_t WINDOW_TWO_VALUES = 13;
// The top bit of a collected word is a yes/no mark, and the other 31 bits are the value.
constexpr uint32_t PAIR_FLAG = 0x80000000;

// The interaction agent and its fresh flag belong to the program, not to a context.
AgentId  s_interactionAgent;
uint32_t s_fresh;

void Append(const char operation[], CharCliWordList * list, uint32_t count, const uint32_t * words) {
    // A batch is taken whole or not at all, so a list never holds part of one. The full flag keeps
    // the log to one line until Empty resets it.
    if (list->words.size() + count > CHARCLI_WORD_LIST_LIMIT) {
        if (!list->full)
            LogPrintA(LOG_LEVEL_ERROR, "%s (%u words): the list holds %u, dropped until it is used", operation, count,
                      uint32_t(list->words.size()));
        list->full = true;
        return;
    }
    list->words.insert(list->words.end(), words, words + count);
}

CharCliWordList & List(uint32_t which) {
    return CharCliGetContext()->wordLists[which];
}

uint32_t Count(uint32_t which) {
    return uint32_t(List(which).words.size());
}

const uint32_t * Words(uint32_t which) {
    return List(which).words.data();
}

void Empty(uint32_t which) {
    // Used after the broadcast, since the notices hold pointers into this storage and not copies
    // of it.
    List(which).words.clear();
    List(which).full = false;
}

void Post(const void * payload) {
    FrBroadcastMessage(UI_MSG_NPC_WINDOW_OPEN, payload, 0);
    // Cleared after the broadcast, so a listener that calls CharCliGetInteractionFresh during it
    // still reads the same flag as in its payload.
    s_fresh = 0;
}

void PostWords(std::initializer_list<uint32_t> words) {
    // The words live until the calling statement ends, which covers the broadcast. No count is
    // sent, so the receiver must know the length from the kind; the first four words are kind,
    // agent, value and fresh flag.
    Post(words.begin());
}

} // namespace ICharCliVendor

using namespace ICharCliVendor;

void CharCliOnNpcInteraction(const CharCliNpcInteraction * interaction) {
    CCliCall("CharCliOnNpcInteraction")
        .U(uint32_t(interaction->value0))
        .Text(interaction->text)
        .U(uint32_t(interaction->value1))
        .U(uint32_t(interaction->value2));
    FrBroadcastMessage(UI_MSG_NPC_INTERACTION, interaction, 0);
}

void CharCliOnStringList(uint32_t count, const uint32_t * words) {
    CCliCall("CharCliOnStringList").U(count).Words(words, count);
    Append("CharCliOnStringList", &List(0), count, words);
}

void CharCliOnListSet217(uint32_t count, const uint32_t * words) {
    CCliCall("CharCliOnListSet217").U(count).Words(words, count);
    Append("CharCliOnListSet217", &List(1), count, words);
}

// The glue passes 1 for the second list.
void CharCliOnMsg225(uint32_t second, uint32_t count, const uint32_t * words) {
    CCliCall("CharCliOnMsg225").U(second).U(count).Words(words, count);
    // Any non-zero value selects list 1.
    Append("CharCliOnMsg225", &List(second ? 1 : 0), count, words);
}

void CharCliOnVendorMsg133(uint32_t value) {
    CCliCall("CharCliOnVendorMsg133").U(value);
    const CharCliVendorList notice = {value, Count(0), Words(0)};
    FrBroadcastMessage(UI_MSG_VENDOR_LIST133, &notice, 0);
    // Only list 0 is used here, so words waiting in list 1 stay for a later message.
    Empty(0);
}

void CharCliOnVendorMsg134(uint32_t value) {
    CCliCall("CharCliOnVendorMsg134").U(value);
    // The notice has one count for both arrays, so lists of different lengths would have the
    // receiver read past the shorter one.
    if (Count(0) != Count(1)) {
        LogPrintA(LOG_LEVEL_ERROR, "CharCliOnVendorMsg134 (%u): lists of %u and %u words, ignored", value, Count(0),
                  Count(1));
    } else {
        const CharCliVendorQuote notice = {value, Count(0), Words(0), Words(1)};
        FrBroadcastMessage(UI_MSG_VENDOR_QUOTE134, &notice, 0);
    }
    // Both lists are emptied even after a refusal, or the leftovers would be mixed into the next
    // message's lists.
    Empty(0);
    Empty(1);
}

void CharCliOnVendorMsg226(uint32_t value) {
    CCliCall("CharCliOnVendorMsg226").U(value);
    const CharCliVendorSkills notice = {value, Count(0), Words(0), Count(1), Words(1)};
    FrBroadcastMessage(UI_MSG_VENDOR_SKILLS226, &notice, 0);
    Empty(0);
    Empty(1);
}

void CharCliOnMsg213() {
    CCliCall("CharCliOnMsg213");
    // List 1 comes first here, the reverse of the order in CharCliOnVendorMsg226.
    const CharCliListPair notice = {Count(1), Words(1), Count(0), Words(0)};
    FrBroadcastMessage(UI_MSG_CHAR_NOTICE213, &notice, 0);
    Empty(0);
    Empty(1);
}

void CharCliOnInteractionAgent(uint32_t agent) {
    CCliCall("CharCliOnInteractionAgent").U(agent);
    // The player's own character turns to the agent; the agent is then remembered for the windows
    // that follow.
    CharCliFaceAgent(CharCliGetContext()->ownCharacter, agent);
    s_interactionAgent = agent;
    s_fresh = 1;
}

AgentId CharCliGetInteractionAgent() {
    return s_interactionAgent;
}

uint32_t CharCliGetInteractionFresh() {
    return s_fresh;
}

void CharCliOnNpcWindow196(uint32_t kind, uint32_t value) {
    CCliCall("CharCliOnNpcWindow196").U(kind).U(value);
    // The value takes the third word here, where messages 201 to 206 send 0 and place their own
    // values after the fresh flag.
    PostWords({kind, s_interactionAgent, value, s_fresh});
}

void CharCliOnNpcWindow198(uint32_t kind, const wchar_t * data) {
    CCliCall("CharCliOnNpcWindow198").U(kind).Text(data);
    // Word 0 has a field of its own, so at least one word is needed; with none, Count(0) - 1 would
    // wrap to 0xFFFFFFFF.
    if (Count(0) == 0) {
        LogPrintA(LOG_LEVEL_ERROR, "CharCliOnNpcWindow198 (kind %u): the word list is empty, ignored", kind);
        return;
    }
    // The list is split: words {7, 20, 21} give a count of 2, a pointer to 20, and 7 in the last
    // field.
    const CharCliNpcWindowText notice = {kind, s_interactionAgent, 0, s_fresh, 1.0f, Count(0) - 1, Words(0) + 1,
                                         data, Words(0)[0]};
    Post(&notice);
    Empty(0);
}

void CharCliOnNpcWindow200(uint32_t kind, uint32_t value, uint32_t count, const uint32_t * entries) {
    CCliCall("CharCliOnNpcWindow200").U(kind).U(value).U(count).Words(entries, count);
    // The entries come straight from the message, so neither word list is read or emptied.
    const CharCliNpcWindowList notice = {kind, s_interactionAgent, value, s_fresh, count, entries};
    Post(&notice);
}

void CharCliOnNpcWindow201(uint32_t kind, uint32_t a, uint32_t b) {
    CCliCall("CharCliOnNpcWindow201").U(kind).U(a).U(b);
    PostWords({kind, s_interactionAgent, 0, s_fresh, a, b});
}

void CharCliOnNpcWindow202(uint32_t kind, uint32_t value) {
    CCliCall("CharCliOnNpcWindow202").U(kind).U(value);
    PostWords({kind, s_interactionAgent, 0, s_fresh, value});
}

void CharCliOnNpcWindow203(uint32_t kind, uint32_t value) {
    CCliCall("CharCliOnNpcWindow203").U(kind).U(value);
    const CharCliNpcWindow203 notice = {kind, s_interactionAgent, 0, s_fresh, value, Count(0), Words(0)};
    Post(&notice);
    Empty(0);
}

void CharCliOnNpcWindow204(uint32_t kind) {
    CCliCall("CharCliOnNpcWindow204").U(kind);
    // For another kind nothing is posted and the fresh flag stays set, but the collected words are
    // still dropped below.
    if (kind == WINDOW_PAIRS) {
        std::vector<uint32_t> pairs;
        pairs.reserve(size_t(Count(0)) * 2);
        // Each word becomes a value and its mark: 0x80000005 gives 5 and 1, and 0x5 gives 5 and 0.
        for (uint32_t word : List(0).words) {
            pairs.push_back(word & ~PAIR_FLAG);
            pairs.push_back(word >> 31);
        }
        // The count is the number of pairs, half the length of the array. The vector outlives the
        // broadcast that points into it.
        const CharCliNpcWindowList notice = {kind, s_interactionAgent, 0, s_fresh, Count(0), pairs.data()};
        Post(&notice);
    }
    Empty(0);
}

void CharCliOnNpcWindow206(uint32_t kind, uint32_t a, uint32_t b, uint32_t c) {
    CCliCall("CharCliOnNpcWindow206").U(kind).U(a).U(b).U(c);
    // Kind 12 sends all three values, and kind 13 sends two and leaves c out; other kinds post
    // nothing and keep the fresh flag.
    if (kind == WINDOW_THREE_VALUES)
        PostWords({kind, s_interactionAgent, 0, s_fresh, a, b, c});
    else if (kind == WINDOW_TWO_VALUES)
        PostWords({kind, s_interactionAgent, 0, s_fresh, a, b});
}

void CharCliOnVendorReply(uint32_t a, uint32_t b) {
    CCliCall("CharCliOnVendorReply").U(a).U(b);
    // Broadcast without Post, so a reply does not use up the fresh flag; the notice below works
    // the same way.
    const uint32_t payload[] = {a, b};
    FrBroadcastMessage(UI_MSG_VENDOR_REPLY, payload, 0);
}

void CharCliOnVendorNotice(uint32_t value) {
    CCliCall("CharCliOnVendorNotice").U(value);
    const uint32_t payload[] = {value};
    FrBroadcastMessage(UI_MSG_VENDOR_NOTICE, payload, 0);
}
