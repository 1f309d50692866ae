// The character client's per-agent tables of attributes, buffs, pets and skill bars, and the
// local player's learnable skills: members of the character client's context.
#pragma once
#include "Engine/Agent/Agent.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

constexpr uint32_t CHARCLI_ATTRIBUTES = 51;  // numbers 0-50
constexpr uint32_t CHARCLI_COST_NONE = 0xFFFFFFFF;
// Ranks and points from the server stay below this (8-bit fields).
constexpr uint32_t CHARCLI_RANK_LIMIT = 256;
constexpr uint32_t CHARCLI_SKILL_SLOTS = 8;
constexpr uint32_t CHARCLI_SLOT_NONE = 8;
constexpr uint32_t CHARCLI_DUE_READY = 0;
constexpr uint32_t CHARCLI_DUE_UNAVAILABLE = 0xFFFFFFFF;
// Copy numbers and counts stay below this: a pending key holds the copy in 16 bits.
constexpr uint32_t CHARCLI_COPY_LIMIT = 1u << 16;
// Request 16 carries at most this many attributes.
constexpr uint32_t CHARCLI_ATTRIB_REQUEST_MAX = 16;

enum : uint32_t {
    UI_MSG_ATTRIBUTE_SET_CHANGED     = 0x1000002D,  // {agent, attribute}
    UI_MSG_ATTRIBUTE_POINTS_CHANGED  = 0x1000002E,  // {agent, free points}
    UI_MSG_ATTRIBUTE_TOTAL_CHANGED   = 0x1000002F,  // {agent, total points}
    UI_MSG_ATTRIBUTE_CHANGED         = 0x10000030,  // CharCliEntryNotice: CharCliAttribute
    UI_MSG_PET_ADDED                 = 0x10000049,  // {agent, aiMode}
    UI_MSG_PET_REMOVED               = 0x1000004A,  // data: the agent
    UI_MSG_PET_COMMAND98             = 0x1000004B,  // {agent, aiMode}
    UI_MSG_PET_COMMAND99             = 0x1000004C,  // {agent, target}
    UI_MSG_SKILL_LEARNED             = 0x10000051,  // {skill, newest copy, -1}
    UI_MSG_SKILL_NOTICE215           = 0x10000054,  // {new skill}
    UI_MSG_BUFF_ADDED                = 0x10000055,  // CharCliEntryNotice: CharCliBuffTarget
    UI_MSG_BUFF_EXTENDED             = 0x10000056,  // {BuffId, value, duration as a float}
    UI_MSG_BUFF_REMOVED              = 0x10000057,  // data: the BuffId
    UI_MSG_SKILL_EVENT58             = 0x10000058,  // {agent, 25.0 as a float}
    UI_MSG_SKILL_EVENT59             = 0x10000059,  // {agent}
    UI_MSG_SKILL_EVENT5A             = 0x1000005A,  // {agent, slot, disabled}
    UI_MSG_SKILL_EVENT5B             = 0x1000005B,  // {agent, skill, copy, pending}
    UI_MSG_SKILL_EVENT5C             = 0x1000005C,  // {agent, skill, copy, active}
    UI_MSG_SKILL_EVENT5D             = 0x1000005D,  // {agent, skill, copy, left, full} (floats)
    UI_MSG_SKILLS_LEARNABLE_ADDED    = 0x1000005F,  // no payload
    UI_MSG_SKILLS_LEARNABLE_CHANGED  = 0x10000060,  // {skill, copy}
    UI_MSG_BUFF_SOURCE_ADDED         = 0x10000062,  // CharCliEntryNotice: CharCliBuffSource
    UI_MSG_BUFF_SOURCE_REMOVED       = 0x10000063,  // {agent, BuffId}
    UI_MSG_PET_RENAMED               = 0x100000AB,  // data: the agent
};

// An agent and the address of one of its entries.
struct CharCliEntryNotice {
    uint32_t     agent;
    const void * entry;
};

struct CharCliAttribute {
    uint32_t attribute;
    int32_t  rank;
    int32_t  effectiveRank;
    uint32_t refund;
    uint32_t nextCost;  // CHARCLI_COST_NONE: cannot rise; 0: never computed
};
static_assert(sizeof(CharCliAttribute) == 20);

struct CharCliAttribChange {
    uint32_t sequence;
    uint32_t attribute;
    int32_t  rankDelta;
    int32_t  pointsDelta;
};

struct CharCliAttribSet {
    AgentId                          agent = 0;
    CharCliAttribute                 entries[CHARCLI_ATTRIBUTES] = {};
    std::vector<CharCliAttribChange> pending;   // oldest first
    std::vector<uint32_t>            recycled;  // reused last in, first out
    uint32_t                         nextSequence = 0;
    std::vector<uint32_t>            present;   // sorted
    int32_t                          freePoints = 0;
    int32_t                          totalPoints = 0;
};

struct CharCliBuffSource {
    uint32_t skill;
    uint32_t value;
    uint32_t buffId;
    AgentId  target;
};

struct CharCliBuffTarget {
    uint32_t skill;
    uint32_t value;
    uint32_t buffId;
    AgentId  source;    // 0 for a timed buff
    float    duration;  // seconds; 0 without a time limit
    uint32_t start;     // millisecond clock; 0 without a time limit
};

struct CharCliBuffState {
    AgentId                        agent = 0;
    std::vector<CharCliBuffSource> sources;  // by BuffId
    std::vector<CharCliBuffTarget> targets;  // by BuffId
};

struct CharCliPet {
    AgentId      agent;
    AgentId      owner;
    std::wstring name;
    uint32_t     modelFile;
    uint32_t     modelWord;
    uint32_t     aiMode;
    AgentId      target;
};

// A pet as the queries hand it out: the name lives until the pet table next changes.
struct CharCliPetEntry {
    AgentId         agent;
    AgentId         owner;
    const wchar_t * name;
    uint32_t        modelFile;
    uint32_t        modelWord;
    uint32_t        aiMode;
    AgentId         target;
};

struct CharCliSkillSlot {
    uint32_t adrenaline;
    uint32_t shownAdrenaline;
    uint32_t rechargeDue;  // CHARCLI_DUE_READY, CHARCLI_DUE_UNAVAILABLE or the clock's due value
    uint32_t skill;        // 0: empty
    uint32_t copy;
};
static_assert(sizeof(CharCliSkillSlot) == 20);

struct CharCliSkillPending {
    uint32_t key;  // skill * 65536 + copy
    uint32_t count;
};

struct CharCliSkillBar {
    AgentId                          agent = 0;
    CharCliSkillSlot                 slots[CHARCLI_SKILL_SLOTS] = {};
    uint32_t                         disabled = 0;
    std::vector<CharCliSkillPending> pending;  // by key
    uint32_t                         activeSlot = CHARCLI_SLOT_NONE;
};

struct CharCliSkillCount {
    uint32_t skill;
    uint32_t count;
};

struct CharCliLearnableSkills {
    std::vector<uint32_t>          knownBits;  // no trailing zero word after a clear
    std::vector<CharCliSkillCount> counts;     // by skill
};

// The members of the character client's context for these tables.
struct CharCliSkillTables {
    std::vector<CharCliAttribSet> attribSets;  // by agent
    std::vector<CharCliBuffState> buffs;       // by agent
    std::vector<CharCliPet>       pets;        // by agent
    std::deque<AgentId>           skillViewQueue;
    std::vector<CharCliSkillBar>  skillBars;   // by agent
    CharCliLearnableSkills        learnable;
    uint32_t                      clientFlags = 0;
};

// The entries of a table sorted by agent: the one of the agent, or null.
template <class T>
typename std::vector<T>::iterator CharCliLowerAgent(std::vector<T> & entries, AgentId agent) {
    return std::lower_bound(entries.begin(), entries.end(), agent,
                            [](const T & entry, AgentId id) { return entry.agent < id; });
}

template <class T>
T * CharCliFindAgent(std::vector<T> & entries, AgentId agent) {
    const auto it = CharCliLowerAgent(entries, agent);
    return it != entries.end() && it->agent == agent ? &*it : nullptr;
}

// The entry of the agent, inserted at its place when absent.
template <class T>
T & CharCliFindOrInsertAgent(std::vector<T> & entries, AgentId agent) {
    auto it = CharCliLowerAgent(entries, agent);
    if (it == entries.end() || it->agent != agent) {
        it = entries.insert(it, T{});
        it->agent = agent;
    }
    return *it;
}

// Removes the agent's entry when present.
template <class T>
void CharCliEraseAgent(std::vector<T> & entries, AgentId agent) {
    const auto it = CharCliLowerAgent(entries, agent);
    if (it != entries.end() && it->agent == agent)
        entries.erase(it);
}
