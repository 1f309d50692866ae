// The character effect queues: records taken from the pool onto a view's queue, bound to the
// action the binding names, and applied in order: unbound ones each frame, bound ones when their
// action hits (with everything queued before them), all of them on a flush.
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/Objects/AvItem.h"
#include "Base/rtl/EdError.h"

#include <bit>
#include <string>

namespace IAvCharEffect {

constexpr uint32_t DAMAGE = 2, BAR_CHANGE = 11, KNOCKDOWN_FLAGS = 18, KNOCKDOWN = 19;
// KNOCKDOWN_FOLLOWS is the same bit as AV_DAMAGE_KNOCKDOWN in AvCharEffect.h; the two must change
// together.
constexpr uint32_t FLAG_DOWN = 0x10, KNOCKDOWN_FOLLOWS = 0x10000;

using Effect = IAgentView::EffectChar;
using Action = IAgentView::ActionChar;

Effect * First(const CListHead & list) {
    return static_cast<Effect *>(ListNext(&list, nullptr));
}

Effect * Next(const CListHead & list, const Effect * effect) {
    return static_cast<Effect *>(ListNext(&list, effect));
}

// The most recently queued action of the type on the view, queued or in progress.
Action * LatestOfType(const CCharView * view, uint32_t type) {
    // Each list is searched from its tail, and the queued actions come first, so a waiting action
    // is preferred to one already in progress.
    for (const CListHead * list : {&view->actions, &view->inProgress})
        for (auto * a = static_cast<Action *>(ListPrev(list, nullptr)); a; a = static_cast<Action *>(ListPrev(list, a)))
            if (a->type == type)
                return a;
    return nullptr;
}

// Agent 0 stands for the dummy view, which carries effects that belong to no agent.
CCharView * ViewOf(uint32_t agent) {
    return agent ? AvCharFindView(agent) : AvCharGetDummyView();
}

// A record can be on a view's queue and an action's bound list at once, so both links go before
// the pool gets it back. ApplyEffect has already cut viewLink by then, so unlinking twice must
// stay harmless.
void Free(Effect * effect) {
    ListUnlink(&effect->viewLink);
    ListUnlink(&effect->actionLink);
    AvEffectRecordFree(effect);
}

// Each effect as it applies: "AvCharEffect(agent, type)".
void Trace(const Effect * effect) {
#ifdef OV_DEV
    AvDevCall("AvCharEffect(" + std::to_string(effect->agent) + ", " + std::to_string(effect->type) + ")");
#else
    (void)effect;
#endif
}

// Compares addresses only and never reads through the effect passed in.
bool Queued(const CListHead & list, const Effect * effect) {
    for (Effect * e = First(list); e; e = Next(list, e))
        if (e == effect)
            return true;
    return false;
}

} // namespace IAvCharEffect

using namespace IAvCharEffect;

// The record is returned already queued, and the caller fills in its params. If the binding names
// no view or no matching action, the effect stays unbound.
IAgentView::EffectChar * CCharView::QueueEffect(uint32_t type) {
    Effect * effect = AvEffectRecordAlloc();
    effect->type = type;
    effect->agent = agent;
    ListLinkTail(&effects, effect);
    const AvCharBinding binding = AvCharGetBinding();
    if (const CCharView * binder = ViewOf(binding.agent)) {
        if (Action * action = LatestOfType(binder, binding.type)) {
            effect->bound = action;
            ListLinkTail(&action->boundEffects, effect);
        }
    }
    return effect;
}

// Consumes the record: it is freed at the end, so callers must not touch it afterwards.
void CCharView::ApplyEffect(IAgentView::EffectChar * effect) {
    ASSERT(effect && effect->agent == agent);
    // Out of the queue first: what the effect does may apply this view's effects again.
    ListUnlink(&effect->viewLink);
    Trace(effect);
    switch (effect->type) {
    case DAMAGE:
        ApplyDamage(effect);
        break;
    case BAR_CHANGE:
        ApplyBarChange(effect);
        break;
    case KNOCKDOWN:
        Knockdown(std::bit_cast<float>(effect->params[0]));
        break;
    default:
        ApplyOther(effect);
        break;
    }
    Free(effect);
}

void CCharView::ApplyUnbound() {
    while (Effect * head = First(effects)) {
        // A bound effect at the head also holds back the unbound ones behind it, which keeps
        // effects in the order they arrived.
        if (head->bound)
            return;
        ApplyEffect(head);
    }
    // Reached only with an empty queue. Copying the shared bars earlier would show health changes
    // whose effects are still waiting.
    if (!shared)
        return;
    for (uint32_t i = 0; i < 2; ++i)
        data.bars[i].value = CharBarShown(shared->bars[i]);
}

void CCharView::ApplyUpTo(IAgentView::EffectChar * effect) {
    // An effect that is not on this view's queue is freed without being applied.
    if (!Queued(effects, effect)) {
        Free(effect);
        return;
    }
    Effect * damage = nullptr;
    bool knockdown = false;
    for (Effect * e = First(effects); e != effect; e = Next(effects, e)) {
        if (e->type == DAMAGE)
            damage = e;
        else if ((e->type == KNOCKDOWN_FLAGS && (e->params[0] & 0xFF & FLAG_DOWN)) || e->type == KNOCKDOWN)
            knockdown = true;
    }
    // Only the last damage ahead of the effect is marked. With damage, damage, knockdown queued
    // before it, the second damage gets the bit, and the order of damage and knockdown does not
    // matter.
    if (damage && knockdown)
        damage->params[4] |= KNOCKDOWN_FOLLOWS;
    while (Effect * head = First(effects)) {
        // Compared before applying, because head is freed by the call.
        const bool last = head == effect;
        ApplyEffect(head);
        if (last)
            return;
    }
}

void CCharView::ApplyAllEffects() {
    while (Effect * head = First(effects))
        ApplyEffect(head);
    // With the queue drained, this brings the shown bars up to the shared ones.
    ApplyUnbound();
}

// Searches from the tail and frees the newest match without applying it; false means there was
// none.
bool CCharView::DropLatestEffect(uint32_t type) {
    for (auto * e = static_cast<Effect *>(ListPrev(&effects, nullptr)); e; e = static_cast<Effect *>(ListPrev(&effects, e))) {
        if (e->type == type) {
            Free(e);
            return true;
        }
    }
    return false;
}

void CCharView::FreeEffects() {
    while (Effect * head = First(effects))
        Free(head);
}

void AvCharApplyEffects(CCharView * view) {
    view->ApplyUnbound();
}

// The effects may sit on other agents' views, so each is resolved by its own agent and the view
// argument goes unused. Each pass frees the head of the list, which is what ends the loop.
void AvCharApplyBoundEffects(CCharView *, IAgentView::ActionChar * action) {
    ASSERT(action);
    while (auto * effect = static_cast<Effect *>(ListNext(&action->boundEffects, nullptr))) {
        CCharView * view = ViewOf(effect->agent);
        if (!view) {
            // With no view left to apply it, the effect must still be freed, or the loop would
            // fetch it again forever.
            Free(effect);
            continue;
        }
        view->ApplyUpTo(effect);
        // Unbound effects that were waiting behind this one can now go at once.
        view->ApplyUnbound();
    }
}

// The effects stay on their views' queues and lose only their tie to the action, so the next
// ApplyUnbound can reach them in order.
void AvCharUnbindEffects(IAgentView::ActionChar * action) {
    while (auto * effect = static_cast<Effect *>(ListNext(&action->boundEffects, nullptr))) {
        effect->bound = nullptr;
        ListUnlink(&effect->actionLink);
    }
}
