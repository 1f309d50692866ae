// The guild client: every guild the server described, the own guild with its alliance, halls,
// announcement, members, invitations and history events. Fed by the game server's guild
// messages, it sends the guild requests and announces every change with a notification.
#pragma once
#include <cstdint>
#include <string>

// Handlers of the guild messages: each takes the decoded record and the parser's user value and
// returns non-zero to keep the connection.
int GuCliOnAllianceGuildAdd(const void * record, void * user);
int GuCliOnAllianceGuildUpdate(const void * record, void * user);
int GuCliOnGuildSet(const void * record, void * user);
int GuCliOnGuildLeft(const void * record, void * user);
int GuCliOnGuildHallAdd(const void * record, void * user);
int GuCliOnGuildHallsUpdated(const void * record, void * user);
int GuCliOnMsg287(const void * record, void * user);
int GuCliOnMsg288(const void * record, void * user);
int GuCliOnMsg289(const void * record, void * user);
int GuCliOnEventAdd(const void * record, void * user);
int GuCliOnGuildInfo(const void * record, void * user);
int GuCliOnGuildInfoFull(const void * record, void * user);
int GuCliOnMsg293(const void * record, void * user);
int GuCliOnInvitationAdd(const void * record, void * user);
int GuCliOnInvitationRemove(const void * record, void * user);
int GuCliOnMsg296(const void * record, void * user);
int GuCliOnMsg297(const void * record, void * user);
int GuCliOnMemberAdd(const void * record, void * user);
int GuCliOnMemberRemove(const void * record, void * user);
int GuCliOnMsg300(const void * record, void * user);
int GuCliOnMemberUpdate(const void * record, void * user);
int GuCliOnMsg302(const void * record, void * user);
int GuCliOnMsg303(const void * record, void * user);
int GuCliOnMsg304(const void * record, void * user);
int GuCliOnMsg305(const void * record, void * user);
int GuCliOnGuildText(const void * record, void * user);
int GuCliOnMsg307(const void * record, void * user);
int GuCliOnGuildLeftB(const void * record, void * user);
int GuCliOnError(const void * record, void * user);
int GuCliOnMsg310(const void * record, void * user);
int GuCliOnMsg311(const void * record, void * user);

constexpr unsigned GUCLI_PROP_SLOT = 15;
constexpr uint32_t GUCLI_KEY_BYTES = 16;
constexpr uint32_t GUCLI_GUILD_NAME_UNITS = 32;
constexpr uint32_t GUCLI_TAG_UNITS = 5;
constexpr uint32_t GUCLI_CAPE_VALUES = 7;
constexpr uint32_t GUCLI_PERSON_NAME_UNITS = 20;
constexpr uint32_t GUCLI_MEMBER_TEXT_UNITS = 64;
constexpr uint32_t GUCLI_ANNOUNCEMENT_UNITS = 256;
constexpr uint32_t GUCLI_NO_MAP = 877;
constexpr uint32_t GUCLI_HIGHEST_RANK = 5;
constexpr uint32_t GUCLI_ALLIANCE_LEADER_ROLE = 3;
constexpr uint32_t GUCLI_CATEGORIES = 6;
constexpr uint32_t GUCLI_INVITATION_KINDS = 3;
// Events kept until the events are cleared; later ones are dropped.
constexpr uint32_t GUCLI_MAX_EVENTS = 4096;

// Refusal reasons the client posts itself.
constexpr uint32_t GUCLI_REASON_NO_INVITATION = 17;
constexpr uint32_t GUCLI_REASON_RANK = 25;

// Guild flag bits.
constexpr uint32_t GUCLI_GUILD_ALLIED = 0x1;
constexpr uint32_t GUCLI_GUILD_FULL = 0x2;
constexpr uint32_t GUCLI_GUILD_FLAG4 = 0x4;
constexpr uint32_t GUCLI_GUILD_FLAGGED = 0x8;

enum : uint32_t {
    UI_MSG_GUILD_ALLIANCE_CHANGED    = 0x100000c6,  // the alliance record
    UI_MSG_GUILD_ALLIANCE_ENTRY      = 0x100000c7,  // a guild id
    UI_MSG_GUILD_ALLIANCE_CLEARED    = 0x100000c8,
    UI_MSG_GUILD_CHANGED             = 0x100000c9,  // GuCliGuildNotice
    UI_MSG_GUILD_CLEARED             = 0x100000ca,
    UI_MSG_GUILD_HALLS_CHANGED       = 0x100000cb,
    UI_MSG_GUILD_S287                = 0x100000cc,
    UI_MSG_GUILD_S288                = 0x100000cd,  // the rank
    UI_MSG_GUILD_INFO_FULL           = 0x100000ce,  // the guild id
    UI_MSG_GUILD_INFO                = 0x100000cf,  // the guild id
    UI_MSG_GUILD_S289                = 0x100000d0,  // the value
    UI_MSG_GUILD_EVENT_ADDED         = 0x100000d1,  // the event
    UI_MSG_GUILD_S293                = 0x100000d2,  // {faction, faction value}
    UI_MSG_GUILD_INVITATION_ADDED    = 0x100000d3,  // the invitation
    UI_MSG_GUILD_INVITATION_REMOVED  = 0x100000d4,  // the invitation id
    UI_MSG_GUILD_S297                = 0x100000d5,  // {guild id, level}
    UI_MSG_GUILD_MEMBER_ADDED        = 0x100000d6,  // the member
    UI_MSG_GUILD_MEMBER_REMOVED      = 0x100000d7,  // the member id
    UI_MSG_GUILD_MEMBER_UPDATED      = 0x100000d8,  // GuCliMemberNotice
    UI_MSG_GUILD_S305                = 0x100000d9,  // the map
    UI_MSG_GUILD_S306                = 0x100000da,  // GuCliAnnouncementNotice
    UI_MSG_GUILD_S296                = 0x100000db,  // the value
    UI_MSG_GUILD_S307                = 0x100000dc,  // the value
    UI_MSG_GUILD_ERROR               = 0x100000dd,  // {token, reason}
    UI_MSG_GUILD_S311                = 0x100000de,
};

namespace GuildClient {

using Key = uint8_t[GUCLI_KEY_BYTES];

struct AllianceGuild {
    uint32_t guildId = 0;
    uint32_t value = 0;
    uint32_t role = 0;
    Key      key{};
};

struct GuildHall {
    uint32_t value1 = 0;
    uint32_t kind = 0;
    uint32_t value2 = 0;
    wchar_t  name[GUCLI_GUILD_NAME_UNITS + 1]{};
    wchar_t  tag[GUCLI_TAG_UNITS + 1]{};
    uint32_t cape[GUCLI_CAPE_VALUES]{};
    uint32_t map = 0;
};

struct Member {
    wchar_t  name[GUCLI_PERSON_NAME_UNITS + 1]{};
    wchar_t  displayName[GUCLI_PERSON_NAME_UNITS + 1]{};
    wchar_t  secondName[GUCLI_PERSON_NAME_UNITS + 1]{};
    wchar_t  text[GUCLI_MEMBER_TEXT_UNITS + 1]{};
    uint32_t valueA = 0;
    uint32_t changedAt = 0;
    uint32_t valueB = 0;
    uint32_t category = 0;
    uint32_t valueC = 0;
    uint32_t id = 0;
};

struct Invitation {
    wchar_t  guildName[GUCLI_GUILD_NAME_UNITS + 1]{};
    wchar_t  tag[GUCLI_TAG_UNITS + 1]{};
    wchar_t  inviter[GUCLI_GUILD_NAME_UNITS + 1]{};
    uint32_t value2 = 0;
    uint32_t receivedAt = 0;
    uint32_t value1 = 0;
    uint32_t id = 0;
    uint32_t kind = 0;
    Key      key{};
};

struct Event {
    uint32_t value = 0;
    wchar_t  text[GUCLI_MEMBER_TEXT_UNITS + 1]{};
    uint32_t index = 0;
};

} // namespace GuildClient

struct GuCliGuildNotice {
    const wchar_t * name;
    const wchar_t * tag;
    uint32_t        cape[GUCLI_CAPE_VALUES];
};

struct GuCliMemberNotice {
    const GuildClient::Member * member;
    uint32_t                    previousChangedAt;
    uint32_t                    previousValueC;
};

struct GuCliAnnouncementNotice {
    const wchar_t * text;
    const wchar_t * author;
};

bool   GuCliRegisterContextSlot();
void * GuCliContextCreate();
void   GuCliContextDestroy(void * context);

// The own guild and the guild table; a guild argument of 0 means the own guild.
uint32_t        GuCliGetOwnGuildId();
uint32_t        GuCliGetRank();
const uint8_t * GuCliGetOwnGuildKey();
uint32_t        GuCliIsGuildDataReady();
const wchar_t * GuCliGetInstanceNameIfSet();
const wchar_t * GuCliGetAnnouncement();
const wchar_t * GuCliGetAnnouncementAuthor();
uint32_t        GuCliGetGuildHallMapId();
uint32_t        GuCliGetPeakValue();
uint32_t        GuCliGetGuildTableHead();
const wchar_t * GuCliGuildGetName(uint32_t guild);
const wchar_t * GuCliGuildGetTag(uint32_t guild);
uint32_t        GuCliGuildGetLevel(uint32_t guild);
const uint32_t * GuCliGuildGetCape(uint32_t guild);
void            GuCliGuildGetFaction(uint32_t guild, uint32_t * faction, uint32_t * value);
uint32_t        GuCliGuildGetValueA(uint32_t guild);
uint32_t        GuCliGuildGetValueB(uint32_t guild);
uint32_t        GuCliGuildGetValueC(uint32_t guild);
uint32_t        GuCliGuildGetOptions(uint32_t guild);
bool            GuCliGuildIsAllied(uint32_t guild);
bool            GuCliGuildHasFlag4(uint32_t guild);
// Bit 0 of the flags word before its cape record.
bool            GuCliGuildHasCapeFlag(uint32_t guild);

// The alliance and the halls.
uint32_t        GuCliGetAllianceLeader();
bool            GuCliIsAllianceLeader();
const uint8_t * GuCliGetAllianceGuildKey(uint32_t guild);
uint32_t        GuCliGetAllianceGuildRole(uint32_t guild);
// Word 8 of the guild's alliance entry: its role.
inline uint32_t GuCliGetAllianceGuildValue(uint32_t guild) { return GuCliGetAllianceGuildRole(guild); }
const GuildClient::AllianceGuild * GuCliNextAllianceGuild(const GuildClient::AllianceGuild * previous);
void            GuCliGetFactionStanding(uint32_t * faction, uint32_t * total);
const GuildClient::GuildHall * GuCliFindGuildHall(uint32_t map);
uint32_t        GuCliGetGuildHallCount();

// Members, invitations and events.
const GuildClient::Member *     GuCliGetMember(uint32_t id);
const GuildClient::Member *     GuCliNextMember(uint32_t * cursor);
// Members of category 0..2 (the pending ones; 3..5 are the guild's own).
constexpr uint32_t              GUCLI_PENDING_CATEGORIES = 3;
uint32_t                        GuCliGetCategoryCount(uint32_t category);
uint32_t                        GuCliGetMemberTotal();
const GuildClient::Invitation * GuCliGetInvitation(uint32_t id);
const uint8_t *                 GuCliGetInvitationKey(uint32_t id);
uint32_t                        GuCliGetInvitationCount(uint32_t kind);
const GuildClient::Invitation * GuCliNextInvitation(uint32_t * cursor);
const GuildClient::Event *      GuCliGetEvent(uint32_t index);

void GuCliClear();
void GuCliReset();
void GuCliForgetOwnGuild();

// Requests: each carries the caller's token, which a refusal echoes.
void GuCliRequest186(const wchar_t * name, uint32_t token);
void GuCliRequest187(const wchar_t * name, uint32_t token);
void GuCliInviteKind0(const wchar_t * name, uint32_t token);
void GuCliInviteMember(const wchar_t * name, uint32_t token);
void GuCliInviteGuest(const wchar_t * name, uint32_t token);
void GuCliInviteAccept(uint32_t invitation, uint32_t token);
void GuCliInviteDecline(uint32_t invitation, uint32_t token);
void GuCliRequest191(const wchar_t * name, uint32_t token);
void GuCliRequest192(uint32_t value, uint32_t token);
void GuCliRequest193(const wchar_t * name, uint32_t token);
void GuCliRequest195(uint32_t token);
void GuCliRequest196(const wchar_t * name, uint32_t token);
void GuCliSetAnnouncement(const wchar_t * text, uint32_t token);
void GuCliRequest198Kind0(const wchar_t * name, uint32_t token);
void GuCliRequest198Kind2(const wchar_t * name, uint32_t token);

#ifdef OV_DEV
// The model as text, for tests.
std::string GuCliDevDump();
#endif
