// The Character folder: character views: data, models, animation, weapons, bars, tags and
// markers, mannequins.
// Character views of the agent view: the looks of agents of kind 1.
#pragma once
#include <cstddef>
#include <cstdint>

struct AvCharView;

// NPC characters by identity, player characters by identity and player number.
void AvCreateCharView(uint32_t agent, uint32_t identity);
void AvRecreateCharView(uint32_t agent, uint32_t identity, uint32_t player);
void AvDestroyCharView(uint32_t agent);
// Broadcast with the agent by AvDestroyCharView, view or not.
constexpr uint32_t UI_MSG_CHARACTER_VIEW_REMOVED = 0x10000008;
// Broadcast with the agent when the player's character is shown dead, and alive again.
constexpr uint32_t UI_MSG_PLAYER_DEATH_SHOWN = 0x1000008B, UI_MSG_PLAYER_RESURRECTED = 0x1000008C;
// Where the first character view made since the agent view's start stands, while it exists.
struct Vec3;
bool AvCharGetFirstViewPosition(Vec3 * position);
// The agent's character view, or null.
AvCharView * AvManagerFindCharView(uint32_t agent);
// Refreshes the view's colours for the allegiance class.
void AvCharViewSetAllegiance(AvCharView * view, uint32_t allegiance);
void AvCharSetTableValue(uint32_t agent, uint32_t index, uint32_t value);
// The agent's character record back to its defaults; a view keeps its copy.
void AvCharResetData(uint32_t agent);
// Both refused (a level-2 line) for an agent without a character view.
void AvCharSetAppearance(uint32_t agent, uint32_t identity);
void AvCharRestoreAppearance(uint32_t agent);

// Runs the callback in its turn among the characters' queued actions, on the application
// thread. False while the agent view is not running: nothing is queued then.
using AvCallbackFn = void (*)();
bool AvCharQueueCallback(AvCallbackFn callback);

// The view's allegiance class, 7 without a character view; the character type byte from the view
// or the record, 255 when neither has one.
uint32_t AvCharGetAllegiance(uint32_t agent);
uint32_t AvCharGetType(uint32_t agent);
// The status the HUD tells characters apart by: the view's allegiance class, 7 without a view.
uint32_t AvCharGetStatus(uint32_t agent);
// The display colour of a character view (ARGB; its name's), 0 without one.
uint32_t AvCharGetColor(uint32_t agent);
// The character word (bit 0x10 dead) of the view, else of the record; 0 when unknown.
uint32_t AvCharGetTableValue(uint32_t agent);
// Whether the agent has a character record; whether it has a character view.
bool     AvCharHasData(uint32_t agent);
bool     AvCharHasCharacter(uint32_t agent);
// The player number of a player's character view, 0 for every other agent.
uint32_t AvCharGetLinkedView(uint32_t agent);

// Bar changes written to the character record (bar 0 energy, 1 health); a view takes them
// through its effects. A health change (effect 2) with flag 0x2 leaves the record alone.
void AvCharSetBarValue(uint32_t agent, uint32_t source, float delta, uint32_t skill, uint32_t flags);
void AvCharQueueBarChange(uint32_t agent, uint32_t source, uint32_t bar, float delta, uint32_t skill, uint32_t flags);
// Bar 0 only.
void AvCharQueueEnergyDelta(uint32_t agent, uint32_t bar, float delta);
// The bar's value at once, in the record and the view's copy.
void AvCharSetBarNow(uint32_t agent, uint32_t bar, float value);

// The model built again; a sound by file name at the character (flags as the sound engine's).
void AvCharRefreshModelFor(uint32_t agent);
void AvCharPlaySound(uint32_t agent, const wchar_t name[], uint32_t flags);
void AvCharSetScale(uint32_t agent, uint32_t s1, uint32_t s2);
// Shown (flag not 0) or hidden at once.
void AvCharSetVisible(uint32_t agent, uint32_t flag);
// The character's state byte.
void AvCharEffect3(uint32_t agent, uint32_t value);

// Point-gain effects on a character's view: kind 4 with the amount, kind 5 with a sub-kind.
void AvCharEffect4(uint32_t agent, uint32_t amount);
void AvCharEffect5(uint32_t agent, uint32_t kind, uint32_t amount);

// Queued character actions and effects (numbered as the view numbers them) and the view's
// per-character settings; each acts on the agent's character view when it has one.
struct AgPosition;
void AvCharRefreshModel(uint32_t agent);
// The character's next attack is its flagged one.
void AvCharFlagNextAttack(uint32_t agent);
void AvCharAction0(uint32_t agent);
void AvCharAction1(uint32_t agent);
void AvCharAction2(uint32_t agent);
void AvCharAction3(uint32_t agent, uint32_t target, uint32_t value);
void AvCharAction5(uint32_t agent, uint32_t value, uint32_t w2, uint32_t w1);
void AvCharAction6(uint32_t agent, uint32_t value, uint32_t w);
void AvCharAction7(uint32_t agent, uint32_t value, uint32_t w);
void AvCharAction8(uint32_t agent, uint32_t value, uint32_t w);
// Shows the item in the visible slot; Action27 empties the slot.
void AvCharAction9(uint32_t agent, uint32_t slot, uint32_t item);
void AvCharAction11(uint32_t agent, const AgPosition * point, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
void AvCharAction12(uint32_t agent, uint32_t a, uint32_t b);
void AvCharAction13(uint32_t agent, uint32_t value);
void AvCharAction15(uint32_t agent);
void AvCharAction17(uint32_t agent);
void AvCharAction18(uint32_t agent);
void AvCharAction19(uint32_t agent);
void AvCharAction21(uint32_t agent, uint32_t index, uint32_t value);
void AvCharAction22(uint32_t agent);
void AvCharAction23(uint32_t agent);
void AvCharAction24(uint32_t agent, float value);
void AvCharAction25(uint32_t agent, uint32_t index, uint32_t value);
void AvCharAction27(uint32_t agent, uint32_t slot);
// Adds (on 1) or removes (0) a lasting effect.
void AvCharEffect0(uint32_t agent, uint32_t effect, uint32_t on);
void AvCharEffect1(uint32_t agent);
void AvCharEffect6(uint32_t agent, uint32_t value);
void AvCharEffect7(uint32_t agent, uint32_t index, uint32_t value);
void AvCharEffect9(uint32_t agent, uint32_t source, uint32_t value);
void AvCharEffect10(const AgPosition * point, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
void AvCharEffect12(uint32_t agent, uint32_t kind, float a, float b);
void AvCharEffect13(uint32_t agent, uint32_t kind, uint32_t value);
void AvCharEffect14(uint32_t agent, uint32_t kind, uint32_t value);
void AvCharEffect15(uint32_t agent, uint32_t kind, float value);
void AvCharEffect17(uint32_t agent, uint32_t flags);
void AvCharEffect18(uint32_t agent, uint32_t flags);
void AvCharEffect19(uint32_t agent, float value);
void AvCharSetNpcLook(uint32_t agent, uint32_t npc);
void AvCharSetFlags(uint32_t agent);
void AvCharMarkDirty(uint32_t agent);
void AvCharSetGlow(uint32_t agent, uint32_t glow);
// The NPC marker of the number over the character, and none.
void AvCharShowNpcMarker(uint32_t agent, uint32_t marker);
void AvCharHideNpcMarker(uint32_t agent);
void AvCharSetAttribute(uint32_t agent, uint32_t value);
void AvCharSetModelValue(uint32_t agent, uint32_t value);
void AvCharSetTableByte(uint32_t agent, uint32_t value);
// The servers' names for AvCharQueueBarChange, AvCharSetBarNow and AvCharQueueEnergyDelta.
void AvCharSetMorale(uint32_t agent, uint32_t source, uint32_t bar, float delta, uint32_t skill, uint32_t flags);
void AvCharSetEffectPair(uint32_t agent, uint32_t bar, float value);
void AvCharSetEffectValue(uint32_t agent, uint32_t bar, float value);
void AvCharSetEffectTimes(uint32_t agent, uint32_t value);
void AvCharSetEffectRange(uint32_t agent, uint32_t value);

// Triggers on a gadget's view.
void AvGadgetTriggerA(uint32_t agent, const AgPosition * point, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
void AvGadgetTriggerB(uint32_t agent, uint32_t a, uint32_t b);

// The cinematic scripts' character calls. Opacity 0-1 over `ms`; equipment shown from the
// character client (flag 0) or put away (1); script animations by id (a variant of 0 picks at
// random) and their end; model sequences by id played, looked up (0 without a view) and weighted;
// the character's looping sound (the view keeps its own handle) and its stop.
struct HandleRec;
using HSound = HandleRec *;
void    AvCharSetOpacity(uint32_t agent, uint32_t ms, float opacity);
void    AvCharEquip(uint32_t agent, uint32_t flag);
void    AvCharFindAnimation(uint32_t agent, uint32_t id, uint32_t looping, uint32_t variant);
void    AvCharApplyScriptPose(uint32_t agent);
void    AvCharPlaySequence(uint32_t agent, uint32_t id, uint32_t looping);
int32_t AvCharQuerySequence(uint32_t agent, uint32_t id);
void    AvCharSetSequenceParam(uint32_t agent, uint32_t id, float weight);
void    AvCharSetLoopSound(uint32_t agent, HSound sound);
void    AvCharStopLoopSound(uint32_t agent);

// Re-evaluates the party marker of the agent's character view, or of every view.
void AvCharUpdatePartyMark(uint32_t agent);
void AvCharUpdatePartyMarks();
