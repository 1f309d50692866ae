// Team entries: the mission messages that fill them and the queries of the mission client.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Mission/MsnTeam.h"
#include "Text/Text.h"

using MissionClient::TeamEntry;
using MissionClient::TeamGuildRecord;
using MissionClient::TeamNameRecord;

namespace IMsnTeam {

constexpr TextId TEXT_NO_TEAM = 3;
constexpr TextId TEXT_NAME_RECORD = 8;
constexpr TextId TEXT_GUILD_TEAM = 2654;
constexpr TextId TEXT_TEAM = 2656;

// The flag comes with message 434 and the record with 433, so between the two this returns null
// and callers fall through to their next choice. A null entry is accepted as well.
const TeamNameRecord * NameRecord(const TeamEntry * entry) {
    return entry && (entry->flags & MSN_TEAM_HAS_NAME) ? entry->nameRecord : nullptr;
}

const TeamGuildRecord * GuildRecord(const TeamEntry * entry) {
    return entry && (entry->flags & MSN_TEAM_HAS_GUILD) ? entry->guildRecord : nullptr;
}

// The entry of a 433 or 435 message when it exists and carries the record's flag bit.
TeamEntry * RecordTarget(const MsnTeamTable * table, uint32_t code, uint32_t index, uint32_t flag) {
    // Both causes of refusal end in the same log line, and callers only have to test for null.
    TeamEntry * entry = MsnTeamGetEntry(table, index);
    if (!entry || !(entry->flags & flag)) {
        LogPrintA(LOG_LEVEL_ERROR, "Mission: message %u for team %u ignored: %s", code, index,
                  entry ? "the team has no such record" : "no such team");
        return nullptr;
    }
    return entry;
}

} // namespace IMsnTeam

using namespace IMsnTeam;

void MsnTeamOnMsg433(MsnTeamTable * table, const MsnTeamMsg433 * msg) {
    ASSERT(table && msg);
    TeamEntry * entry = RecordTarget(table, 433, msg->index, MSN_TEAM_HAS_NAME);
    if (!entry)
        return;
    // Allocated by the first 433 and overwritten by later ones, so a pointer to the record stays
    // valid across updates.
    if (!entry->nameRecord)
        entry->nameRecord = new TeamNameRecord();
    entry->nameRecord->a = msg->a;
    entry->nameRecord->b = msg->b;
    StrCopyW(entry->nameRecord->name, msg->name, MSN_TEAM_NAME_UNITS);
}

void MsnTeamOnMsg434(MsnTeamTable * table, const MsnTeamMsg434 * msg) {
    ASSERT(table && msg);
    // Overwriting a taken slot would leave the old entry reachable through byKey only, with two
    // entries claiming one index.
    if (MsnTeamGetEntry(table, msg->index)) {
        LogPrintA(LOG_LEVEL_ERROR, "Mission: message 434 for team %u (key %u) ignored: the index is taken",
                  msg->index, msg->key);
        return;
    }
    // Value-initialised, so both record pointers are null until 433 or 435 arrives.
    auto * entry = new TeamEntry();
    entry->key = msg->key;
    entry->index = msg->index;
    entry->flags = msg->flags;
    entry->colorIndex = msg->colorIndex;
    entry->territory = msg->territory;
    StrCopyW(entry->name, msg->name, MSN_TEAM_NAME_UNITS);
    TArray<TeamEntry *> & entries = table->entries;
    // Grows the array just far enough and nulls the new slots, since lookups take null to mean a
    // gap. With 2 slots and index 5, four are appended and slots 2 to 5 are cleared.
    if (entries.Count() <= msg->index) {
        const size_t old = entries.Count();
        entries.Append(msg->index + 1 - old);
        for (size_t i = old; i < entries.Count(); ++i)
            entries[i] = nullptr;
    }
    entries[msg->index] = entry;
    // The key must be set by now, as the hash is taken from it. Several teams may share a key;
    // only the index is unique.
    HashInsert(&table->byKey, entry, HashKey32(entry->key));
    ++table->count;
}

void MsnTeamOnMsg435(MsnTeamTable * table, const MsnTeamMsg435 * msg) {
    ASSERT(table && msg);
    TeamEntry * entry = RecordTarget(table, 435, msg->index, MSN_TEAM_HAS_GUILD);
    if (!entry)
        return;
    if (!entry->guildRecord)
        entry->guildRecord = new TeamGuildRecord();
    TeamGuildRecord * guild = entry->guildRecord;
    guild->a = msg->a;
    guild->b = msg->b;
    for (uint32_t i = 0; i < MSN_EMBLEM_VALUES; ++i)
        guild->emblem[i] = msg->emblem[i];
    StrCopyW(guild->name, msg->name, MSN_GUILD_NAME_UNITS);
    // The message's tag slot has 6 units and the record's 5, so the limit passed is the record's.
    StrCopyW(guild->tag, msg->tag, MSN_GUILD_TAG_UNITS);
}

uint32_t MsnTeamGetCount(const MsnTeamTable * table) {
    ASSERT(table);
    // Differs from entries.Count(), which includes gaps: teams at 0 and 3 give a count of 2 but
    // four slots.
    return table->count;
}

TeamEntry * MsnTeamGetEntry(const MsnTeamTable * table, uint32_t index) {
    ASSERT(table);
    return index < table->entries.Count() ? table->entries[index] : nullptr;
}

TeamEntry * MsnTeamNextEntry(const MsnTeamTable * table, const TeamEntry * entry) {
    ASSERT(table);
    return entry ? table->byKey.Next(entry) : table->byKey.Head();
}

// Prefers the name record, then the guild record, then the name from message 434. The literals are
// temporaries that live until the end of their return statement, long enough for the encoding
// call.
const uint16_t * MsnTeamGetName(const MsnTeamTable * table, uint32_t index) {
    const TeamEntry * entry = MsnTeamGetEntry(table, index);
    if (!entry)
        return TextEncodeId(TEXT_NO_TEAM);
    // The names are the server's.
    if (const TeamNameRecord * record = NameRecord(entry))
        return TextEncodeIdParams(TEXT_NAME_RECORD, TEXT_PARAM_STR1, TextLiteralFrom(record->name).c_str(),
                                  TEXT_PARAM_END);
    if (const TeamGuildRecord * guild = GuildRecord(entry))
        return TextEncodeIdParams(TEXT_GUILD_TEAM, TEXT_PARAM_STR1, TextLiteralFrom(guild->name).c_str(),
                                  TEXT_PARAM_STR1 + 1, TextLiteralFrom(guild->tag).c_str(), TEXT_PARAM_END);
    return TextEncodeIdParams(TEXT_TEAM, TEXT_PARAM_STR1, TextLiteralFrom(entry->name).c_str(), TEXT_PARAM_END);
}

uint32_t MsnTeamGetColorIndex(const MsnTeamTable * table, uint32_t index) {
    const TeamEntry * entry = MsnTeamGetEntry(table, index);
    // An absent team and colour index 0 give the same answer.
    return entry ? entry->colorIndex : 0;
}

uint32_t MsnTeamGetTerritory(const MsnTeamTable * table, uint32_t index) {
    const TeamEntry * entry = MsnTeamGetEntry(table, index);
    return entry ? entry->territory : MSN_TEAM_TERRITORY_UNKNOWN;
}

// Uses the same order as the name query, so a team with both records answers from its name record.
uint32_t MsnTeamGetStanding(const MsnTeamTable * table, uint32_t index) {
    const TeamEntry * entry = MsnTeamGetEntry(table, index);
    if (const TeamNameRecord * record = NameRecord(entry))
        return record->a;
    if (const TeamGuildRecord * guild = GuildRecord(entry))
        return guild->a;
    return 0;
}

uint32_t MsnTeamGetRating(const MsnTeamTable * table, uint32_t index) {
    const TeamEntry * entry = MsnTeamGetEntry(table, index);
    if (const TeamNameRecord * record = NameRecord(entry))
        return record->b;
    if (const TeamGuildRecord * guild = GuildRecord(entry))
        return guild->b;
    return 0;
}

const uint32_t * MsnTeamGetEmblem(const MsnTeamTable * table, uint32_t index) {
    const TeamEntry * entry = MsnTeamGetEntry(table, index);
    // Tests the emblem bit rather than the guild bit, but the record is created only by 435, which
    // demands the guild bit.
    if (entry && (entry->flags & MSN_TEAM_HAS_EMBLEM) && entry->guildRecord)
        return entry->guildRecord->emblem;
    return nullptr;
}

uint32_t MsnTeamFindOfAgent(const MsnTeamTable * table, uint32_t key, uint32_t n) {
    ASSERT(table);
    for (const TeamEntry * entry = table->byKey.Head(); entry; entry = table->byKey.Next(entry)) {
        // The short circuit lowers n only on a matching key. With n = 1 the first match brings it
        // to 0 and the second match is returned.
        if (entry->key == key && n-- == 0)
            return entry->index;
    }
    return 0;
}

void MsnTeamCollectKeys(const MsnTeamTable * table, TArray<uint32_t> * keys) {
    ASSERT(table && keys);
    // Teams sharing a key each add it, so the result can hold duplicates; what the array already
    // held stays.
    for (const TeamEntry * entry = table->byKey.Head(); entry; entry = table->byKey.Next(entry))
        keys->Push(entry->key);
}

bool MsnTeamHasKey(const MsnTeamTable * table, uint32_t key) {
    ASSERT(table);
    return HashFindKey4(&table->byKey, key, &TeamEntry::key) != nullptr;
}
