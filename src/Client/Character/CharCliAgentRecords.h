// The character client's limits and its per-agent records: identities, NPC and player entries,
// minions, states, effects, professions, scores, damage and the text buffers.
#pragma once
#include "Client/Character/CharPool.h"
#include "Engine/Agent/Agent.h"

#include <cstdint>
#include <string>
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
