// The character client's notifications to the frames and the payloads they carry (which live only
// during the broadcast).
#pragma once
#include "Engine/Agent/Agent.h"

#include <cstdint>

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

// Notification payloads (they live only during the broadcast).
struct CharCliLocation151 {
    uint32_t         zero;
    uint32_t         count;
    const uint32_t * entry;  // {4, A, C, B}
    uint32_t         f2;
    uint32_t         f1;
};

struct CharCliLocationTag;  // CharCliMapModel.h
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
