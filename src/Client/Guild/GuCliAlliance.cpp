// The own guild's alliance, the faction standing and the guild-hall list.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Guild/GuCliModel.h"

#include <algorithm>
#include <cstring>

using namespace GuildClient;

namespace IGuCliAlliance {

// Keeps the list of allied guilds, the own guild's separate entry, and the guild halls. Records
// are matched by key when they are added or removed and by guild id when they are queried. A guild
// with the leader role goes to the front of the list, which the leader and faction queries rely
// on, while the own entry answers when the list has nothing to offer. Halls are collected one by
// one and become searchable once the completing call has sorted them.
bool SameKey(const AllianceGuild & a, const uint8_t * key) {
    return !std::memcmp(a.key, key, GUCLI_KEY_BYTES);
}

// The record of a guild id, list first, then the own entry.
const AllianceGuild * OfGuild(uint32_t guild) {
    CContext * c = GuCliGetContext();
    if (!guild)
        guild = c->ownId;
    for (const auto & a : c->alliance)
        if (a->guildId == guild)
            return a.get();
    return c->ownEntry && c->ownEntry->guildId == guild ? c->ownEntry : nullptr;
}

} // namespace IGuCliAlliance

AllianceGuild * GuCliFindAllianceByKey(const uint8_t * key) {
    CContext * c = GuCliGetContext();
    for (auto & a : c->alliance)
        if (IGuCliAlliance::SameKey(*a, key))
            return a.get();
    // The own entry lives outside the list, so it is tried last and can match even when the
    // alliance is empty.
    return c->ownEntry && IGuCliAlliance::SameKey(*c->ownEntry, key) ? c->ownEntry : nullptr;
}

void GuCliAllianceClear() {
    CContext * c = GuCliGetContext();
    // Leaves ownEntry alone and posts nothing; callers announce the change themselves.
    c->alliance.clear();
}

void GuCliAllianceAdd(uint32_t guild, const uint8_t * key, uint32_t role, uint32_t value) {
    CContext * c = GuCliGetContext();
    Guild * g = GuCliFindGuild(guild);
    // GuCliFindGuild turns 0 into the own guild, so a zero id needs its own test or the own guild
    // would be added by mistake. The guild must already be in the table.
    if (!guild || !g) {
        LogPrintA(LOG_LEVEL_ERROR, "Guild: %d Rank: %d", int(guild), int(role));
        return;
    }
    if (role == 2)
        GuCliInvitationsDropKind(0);
    const auto same = std::find_if(c->alliance.begin(), c->alliance.end(),
                                   [&](const auto & a) { return IGuCliAlliance::SameKey(*a, key); });
    // The own guild announced again replaces its record; removing it would end the whole alliance.
    if (same != c->alliance.end() && c->ownId && (*same)->guildId == c->ownId)
        c->alliance.erase(same);
    else if (same != c->alliance.end())
        GuCliAllianceRemove(key);
    auto record = std::make_unique<AllianceGuild>();
    record->guildId = guild;
    record->value = value;
    record->role = role;
    std::memcpy(record->key, key, GUCLI_KEY_BYTES);
    // Taken before the move: moving a unique_ptr leaves the record at the same address, so the
    // pointer still serves the notification below.
    const AllianceGuild * added = record.get();
    if (role == GUCLI_ALLIANCE_LEADER_ROLE) {
        // Readers look for the leader only at the front, so appending it would hide it from
        // GuCliGetAllianceLeader.
        c->alliance.insert(c->alliance.begin(), std::move(record));
        if (c->ownEntry)
            GuCliPostValue(UI_MSG_GUILD_ALLIANCE_ENTRY, c->ownEntry->guildId);
    } else {
        c->alliance.push_back(std::move(record));
    }
    GuCliPost(UI_MSG_GUILD_ALLIANCE_CHANGED, added);
    // Also restores the bit that GuCliAllianceRemove cleared if the same key was listed before.
    g->flags |= GUCLI_GUILD_ALLIED;
}

void GuCliAllianceRemove(const uint8_t * key) {
    CContext * c = GuCliGetContext();
    if (Guild * g = GuCliFindGuildByKey(key))
        g->flags &= ~GUCLI_GUILD_ALLIED;
    const auto it = std::find_if(c->alliance.begin(), c->alliance.end(),
                                 [&](const auto & a) { return IGuCliAlliance::SameKey(*a, key); });
    // The second search has already missed the list, so it can yield only the own entry or null.
    const AllianceGuild * record = it != c->alliance.end() ? it->get() : GuCliFindAllianceByKey(key);
    if (!record)
        return;
    // Removing the own guild ends the alliance for this client: the list is emptied, and the own
    // entry, if there is one, is announced again.
    if (record == c->ownEntry || (c->ownId && record->guildId == c->ownId)) {
        GuCliAllianceClear();
        GuCliPostEmpty(UI_MSG_GUILD_ALLIANCE_CLEARED);
        if (c->ownEntry)
            GuCliPost(UI_MSG_GUILD_ALLIANCE_CHANGED, static_cast<const AllianceGuild *>(c->ownEntry));
        return;
    }
    // Copied first because the erase destroys the record.
    const uint32_t guild = record->guildId, role = record->role;
    // The iterator is valid here: had it been the end, the record would be null or the own entry,
    // and both cases have returned.
    c->alliance.erase(it);
    GuCliPostValue(UI_MSG_GUILD_ALLIANCE_ENTRY, guild);
    if (role == GUCLI_ALLIANCE_LEADER_ROLE && c->ownEntry)
        GuCliPost(UI_MSG_GUILD_ALLIANCE_CHANGED, static_cast<const AllianceGuild *>(c->ownEntry));
}

void GuCliSetOwnEntry(uint32_t guild) {
    CContext * c = GuCliGetContext();
    // Dropped before the checks, so a zero or unknown guild leaves no own entry behind.
    c->ownEntryRecord.reset();
    c->ownEntry = nullptr;
    const Guild * g = GuCliFindGuild(guild);
    if (!guild || !g)
        return;
    c->ownEntryRecord = std::make_unique<AllianceGuild>();
    c->ownEntry = c->ownEntryRecord.get();
    c->ownEntry->guildId = guild;
    // A guild without allies counts as its own leader.
    c->ownEntry->role = GUCLI_ALLIANCE_LEADER_ROLE;
    std::memcpy(c->ownEntry->key, g->key, GUCLI_KEY_BYTES);
}

uint32_t GuCliGetAllianceLeader() {
    const CContext * c = GuCliGetContext();
    if (!c->alliance.empty() && c->alliance.front()->role == GUCLI_ALLIANCE_LEADER_ROLE)
        return c->alliance.front()->guildId;
    return c->ownEntry ? c->ownEntry->guildId : 0;
}

bool GuCliIsAllianceLeader() {
    const CContext * c = GuCliGetContext();
    // Without the ownId test, having no guild could match a leader id of 0.
    return c->ownId && c->rank == GUCLI_HIGHEST_RANK && GuCliGetAllianceLeader() == c->ownId;
}

const uint8_t * GuCliGetAllianceGuildKey(uint32_t guild) {
    const AllianceGuild * a = IGuCliAlliance::OfGuild(guild);
    return a ? a->key : nullptr;
}

uint32_t GuCliGetAllianceGuildRole(uint32_t guild) {
    const AllianceGuild * a = IGuCliAlliance::OfGuild(guild);
    return a ? a->role : 0;
}

const AllianceGuild * GuCliNextAllianceGuild(const AllianceGuild * previous) {
    const CContext * c = GuCliGetContext();
    if (!previous)
        return c->alliance.empty() ? c->ownEntry : c->alliance.front().get();
    const auto it = std::find_if(c->alliance.begin(), c->alliance.end(),
                                 [&](const auto & a) { return a.get() == previous; });
    // The own entry isn't in the list, so passing it back ends the walk after one step, as does a
    // record since removed.
    return it != c->alliance.end() && it + 1 != c->alliance.end() ? (it + 1)->get() : nullptr;
}

void GuCliGetFactionStanding(uint32_t * faction, uint32_t * total) {
    ASSERT(faction && total);
    const CContext * c = GuCliGetContext();
    *faction = 4;
    *total = 0;
    if (c->alliance.empty()) {
        if (const Guild * g = c->ownEntry ? GuCliFindGuild(c->ownEntry->guildId) : nullptr) {
            *faction = g->faction;
            *total = g->factionValue;
        }
        return;
    }
    // The front guild sets the faction. Members of the same faction with a role above 1 add their
    // value: a leader of faction 1 with 10, a role 2 guild of faction 1 with 5 and a role 1 guild
    // with 7 give 15.
    const Guild * first = GuCliFindGuild(c->alliance.front()->guildId);
    if (!first)
        return;
    *faction = first->faction;
    for (const auto & a : c->alliance) {
        const Guild * g = a->role > 1 ? GuCliFindGuild(a->guildId) : nullptr;
        if (g && g->faction == *faction)
            *total += g->factionValue;
    }
}

void GuCliHallAdd(const GuildHall & hall) {
    GuildHallList & list = GuCliGetContext()->halls;
    // The first hall after a completed list starts a new one.
    if (list.complete) {
        list.halls.clear();
        list.kindCounts[0] = list.kindCounts[1] = 0;
        list.complete = 0;
    }
    list.halls.push_back(hall);
    // Only kinds 0 and 1 have a counter here; a hall of another kind is still kept.
    if (hall.kind < 2)
        ++list.kindCounts[hall.kind];
}

void GuCliHallsComplete(uint32_t value1, uint32_t value2) {
    GuildHallList & list = GuCliGetContext()->halls;
    list.value1 = value1;
    list.value2 = value2;
    list.complete = 1;
    // GuCliFindGuildHall searches by halves with this same signed comparison, so both must change
    // together. The stable sort keeps halls with equal maps in order of arrival, and the lookup
    // returns the first.
    std::stable_sort(list.halls.begin(), list.halls.end(),
                     [](const GuildHall & a, const GuildHall & b) { return int32_t(a.map) < int32_t(b.map); });
    GuCliPostEmpty(UI_MSG_GUILD_HALLS_CHANGED);
}

const GuildHall * GuCliFindGuildHall(uint32_t map) {
    const GuildHallList & list = GuCliGetContext()->halls;
    const auto it = std::lower_bound(list.halls.begin(), list.halls.end(), map,
                                     [](const GuildHall & h, uint32_t m) { return int32_t(h.map) < int32_t(m); });
    return it != list.halls.end() && it->map == map ? &*it : nullptr;
}

uint32_t GuCliGetGuildHallCount() {
    // This is the value delivered with the completing call, not the length of the list.
    return GuCliGetContext()->halls.value2;
}
