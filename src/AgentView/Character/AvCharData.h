// What the servers say about each character, kept by agent id beside the views: it outlives a
// character's view, so values that arrive before the view exists are there when it is made.
#pragma once
#include "AgentView/Character/AvCharBar.h"

#include <cstddef>
#include <cstdint>

namespace IAgentView {

struct CCharData {
    uint16_t guild = 0;
    uint8_t  primary = 0;
    uint8_t  secondary = 0;
    uint8_t  type = 255;  // 255 = not set
    uint8_t  team = 0;
    uint8_t  spare = 0;
    uint8_t  specialStance = 0;  // 1..6, 0 = none
    CharBar  bars[2];            // energy, health
    uint32_t stateFlags = 0;
};
static_assert(sizeof(CCharData) == 52);

} // namespace IAgentView

constexpr uint8_t  AV_CHAR_TYPE_UNSET = 255;
constexpr uint32_t AV_CHAR_STATE_DEAD = 0x10;

// The agent's record, made with the defaults when missing; null (and a level-2 line) for an id
// at or above the agent id limit.
IAgentView::CCharData * AvCharGetCharData(uint32_t agent);
// The record, or null when the agent has none.
IAgentView::CCharData * AvCharFindCharData(uint32_t agent);
void                    AvCharResetCharData(IAgentView::CCharData * data);
// Every record's bars move on, so characters without a view regenerate too.
void                    AvCharAdvanceBars(float elapsed);
// Entries of the table (the highest id seen plus one).
size_t                  AvCharDataTableSize();
// Every record goes back to the pool; the table and the pool are freed.
void                    AvCharDataShutdown();

// A bar as the windows see it when the agent has no view.
struct AvCharBarRecord {
    float    fraction;  // shown fraction; 0 when dead
    uint32_t max;
    float    rate;      // value rate; 0 when dead
    float    cap;       // 0 when negative
    uint32_t stateFlags;
};
AvCharBarRecord AvCharGetBarRecord(uint32_t agent, uint32_t bar);
AvCharBarRecord AvCharBarRecordOf(const IAgentView::CCharData & data, uint32_t bar);

// Changes to the record when a value arrives from the server; the view, when there is one, shows
// them later through its effects. Bars outside 0-1, agent 0 and non-finite values are refused
// with a level-2 line.
void AvCharRecordSetCap(uint32_t agent, uint32_t bar, float cap, float rate);
// Taken as it is, without rescaling; a full bar in instances of kind 0.
void AvCharRecordSetMax(uint32_t agent, uint32_t bar, uint32_t max);
void AvCharRecordSetValueRate(uint32_t agent, uint32_t bar, float rate);
// Replaces the flags; `whole` reports the whole mask as changed, else only the changed bits (and
// nothing when none changed).
void AvCharRecordSetStateFlags(uint32_t agent, uint32_t flags, bool whole);
void AvCharRecordSetType(uint32_t agent, uint32_t type);
// A new maximum: taken as it is on a dead character, else rescaling the bar.
void AvCharBarTakeMax(CharBar * bar, uint32_t max, uint32_t stateFlags);
// Replaces the flags; death empties both bars (always when `whole`, else when newly set). Answers
// the reported bits to post as changed: all with `whole`, else those that changed.
uint32_t AvCharFlagsReplace(IAgentView::CCharData * data, uint32_t flags, bool whole);
// UI_MSG_AGENT_STATE_FLAGS, only when some reported bit changed.
void AvCharPostStateFlags(uint32_t agent, uint32_t flags, uint32_t changed);

// The state bits the windows are told of, and the notifications.
constexpr uint32_t AV_CHAR_REPORTED_FLAGS = 0x80008892;
constexpr uint32_t UI_MSG_AGENT_STATE_FLAGS = 0x10000009;
constexpr uint32_t UI_MSG_AGENT_TYPE_CHANGED = 0x10000014;

struct AvCharStateFlagsRecord {
    uint32_t agent;
    uint32_t flags;    // masked with AV_CHAR_REPORTED_FLAGS
    uint32_t changed;
};

struct AvCharTypeRecord {
    uint32_t agent;
    uint32_t type;
};
