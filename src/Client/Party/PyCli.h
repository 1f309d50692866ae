// The party client: the own party, the parties the server described, the open battles, the
// request state and the party search board. Fed by the game server's party messages, it sends
// the party requests and announces every change with a notification.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Handlers of the party messages: each takes the decoded record and the parser's user value and
// returns non-zero to keep the connection.
int PyCliOnOwnPartySet(const void * record, void * user);
int PyCliOnPartyListAdd(const void * record, void * user);
int PyCliOnPartyListClear(const void * record, void * user);
int PyCliOnPartyListAddQuiet(const void * record, void * user);
int PyCliOnPartyListRefresh(const void * record, void * user);
int PyCliOnPartyListRemove(const void * record, void * user);
int PyCliOnRequestRefused(const void * record, void * user);
int PyCliOnStateFlag40Set(const void * record, void * user);
int PyCliOnStateFlag40Clear(const void * record, void * user);
int PyCliOnMsg448(const void * record, void * user);
int PyCliOnRequestRefusedB(const void * record, void * user);
int PyCliOnMsg450(const void * record, void * user);
int PyCliOnMsg451(const void * record, void * user);
int PyCliOnMsg452(const void * record, void * user);
int PyCliOnMsg453(const void * record, void * user);
int PyCliOnMsg454(const void * record, void * user);
int PyCliOnMsg455(const void * record, void * user);
int PyCliOnMsg456(const void * record, void * user);
int PyCliOnMsg457(const void * record, void * user);
int PyCliOnMsg458(const void * record, void * user);
int PyCliOnMsg459(const void * record, void * user);
int PyCliOnMsg460(const void * record, void * user);
int PyCliOnMsg461(const void * record, void * user);
int PyCliOnMsg462(const void * record, void * user);
int PyCliOnMsg463(const void * record, void * user);
int PyCliOnMsg464(const void * record, void * user);
int PyCliOnMsg465(const void * record, void * user);
int PyCliOnMsg466(const void * record, void * user);
int PyCliOnMsg467(const void * record, void * user);
int PyCliOnMsg468(const void * record, void * user);
int PyCliOnMsg469(const void * record, void * user);
int PyCliOnMsg470(const void * record, void * user);
int PyCliOnMsg471(const void * record, void * user);
int PyCliOnMsg472(const void * record, void * user);
// Also the mission group's message 417.
int PyCliOnMsg473(const void * record, void * user);
int PyCliOnMsg474(const void * record, void * user);
int PyCliOnMsg475(const void * record, void * user);
int PyCliOnMsg476(const void * record, void * user);
int PyCliOnMsg477(const void * record, void * user);
int PyCliOnMsg478(const void * record, void * user);
int PyCliOnMsg479(const void * record, void * user);
int PyCliOnMsg480(const void * record, void * user);
int PyCliOnMsg481(const void * record, void * user);
int PyCliOnMsg482(const void * record, void * user);
int PyCliOnMsg483(const void * record, void * user);
int PyCliOnMsg484(const void * record, void * user);
int PyCliOnMsg485(const void * record, void * user);
int PyCliOnMsg487(const void * record, void * user);
int PyCliOnMsg488(const void * record, void * user);
int PyCliOnMsg489(const void * record, void * user);
int PyCliOnMsg490(const void * record, void * user);
int PyCliOnMsg491(const void * record, void * user);

constexpr unsigned PYCLI_PROP_SLOT = 19;
constexpr uint32_t PYCLI_HENCHMAN_NAME_UNITS = 20;
constexpr uint32_t PYCLI_BATTLE_NAME_UNITS = 32;
constexpr uint32_t PYCLI_SEARCH_TEXT_UNITS = 32;
constexpr uint32_t PYCLI_SEARCH_NAME_UNITS = 20;

// Refusal reasons: no refusal, a request is pending, the state forbids it, not in a party.
constexpr uint32_t PYCLI_REASON_NONE = 80;
constexpr uint32_t PYCLI_REASON_PENDING = 2;
constexpr uint32_t PYCLI_REASON_FORBIDDEN = 42;
constexpr uint32_t PYCLI_REASON_NO_PARTY = 55;

// State flag bits.
constexpr uint32_t PYCLI_STATE_PENDING_ENTER  = 0x001;
constexpr uint32_t PYCLI_STATE_PENDING_170    = 0x002;
constexpr uint32_t PYCLI_STATE_PENDING_TRAVEL = 0x004;
constexpr uint32_t PYCLI_STATE_PENDING        = 0x007;
constexpr uint32_t PYCLI_STATE_ENTRY          = 0x008;
constexpr uint32_t PYCLI_STATE_READY          = 0x010;
constexpr uint32_t PYCLI_STATE_477            = 0x020;
constexpr uint32_t PYCLI_STATE_BATTLE_LIST    = 0x040;
constexpr uint32_t PYCLI_STATE_IN_PARTY       = 0x080;
constexpr uint32_t PYCLI_STATE_474            = 0x100;

enum : uint32_t {
    UI_MSG_PARTY_S473                      = 0x100000a8,  // {text}
    UI_MSG_PARTY_CHANGED                   = 0x10000112,  // the party id as received
    UI_MSG_PARTY_MEMBER_UPDATED            = 0x10000113,  // PyCliPairNotice {player, agent}
    UI_MSG_TOURNAMENT_OR_PARTY_LIST_CHANGED = 0x10000114,
    UI_MSG_PARTY_115                       = 0x10000115,  // PyCliReasonNotice
    UI_MSG_PARTY_FLAG40_CHANGED            = 0x10000116,  // 1 or 0
    UI_MSG_PARTY_REQUEST_REFUSED           = 0x10000117,  // PyCliReasonNotice
    UI_MSG_PARTY_S451                      = 0x10000118,
    UI_MSG_PARTY_S452                      = 0x10000119,  // PyCliEntryNotice
    UI_MSG_PARTY_S453                      = 0x1000011a,  // PyCliPairNotice {party, agent}
    UI_MSG_PARTY_S454                      = 0x1000011b,
    UI_MSG_PARTY_S455                      = 0x1000011c,  // PyCliEntryNotice
    UI_MSG_PARTY_S456                      = 0x1000011d,  // PyCliHeroRemovedNotice
    UI_MSG_PARTY_S458                      = 0x1000011e,
    UI_MSG_PARTY_S457                      = 0x1000011f,
    UI_MSG_PARTY_120                       = 0x10000120,
    UI_MSG_PARTY_S464                      = 0x10000121,  // PyCliEntryNotice
    UI_MSG_PARTY_S467                      = 0x10000122,
    UI_MSG_PARTY_S465                      = 0x10000123,
    UI_MSG_PARTY_S468                      = 0x10000124,
    UI_MSG_PARTY_S466                      = 0x10000125,
    UI_MSG_PARTY_S469                      = 0x10000126,  // PyCliPairNotice {party, player}
    UI_MSG_PARTY_S470                      = 0x10000127,
    UI_MSG_PARTY_LOCK_CHANGED              = 0x10000128,  // 1 or 0
    UI_MSG_PARTY_S474                      = 0x10000129,
    UI_MSG_PARTY_12A                       = 0x1000012a,  // PyCliReasonNotice
    UI_MSG_PARTY_12B                       = 0x1000012b,  // PyCliTextNotice
    UI_MSG_PARTY_PENDING_RECORD            = 0x1000012c,  // PyCliPendingRecord
    UI_MSG_PARTY_S477                      = 0x1000012d,
    UI_MSG_PARTY_S478                      = 0x1000012e,  // 1 or 0
    UI_MSG_PARTY_12F                       = 0x1000012f,  // PyCliPairNotice {party, list change}
    UI_MSG_PARTY_S479                      = 0x10000130,  // PyCliPairNotice {party, value}
    UI_MSG_PARTY_SEARCH_ADDED              = 0x10000131,  // the entry
    UI_MSG_PARTY_S483                      = 0x10000132,
    UI_MSG_PARTY_S484                      = 0x10000133,
    UI_MSG_PARTY_SEARCH_CHANGED            = 0x10000134,  // PyCliSearchNotice
    UI_MSG_PARTY_S480                      = 0x10000135,
    UI_MSG_PARTY_136                       = 0x10000136,
    UI_MSG_PARTY_S480_137                  = 0x10000137,
    UI_MSG_PARTY_138                       = 0x10000138,  // PyCliResultNotice
    UI_MSG_PARTY_MINION_ADDED              = 0x10000139,  // PyCliPairNotice {party, agent}
    UI_MSG_PARTY_MINION_REMOVED            = 0x1000013a,  // PyCliPairNotice {party, agent}
    UI_MSG_PARTY_S491                      = 0x1000013c,  // PyCliReasonNotice {result, text}
};

namespace PartyClient {

constexpr uint32_t MEMBER_FLAG_467 = 0x1;
constexpr uint32_t MEMBER_FLAG_OPTION = 0x2;
constexpr uint32_t MEMBER_FLAG_466 = 0x4;

struct Member {
    uint32_t player;
    uint32_t agent;   // 0 until the character client reports it
    uint32_t flags;
};

struct Henchman {
    uint32_t agent;
    wchar_t  name[PYCLI_HENCHMAN_NAME_UNITS];
    uint32_t valueA;
    uint32_t valueB;
};

struct Hero {
    uint32_t agent;
    uint32_t owner;   // player number
    uint32_t heroId;
    uint32_t zero[2];
    uint32_t value;
};

struct MemberSlot {
    uint32_t position;
    uint32_t kind;   // 0 player, 1 agent
    uint32_t key;    // player number or agent
};

struct BattleEntry {
    uint32_t id;
    uint32_t kind;
    wchar_t  name[PYCLI_BATTLE_NAME_UNITS];
    uint32_t value1;
    uint32_t value2;
    uint32_t tournament;   // 0: none
};

struct SearchEntry {
    uint32_t id;
    uint32_t valueE, valueF;
    uint32_t valueA, valueB;
    uint32_t valueC, valueD;
    wchar_t  text[PYCLI_SEARCH_TEXT_UNITS];
    wchar_t  name[PYCLI_SEARCH_NAME_UNITS];
    uint32_t valueG, valueH, valueI, valueJ;
};

} // namespace PartyClient

// Notification payloads (they live only during the broadcast). One-value payloads are the
// address of a uint32_t; empty ones a null record.
struct PyCliPairNotice {
    uint32_t first;
    uint32_t second;
};

// {P', entry}: the party (0 for the own one) and the member, henchman or hero entry.
struct PyCliEntryNotice {
    uint32_t     party;
    const void * entry;
};

struct PyCliHeroRemovedNotice {
    uint32_t party;
    uint32_t agent;
    uint32_t owner;
    uint32_t heroId;
};

struct PyCliReasonNotice {
    uint32_t         reason;
    const uint16_t * text;
};

struct PyCliResultNotice {
    uint32_t         reason;
    uint32_t         result;
    const uint16_t * text;
};

struct PyCliTextNotice {
    const wchar_t * text;
    uint32_t        flag;
    uint32_t        value;
};

struct PyCliPendingRecord {
    uint32_t         valueCount;
    const uint32_t * values;
    uint32_t         tripleCount;
    const uint32_t * triples;   // three words each
};

struct PyCliSearchNotice {
    const PartyClient::SearchEntry * entry;
    uint32_t                         mask;
};

// The context (property slot 19).
bool   PyCliRegisterContextSlot();
void * PyCliContextCreate();
void   PyCliContextDestroy(void * context);
// Drops the parties, battles, search entries and the pending record at the end of a session.
void   PyCliReset();

// Queries; a party argument of 0 means the own party, an absent party answers null or 0.
uint32_t PyCliGetOwnPartyId();
bool     PyCliIsInParty();
bool     PyCliIsPartyFlag4();
bool     PyCliIsPartyFlag6();
bool     PyCliIsPartyFlag8();
bool     PyCliIsLocked();
bool     PyCliHasPendingTravel();
bool     PyCliIsEntered();
uint32_t PyCliPartyGetFlags(uint32_t party);
const PartyClient::Member *     PyCliPartyGetMember(uint32_t party, uint32_t index);
uint32_t                        PyCliPartyGetMemberCount(uint32_t party);
const PartyClient::Henchman *   PyCliPartyGetHenchman(uint32_t party, uint32_t index);
uint32_t                        PyCliPartyGetHenchmanCount(uint32_t party);
const PartyClient::Hero *       PyCliPartyGetHero(uint32_t party, uint32_t index);
uint32_t                        PyCliPartyGetHeroCount(uint32_t party);
const uint32_t *                PyCliPartyGetMinion(uint32_t party, uint32_t index);
uint32_t                        PyCliPartyGetMinionCount(uint32_t party);
const PartyClient::MemberSlot * PyCliPartyGetSlot(uint32_t party, uint32_t index);
const PartyClient::MemberSlot * PyCliPartyFindSlotByAgent(uint32_t party, uint32_t agent);
const PartyClient::MemberSlot * PyCliPartyFindSlotByPlayer(uint32_t party, uint32_t player);
bool     PyCliPartyFindMember(uint32_t party, uint32_t player, uint32_t * index);
bool     PyCliPartyFindHenchman(uint32_t party, uint32_t agent, uint32_t * index);
bool     PyCliPartyFindHero(uint32_t party, uint32_t agent, uint32_t * owner);
// Whether the agent, the agent's henchman name, or player n belongs to the party.
bool     PyCliPartyHasAgent(uint32_t party, uint32_t agent);
bool     PyCliPartyHasName(uint32_t party, const wchar_t * name);
bool     PyCliPartyLookupHelper(uint32_t party, uint32_t player);
// The player must be a member of a present party.
bool     PyCliMemberHasOption(uint32_t party, uint32_t player);
// n from the newest arrival of the own party (which must exist); null past the end.
const PartyClient::Member * PyCliGetArrivedMember(uint32_t n);
bool     PyCliIsInvitedBy(uint32_t player);
void     PyCliCollectInvitations(std::vector<uint32_t> * ids);
void     PyCliCollectRequests(std::vector<uint32_t> * ids);
// The next visible battle entry at or after the cursor, which moves past it; null at the end.
const PartyClient::BattleEntry * PyCliGetParty(uint32_t * cursor);
const PartyClient::BattleEntry * PyCliGetPartyById(uint32_t id);

// The character client's operations.
void PyCliSetMemberAgent(uint32_t player, uint32_t agent);
void PyCliAddMinion(uint32_t party, uint32_t agent);
void PyCliRemoveMinion(uint32_t party, uint32_t agent);

// Reason and travel result texts (encoded); a reason notification also goes to chat channel 10.
const uint16_t * PyCliReasonText(uint32_t reason);
const uint16_t * PyCliTravelResultText(uint32_t result);
void             PyCliPostReason(uint32_t message, uint32_t reason);

// Requests. Those needing the own party assert it; local refusals post a reason.
void PyCliEnterMission();
void PyCliEnterMissionAlt();
void PyCliRequestAction161();
void PyCliSetReady(uint32_t value);
void PyCliAcceptInvitation(uint32_t party);
void PyCliRequestAction164(uint32_t party);
void PyCliRejectInvitation(uint32_t party);
void PyCliRequestJoin(uint32_t id);
void PyCliInviteAgent(uint32_t agent);
void PyCliInviteByName(const wchar_t * name);
void PyCliRequestAction169();
void PyCliRequestAction170();
void PyCliRequestAction171(uint32_t entry, const wchar_t * text);
void PyCliRequestByKey(uint32_t tournament);
void PyCliTravel(uint32_t map, uint32_t district, uint32_t value);
void PyCliTravelToOutpost(uint32_t value);
void PyCliRequestAction174();
void PyCliKickMember(uint32_t member);
void PyCliLeaveParty(uint32_t value);
void PyCliRequest178();
void PyCliSetPlayerFlag(uint32_t value);
void PyCliRequest184(uint32_t map, uint32_t a, uint32_t b, uint32_t c, uint32_t value);
// Requests 183 and 185 go out unguarded through their senders, PyCliSendRequest183 and 185.

// The party search board.
const PartyClient::SearchEntry * PyCliSearchGetEntry(uint32_t id);
const PartyClient::SearchEntry * PyCliSearchNextEntry(uint32_t * cursor);
uint32_t PyCliSearchGetOwnId();
bool     PyCliSearchHasBitA(uint32_t id);
bool     PyCliSearchHasBitB(uint32_t id);
void     PyCliSearchSend(uint32_t value, const wchar_t * text, uint32_t entry);
void     PyCliSearchRequest179(uint32_t id);
void     PyCliSearchRequest180(uint32_t id);
void     PyCliSearchRequest181(uint32_t value);

#ifdef OV_DEV
// The model as lines of text, for tests.
std::string PyCliDevDump();
#endif
