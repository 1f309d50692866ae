// Character views of the agent view: the looks of agents of kind 1.
#pragma once
#include <cstddef>
#include <cstdint>

struct AvCharView;

// NPC characters by identity, player characters by identity and player number.
void AvCreateCharView(uint32_t agent, uint32_t identity);
void AvRecreateCharView(uint32_t agent, uint32_t identity, uint32_t player);
void AvDestroyCharView(uint32_t agent);
// The agent's character view, or null.
AvCharView * AvManagerFindCharView(uint32_t agent);
// Refreshes the view's colours for the allegiance class.
void AvCharViewSetAllegiance(AvCharView * view, uint32_t allegiance);
void AvCharSetTableValue(uint32_t agent, uint32_t index, uint32_t value);
void AvCharResetData(uint32_t agent);
void AvCharSetAppearance(uint32_t agent, uint32_t identity);
void AvCharRestoreAppearance(uint32_t agent);

// Queues an event in the view's stream; the callback runs on the application thread when the
// view plays it. False when the view is not running: nothing is queued.
using AvSkillEventFn = void (*)();
bool AvCharQueueSkillEvent(AvSkillEventFn callback);

// Point-gain effects on a character's view: kind 4 with the amount, kind 5 with a sub-kind.
void AvCharEffect4(uint32_t agent, uint32_t amount);
void AvCharEffect5(uint32_t agent, uint32_t kind, uint32_t amount);

#ifdef OV_DEV
// Test seams of the stand-in: whether the view runs (it does by default); plays the queued events
// in order and answers how many ran.
void   AvDevSetRunning(bool running);
size_t AvDevPlaySkillEvents();
#endif

// Re-evaluates the party marker of the agent's character view, or of every view.
void AvCharUpdatePartyMark(uint32_t agent);
void AvCharUpdatePartyMarks();
