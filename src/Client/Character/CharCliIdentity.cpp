// The NPC and player tables, the identities of character agents, display names, minions and
// the handlers of the messages that fill them.
#include "AgentView/Character/AvChar.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/Character/CharCliPeers.h"
#include "Client/CliRecord.h"
#include "Const/ConstChar.h"
#include "Text/Text.h"

#include <algorithm>
#include <cstring>

namespace ICharCliIdentity {

// Resolves character identities to records and names. An identity holds its kind in the top four
// bits and a table index below, so lookups go from agent to character record to identity to the
// NPC or player table. Server messages fill these tables, which grow to whatever index is
// accepted; growth moves the records, so pointers into them are short-lived. Minions and henchmen
// are kept sorted by agent for binary search. Displayed names are stored as zero-terminated
// encoded texts, with a player's plain name beside them.
const CharCliCharacterInfo s_noInfo = {};

bool IsNpc(uint32_t identity) {
    return identity >> 28 == CHARCLI_IDENTITY_NPC >> 28;
}

bool IsPlayer(uint32_t identity) {
    return identity >> 28 == CHARCLI_IDENTITY_PLAYER >> 28;
}

// A table index from a server message: false (logged) when it lies beyond the tables' limit.
bool Accept(const char operation[], uint32_t n) {
    // The tables grow to the index they are given, so this check is what bounds their memory when
    // a message names a huge one.
    if (n < CHARCLI_TABLE_LIMIT)
        return true;
    LogPrintA(LOG_LEVEL_ERROR, "%s (%u): index beyond the table's limit, ignored", operation, n);
    return false;
}

// Creates the record if needed, with empty ones before it: asking for 9 in a table of 4 grows it
// to 10. Growing moves the records, so a reference from an earlier call may no longer be valid.
CharCliPlayerRecord & Player(CharCliContext * context, uint32_t n) {
    ASSERT(n <= CHARCLI_IDENTITY_INDEX);
    if (n >= context->players.size())
        context->players.resize(size_t(n) + 1);
    return context->players[n];
}

// Grows like Player. The handlers pass the index through Accept first.
CharCliNpcRecord & Npc(CharCliContext * context, uint32_t n) {
    if (n >= context->npcs.size())
        context->npcs.resize(size_t(n) + 1);
    return context->npcs[n];
}

// Keeps two forms: the name exactly as received, which CharCliFindPlayerByName compares, and an
// encoded text for display built from the filtered copy. Null is stored as an empty name.
void SetPlayerName(CharCliPlayerRecord & player, const wchar_t * name) {
    player.name = name ? name : L"";
    // Literal text holds no control words: a name from the server that carries some loses them.
    std::wstring literal = player.name;
    std::erase_if(literal, [](wchar_t c) { return c < TEXT_STRING_CHAR_FIRST; });
    if (literal.size() != player.name.size())
        LogPrintA(LOG_LEVEL_ERROR, "Player name with control characters: they are left out of its text");
    CharCliSetText(&player.nameText,
                   TextEncodeIdParams(CHARCLI_TEXT_PLAYER_NAME, TEXT_PARAM_STR1, literal.c_str(), TEXT_PARAM_END));
}

// Relies on the order by agent that CharCliOnMinionAdd keeps. The pointer is good until a minion
// is added or removed.
const CharCliMinion * FindMinion(const CharCliContext * context, AgentId agent) {
    auto it = std::lower_bound(context->minions.begin(), context->minions.end(), agent,
                               [](const CharCliMinion & minion, AgentId id) { return minion.agent < id; });
    return it != context->minions.end() && it->agent == agent ? &*it : nullptr;
}

// Party records of the owner's teams, while the instance is a team battle.
template <class Fn>
void ForEachOwnerTeam(AgentId owner, Fn fn) {
    // In any other kind of instance the function is never called.
    if (CharCliPeerInstanceKind() != 1)
        return;
    // Asks for the owner's teams one by one; a 0 marks the end of the list.
    for (uint32_t n = 0;; ++n) {
        const uint32_t team = CharCliPeerFindTeamOfAgent(owner, n);
        if (!team)
            return;
        fn(team);
    }
}

} // namespace ICharCliIdentity

using namespace ICharCliIdentity;

// Copies the words with their closing zero. Null leaves the vector empty, meaning no text, while
// an empty text is stored as a single zero word. The source must not lie inside the target, which
// is cleared before it is read.
void CharCliSetText(std::vector<uint16_t> * text, const uint16_t * words) {
    text->clear();
    if (!words)
        return;
    size_t length = 0;
    while (words[length])
        ++length;
    text->assign(words, words + length + 1);
}

// Turns an empty vector into null, so callers can tell a missing text from an empty one.
const uint16_t * CharCliText(const std::vector<uint16_t> & text) {
    return text.empty() ? nullptr : text.data();
}

// Checks the text and hands back the same memory, not a copy, so the result lives as long as the
// argument. The cast counts on 16-bit wchar_t.
const uint16_t * CharCliEncoded(const char operation[], const wchar_t * text) {
    const auto * words = reinterpret_cast<const uint16_t *>(text);
    if (TextIsValidEncoded(words))
        return words;
    LogPrintA(LOG_LEVEL_ERROR, "%s: not an encoded text, left out", operation);
    return nullptr;
}

bool CharCliIsNpcIdentity(uint32_t identity) {
    return IsNpc(identity);
}

bool CharCliIsPlayerIdentity(uint32_t identity) {
    return IsPlayer(identity);
}

// Never returns null: an identity of neither kind, or an index beyond its table, is logged and
// read as the shared empty record.
const CharCliCharacterInfo * CharCliFindInfo(uint32_t identity) {
    const CharCliContext * context = CharCliGetContext();
    const uint32_t n = identity & CHARCLI_IDENTITY_INDEX;
    if (IsNpc(identity) && n < context->npcs.size())
        return &context->npcs[n].info;
    if (IsPlayer(identity) && n < context->players.size())
        return &context->players[n].info;
    LogPrintA(LOG_LEVEL_ERROR, "Character identity %#x names no entry: read as empty", identity);
    return &s_noInfo;
}

// Tells beforehand, without logging, whether CharCliFindInfo would find a real entry.
bool CharCliHasCharacterInfo(uint32_t identity) {
    const CharCliContext * context = CharCliGetContext();
    const uint32_t n = identity & CHARCLI_IDENTITY_INDEX;
    return (IsNpc(identity) && n < context->npcs.size()) || (IsPlayer(identity) && n < context->players.size());
}

// The strict form of CharCliFindInfo: the caller must know that the entry exists, for instance
// through CharCliHasCharacterInfo.
const CharCliCharacterInfo * CharCliGetCharacterInfo(uint32_t identity) {
    const CharCliContext * context = CharCliGetContext();
    const uint32_t n = identity & CHARCLI_IDENTITY_INDEX;
    if (IsNpc(identity)) {
        ASSERT(n < context->npcs.size());
        return &context->npcs[n].info;
    }
    ASSERT(IsPlayer(identity) && n < context->players.size());
    return &context->players[n].info;
}

CCharCliCharacter * CharCliFindCharacter(AgentId agent) {
    AgentKind kind = 0;
    void * record = nullptr;
    // The record is a character only for kind 1, so the cast below depends on this test.
    if (!agent || !AgQueryAgentKind(agent, &kind, &record) || kind != 1)
        return nullptr;
    return static_cast<CCharCliCharacter *>(record);
}

// Goes through EffectiveIdentity, whereas CharCliCharacterGetInfoFull reads the character's own
// identity and disregards a switched appearance. The agent must be a character.
const CharCliCharacterInfo * CharCliCharacterGetInfo(AgentId agent) {
    const CCharCliCharacter * record = CharCliFindCharacter(agent);
    ASSERT(record);
    return CharCliFindInfo(record->EffectiveIdentity());
}

const CharCliCharacterInfo * CharCliCharacterGetInfoFull(AgentId agent) {
    const CCharCliCharacter * record = CharCliFindCharacter(agent);
    ASSERT(record);
    return CharCliFindInfo(record->identity);
}

// Only for agents that CharCliIsMinionAgent accepts, and the identity stored with the minion must
// be an NPC's.
const CharCliCharacterInfo * CharCliMinionGetInfo(AgentId agent) {
    const CharCliMinion * minion = FindMinion(CharCliGetContext(), agent);
    ASSERT(minion && IsNpc(minion->identity));
    return CharCliFindInfo(minion->identity);
}

bool CharCliIsMinionAgent(AgentId agent) {
    return FindMinion(CharCliGetContext(), agent) != nullptr;
}

// Reads through Player, so an unknown number adds records to the table instead of failing.
AgentId CharCliGetPlayerAgent(uint32_t n) {
    return Player(CharCliGetContext(), n).agent;
}

// The pointer is valid only until the player table next grows.
const CharCliCharacterInfo * CharCliGetPlayerInfo(uint32_t n) {
    return &Player(CharCliGetContext(), n).info;
}

// Null for a number beyond the table. Unlike CharCliGetPlayerInfo it does not grow the table.
const wchar_t * CharCliGetPlayerName(uint32_t n) {
    const CharCliContext * context = CharCliGetContext();
    return n < context->players.size() ? context->players[n].name.c_str() : nullptr;
}

const wchar_t * CharCliLookupPlayerName(uint32_t n) {
    return CharCliGetPlayerName(n);
}

const uint16_t * CharCliGetPlayerNameText(uint32_t n) {
    const CharCliContext * context = CharCliGetContext();
    // The override belongs to the local player alone, and number 0 stands for no player.
    if (n && n == CharCliPeerPlayerNumber() && context->hasOwnNameOverride)
        return CharCliText(context->ownNameOverride);
    return n < context->players.size() ? CharCliText(context->players[n].nameText) : nullptr;
}

uint32_t CharCliFindPlayerByName(const wchar_t * name) {
    if (!name)
        return 0;
    const CharCliContext * context = CharCliGetContext();
    // Starts at 1 because 0 is the answer for not found. The comparison is exact and the lowest
    // number wins; a player who has left keeps the name and can still match.
    for (size_t n = 1; n < context->players.size(); ++n) {
        if (context->players[n].name == name)
            return uint32_t(n);
    }
    return 0;
}

const CharCliCharacterInfo * CharCliGetObservedPlayerInfo(uint32_t n) {
    // The inner call yields a plain number before the outer one may grow the table, so nothing
    // dangles.
    return CharCliGetPlayerInfo(Player(CharCliGetContext(), n).observed);
}

uint32_t CharCliGetPlayerWord12(uint32_t n) {
    const CharCliContext * context = CharCliGetContext();
    return n < context->players.size() ? context->players[n].title : 0;
}

bool CharCliPlayerHasCharacterFlag11() {
    const CharCliContext * context = CharCliGetContext();
    if (!context->ownPlayer || context->ownPlayer >= context->players.size())
        return false;
    // The shift binds tighter than the mask, so this yields bit 11 as 0 or 1.
    return context->players[context->ownPlayer].info.Flags() >> 11 & 1;
}

AgentId CharCliGetPlayerAgentId() {
    const uint32_t n = CharCliPeerPlayerNumber();
    const CharCliContext * context = CharCliGetContext();
    return n && n < context->players.size() ? context->players[n].agent : 0;
}

// Null means there is no override; an override with an empty text yields a pointer to its zero
// word.
const uint16_t * CharCliGetOwnNameOverride() {
    const CharCliContext * context = CharCliGetContext();
    return context->hasOwnNameOverride ? CharCliText(context->ownNameOverride) : nullptr;
}

// The first source that applies wins: the local player's override, the agent's custom name, the
// hero table, then the NPC or player record. That last step uses the character's own identity, so
// a switched appearance does not change the name.
const uint16_t * CharCliCharacterGetName(AgentId agent) {
    const CharCliContext * context = CharCliGetContext();
    if (agent && agent == CharCliGetPlayerAgentId() && context->hasOwnNameOverride)
        return CharCliText(context->ownNameOverride);
    if (agent < context->agentExtras.size() && !context->agentExtras[agent].customName.empty())
        return reinterpret_cast<const uint16_t *>(context->agentExtras[agent].customName.c_str());
    // The hero id is the server's: one outside the hero table names no hero.
    if (const CharCliHeroEntry * hero = CharCliHeroFindByAgent(agent); hero && hero->hero && hero->hero < CONST_HEROES)
        return TextEncodeId(ConstGetHero(hero->hero)->name);
    const CCharCliCharacter * record = CharCliFindCharacter(agent);
    if (!record)
        return TextEncodeId(CHARCLI_TEXT_NO_AGENT);
    const uint32_t n = record->identity & CHARCLI_IDENTITY_INDEX;
    if (IsNpc(record->identity))
        return n < context->npcs.size() ? CharCliText(context->npcs[n].name) : nullptr;
    // A character the server gave neither kind of identity (logged when it came) has no name.
    if (!IsPlayer(record->identity))
        return nullptr;
    return n < context->players.size() ? CharCliText(context->players[n].nameText) : nullptr;
}

void CharCliRemoveAgentData(AgentId agent) {
    CharCliContext * context = CharCliGetContext();
    if (const CharCliMinion * minion = FindMinion(context, agent)) {
        // The teams are found through the owner, so this must run while the minion's record still
        // exists.
        ForEachOwnerTeam(minion->owner, [agent](uint32_t team) { CharCliPeerRemoveMinion(team, agent); });
        // The pointer's distance from the start of the vector gives the iterator to erase.
        context->minions.erase(context->minions.begin() + (minion - context->minions.data()));
    }
    AvCharResetData(agent);
    // The slot is emptied, not erased, because the table is indexed by agent number.
    if (agent < context->agentExtras.size())
        context->agentExtras[agent] = {};
    // The message is broadcast only for agents in the henchmen list, after the entry is gone.
    auto it = std::lower_bound(context->henchmen.begin(), context->henchmen.end(), agent);
    if (it != context->henchmen.end() && *it == agent) {
        context->henchmen.erase(it);
        const uint32_t payload[] = {agent};
        FrBroadcastMessage(UI_MSG_AGENT_DATA_REMOVED, payload, 0);
    }
}

void CharCliOnNpcDefine(uint32_t n, const uint32_t * info, const wchar_t * name) {
    CCliCall("CharCliOnNpcDefine").U(n).Words(info, 8).Text(name);
    if (!Accept("CharCliOnNpcDefine", n))
        return;
    CharCliNpcRecord & npc = Npc(CharCliGetContext(), n);
    std::memcpy(npc.info.words, info, sizeof npc.info.words);
    // A missing, an empty and an invalid name all end as no text.
    CharCliSetText(&npc.name, name && *name ? CharCliEncoded("CharCliOnNpcDefine", name) : nullptr);
    // A new definition voids the old composites, so the composite list has to arrive after the
    // definition it belongs to.
    npc.composites.clear();
}

void CharCliOnNpcCompositeList(uint32_t n, uint32_t count, const uint32_t * ids) {
    CCliCall("CharCliOnNpcCompositeList").U(n).U(count).Words(ids, count);
    if (!Accept("CharCliOnNpcCompositeList", n))
        return;
    CharCliNpcRecord & npc = Npc(CharCliGetContext(), n);
    npc.composites.assign(ids, ids + count);
    npc.composites.shrink_to_fit();
}

void CharCliOnPlayerName(uint32_t n, const wchar_t * name) {
    CCliCall("CharCliOnPlayerName").U(n).Text(name);
    if (!Accept("CharCliOnPlayerName", n))
        return;
    CharCliPlayerRecord & player = Player(CharCliGetContext(), n);
    // Leaves a record with a name only: the agent and info of an earlier use of this number are
    // cleared, while title and observation stay.
    player.agent = 0;
    player.info = {};
    SetPlayerName(player, name);
}

void CharCliOnPlayerAdd(uint32_t n, uint32_t agent, const uint32_t * info, const wchar_t * name) {
    CCliCall("CharCliOnPlayerAdd").U(n).U(agent).Words(info, 8).Text(name);
    if (!Accept("CharCliOnPlayerAdd", n))
        return;
    CharCliPlayerRecord & player = Player(CharCliGetContext(), n);
    player.agent = agent;
    std::memcpy(player.info.words, info, sizeof player.info.words);
    // Set here whatever the server sent, and after the copy, which would overwrite it.
    player.info.words[4] |= CHARCLI_INFO_PLAYER;
    SetPlayerName(player, name);
    // Words 5 and 6 are passed on only when the player already has an agent.
    if (agent) {
        AvCharSetTableValue(agent, 5, player.info.words[5]);
        AvCharSetTableValue(agent, 6, player.info.words[6]);
    }
}

void CharCliOnPlayerRemove(uint32_t n) {
    CCliCall("CharCliOnPlayerRemove").U(n);
    if (!Accept("CharCliOnPlayerRemove", n))
        return;
    CharCliContext * context = CharCliGetContext();
    // Tested here because Player would create the very record that is to be removed.
    if (n >= context->players.size())
        return;
    // Must come before the record is cleared, since the agent number is read from it.
    if (const AgentId agent = context->players[n].agent)
        CharCliRemoveAgentData(agent);
    // Chat lines still name the player after it left.
    CharCliPlayerRecord & player = context->players[n];
    // Both name forms are moved aside, the record is reset with its title and observation data,
    // and the names are put back.
    std::wstring name = std::move(player.name);
    std::vector<uint16_t> nameText = std::move(player.nameText);
    player = {};
    player.name = std::move(name);
    player.nameText = std::move(nameText);
}

void CharCliOnMinionAdd(uint32_t agent, uint32_t owner, uint32_t identity) {
    CCliCall("CharCliOnMinionAdd").U(agent).U(owner).U(identity);
    CharCliContext * context = CharCliGetContext();
    auto it = std::lower_bound(context->minions.begin(), context->minions.end(), agent,
                               [](const CharCliMinion & minion, AgentId id) { return minion.agent < id; });
    // A minion already listed keeps its first owner and identity; the teams of the owner in this
    // message are told in either case.
    if (it == context->minions.end() || it->agent != agent)
        context->minions.insert(it, {agent, owner, identity});
    ForEachOwnerTeam(owner, [agent](uint32_t team) { CharCliPeerAddMinion(team, agent); });
}

void CharCliOnAgentDataRemove(uint32_t agent) {
    CCliCall("CharCliOnAgentDataRemove").U(agent);
    CharCliRemoveAgentData(agent);
}

void CharCliOnAppearanceSwitch(uint32_t agent, uint32_t n) {
    CCliCall("CharCliOnAppearanceSwitch").U(agent).U(n);
    CCharCliCharacter * record = CharCliFindCharacter(agent);
    if (!record) {
        LogPrintA(LOG_LEVEL_ERROR, "CharCliOnAppearanceSwitch (agent %u, npc %u): not a character, ignored", agent, n);
        return;
    }
    if (n) {
        // The mask keeps the number out of the kind bits, so the result is an NPC identity for any
        // n. An index with no entry is caught later by CharCliFindInfo.
        record->identityOverride = CHARCLI_IDENTITY_NPC + (n & CHARCLI_IDENTITY_INDEX);
        AvCharSetAppearance(agent, record->identityOverride);
    } else {
        record->identityOverride = 0;
        AvCharRestoreAppearance(agent);
    }
}

void CharCliOnOwnNameOverride(const wchar_t * text) {
    CCliCall("CharCliOnOwnNameOverride").Text(text);
    CharCliContext * context = CharCliGetContext();
    const uint16_t empty = 0;
    // Null or an empty text sets an override with an empty name, while an invalid text leaves the
    // previous override untouched.
    const uint16_t * words = text && *text ? CharCliEncoded("CharCliOnOwnNameOverride", text) : &empty;
    if (!words)
        return;
    CharCliSetText(&context->ownNameOverride, words);
    context->hasOwnNameOverride = true;
}

void CharCliOnPlayerTeam(uint32_t team) {
    CCliCall("CharCliOnPlayerTeam").U(team);
    CharCliGetContext()->ownTeam = team;
}

void CharCliOnPlayerTitle(uint32_t n, uint32_t value) {
    CCliCall("CharCliOnPlayerTitle").U(n).U(value);
    if (!Accept("CharCliOnPlayerTitle", n))
        return;
    Player(CharCliGetContext(), n).title = value;
    const uint32_t payload[] = {n, value};
    FrBroadcastMessage(UI_MSG_PLAYER_TITLE_CHANGED, payload, 0);
}

void CharCliOnPlayerObserverTimer(uint32_t n, uint32_t value) {
    CCliCall("CharCliOnPlayerObserverTimer").U(n).U(value);
    if (!Accept("CharCliOnPlayerObserverTimer", n))
        return;
    CharCliPlayerObserverSet(&Player(CharCliGetContext(), n), n, value);
}

void CharCliOnPlayerObserve(uint32_t n, uint32_t m) {
    CCliCall("CharCliOnPlayerObserve").U(n).U(m);
    if (!Accept("CharCliOnPlayerObserve", n) || !Accept("CharCliOnPlayerObserve", m))
        return;
    CharCliContext * context = CharCliGetContext();
    // Grows the table once to the larger number, so both records exist and the reference taken
    // next cannot be invalidated by later growth.
    Player(context, std::max(n, m));
    CharCliPlayerRecord & player = context->players[n];
    // A repeated message must not enter the watcher twice.
    if (player.observed == m)
        return;
    if (player.observed) {
        // The old target's list has to be updated while player.observed still names that target.
        std::vector<uint32_t> & watchers = context->players[player.observed].watchers;
        auto it = std::find(watchers.begin(), watchers.end(), n);
        if (it != watchers.end())
            watchers.erase(it);
    }
    context->players[m].watchers.push_back(n);
    player.observed = m;
    // The player number itself travels in the pointer argument, so a receiver must convert it back
    // and not read memory through it.
    FrBroadcastMessage(UI_MSG_PLAYER_OBSERVE_CHANGED, reinterpret_cast<const void *>(uintptr_t(n)), 0);
}
