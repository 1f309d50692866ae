// The Actions folder: character actions (attacks, casts, emotes), their triggers and the effects
// they apply.
// Character actions: the module-wide state of the action queues (the global queue, the binding,
// the flagged next attack and the activation-time override) and the steps other modules reach.
#pragma once
#include "AgentView/AvRecords.h"

#include <cstddef>
#include <cstdint>

class CCharView;
struct AvTrigger;

constexpr uint32_t AV_CHAR_ACTION_TYPES = 28;
constexpr uint32_t AV_CHAR_ACTION_CALLBACK = 16;
constexpr uint32_t AV_CHAR_ACTION_GADGET = 12;
// Action flags: first-hit binder (trigger 6, or 8 with the impact bit), second-hit binder.
constexpr uint32_t AV_ACTION_FIRST_HIT = 0x1, AV_ACTION_SECOND_HIT = 0x2, AV_ACTION_IMPACT = 0x4;
uint32_t AvCharActionFlags(uint32_t type);

// The module-wide pair of the last binder queued; agent 0 once something cleared it.
struct AvCharBinding {
    uint32_t agent;
    uint32_t type;
};
AvCharBinding AvCharGetBinding();

// Queues a typed action on the view with its parameters and sets or clears the binding as the
// type says. The flagged-next-attack switch goes into param4 of the next attack.
IAgentView::ActionChar * AvCharQueueTyped(CCharView * view, uint32_t type, const uint32_t params[6]);
void  AvCharSetNextAttackFlagged();
// The activation-time override: +infinity when none.
void  AvCharSetActivationOverride(float seconds);
float AvCharTakeActivationOverride();
void  AvCharClearActivationOverride();

// The global queue in order of queueing.
void  AvCharGlobalAppend(IAgentView::ActionChar * action);
// Runs the callbacks now at the global queue's head, in order.
void  AvCharRunHeadCallbacks();
size_t AvCharGlobalCount();

// True while the global queue's head is more than 5 seconds old after the first 30 seconds.
bool  AvCharIsCongested();
// On the dummy view: the latest type-12 action with the key applies its effects and finishes.
void  AvCharCompleteGadgetAction(uint32_t key);
// Queues a type-12 action with the key and value on the dummy view.
void  AvCharQueueGadgetAction(uint32_t key, uint32_t value);
// The character module's frame step: the dummy view works off its queue.
void  AvCharActionsFrame();
// At the start: the binding and switches cleared; at the end: deferred callbacks run at once.
void  AvCharActionsReset();
void  AvCharActionsShutdown();

// The effects bound to the action apply on their views, each with those queued before it.
void  AvCharApplyBoundEffects(CCharView * view, IAgentView::ActionChar * action);
// The action's effects no longer wait for it.
void  AvCharUnbindEffects(IAgentView::ActionChar * action);

// The attachments' part of an action: link objects of a kind removed, an effect's model in the
// hand (link kind 0, keyed by the effect), the impact of a hit, an item equipped (0: unequipped).
void  AvCharRemoveAttachments(CCharView * view, uint32_t kind);
void  AvCharAttachEffect(CCharView * view, uint32_t effect);
void  AvCharShowImpact(CCharView * view, uint32_t target, uint32_t flags, uint32_t skill);
void  AvCharEquipItem(CCharView * view, uint32_t slot, uint32_t item);
// A streak of the kind on the weapon model for the seconds.
void  AvCharStartTrail(CCharView * view, uint32_t kind, float seconds);
// The interrupted activation's sound (the fixed sound) at the view.
void  AvCharPlayInterrupt(CCharView * view);

// Where the other modules take over from an action (tests may set one to null).
struct AvCharActionHooks {
    void (*applyBoundEffects)(CCharView * view, IAgentView::ActionChar * action) = AvCharApplyBoundEffects;
    void (*removeAttachments)(CCharView * view, uint32_t kind) = AvCharRemoveAttachments;
    // A model file or effect attached to the character (cast effects, cheers, ghosts).
    void (*attachEffect)(CCharView * view, uint32_t effect) = AvCharAttachEffect;
    // The attacker shows the hit on the target (its skill with flag 0x80000).
    void (*showImpact)(CCharView * view, uint32_t target, uint32_t flags, uint32_t skill) = AvCharShowImpact;
    void (*trail)(CCharView * view, uint32_t kind, float seconds) = AvCharStartTrail;
    // Item 0 empties the slot.
    void (*equip)(CCharView * view, uint32_t slot, uint32_t item) = AvCharEquipItem;
    void (*interruptSound)(CCharView * view) = AvCharPlayInterrupt;
};
void  AvCharSetActionHooks(const AvCharActionHooks & hooks);
const AvCharActionHooks & AvCharGetActionHooks();
