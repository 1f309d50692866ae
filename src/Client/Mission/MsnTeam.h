// The team table of a team battle: the teams with their colours, territories, names, ratings and
// guild emblems, filled by mission messages and read by the mission client's queries.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"

#include <cstdint>

constexpr uint32_t MSN_TEAM_NAME_UNITS = 20;
constexpr uint32_t MSN_GUILD_NAME_UNITS = 32;
constexpr uint32_t MSN_GUILD_TAG_UNITS = 5;
constexpr uint32_t MSN_TEAM_TERRITORY_UNKNOWN = 7;
constexpr uint32_t MSN_EMBLEM_VALUES = 7;

enum : uint32_t {
    MSN_TEAM_HAS_NAME   = 0x1,
    MSN_TEAM_HAS_GUILD  = 0x2,
    MSN_TEAM_HAS_EMBLEM = 0x4,
};

namespace MissionClient {

struct TeamNameRecord {
    uint32_t a;
    uint32_t b;
    wchar_t  name[MSN_TEAM_NAME_UNITS];
};

struct TeamGuildRecord {
    uint32_t a;
    uint32_t b;
    uint32_t emblem[MSN_EMBLEM_VALUES];
    wchar_t  name[MSN_GUILD_NAME_UNITS];
    wchar_t  tag[MSN_GUILD_TAG_UNITS];
};

struct TeamEntry {
    uint32_t          key;
    uint32_t          index;
    uint32_t          flags;
    uint32_t          colorIndex;
    uint32_t          territory;
    wchar_t           name[MSN_TEAM_NAME_UNITS];
    TeamNameRecord *  nameRecord;
    TeamGuildRecord * guildRecord;
    CHashLink         link;
};

} // namespace MissionClient

// The container: entries by index (gaps null), by key, and in insertion order.
struct MsnTeamTable {
    uint32_t                                count = 0;
    TArray<MissionClient::TeamEntry *>      entries;
    THashTable<MissionClient::TeamEntry>    byKey;
};

MsnTeamTable * MsnTeamTableInit(MsnTeamTable * table);
// Frees every entry with its records; the table stays usable.
void           MsnTeamTableClear(MsnTeamTable * table);
void           MsnTeamTableDestroy(MsnTeamTable * table);

// Decoded mission messages: the code, then the fields widened to 32 bits, strings in place.
struct MsnTeamMsg433 {
    uint32_t code, index, a, b;
    wchar_t  name[MSN_TEAM_NAME_UNITS];
};
static_assert(sizeof(MsnTeamMsg433) == 56);

struct MsnTeamMsg434 {
    uint32_t code, index, key, flags, colorIndex, territory;
    wchar_t  name[MSN_TEAM_NAME_UNITS];
};
static_assert(sizeof(MsnTeamMsg434) == 64);

struct MsnTeamMsg435 {
    uint32_t code, index;
    uint32_t emblem[MSN_EMBLEM_VALUES];
    uint32_t a, b;
    wchar_t  name[MSN_GUILD_NAME_UNITS];
    wchar_t  tag[6];
};
static_assert(sizeof(MsnTeamMsg435) == 120);

// The handlers. Messages outside the protocol (434 on a taken index; 433 or 435 without the
// entry or its flag bit) are logged and change nothing.
void MsnTeamOnMsg433(MsnTeamTable * table, const MsnTeamMsg433 * msg);
void MsnTeamOnMsg434(MsnTeamTable * table, const MsnTeamMsg434 * msg);
void MsnTeamOnMsg435(MsnTeamTable * table, const MsnTeamMsg435 * msg);

// Queries. A flag bit whose record has not arrived reads as clear.
uint32_t                         MsnTeamGetCount(const MsnTeamTable * table);
MissionClient::TeamEntry *       MsnTeamGetEntry(const MsnTeamTable * table, uint32_t index);
// The next entry in insertion order (the first for null), or null.
MissionClient::TeamEntry *       MsnTeamNextEntry(const MsnTeamTable * table, const MissionClient::TeamEntry * entry);
// An encoded text (per-thread buffer).
const uint16_t *                 MsnTeamGetName(const MsnTeamTable * table, uint32_t index);
uint32_t                         MsnTeamGetColorIndex(const MsnTeamTable * table, uint32_t index);
uint32_t                         MsnTeamGetTerritory(const MsnTeamTable * table, uint32_t index);
uint32_t                         MsnTeamGetStanding(const MsnTeamTable * table, uint32_t index);
uint32_t                         MsnTeamGetRating(const MsnTeamTable * table, uint32_t index);
const uint32_t *                 MsnTeamGetEmblem(const MsnTeamTable * table, uint32_t index);
// The index of the n-th entry (from 0) with the key; 0 when there is none.
uint32_t                         MsnTeamFindOfAgent(const MsnTeamTable * table, uint32_t key, uint32_t n);
// Appends every entry's key in insertion order.
void                             MsnTeamCollectKeys(const MsnTeamTable * table, TArray<uint32_t> * keys);
bool                             MsnTeamHasKey(const MsnTeamTable * table, uint32_t key);
