// The guild client's context record and what its files share; its members belong to the guild
// client's files only.
#pragma once
#include "Client/Guild/GuCli.h"
#include "Engine/Frame/Frame.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace GuildClient {

using KeyBytes = std::array<uint8_t, GUCLI_KEY_BYTES>;

struct Guild {
    Key      key{};
    uint32_t id = 0;
    uint32_t valueA = 0;
    uint32_t level = 0;
    wchar_t  name[GUCLI_GUILD_NAME_UNITS + 1]{};
    uint32_t valueB = 0;
    uint32_t faction = 0;
    uint32_t factionValue = 0;
    uint32_t valueC = 0;
    wchar_t  tag[GUCLI_TAG_UNITS + 1]{};
    uint32_t flags = 0;
    uint32_t cape[GUCLI_CAPE_VALUES]{};
    uint32_t options = 7;
};

struct GuildTable {
    uint32_t                            flagged = 0;
    std::vector<std::unique_ptr<Guild>> byId;
    std::map<KeyBytes, Guild *>         byKey;
};

struct GuildHallList {
    std::vector<GuildHall> halls;   // sorted by map once complete
    uint32_t               kindCounts[2]{};
    uint32_t               value2 = 0;
    uint32_t               complete = 1;
    uint32_t               value1 = 0;
};

struct MemberChange {
    uint32_t bits = 0;   // 0 display name, 1 text, 2 values, 3 category
    wchar_t  displayName[GUCLI_PERSON_NAME_UNITS + 1]{};
    wchar_t  text[GUCLI_MEMBER_TEXT_UNITS + 1]{};
    uint32_t valueA = 0;
    uint32_t category = 0;
    uint32_t valueC = 0;
};

struct MemberStore {
    std::vector<std::unique_ptr<Member>>      members = std::vector<std::unique_ptr<Member>>(1);   // slot 0 empty
    uint32_t                                  total = 0;
    uint32_t                                  categoryCounts[GUCLI_CATEGORIES]{};
    std::vector<uint32_t>                     freeIds;
    std::unordered_map<std::wstring, Member *> byName;
    std::unique_ptr<MemberChange>             pending;
};

struct InvitationStore {
    std::vector<std::unique_ptr<Invitation>> invitations = std::vector<std::unique_ptr<Invitation>>(1);
    uint32_t                                 kindCounts[GUCLI_INVITATION_KINDS]{};
    std::vector<uint32_t>                    freeIds;
};

struct EventStore {
    std::vector<std::unique_ptr<Event>> events;
    bool                                full = false;   // the cap was logged
};

struct CContext {
    AllianceGuild *                             ownEntry = nullptr;
    std::unique_ptr<AllianceGuild>              ownEntryRecord;
    std::vector<std::unique_ptr<AllianceGuild>> alliance;   // the leader first
    wchar_t                                     instanceName[GUCLI_PERSON_NAME_UNITS + 1]{};
    uint32_t                                    dataReady = 0;
    uint32_t                                    ownId = 0;
    Key                                         ownKey{};
    uint32_t                                    hallMap = GUCLI_NO_MAP;
    wchar_t                                     announcement[GUCLI_ANNOUNCEMENT_UNITS + 1]{};
    wchar_t                                     author[GUCLI_PERSON_NAME_UNITS + 1]{};
    uint32_t                                    rank = 0;
    uint32_t                                    peak = 0;
    GuildHallList                               halls;
    EventStore                                  events;
    GuildTable                                  guilds;
    InvitationStore                             invitations;
    MemberStore                                 members;
};

} // namespace GuildClient

GuildClient::CContext * GuCliGetContext();
// The guild of an id (0: the own guild) or of a key, null when absent.
GuildClient::Guild *    GuCliFindGuild(uint32_t id);
GuildClient::Guild *    GuCliFindGuildByKey(const uint8_t * key);
// The record of a guild info message (291, or 292 `full`), with its key, id and reset fields set.
GuildClient::Guild *    GuCliStoreGuild(uint32_t id, const uint8_t * key, bool full);
// The alliance record of a key (list first, then the own entry), null when none.
GuildClient::AllianceGuild * GuCliFindAllianceByKey(const uint8_t * key);
void GuCliLog(uint32_t code, const char what[], uint32_t a, uint32_t b = 0);

void GuCliAllianceAdd(uint32_t guild, const uint8_t * key, uint32_t role, uint32_t value);
void GuCliAllianceRemove(const uint8_t * key);
void GuCliAllianceClear();
void GuCliSetOwnEntry(uint32_t guild);
void GuCliHallAdd(const GuildClient::GuildHall & hall);
void GuCliHallsComplete(uint32_t value1, uint32_t value2);

void GuCliMemberAdd(std::unique_ptr<GuildClient::Member> member);
void GuCliMemberRemove(const wchar_t * name);
// The member change being received, made when none is.
GuildClient::MemberChange * GuCliPendingChange();
void GuCliMemberApply(const wchar_t * name);
void GuCliMembersClear();
void GuCliInvitationAdd(std::unique_ptr<GuildClient::Invitation> invitation);
void GuCliInvitationRemove(const uint8_t * key, uint32_t kind);
void GuCliEventAdd(uint32_t value, const uint16_t (&text)[GUCLI_MEMBER_TEXT_UNITS]);
void GuCliInvitationsClear();
void GuCliInvitationsDropKind(uint32_t kind);
void GuCliEventsClear();

void GuCliPostEmpty(uint32_t message);
void GuCliPostValue(uint32_t message, uint32_t value);

template <class T>
void GuCliPost(uint32_t message, const T & payload) {
    FrBroadcastMessage(message, &payload, 0);
}

// Copies a text of at most N - 1 units, cut there.
template <size_t N>
void GuCliCopy(wchar_t (&dst)[N], const wchar_t * src) {
    size_t n = 0;
    for (; src && n < N - 1 && src[n]; ++n)
        dst[n] = src[n];
    dst[n] = 0;
}

// Copies a decoded text slot, cut to the destination should it be shorter or the terminator missing.
template <size_t N, size_t M>
void GuCliCopyText(wchar_t (&dst)[N], const uint16_t (&src)[M]) {
    size_t n = 0;
    for (; n < N - 1 && n < M && src[n]; ++n)
        dst[n] = wchar_t(src[n]);
    dst[n] = 0;
}
