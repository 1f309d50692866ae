/*
 * Turns what the character client does into lines of text that tests compare whole, and builds the
 * small world those tests run in. Notifications go through CharCliTestFormat, which the fixture
 * hands to its bench; outgoing messages go through a send hook into a file-level list that Sent
 * empties. The constructor resets clock, map, bounds and recorded calls, and the destructor undoes
 * the hook and the agents, because this state outlives a single fixture. The helpers between them
 * feed players, NPCs, items, teams and instance data through the client's own entry points, and
 * place agents directly in both engine tables.
 */
#include "CharCliTestSupport.h"
#include "AgentView/Av.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/AvManager.h"
#include "Client/Character/CharCli.h"
#include "Client/CliRecord.h"
#include "Client/Communication/CommCli.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Mission/MsCli.h"
#include "Client/Mission/MsnTeam.h"
#include "Support/TestText.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Map/MapNav.h"
#include "Net/Game/Session/GcGame.h"
#include "Text/Text.h"
#include "Base/rtl/Time.h"

#include <bit>
#include <cstdio>
#include <utility>

namespace {

// At file scope because the hook is a free function with no fixture to reach. The constructor and
// destructor both clear it, so one test's messages do not show up in the next.
Lines g_sent;

// Makes one line per message, all words in unsigned decimal with the message code first:
// CharCliSkillRequest33(7, 1) on a slot holding skill 5 gives "33 7 5 0".
void OnSend(const std::vector<uint32_t> & words) {
    std::string line;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i)
            line += ' ';
        line += std::to_string(words[i]);
    }
    g_sent.push_back(line);
}

// Reads the record as plain 32-bit words, so count must not go beyond the record's real size;
// nothing here can check it. Values print unsigned and in brackets: a morale of -10 for agent 3
// becomes "MORALE [3 4294967286]".
std::string Words(const char name[], const void * record, uint32_t count) {
    return std::string(name) + ' ' + GmbWords(static_cast<const uint32_t *>(record), count);
}

// For messages that carry their value in the pointer itself. The record is printed as a number and
// never dereferenced, as in "PLAYER_AGENT 10".
std::string Data(const char name[], const void * record) {
    return std::string(name) + ' ' + std::to_string(uintptr_t(record));
}

// The quotes keep a missing text (null) apart from an empty one ("") and from a text that reads
// null ("null").
std::string Quote(const wchar_t * text) {
    return text ? '"' + TestNarrow(text) + '"' : std::string("null");
}

// The leading space lets calls be chained straight after a name or another value.
std::string U(uint32_t value) {
    return ' ' + std::to_string(value);
}

// An encoded text as its units, "null" for none.
std::string Units(const uint16_t * text) {
    // Handled apart because the loop below reads the first unit at once.
    if (!text)
        return "null";
    // Widened from 16 to 32 bits, since GmbWords takes 32-bit words.
    std::vector<uint32_t> units;
    // Stops at the zero unit, which is not part of the output.
    for (; *text; ++text)
        units.push_back(*text);
    return GmbWords(units.data(), uint32_t(units.size()));
}

// Shared by the created, text and values notifications, so a test sees the whole record, text and
// seven values, whichever part changed.
std::string Pending(const char name[], const void * record) {
    const auto * r = static_cast<const CharCliPendingRecord *>(record);
    return std::string(name) + ' ' + Quote(r->text) + ' ' + GmbWords(r->values, 7);
}

// The optional-entry payload: "name 0" or "name 1 [entry]".
std::string Optional(const char name[], const void * record) {
    // Both numbers, zero and then count, come before the entry. The entry pointer alone, not
    // count, decides between four words and "null".
    const auto * r = static_cast<const CharCliOptionalEntry *>(record);
    std::string line = std::string(name) + U(r->zero) + U(r->count);
    return r->entry ? line + ' ' + GmbWords(r->entry, 4) : line + " null";
}

// An agent and one of its entries of `count` words.
std::string Entry(const char name[], const void * record, uint32_t count) {
    // The notice holds a pointer to the entry, so the words are copied into text at once and later
    // changes to the entry do not alter the line. The caller gives the entry's size: 5 words for
    // attributes, 4 for buff sources, 6 for buffs.
    const auto * n = static_cast<const CharCliEntryNotice *>(record);
    return std::string(name) + U(n->agent) + ' ' + GmbWords(static_cast<const uint32_t *>(n->entry), count);
}

} // namespace

// Gives the bit pattern in decimal, which is how Words prints a float field, so expected lines
// match exactly with no rounding: 1.0f is 0x3F800000, hence "1065353216".
std::string CharTestFloat(float value) {
    return std::to_string(std::bit_cast<uint32_t>(value));
}

// Wraps the literal as the string parameter of the player name text, giving the encoded form that
// handlers for encoded names take. TEXT_PARAM_END closes the variable argument list and must stay
// last.
const uint16_t * CharTestText(const wchar_t * literal) {
    return TextEncodeIdParams(CHARCLI_TEXT_PLAYER_NAME, TEXT_PARAM_STR1, literal, TEXT_PARAM_END);
}

// Compares by content, not by address. Two nulls are equal; a null and a text, even an empty one,
// are not.
bool CharTestSameText(const uint16_t * a, const uint16_t * b) {
    if (!a || !b)
        return a == b;
    // The loop ends at the first difference or at the end of a. If b is shorter, its zero unit is
    // already a difference, so neither text is read past its end.
    size_t n = 0;
    while (a[n] && a[n] == b[n])
        ++n;
    // Equal here means both ended together. For "ab" and "abc" the loop stops at n = 2, where 0
    // differs from 'c'.
    return a[n] == b[n];
}

// Each case must read the record in the form its message uses: words in memory, a struct with
// pointers, or a value held in the pointer itself. Using Words where Data belongs would
// dereference a plain number. Tests compare these lines literally, so changing a name or a word
// count here changes expected results in many tests.
std::string CharCliTestFormat(uint32_t message, const void * record) {
    switch (message) {
    case UI_MSG_AGENT_INIT_REPORTING: return "INIT_REPORTING";
    case UI_MSG_PLAYER_CHARACTER_SET: return Data("PLAYER_CHARACTER_SET", record);
    case UI_MSG_AGENT_DATA_REMOVED: return Words("AGENT_DATA_REMOVED", record, 1);
    case UI_MSG_MORALE_CHANGED: return Words("MORALE", record, 2);
    case UI_MSG_PLAYER_OBSERVE_CHANGED: return Data("OBSERVE_CHANGED", record);
    case UI_MSG_PROFESSION_SECONDARY_BITS: return Words("SECONDARY_BITS", record, 2);
    case UI_MSG_PROFESSION_CHANGED: return Words("PROFESSION", record, 3);
    case UI_MSG_OWN_ACTION_RESET: return "OWN_ACTION_RESET";
    case UI_MSG_PLAYER_TITLE_CHANGED: return Words("TITLE", record, 2);
    case UI_MSG_SCORES_SET: return "SCORES_SET";
    case UI_MSG_SCORES_APPENDED: return Words("SCORES_APPENDED", record, 1);
    case UI_MSG_CHARACTER_REFRESH: return Data("CHARACTER_REFRESH", record);
    case UI_MSG_PENDING_RECORD_CREATED: return Pending("PENDING_CREATED", record);
    case UI_MSG_PENDING_RECORD_TEXT: return Pending("PENDING_TEXT", record);
    case UI_MSG_PENDING_RECORD_VALUES: return Pending("PENDING_VALUES", record);
    // The record points to a text pointer, not to the text, hence the extra dereference.
    case UI_MSG_CHAR_VALUE52: return "VALUE52 " + Quote(*static_cast<const wchar_t * const *>(record));
    // The scale goes through CharTestFloat so that it compares bit for bit, like floats inside
    // Words output.
    case UI_MSG_CHAR_TEXTS61: {
        const auto * n = static_cast<const MsCliTextNotice *>(record);
        return "TEXTS61 " + Quote(n->text) + ' ' + Quote(static_cast<const wchar_t *>(n->second)) + U(n->zero) + ' ' +
               CharTestFloat(n->scale) + U(n->colour);
    }
    case UI_MSG_CHAR_VALUES69: return Words("VALUES69", record, 2);
    case UI_MSG_CHAR_VALUES70: return Words("VALUES70", record, 3);
    case UI_MSG_CHAR_RECORD71: return Words("RECORD71", record, 6);
    case UI_MSG_CHAR_VALUE107: return Words("VALUE107", record, 4);
    case UI_MSG_CHAR_VALUES108: return Optional("VALUES108", record);
    case UI_MSG_CHAR_VALUE112: return Words("VALUE112", record, 1);
    case UI_MSG_CHAR_TIMED122: {
        const auto * n = static_cast<const CharCliNotice122 *>(record);
        return "TIMED122" + U(n->flags) + ' ' + Quote(n->text) + U(n->b) + U(n->ms) + U(n->c);
    }
    case UI_MSG_CHAR_VALUE123: return Words("VALUE123", record, 1);
    case UI_MSG_CHAR_BIT130: return Words("BIT130", record, 3);
    // Six consecutive ids share this base. The first three carry records of 3, 1 and 2 words; for
    // the last three only the name is printed.
    case UI_MSG_CHAR_EVENT131_0: return Words("EVENT131_0", record, 3);
    case UI_MSG_CHAR_EVENT131_0 + 1: return Words("EVENT131_1", record, 1);
    case UI_MSG_CHAR_EVENT131_0 + 2: return Words("EVENT131_2", record, 2);
    case UI_MSG_CHAR_EVENT131_0 + 3: return "EVENT131_3";
    case UI_MSG_CHAR_EVENT131_0 + 4: return "EVENT131_4";
    case UI_MSG_CHAR_EVENT131_0 + 5: return "EVENT131_5";
    // c counts pairs and each pair is two words, so c = 3 prints six numbers after the three
    // values.
    case UI_MSG_COMPASS146: {
        const auto * n = static_cast<const CharCliNotice146 *>(record);
        return "COMPASS146" + U(n->a) + U(n->b) + U(n->c) + ' ' +
               GmbWords(reinterpret_cast<const uint32_t *>(n->pairs), n->c * 2);
    }
    case UI_MSG_COMPASS147: return Words("COMPASS147", record, 3);
    case UI_MSG_CHAR_VALUES159: {
        const auto * n = static_cast<const CharCliNotice159 *>(record);
        return "VALUES159" + U(n->a) + ' ' + Quote(n->b) + ' ' + Quote(n->data) + U(n->zero) + U(n->c);
    }
    case UI_MSG_CHAR_VALUES166: {
        const auto * n = static_cast<const CharCliValueData *>(record);
        return "VALUES166" + U(n->value) + ' ' + Quote(static_cast<const wchar_t *>(n->data));
    }
    case UI_MSG_CHAR_NOTICE185: return Words("NOTICE185", record, 3);
    case UI_MSG_DAMAGE_MONITOR_ADD: {
        const auto * n = static_cast<const CharCliDamageNotice *>(record);
        return "DAMAGE_ADD " + Quote(n->name) + U(n->value);
    }
    case UI_MSG_DAMAGE_MONITOR_CLEAR: return "DAMAGE_CLEAR";
    case UI_MSG_CHAR_VALUES193: {
        const auto * n = static_cast<const CharCliNotice193 *>(record);
        return "VALUES193" + U(n->a) + ' ' + Quote(n->first) + U(n->b) + ' ' + Quote(n->second) + U(n->c);
    }
    case UI_MSG_VENDOR_UNLOCK207: return Words("UNLOCK207", record, 3);
    case UI_MSG_SKILL_CAPTURE214: return "CAPTURE214";
    case UI_MSG_SKILL_PREFS: return Data("SKILL_PREFS", record);
    case UI_MSG_SKILLBAR_CHANGED: return Words("SKILLBAR_CHANGED", record, 1);
    case UI_MSG_TRADER248: return Words("TRADER248", record, 2);
    case UI_MSG_EFFECT_VALUES253: return Words("EFFECT253", record, 2);
    case UI_MSG_CHAR_VALUES254: {
        const auto * n = static_cast<const CharCliValueData *>(record);
        return "VALUES254" + U(n->value) + ' ' + Quote(static_cast<const wchar_t *>(n->data));
    }
    case UI_MSG_QUEST_ADDED: return Words("QUEST_ADDED", record, 7);
    case UI_MSG_QUEST_TEXTS_CHANGED: return Words("QUEST_TEXTS", record, 7);
    case UI_MSG_QUEST_ACTIVE_CLEARED: return "QUEST_CLEARED";
    case UI_MSG_QUEST_ACTIVE_CHANGED: return Words("QUEST_ACTIVE", record, 7);
    case UI_MSG_QUEST_REMOVED: return Words("QUEST_REMOVED", record, 1);
    case UI_MSG_QUEST_UPDATE83: return Words("QUEST83", record, 7);
    case UI_MSG_QUEST_UPDATE77: return Words("QUEST77", record, 7);
    case UI_MSG_QUEST_VALUES78: return Optional("VALUES78", record);
    case UI_MSG_MISSION_ADDED: {
        const auto * n = static_cast<const CharCliMissionNotice *>(record);
        return "MISSION_ADDED" + U(n->id) + ' ' + Quote(n->text) + U(n->flags);
    }
    case UI_MSG_MISSION189: return Words("MISSION189", record, 1);
    case UI_MSG_MISSION190: return Words("MISSION190", record, 1);
    case UI_MSG_HENCHMAN_ADDED: return Words("HENCHMAN_ADDED", record, 1);
    case UI_MSG_MAP_EXPLORED: return "MAP_EXPLORED";
    case UI_MSG_MAP_MARKER_CHANGED: return Data("MARKER", record);
    case UI_MSG_MAP_POINT_SET: return Words("MAP_POINT", record, 4);
    case UI_MSG_PROGRESS_BITS_CHANGED: return "PROGRESS_BITS";
    case UI_MSG_CHAR_BIT154: return Words("BIT154", record, 2);
    // The entry may be missing and then prints as "null". Note the order at the end: f2 comes
    // before f1.
    case UI_MSG_LOCATION151: {
        const auto * n = static_cast<const CharCliLocation151 *>(record);
        return "LOCATION151" + U(n->zero) + U(n->count) + ' ' + (n->entry ? GmbWords(n->entry, 4) : "null") + U(n->f2) +
               U(n->f1);
    }
    // Each tag has four words, so a count of 2 prints eight in one bracket. The check avoids
    // reaching for words through a null tag list.
    case UI_MSG_LOCATION152: {
        const auto * n = static_cast<const CharCliLocationTags *>(record);
        return "LOCATION152 " + Quote(n->data) + ' ' + GmbWords(n->tags ? n->tags->words : nullptr, n->count * 4) +
               U(n->value);
    }
    case UI_MSG_EFFECT252: return Optional("EFFECT252", record);
    // Chat text is encoded and prints as numeric units. In the chat cases below, sender names and
    // extra data are wide text and print in quotes.
    case UI_MSG_CHAT_PLAYER: {
        const auto * n = static_cast<const CommCliChatNotice *>(record);
        return "CHAT" + U(n->channel) + ' ' + Units(n->text);
    }
    case UI_MSG_CHAT_AGENT: {
        const auto * n = static_cast<const CharCliChatNotice95 *>(record);
        return "CHAT_AGENT" + U(n->channel) + ' ' + Units(n->text) + ' ' + Quote(n->data) + U(n->agent) + U(n->zero);
    }
    case UI_MSG_CHAT_NAMED: {
        const auto * n = static_cast<const CharCliChatNotice96 *>(record);
        return "CHAT_NAMED" + U(n->channel) + ' ' + Units(n->text) + ' ' + Quote(n->sender) + ' ' + Quote(n->data);
    }
    case UI_MSG_CHAT_PLAYER97: {
        const auto * n = static_cast<const CharCliChatNotice97 *>(record);
        return "CHAT97" + U(n->channel) + ' ' + Units(n->text) + U(n->player);
    }
    case UI_MSG_DIALOG_SHOW: {
        const auto * n = static_cast<const CharCliDialogNotice *>(record);
        return "DIALOG" + U(n->one) + U(n->agent) + ' ' + Units(n->text);
    }
    case UI_MSG_NPC_INTERACTION: return "NPC_INTERACTION";
    // The head; the rest differs by message.
    case UI_MSG_NPC_WINDOW_OPEN: return Words("WINDOW", record, 4);
    case UI_MSG_VENDOR_REPLY: return Words("REPLY", record, 2);
    case UI_MSG_VENDOR_NOTICE: return Words("VENDOR_NOTICE", record, 1);
    case UI_MSG_VENDOR_LIST133: {
        const auto * n = static_cast<const CharCliVendorList *>(record);
        return "LIST133" + U(n->value) + ' ' + GmbWords(n->words, n->count);
    }
    // Both lists share one count here, while the skills list below has a count for each of its
    // two.
    case UI_MSG_VENDOR_QUOTE134: {
        const auto * n = static_cast<const CharCliVendorQuote *>(record);
        return "QUOTE134" + U(n->value) + ' ' + GmbWords(n->words, n->count) + ' ' + GmbWords(n->words2, n->count);
    }
    case UI_MSG_VENDOR_SKILLS226: {
        const auto * n = static_cast<const CharCliVendorSkills *>(record);
        return "SKILLS226" + U(n->value) + ' ' + GmbWords(n->words, n->count) + ' ' + GmbWords(n->words2, n->count2);
    }
    // The second list, words2, is printed first.
    case UI_MSG_CHAR_NOTICE213: {
        const auto * n = static_cast<const CharCliListPair *>(record);
        return "NOTICE213 " + GmbWords(n->words2, n->count2) + ' ' + GmbWords(n->words, n->count);
    }
    // The record is two pointer-sized words: the count, then the address of the list. It cannot go
    // to Words directly, as that would print the halves of these instead of the party keys.
    case UI_MSG_OBSERVED_PARTIES: {
        const auto * words = static_cast<const uintptr_t *>(record);
        return Words("OBSERVED_PARTIES", reinterpret_cast<const uint32_t *>(words[1]), uint32_t(words[0]));
    }
    case UI_MSG_ATTRIBUTE_SET_CHANGED: return Words("ATTRIB_SET", record, 2);
    case UI_MSG_ATTRIBUTE_POINTS_CHANGED: return Words("ATTRIB_POINTS", record, 2);
    case UI_MSG_ATTRIBUTE_TOTAL_CHANGED: return Words("ATTRIB_TOTAL", record, 2);
    case UI_MSG_ATTRIBUTE_CHANGED: return Entry("ATTRIB", record, 5);
    case UI_MSG_BUFF_SOURCE_ADDED: return Entry("SOURCE_ADDED", record, 4);
    case UI_MSG_BUFF_SOURCE_REMOVED: return Words("SOURCE_REMOVED", record, 2);
    case UI_MSG_BUFF_ADDED: return Entry("BUFF_ADDED", record, 6);
    case UI_MSG_BUFF_EXTENDED: return Words("BUFF_EXTENDED", record, 3);
    case UI_MSG_BUFF_REMOVED: return Data("BUFF_REMOVED", record);
    case UI_MSG_PET_ADDED: return Words("PET_ADDED", record, 2);
    case UI_MSG_PET_REMOVED: return Data("PET_REMOVED", record);
    case UI_MSG_PET_RENAMED: return Data("PET_RENAMED", record);
    case UI_MSG_PET_COMMAND98: return Words("PET98", record, 2);
    case UI_MSG_PET_COMMAND99: return Words("PET99", record, 2);
    case UI_MSG_SKILL_EVENT58: return Words("ADRENALINE_GAINED", record, 2);
    case UI_MSG_SKILL_EVENT59: return Words("ADRENALINE_SHOWN", record, 1);
    case UI_MSG_SKILL_EVENT5A: return Words("DISABLED", record, 3);
    case UI_MSG_SKILL_EVENT5B: return Words("PENDING", record, 4);
    case UI_MSG_SKILL_EVENT5C: return Words("ACTIVE", record, 4);
    // The last two of the five words are float bits, so tests build them with CharTestFloat.
    case UI_MSG_SKILL_EVENT5D: return Words("RECHARGE", record, 5);
    // This message is expected without a record. The question mark makes an exact comparison fail
    // if one ever arrives.
    case UI_MSG_SKILLS_LEARNABLE_ADDED: return record ? "LEARNABLE_ADDED ?" : "LEARNABLE_ADDED";
    case UI_MSG_SKILLS_LEARNABLE_CHANGED: return Words("LEARNABLE_LOST", record, 2);
    case UI_MSG_SKILL_LEARNED: return Words("LEARNED", record, 3);
    case UI_MSG_SKILL_NOTICE215: return Words("NOTICE215", record, 1);
    // Active entries {hero, agent, inventory, aiMode}; pool entries {hero, agent, level}.
    case UI_MSG_HERO_ACTIVATED: return Words("HERO_ACTIVATED", record, 4);
    case UI_MSG_HERO_DATA_ADDED: return Words("HERO_ADDED", record, 3);
    case UI_MSG_HERO_COMMAND98: return Words("HERO98", record, 4);
    case UI_MSG_HERO_DEACTIVATED: return Words("HERO_DEACTIVATED", record, 4);
    case UI_MSG_HERO_DISABLED: return Words("HERO_DISABLED", record, 3);
    case UI_MSG_HERO_ENABLED: return Words("HERO_ENABLED", record, 3);
    case UI_MSG_HERO_UPDATE121: return Words("HERO121", record, 3);
    case UI_MSG_HERO_COMMAND99: return Words("HERO99", record, 4);
    case UI_MSG_HERO_MOVE_TO_POINT: return Words("HERO_MOVE", record, 5);
    case UI_MSG_AGENT_VALUE_UPDATED: return Words("VALUE_UPDATED", record, 2);
    case UI_MSG_CARRIED_ITEM_TAKEN: return Words("CARRIED_TAKEN", record, 2);
    case UI_MSG_EQUIPMENT_CHANGED: return Words("EQUIPMENT_CHANGED", record, 1);
    case UI_MSG_PLAYER_AGENT_CHANGED: return Data("PLAYER_AGENT", record);
    // The fields are pointer-sized. The third is an address that can differ between runs, so the
    // line tells just whether it is set.
    case UI_MSG_HERO_VENDOR120: {
        const auto * p = static_cast<const uintptr_t *>(record);
        return "VENDOR120 " + std::to_string(p[0]) + ' ' + std::to_string(p[1]) + (p[2] ? " entries" : " null");
    }
    case UI_MSG_EFFECT_LIST148: return Words("EFFECT148", record, 2);
    // Prints the first pointer-sized word alone; what follows it in the record does not appear in
    // the line.
    case UI_MSG_AGENT_NAME_CHANGED: {
        const auto * words = static_cast<const uintptr_t *>(record);
        return "NAME_CHANGED" + U(uint32_t(words[0]));
    }
    case UI_MSG_POINT_COUNTER_CHANGED: return Data("COUNTER", record);
    // The ids count up from the base while the printed names start at 1, so base + 1 prints
    // "FACTION2".
    case UI_MSG_FACTION_POINTS1: return "FACTION1";
    case UI_MSG_FACTION_POINTS1 + 1: return "FACTION2";
    case UI_MSG_FACTION_POINTS1 + 2: return "FACTION3";
    case UI_MSG_FACTION_POINTS1 + 3: return "FACTION4";
    case UI_MSG_UNLOCK_BITS_CHANGED: return Words("UNLOCK", record, 2);
    case UI_MSG_TITLES_CHANGED: return Data("TITLES", record);
    // Empty marks a message this function does not know. TableFormat relies on that to print the
    // bare id instead.
    default: return {};
    }
}

// Gives each test the same start, whatever ran before it. The bench is built first, as a member,
// so the calls in the body already have it.
CharCliTest::CharCliTest() : m_bench(CharCliTestFormat) {
    // The context's own millisecond clock, as the application context has one (buffs and
    // recharges read it).
    TimeSetThreadClock(CHAR_TEST_CLOCK, TIME_EPOCH_FILETIME);
    // The map rectangle and the agents' world bounds are set to the same 10000 by 10000 square.
    // Keep them equal, and keep test positions inside it.
    MapDevReset();
    MapDevSetRect(0, 0, 10000, 10000);
    AgSetWorldBounds(0, 0, 10000, 10000);
    Peers() = {};
    // A target left from an earlier test would alter results: the observer adds 100 to the score
    // of the selected target's team.
    AvSetTargetAgent(0);
    AvManagerClearModeFlags(0xFFFFFFFF);
    g_sent.clear();
    GcGameTestSetSendHook(OnSend);
    CliTestRecord(true);
    // The team is set while recording is on, so the recorded calls are taken and dropped right
    // after; a test then begins with an empty list.
    CharCliOnPlayerTeam(CHAR_TEST_TEAM);
    CliTestTakeCalls();
}

// The body runs before the bench member is destroyed, so agents are removed while it still exists.
// The hook goes before the list is cleared, so nothing can be added afterwards.
CharCliTest::~CharCliTest() {
    AgRemoveAllAgents(1);
    CliTestRecord(false);
    GcGameTestSetSendHook(nullptr);
    g_sent.clear();
    Peers() = {};
    MapDevReset();
}

// Sends a definition whose name is built from n, such as "npc1". infoFlags lands in the fifth of
// the eight info words; the others are fixed. An agent then refers to it by the identity
// CHARCLI_IDENTITY_NPC + n.
void CharCliTest::DefineNpc(uint32_t n, uint32_t infoFlags) {
    const uint32_t info[8] = {1, 2, 100u << 24, 0, infoFlags, 5, 6, 7};
    const std::wstring name = L"npc" + std::to_wstring(n);
    // The cast changes the pointer type only: the name is still encoded 16-bit units, unlike the
    // wide text that AddPlayer passes.
    CharCliOnNpcDefine(n, info, reinterpret_cast<const wchar_t *>(CharTestText(name.c_str())));
}

// Ties player n to an agent id but does not place the agent; that takes a Create call with
// identity CHARCLI_IDENTITY_PLAYER + n. Two info words depend on n to tell players apart: for n =
// 2 they are 52 and 62.
void CharCliTest::AddPlayer(uint32_t n, AgentId agent, uint32_t infoFlags) {
    const uint32_t info[8] = {1, 2, 100u << 24, 0, infoFlags, 50 + n, 60 + n, 7};
    const std::wstring name = L"player" + std::to_wstring(n);
    CharCliOnPlayerAdd(n, agent, info, name.c_str());
}

// Adds the agent to both the authoritative and the display table, which the engine keeps
// separately. Fields not set here stay zero from the initializer.
void CharCliTest::Create(AgentId agent, uint32_t identity, float x, float y, uint32_t team) {
    AgCreateInfo info = {};
    info.id = agent;
    info.identity = identity;
    info.kind = 1;
    info.flags = AG_FLAG_SOLID;
    info.position = {x, y, 0, 0};
    // With the other component left at zero this is a unit vector along the x axis.
    info.facing[0] = 1;
    info.facingMode = 1;
    info.speed = 100;
    info.speedFraction = 1;
    info.radius = 20;
    info.team = team;
    // Each table has its own clock, so the state time is read again before the second insert;
    // reusing the first would date the display agent by the wrong clock.
    info.stateTime = AgGetContext()->tables[AG_CLOCK_AUTH].clock.now;
    AgAgentInit(AG_CLOCK_AUTH, &info);
    info.stateTime = AgGetContext()->tables[AG_CLOCK_DISPLAY].clock.now;
    AgAgentInit(AG_CLOCK_DISPLAY, &info);
    AgAdvanceTime(0);
}

// Mirrors Create: the agent has to leave both tables, or one of them would keep a stale copy.
void CharCliTest::Remove(AgentId agent) {
    AgAgentRemove(AG_CLOCK_AUTH, agent);
    AgAgentRemove(AG_CLOCK_DISPLAY, agent);
    AgAdvanceTime(0);
}

// Queues the notice and then runs a step of zero length, so it is handled without moving the
// clocks. MakeOwn depends on this, as it reads the result straight afterwards.
void CharCliTest::Notify(AgentId agent, uint32_t bits) {
    AgNotifyQueue(AG_EVENT_SERVER_NOTICE, agent, agent, bits);
    AgAdvanceTime(0);
}

// The order matters: the player and the client's own number are in place before the agent appears,
// and the notice comes last. MakeOwn(1, 30) makes agent 30 the character of player 1. The returned
// pointer belongs to the client context, so the test must not free it.
CCharCliCharacter * CharCliTest::MakeOwn(uint32_t n, AgentId agent, float x, float y) {
    AddPlayer(n, agent);
    SetPlayerNumber(n);
    Create(agent, CHARCLI_IDENTITY_PLAYER + n, x, y);
    Notify(agent, 1);
    return CharCliGetContext()->ownCharacter;
}

// The update takes the model before the type, the reverse of this function's parameters.
void CharCliTest::MakeItem(uint32_t id, uint32_t type, uint32_t model) {
    const ItCliUpdate update = {id, model, type, 0, 0, 0, 0, 0, 0};
    bool existed = false;
    ItCliItemUpdate(&update, &existed);
}

// Goes through the real message handler, with the map fixed at 1 and the remaining fields at 0.
void CharCliTest::SetInstance(uint32_t kind, uint32_t player) {
    // Message 414: code, player, map, kind, district, region, explorable.
    const uint32_t record[7] = {414, player, 1, kind, 0, 0, 0};
    MsCliOnInstanceInfo(record, nullptr);
}

// The message carries kind and player together, so the current player number is read back and sent
// again; otherwise changing the kind would also change who the own player is.
void CharCliTest::SetInstanceKind(uint32_t kind) {
    SetInstance(kind, MsCliGetPlayerNumber());
}

// The counterpart of SetInstanceKind: keeps the current kind and replaces the player number.
void CharCliTest::SetPlayerNumber(uint32_t n) {
    SetInstance(MsCliGetInstanceKind(), n);
}

// The record starts zeroed, so every field but code, index and key is 0.
void CharCliTest::AddTeam(uint32_t index, uint32_t key) {
    MsnTeamMsg434 record{};
    record.code = 434;
    record.index = index;
    record.key = key;
    MsCliOnMsg434(&record, nullptr);
}

// Hands over the lines and leaves the list empty, so each call returns just what was sent since
// the last one. Comparing with an empty Lines therefore proves that nothing was sent in between.
Lines CharCliTest::Sent() {
    return std::exchange(g_sent, {});
}
