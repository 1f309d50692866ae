// The character client's model: the NPC and player tables with the identities of character
// agents, the per-agent records and states, morale, the observer, professions and scores. One
// context per thread, in property slot 11; the handlers of the character messages fill it.
#pragma once
#include "Client/CliCap.h"
#include "Client/Character/CharPool.h"
#include "Client/Character/CharCliSkillModel.h"
#include "Engine/Agent/Agent.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

constexpr unsigned CHARCLI_PROP_SLOT = 11;
// NPC entries and player numbers index their tables below this; the handlers refuse larger ones
// (player numbers travel as 16-bit fields in several messages).
constexpr uint32_t CHARCLI_TABLE_LIMIT = 1u << 16;
constexpr uint32_t CHARCLI_IDENTITY_NPC = 0x20000000;
constexpr uint32_t CHARCLI_IDENTITY_PLAYER = 0x30000000;
constexpr uint32_t CHARCLI_IDENTITY_INDEX = 0x0FFFFFFF;
constexpr uint32_t CHARCLI_WAYPOINTS = 8;
constexpr uint32_t CHARCLI_EQUIPMENT_SLOTS = 9;
constexpr uint32_t CHARCLI_WEAPON_NONE = 46;
constexpr uint32_t CHARCLI_WEAPON_CARRIED = 6;  // an item carried in the hands
constexpr uint32_t CHARCLI_PROFESSION_NONE = 11;
constexpr uint32_t CHARCLI_SCORE_ROWS = 32;
// Score rows hold fewer samples than this; messages that would make them longer are dropped.
constexpr uint32_t CHARCLI_SCORE_SAMPLE_LIMIT = 1u << 16;
constexpr uint32_t CHARCLI_TEXT_NO_AGENT = 3;
// The gender markers of a player's texts: one for a set sex field (or gender flag), one for a clear one.
constexpr uint32_t CHARCLI_TEXT_SEX_SET = 10;
constexpr uint32_t CHARCLI_TEXT_SEX_CLEAR = 11;
constexpr uint32_t CHARCLI_TEXT_PLAYER_NAME = 2729;
constexpr uint32_t CHARCLI_TEAM_ANIMAL = 0x616E696D;  // 'anim'
constexpr float    CHARCLI_TURN_RATE = 2.0943952f;     // radians per second at factor 1

// Score words waiting for their table message are capped; more are dropped until it comes.
constexpr uint32_t CHARCLI_SCORE_BUFFER_LIMIT = 1u << 18;
// Damage-monitor entries kept; later ones are dropped until message 187 clears the list.
constexpr uint32_t CHARCLI_DAMAGE_LIMIT = 1u << 16;
// Explored grids hold at most this many cells and arrive in at most this many bytes.
constexpr uint64_t CHARCLI_EXPLORE_CELL_LIMIT = 1u << 24;
constexpr uint32_t CHARCLI_EXPLORE_BYTE_LIMIT = 4u << 20;
// Map markers, location tags and bit numbers of the location and flag bits stay below this.
constexpr uint32_t CHARCLI_MAP_LIMIT = 1u << 16;
// Completed-quest bits stay below this quest id; higher ones are dropped.
constexpr uint32_t CHARCLI_QUEST_BIT_LIMIT = 1u << 16;
constexpr uint32_t CHARCLI_QUEST_VALUE_NONE = 877;
constexpr uint32_t CHARCLI_QUEST_OBJECTIVES = 0x1;
constexpr uint32_t CHARCLI_QUEST_UPDATED77 = 0x2;
constexpr uint32_t CHARCLI_ACTIVE_QUEST_CLEARED = 0xFFFFFFFF;
// Text pieces (messages 93, 128) and word lists grow up to these; more is dropped until consumed.
constexpr uint32_t CHARCLI_TEXT_BUFFER_LIMIT = 1u << 16;
constexpr uint32_t CHARCLI_WORD_LIST_LIMIT = 4096;
// Position sounds kept; a new one stops the oldest.
constexpr uint32_t CHARCLI_SOUND_LIMIT = 64;
constexpr uint32_t CHARCLI_SOUND_FADE_MS = 500;

// Notifications; payloads in the comments.
enum : uint32_t {
    UI_MSG_CHARACTER_REFRESH         = 0x10000007,  // data: the agent
    UI_MSG_CHAR_VALUES159            = 0x1000000C,  // CharCliNotice159
    UI_MSG_AGENT_INIT_REPORTING      = 0x10000013,  // data 0
    UI_MSG_CHAR_VALUES166            = 0x10000017,  // {value, pointer to the text}
    UI_MSG_CHAR_VALUE52              = 0x10000028,  // {pointer to the text}
    UI_MSG_PENDING_RECORD_CREATED    = 0x1000002A,  // data: the record
    UI_MSG_PENDING_RECORD_TEXT       = 0x1000002B,  // data: the record
    UI_MSG_PENDING_RECORD_VALUES     = 0x1000002C,  // data: the record
    UI_MSG_CHAR_VALUE107             = 0x10000034,  // {B, A * 0.2 as a float, A, 0}
    UI_MSG_CHAR_VALUE112             = 0x10000035,  // {value}
    UI_MSG_CHAR_EVENT131_0           = 0x10000040,  // sub-types 0-5 follow in order
    UI_MSG_CHAR_NOTICE213            = 0x10000052,  // CharCliListPair
    UI_MSG_SKILL_CAPTURE214          = 0x10000053,  // no payload
    UI_MSG_SKILLBAR_CHANGED          = 0x1000005E,  // {agent}
    UI_MSG_SKILL_PREFS               = 0x10000061,  // data: n
    UI_MSG_EFFECT_VALUES253          = 0x1000006C,  // {A, B}
    UI_MSG_CHAR_VALUES254            = 0x1000006D,  // {value, pointer to the data}
    UI_MSG_CHAR_VALUES69             = 0x10000070,  // {A, B}
    UI_MSG_CHAR_VALUES70             = 0x10000072,  // {A, B, C}
    UI_MSG_CHAR_RECORD71             = 0x10000073,  // {A, B, x, y, plane, 0}
    UI_MSG_CHAT_AGENT                = 0x1000007F,  // CharCliChatNotice95
    UI_MSG_CHAT_NAMED                = 0x10000080,  // CharCliChatNotice96
    UI_MSG_CHAT_PLAYER97             = 0x10000081,  // CharCliChatNotice97
    UI_MSG_MAP_EXPLORED              = 0x1000008E,  // no payload
    UI_MSG_MAP_MARKER_CHANGED        = 0x1000008F,  // data: the marker number
    UI_MSG_COMPASS146                = 0x1000009C,  // {A, B, C, pointer to the pairs}
    UI_MSG_COMPASS147                = 0x1000009D,  // {x, y, value}
    UI_MSG_MAP_POINT_SET             = 0x1000009F,  // {x, y, plane, 0}
    UI_MSG_NPC_INTERACTION           = 0x100000A1,  // data: CharCliNpcInteraction
    UI_MSG_CHAR_BIT130               = 0x100000A3,  // {value, n, bit}
    UI_MSG_DIALOG_SHOW               = 0x100000A4,  // CharCliDialogNotice
    UI_MSG_NPC_WINDOW_OPEN           = 0x100000B3,  // {kind, interaction agent, value, fresh, ...}
    UI_MSG_VENDOR_REPLY              = 0x100000B4,  // {A, B}
    UI_MSG_VENDOR_LIST133            = 0x100000B6,  // CharCliVendorList
    UI_MSG_VENDOR_QUOTE134           = 0x100000B7,  // CharCliVendorQuote
    UI_MSG_VENDOR_SKILLS226          = 0x100000B8,  // CharCliVendorSkills
    UI_MSG_VENDOR_NOTICE             = 0x100000B9,  // {A}
    UI_MSG_CHAR_BIT154               = 0x100000C0,  // {n, value}
    UI_MSG_PROGRESS_BITS_CHANGED     = 0x100000C5,  // no payload
    UI_MSG_VENDOR_UNLOCK207          = 0x100000BA,  // {15, A, B}
    UI_MSG_TRADER248                 = 0x100000BB,  // {A, B}
    UI_MSG_CHAR_TIMED122             = 0x100000DF,  // CharCliNotice122
    UI_MSG_CHAR_VALUE123             = 0x100000E0,  // {value}
    UI_MSG_CHAR_NOTICE185            = 0x10000146,  // {0, 0, 1}
    UI_MSG_DAMAGE_MONITOR_ADD        = 0x10000147,  // CharCliDamageNotice
    UI_MSG_DAMAGE_MONITOR_CLEAR      = 0x10000148,  // no payload
    UI_MSG_QUEST_ADDED               = 0x10000149,  // the quest payload
    UI_MSG_QUEST_TEXTS_CHANGED       = 0x1000014A,  // the quest payload
    UI_MSG_QUEST_ACTIVE_CLEARED      = 0x1000014B,  // no payload
    UI_MSG_QUEST_ACTIVE_CHANGED      = 0x1000014C,  // the quest payload
    UI_MSG_QUEST_REMOVED             = 0x1000014D,  // {quest id}
    UI_MSG_QUEST_UPDATE83            = 0x1000014E,  // the quest payload
    UI_MSG_QUEST_UPDATE77            = 0x1000014F,  // the quest payload
    UI_MSG_QUEST_VALUES78            = 0x10000150,  // CharCliOptionalEntry
    UI_MSG_CHAR_VALUES108            = 0x10000151,  // CharCliOptionalEntry
    UI_MSG_LOCATION152               = 0x10000152,  // CharCliLocationTags
    UI_MSG_LOCATION151               = 0x10000153,  // CharCliLocation151
    UI_MSG_EFFECT252                 = 0x10000154,  // CharCliOptionalEntry
    UI_MSG_MISSION_ADDED             = 0x10000155,  // CharCliMissionNotice
    UI_MSG_MISSION189                = 0x10000156,  // {mission id}
    UI_MSG_MISSION190                = 0x10000157,  // {mission id}
    UI_MSG_CHAR_VALUES193            = 0x10000158,  // CharCliNotice193
    UI_MSG_PLAYER_CHARACTER_SET      = 0x10000021,  // data: the player number
    UI_MSG_HENCHMAN_ADDED            = 0x10000036,  // {agent}
    UI_MSG_AGENT_DATA_REMOVED        = 0x10000037,  // {agent}
    UI_MSG_MORALE_CHANGED            = 0x10000047,  // {agent, value}
    UI_MSG_PLAYER_OBSERVE_CHANGED    = 0x10000048,  // data: a player number
    UI_MSG_PROFESSION_SECONDARY_BITS = 0x1000004D,  // {agent, bits}
    UI_MSG_PROFESSION_CHANGED        = 0x1000004E,  // {agent, primary, secondary}
    UI_MSG_OWN_ACTION_RESET          = 0x1000004F,  // no payload
    UI_MSG_PLAYER_TITLE_CHANGED      = 0x10000064,  // {n, value}
    UI_MSG_OBSERVED_PARTIES          = 0x1000010C,  // {count, pointer to the team codes}
    UI_MSG_SCORES_SET                = 0x10000159,  // no payload
    UI_MSG_SCORES_APPENDED           = 0x1000015A,  // {sample count}
    UI_MSG_HERO_ACTIVATED            = 0x10000038,  // data: the active entry
    UI_MSG_HERO_DATA_ADDED           = 0x10000039,  // data: the pool entry
    UI_MSG_HERO_COMMAND98            = 0x1000003A,  // data: the active entry
    UI_MSG_HERO_DEACTIVATED          = 0x1000003B,  // data: a copy of the removed active entry
    UI_MSG_HERO_DISABLED             = 0x1000003C,  // data: the pool entry
    UI_MSG_HERO_ENABLED              = 0x1000003D,  // data: the pool entry
    UI_MSG_HERO_UPDATE121            = 0x1000003E,  // data: the pool entry
    UI_MSG_HERO_COMMAND99            = 0x1000003F,  // data: the active entry
    UI_MSG_HERO_MOVE_TO_POINT        = 0x1000009E,  // {agent, x, y, point value, 0}
    UI_MSG_AGENT_NAME_CHANGED        = 0x1000001E,  // {agent, pointer to the name}
    UI_MSG_EFFECT_LIST148            = 0x10000046,  // {agent, value}
    UI_MSG_AGENT_VALUE_UPDATED       = 0x10000025,  // {agent, value}
    UI_MSG_CARRIED_ITEM_TAKEN        = 0x10000031,  // {agent, item}
    UI_MSG_EQUIPMENT_CHANGED         = 0x10000032,  // {agent}
    UI_MSG_HERO_VENDOR120            = 0x100000B5,  // {value, entry count, entries}
    UI_MSG_TITLES_CHANGED            = 0x10000065,  // data: the title number
    UI_MSG_POINT_COUNTER_CHANGED     = 0x10000066,  // data: the counter
    UI_MSG_FACTION_POINTS1           = 0x10000067,  // 1-4 follow in order; no payload
    UI_MSG_UNLOCK_BITS_CHANGED       = 0x1000006B,  // {mask, unlock word}
};

// Character flags of a record.
enum : uint32_t {
    CHARCLI_CHAR_HELD      = 0x01,
    CHARCLI_CHAR_OWN       = 0x02,
    CHARCLI_CHAR_AUTO_FACE = 0x04,
    CHARCLI_CHAR_NPC_10    = 0x08,
    CHARCLI_CHAR_NPC_20    = 0x10,
    CHARCLI_CHAR_NO_TURN   = 0x20,
    CHARCLI_CHAR_MINION    = 0x40,
};

// Control flags set by the server.
enum : uint32_t {
    CHARCLI_CONTROL_DEAD    = 0x10,
    CHARCLI_CONTROL_NO_MOVE = 0x100,
};

// Info flags (word 4 of the info).
enum : uint32_t {
    CHARCLI_INFO_PLAYER = 0x8,
    CHARCLI_INFO_5      = 0x100,
    CHARCLI_INFO_6      = 0x200,
    CHARCLI_INFO_4000   = 0x4000,
};

struct CharCliCharacterInfo {
    uint32_t words[8];

    uint32_t Look() const { return words[2]; }
    uint32_t Appearance() const { return words[3]; }
    uint32_t Flags() const { return words[4]; }
};
static_assert(sizeof(CharCliCharacterInfo) == 32);

struct CharCliNpcRecord {
    CharCliCharacterInfo  info{};
    std::vector<uint16_t> name;  // encoded, with its terminator; empty: none
    std::vector<uint32_t> composites;
};

struct CharCliPlayerRecord {
    AgentId               agent = 0;
    CharCliCharacterInfo  info{};
    std::vector<uint16_t> nameText;  // encoded
    std::wstring          name;
    uint32_t              observed = 0;
    uint32_t              title = 0;
    uint32_t              observerA = 0;
    uint32_t              observerB = 0;
    std::vector<uint32_t> watchers;
};

struct CharCliMinion {
    AgentId  agent;
    AgentId  owner;
    uint32_t identity;
};

struct CharCliAgentState {
    CharPool pools[3];
    uint32_t controlFlags = 0;

    CharCliAgentState();
};

constexpr uint32_t CHARCLI_COMPOSITE_WORDS = 5;

struct CharCliAgentExtra {
    std::wstring customName;  // encoded; empty: none
    uint32_t     lookOverride = 0;  // used while its top byte is non-zero
    uint32_t     compositeAppearance = 0;
    uint32_t     compositeItems[CHARCLI_COMPOSITE_WORDS] = {};  // low 16 bits: the ids
    uint32_t     compositeParts[CHARCLI_COMPOSITE_WORDS] = {};
    uint32_t     infoWord7 = 0;  // 0: none
};

struct CharCliEffectEntry {
    AgentId  agent;
    uint32_t value;
};

struct CharCliMapMarker {
    uint32_t     number = 0;  // 0: a free entry
    AgPosition   position{};
    uint32_t     a = 0, b = 0, c = 0;
    std::wstring text;
};

// The explored area: bit y * width + x of the words is cell (x, y).
struct CharCliExploreGrid {
    uint32_t              width = 0;
    uint32_t              height = 0;
    std::vector<uint32_t> words;
};

// A grid on its way in blocks (message 139, then 138 until `expected` bytes arrived).
struct CharCliExploreReception {
    bool                 awaiting = false;
    uint32_t             width = 0;
    uint32_t             height = 0;
    uint32_t             expected = 0;
    std::vector<uint8_t> bytes;  // received so far
};

struct CharCliLocationTag {
    uint32_t words[4];
};

// Location progress bit sets 1A, 1B, 2A, 2B and 5, in this order.
constexpr uint32_t CHARCLI_LOCATION_SETS = 5;

struct CharCliProfession {
    AgentId  agent;
    uint32_t primary;
    uint32_t secondary;
    uint32_t secondaryBits;
    uint32_t flag;
};

struct CharCliScoreEntry {
    uint32_t words[3];
};

// Text pieces joined into one encoded string; empty: nothing buffered.
struct CharCliTextBuffer {
    std::vector<uint16_t> units;  // with the terminator
    bool                  full = false;
};

struct CharCliWordList {
    std::vector<uint32_t> words;
    bool                  full = false;
};

// Message 49's record; the text points at the record's own copy.
struct CharCliPendingRecord {
    const wchar_t * text = nullptr;
    uint32_t        values[6] = {};
    uint32_t        zero = 0;
    std::wstring    copy;
};

struct CharCliDamageEntry {
    uint32_t     value;
    std::wstring name;
};

struct CharCliQuest {
    uint32_t     id = 0;
    uint32_t     flags = 0;
    std::wstring name;
    std::wstring description;
    std::wstring third;
    uint32_t     fourth = 0;
    AgPosition   marker{};
    uint32_t     value = 0;
    std::wstring objective1;
    std::wstring objective2;
};

struct CharCliMission {
    uint32_t     id;
    std::wstring text;
    uint32_t     flags;
};

// Query answers; texts live as long as their entry.
struct CharCliQuestText {
    const wchar_t * name;
    const wchar_t * description;
    uint32_t        flags;
};

struct CharCliQuestObjective {
    const wchar_t * objective1;
    const wchar_t * objective2;
    const wchar_t * third;
    uint32_t        fourth;
};

struct CharCliMissionEntry {
    const wchar_t * text;
    uint32_t        flags;
};

// Notification payloads (they live only during the broadcast).
struct CharCliLocation151 {
    uint32_t         zero;
    uint32_t         count;
    const uint32_t * entry;  // {4, A, C, B}
    uint32_t         f2;
    uint32_t         f1;
};

struct CharCliLocationTags {
    const wchar_t *            data;
    uint32_t                   count;
    const CharCliLocationTag * tags;
    uint32_t                   value;
};

struct CharCliMissionNotice {
    uint32_t        id;
    const wchar_t * text;
    uint32_t        flags;
};

struct CharCliOptionalEntry {  // count 0 or 1; the entry's first word is 4
    uint32_t         zero;
    uint32_t         count;
    const uint32_t * entry;
};

struct CharCliNotice122 {
    uint32_t        flags;
    const wchar_t * text;
    uint32_t        b;
    uint32_t        ms;
    uint32_t        c;
};

struct CharCliNotice159 {
    uint32_t        a;
    const wchar_t * b;
    const wchar_t * data;
    uint32_t        zero;
    uint32_t        c;
};

struct CharCliNotice193 {
    uint32_t        a;
    const wchar_t * first;
    uint32_t        b;
    const wchar_t * second;
    uint32_t        c;
};

struct CharCliDamageNotice {
    const wchar_t * name;
    uint32_t        value;
};

struct CharCliValueData {  // messages 146, 166 and 254: a value and a pointer to the message's data
    uint32_t     value;
    const void * data;
};

struct CharCliChatNotice97 {
    uint32_t         channel;
    const uint16_t * text;
    uint32_t         player;
};

struct CharCliChatNotice95 {
    uint32_t         channel;
    const uint16_t * text;
    const wchar_t *  data;
    uint32_t         agent;
    uint32_t         zero;
};

struct CharCliChatNotice96 {
    uint32_t         channel;
    const uint16_t * text;
    const wchar_t *  sender;
    const wchar_t *  data;
};

struct CharCliDialogNotice {
    uint32_t         one;
    uint32_t         agent;
    const uint16_t * text;
};

// A value and the first word list (133); with the second (134); with both counts (226).
struct CharCliVendorList {
    uint32_t         value;
    uint32_t         count;
    const uint32_t * words;
};

struct CharCliVendorQuote {
    uint32_t         value;
    uint32_t         count;
    const uint32_t * words;
    const uint32_t * words2;
};

struct CharCliVendorSkills {
    uint32_t         value;
    uint32_t         count;
    const uint32_t * words;
    uint32_t         count2;
    const uint32_t * words2;
};

// Message 213: the second list, then the first.
struct CharCliListPair {
    uint32_t         count2;
    const uint32_t * words2;
    uint32_t         count;
    const uint32_t * words;
};

// Message 198's window.
struct CharCliNpcWindowText {
    uint32_t         kind, agent, zero, fresh;
    float            scale;
    uint32_t         count;
    const uint32_t * words;
    const wchar_t *  data;
    uint32_t         first;
};

// Messages 200, 203 and 204: a list after the head (203 puts its value before the count).
struct CharCliNpcWindowList {
    uint32_t         kind, agent, value, fresh;
    uint32_t         count;
    const uint32_t * words;
};

struct CharCliNpcWindow203 {
    uint32_t         kind, agent, zero, fresh;
    uint32_t         value;
    uint32_t         count;
    const uint32_t * words;
};

struct CharCliNotice146 {
    uint32_t        a, b, c;
    const int32_t * pairs;
};

// Point counters: the UI shows `shown`; gains collect in `pending` until the flush.
constexpr uint32_t CHARCLI_POINT_COUNTERS = 15;
// Title and track numbers stay below this; larger ones are refused.
constexpr uint32_t CHARCLI_TITLE_LIMIT = 1u << 16;

struct CharCliPointCounter {
    uint32_t pending = 0;
    uint32_t shown = 0;
};

struct CharCliTitle {
    uint32_t              words[8] = {};  // word 1 non-zero while held
    std::vector<uint16_t> text1;          // encoded; empty: none
    std::vector<uint16_t> text2;
};

struct CharCliTitleTrack {
    uint32_t              rankFlags = 0;  // bit 0: the rank counts in tenths
    uint32_t              rankValue = 0;
    std::vector<uint16_t> name;
};

// Heroes active as agents (by agent id) and the player's hero pool (by hero id).
constexpr uint32_t CHARCLI_HERO_LOOK_PARTS = 5;
constexpr uint32_t CHARCLI_HERO_NAME = 20;  // with the terminator

struct CharCliHeroEntry {
    uint32_t hero;
    AgentId  agent;
    uint32_t inventoryId;
    uint32_t aiMode;
    float    pointX, pointY;  // both +infinity until the first move-to point
    uint32_t pointValue;
    uint32_t reserved;
    AgentId  target;
};

struct CharCliHeroPoolEntry {
    uint32_t hero;
    AgentId  agent;  // 0 while not active
    uint32_t level;
    uint32_t primary;
    uint32_t secondary;
    uint32_t modelFile;
    uint32_t modelWord;
    uint32_t sex;
    uint32_t flags;  // bit 0: disabled
    uint32_t look;   // 0: its own look, else the stored one below
    uint32_t parts[CHARCLI_HERO_LOOK_PARTS];
    uint32_t colours[CHARCLI_HERO_LOOK_PARTS];
    wchar_t  name[CHARCLI_HERO_NAME];
};

class CCharCliCharacter;
struct CharCliContext;
struct HandleRec;

// Ranks the teams seen in observer mode every 5 s.
class CCharCliObserver : public CAgTimerObject {
public:
    CCharCliObserver() : CAgTimerObject(0) {}
    void OnTimer() override;

    struct Party {
        float    score;
        uint32_t team;
    };
    std::vector<Party> parties;
    uint32_t           tickFlags = 0;
    uint32_t           tickDue = 0;
    AgentId            agent = 0;
    uint32_t           marker = 0;
};

struct CharCliContext {
    std::vector<uint32_t>                 scoreBuffer;
    CCliCap                               scoreBufferCap;
    std::unique_ptr<CharCliPendingRecord> pendingRecord;
    std::vector<uint32_t>                 downloads;  // sorted
    std::vector<CharCliDamageEntry>       damage;
    CCliCap                               damageCap;
    std::vector<HandleRec *>              sounds;     // in start order
    std::vector<uint32_t>                 seenBits;   // no message fills it
    uint32_t                              formationValue = 0;
    uint32_t                              value124 = 0;
    uint32_t                              value125 = 0;
    uint32_t                              effectValues[2] = {};
    CharCliTextBuffer                     chatText;
    CharCliTextBuffer                     dialogText;
    CharCliWordList                       wordLists[2];
    std::vector<CharCliQuest>             quests;  // by id
    std::vector<uint32_t>                 questDoneBits;
    uint32_t                              activeQuest = 0;
    std::vector<CharCliMission>           missions;  // by id
    CharCliExploreGrid                    exploreGrid;
    CharCliExploreReception               exploreReception;
    AgPosition                            mapPoint{};
    std::vector<uint32_t>                 locationBits[CHARCLI_LOCATION_SETS];
    std::vector<CharCliLocationTag>       locationTags;
    std::vector<uint32_t>                 flagBits;
    std::vector<CharCliAgentState>        agentStates;
    std::vector<CharCliMinion>            minions;  // by agent id
    std::vector<CCharCliCharacter *>      characters;
    std::vector<AgentId>                  henchmen;  // sorted
    std::unordered_map<AgentId, int32_t>  morale;
    CCharCliObserver                      observer;
    uint32_t                              ownPlayer = 0;
    CCharCliCharacter *                   ownCharacter = nullptr;
    std::vector<uint16_t>                 ownNameOverride;  // with its terminator; empty: none
    bool                                  hasOwnNameOverride = false;
    AgPosition                            pendingClick{};
    uint32_t                              ownTeam = 0;
    std::vector<CharCliProfession>        professions;  // by agent id
    CharCliSkillTables                    skills;       // attributes, buffs, pets, skill bars
    std::vector<CharCliScoreEntry>        scores[CHARCLI_SCORE_ROWS];
    uint32_t                              scoreSamples = 0;
    std::vector<CharCliAgentExtra>        agentExtras;
    std::vector<CharCliMapMarker>         mapMarkers;
    std::vector<CharCliNpcRecord>         npcs;
    std::vector<CharCliPlayerRecord>      players;
    CharCliPointCounter                   counters[CHARCLI_POINT_COUNTERS];
    uint32_t                              counterFlushPending = 0;
    uint32_t                              factionPoints[4] = {};
    uint32_t                              unlockBits = 0;
    std::vector<CharCliTitle>             titles;
    std::vector<CharCliTitleTrack>        titleTracks;  // kept over a reset
    std::vector<CharCliHeroEntry>         heroes;       // by agent id
    std::vector<CharCliHeroPoolEntry>     heroPool;     // by hero id
    std::vector<CharCliEffectEntry>       effectList;  // one entry per agent, unordered
    uint32_t                              viewAction[5] = {};  // W1-W5 of the pending view action
    uint32_t                              barArgument = 0;
    AgentId                               creationAgent = 0;
    AgPosition                            ownReported{};  // the own position last sent (request 77)
};

// The character record of an agent of kind 1.
class CCharCliCharacter : public CAgTimerObject {
public:
    CCharCliCharacter(CharCliContext * context, AgentId agent, uint32_t identity);
    ~CCharCliCharacter() override;
    void OnTimer() override;

    void OnEvent(const AgEvent * event);
    uint32_t MoveByDirection(const AgPosition & position, AgVector direction, AgVector move, uint32_t mode);
    uint32_t MoveToPoint(const AgPosition & point);
    void Steer(float input);
    void Stop();
    void ResetAction();
    void SetSteerDirection(AgVector vector);
    void SetAutoFace(bool on);
    void SetControlFlags(uint32_t flags);
    void ApplyValue(uint32_t type, uint32_t value, uint32_t extra);
    void ApplyState(uint32_t type, uint32_t value);
    void SetEquipment(uint32_t slot, uint32_t item);

    bool IsOwn() const;
    uint32_t EffectiveIdentity() const { return identityOverride ? identityOverride : identity; }

    AgentId    agent;
    uint32_t   identity;
    uint32_t   identityOverride = 0;
    uint32_t   compositeMask = 0;
    uint32_t   equipment[CHARCLI_EQUIPMENT_SLOTS] = {};
    uint32_t   weaponType = CHARCLI_WEAPON_NONE;
    AgVector   steering{};
    AgVector   lastMove{};
    uint32_t   lastFacingMode = 1;
    uint32_t   legFacingMode = 1;
    uint32_t   flags = 0;
    uint32_t   moveToken = 0;
    float      speedFactor = 1.0f;
    AgPosition waypoints[CHARCLI_WAYPOINTS];
    AgPosition focus;
    float      steeringInput = 0.0f;
    float      lastTurnAngle = 0.0f;
    float      lastTurnFactor = 0.0f;
    uint32_t   controlFlags = 0;
    uint32_t   tickFlags = 0;
    uint32_t   steerDue = 0;
    uint32_t   syncDue = 0;
    uint32_t   focusTime = 0;
    uint32_t   velocityTime = 0;
    uint32_t   actionValue = 0;

private:
    void OnCreated();
    void OnRemoved();
    void OnOwnerFlags(uint32_t bits);
    void OnArrived(uint32_t token);
    void ClearWaypoints();
    void TakeWaypoints(const AgPosition points[], uint32_t first, uint32_t count);
    void ArmSteer();
    void ArmSync();
    void NoteVelocity();
    void RunSteer();
    void RunSync();
    void Schedule();
    void SendTurn(float angle, float factor);

    CharCliContext * m_context;
};

// Context.
bool             CharCliRegisterContextSlot();
void *           CharCliContextCreate();
void             CharCliContextInit(CharCliContext * context);
void             CharCliContextDestroy(void * context);
void             CharCliContextReset();
CharCliContext * CharCliGetContext();
void             CharCliCharacterFactory(AgentId id, uint32_t identity, uint32_t reserved, AgKindEventFn * callback,
                                         void ** record);
void             CharCliCharacterOnEvent(const AgEvent * event);

// Message table queries.
const CharCliPendingRecord * CharCliGetPendingRecord();
uint32_t CharCliGetFormationValue();
uint32_t CharCliGetValue124();
uint32_t CharCliGetEffectValue1();
uint32_t CharCliGetEffectValue2();
// {name, value} of the entry at the iterator and true; at the end zeroed and false.
bool     CharCliDamageMonitorEnum(uint32_t * iterator, CharCliDamageNotice * out);
// The quest log, the missions and the henchmen. Ids from callers must be in their lists.
uint32_t CharCliQuestEnum(uint32_t * iterator);  // the next quest id, -1 at the end
const std::vector<uint32_t> & CharCliGetQuestDoneBits();
void     CharCliQuestGetText(uint32_t quest, CharCliQuestText * out);
bool     CharCliQuestGetObjective(uint32_t quest, CharCliQuestObjective * out);
bool     CharCliQuestGetActiveMarker(uint32_t * quest, AgPosition * marker, uint32_t * value);
void     CharCliQuestClearActive();
void     CharCliQuestSendRequest18(uint32_t quest);
void     CharCliQuestSendRequest19(uint32_t quest);
void     CharCliQuestSetActive(uint32_t quest);
uint32_t CharCliMissionEnum(uint32_t * iterator);  // the next mission id, -1 at the end
void     CharCliMissionGetEntry(uint32_t mission, CharCliMissionEntry * out);
AgentId  CharCliHenchmanEnum(uint32_t * iterator);  // the next henchman, 0 at the end
// Map knowledge.
void     CharCliGetExploreGridSize(uint32_t * width, uint32_t * height);
const std::vector<uint32_t> & CharCliGetExploreGrid();
// {number, position (4 words), A, B, C, text} of the next used marker; false at the end.
bool     CharCliMapMarkerEnum(uint32_t * iterator, const CharCliMapMarker ** out);
bool     CharCliMapMarkerGet(uint32_t n, const CharCliMapMarker ** out);
void     CharCliGetMapPointRecord(AgPosition * out);
uint32_t CharCliLocationGetState1(uint32_t bit);  // 2 * (bit in set 1A) + (bit in set 1B)
uint32_t CharCliLocationGetState2(uint32_t bit);
// Set 0-4: 1A, 1B, 2A, 2B, 5.
const std::vector<uint32_t> & CharCliGetLocationBits(uint32_t set);
const std::vector<uint32_t> & CharCliGetFlagBits251();
// The interaction agent (message 197) and whether no window opened since (0 or 1).
AgentId  CharCliGetInteractionAgent();
uint32_t CharCliGetInteractionFresh();
// Stops the position sounds with their fade and closes them (context reset).
void     CharCliStopSounds(CharCliContext * context);

// Identities and tables. Player and NPC numbers from callers must lie inside the tables.
const CharCliCharacterInfo * CharCliGetCharacterInfo(uint32_t identity);
const CharCliCharacterInfo * CharCliCharacterGetInfo(AgentId agent);
const CharCliCharacterInfo * CharCliCharacterGetInfoFull(AgentId agent);
const CharCliCharacterInfo * CharCliMinionGetInfo(AgentId agent);
bool                         CharCliIsMinionAgent(AgentId agent);
AgentId                      CharCliGetPlayerAgent(uint32_t n);
const CharCliCharacterInfo * CharCliGetPlayerInfo(uint32_t n);
const wchar_t *              CharCliGetPlayerName(uint32_t n);
const wchar_t *              CharCliLookupPlayerName(uint32_t n);
const uint16_t *             CharCliGetPlayerNameText(uint32_t n);
// A copy of a valid encoded text whose player-number parameters hold the players' name texts.
const uint16_t *             CharCliReplacePlayerNames(const uint16_t * text);
uint32_t                     CharCliFindPlayerByName(const wchar_t * name);
const CharCliCharacterInfo * CharCliGetObservedPlayerInfo(uint32_t n);
uint32_t                     CharCliGetPlayerWord12(uint32_t n);
bool                         CharCliPlayerHasCharacterFlag11();
AgentId                      CharCliGetPlayerAgentId();
const uint16_t *             CharCliGetOwnNameOverride();
const uint16_t *             CharCliCharacterGetName(AgentId agent);
uint32_t                     CharCliGetAgentAllegiance(AgentId agent);
bool                         CharCliIsAllegianceFriendly(uint32_t allegiance);
bool                         CharCliIsValidTarget(uint32_t targetClass, AgentId agent);
// The agent's record when it is a character, else null.
CCharCliCharacter *          CharCliFindCharacter(AgentId agent);

// Agent states, morale, the observer, professions and scores.
CharCliAgentState * CharCliGetAgentState(AgentId agent);  // grows the table
void     CharCliAgentStateApply158(CharCliAgentState * state, float value, float rate);
void     CharCliAgentStateApplyValue(CharCliAgentState * state, uint32_t type, uint32_t value);
void     CharCliAgentStateApplyState(CharCliAgentState * state, uint32_t type, float value);
void     CharCliAgentStateSetFlags(CharCliAgentState * state, uint32_t flags);
void     CharCliMoraleSet(AgentId agent, int32_t value);
int32_t  CharCliMoraleGet(AgentId agent);
void     CharCliObserverReset(CCharCliObserver * observer);
void     CharCliObserveAgent(AgentId agent);
void     CharCliObserveMarker(uint32_t marker);
void     CharCliObserverUpdate();
bool     CharCliObserverFindParty(uint32_t team, uint32_t * index);
void     CharCliPlayerObserverSet(CharCliPlayerRecord * record, uint32_t a, uint32_t b);
void     CharCliProfessionSet(AgentId agent, uint32_t primary, uint32_t secondary, uint32_t flag);
void     OnProfessionSecondaryBits(AgentId agent, uint32_t bits);
uint32_t CharCliProfessionGetPrimary(AgentId agent);
uint32_t CharCliProfessionGetSecondary(AgentId agent);
uint32_t CharCliProfessionGetSecondaryBits(AgentId agent);
uint32_t CharCliProfessionGetFlag(AgentId agent);
bool     CharCliProfessionHas(AgentId agent, uint32_t profession);
void     CharCliProfessionRemove(AgentId agent);
// False (logged) when the message breaks the index or word-count rule; the table is then unchanged.
bool     CharCliScoresSet(uint32_t samples, uint32_t rowMask, uint32_t wordCount, const uint32_t words[]);
bool     CharCliScoresAppend(uint32_t index, uint32_t rowMask, uint32_t wordCount, const uint32_t words[]);
// The next row at or after the iterator that holds entries (the iterator moves past it); false at the end.
bool     CharCliScoreEnumRows(uint32_t * iterator, uint32_t * row);
void     CharCliScoreGetColumn(uint32_t row, uint32_t column, std::vector<uint32_t> * out);
