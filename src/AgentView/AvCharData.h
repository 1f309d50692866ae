// What the servers say about each character, kept by agent id beside the views: it outlives a
// character's view, so values that arrive before the view exists are there when it is made.
#pragma once
#include "AgentView/AvCharBar.h"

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
