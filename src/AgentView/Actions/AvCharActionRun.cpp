// Working off a character view's action queue: a run in order with the binders that may pass a
// waiting queue, the frame's rules (congestion after 6 seconds, catch-up at 2), the binders'
// triggers and their handlers, and the flush that brings everything to its end.
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvTrigger.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "AgentView/Objects/AvItem.h"
#include "Engine/Frame/Frame.h"

#include <string>
#include <vector>

namespace IAvCharActionRun {

constexpr uint32_t RUN_LIMIT = 500, FLUSH_ROUNDS = 100;
constexpr double   WAIT_LIMIT = 6.0, CATCH_UP_AGE = 2.0, CATCH_UP_MIN_AGE = 0.05;
constexpr uint32_t TRIGGER_ATTACK_START = 4, TRIGGER_CAST_START = 5, TRIGGER_FIRST_HIT = 6;
constexpr uint32_t TRIGGER_SECOND_HIT = 7, TRIGGER_IMPACT = 8, TRIGGER_ARRIVAL = 14;
constexpr uint32_t CASTING_EFFECT = 0, PROJECTILE = 11, SKILL_DONE_A = 17, SKILL_DONE_B = 22;
constexpr uint32_t UI_MSG_AGENT_SKILL_DONE = 0x10000024;
constexpr uint32_t IMPACT_FLAGS = 0x10000;

using Action = IAgentView::ActionChar;

Action * First(const CListHead & list) {
    return static_cast<Action *>(ListNext(&list, nullptr));
}

bool IsBinder(const Action * action) {
    return AvCharActionFlags(action->type) & (AV_ACTION_FIRST_HIT | AV_ACTION_SECOND_HIT);
}

AvTrigger * FirstTrigger(const CListHead & triggers) {
    return static_cast<AvTrigger *>(ListNext(&triggers, nullptr));
}

// A trigger's records are the actions it owns, by their trigger link.
void AdoptRecords(AvTrigger * trigger) {
    if (trigger->records.offset == LIST_OFFSET_UNSET)
        ListSetLinkOffset(&trigger->records, ListMemberOffset(&Action::triggerLink));
}

std::vector<Action *> Owned(const AvTrigger * trigger) {
    std::vector<Action *> out;
    if (trigger->records.offset == LIST_OFFSET_UNSET)
        return out;
    for (auto * a = static_cast<Action *>(ListNext(&trigger->records, nullptr)); a;
         a = static_cast<Action *>(ListNext(&trigger->records, a)))
        out.push_back(a);
    return out;
}

// The actions' triggers as they fire: "AvCharTrigger(agent, kind)".
void Trace(const CCharView * view, const AvTrigger * trigger) {
#ifdef OV_DEV
    switch (trigger->kind) {
    case TRIGGER_ATTACK_START: case TRIGGER_CAST_START: case TRIGGER_FIRST_HIT: case TRIGGER_SECOND_HIT:
    case TRIGGER_IMPACT: case TRIGGER_ARRIVAL:
        AvDevCall("AvCharTrigger(" + std::to_string(view->agent) + ", " + std::to_string(trigger->kind) + ")");
        break;
    default:
        break;
    }
#else
    (void)view, (void)trigger;
#endif
}

struct SkillDone {
    uint32_t agent;
    uint32_t skill;
};
static_assert(sizeof(SkillDone) == 8);

} // namespace IAvCharActionRun

using namespace IAvCharActionRun;

void AvCharLaunchProjectile(CCharView * view, const IAgentView::ActionChar * action);

AvTrigger * CCharView::OwningTrigger(uint32_t kind, uint32_t key, bool byKey) {
    for (auto * t = FirstTrigger(triggers); t; t = static_cast<AvTrigger *>(ListNext(&triggers, t))) {
        if (t->kind == kind && !t->fired && (!byKey || t->param == key)) {
            AdoptRecords(t);
            return t;
        }
    }
    // The dummy view's actions wait without a trigger: nothing fires for agent 0. A flush may
    // create them: they are the binders' own and end in its next round.
    if (!agent)
        return nullptr;
    animState |= AvTriggerPendingBits(kind);
    AvTrigger * trigger = AvTriggerAdd(kind, agent, 0.0f, key, 0);
    ListLinkTail(&triggers, trigger);
    AdoptRecords(trigger);
    return trigger;
}

void CCharView::Bind(Action * action) {
    const uint32_t flags = AvCharActionFlags(action->type);
    const uint32_t kind = !(flags & AV_ACTION_FIRST_HIT) ? TRIGGER_SECOND_HIT
                          : (flags & AV_ACTION_IMPACT)   ? TRIGGER_IMPACT
                                                         : TRIGGER_FIRST_HIT;
    if (AvTrigger * trigger = OwningTrigger(kind, 0, false))
        ListLinkTail(&trigger->records, action);
    StartAction(action, false);
    EnterAlert();
    animState |= AV_ANIM_WAITS;
}

void CCharView::RunAction() {
    uint32_t rounds = 0;
    auto counted = [&]() {
        if (++rounds <= RUN_LIMIT)
            return true;
        // The rest runs on the next frame; a server burst must not end the program.
        if (!m_runCapped)
            AvLogPrintf(2, L"Agent %u: more than %u actions in one run", agent, RUN_LIMIT);
        m_runCapped = true;
        return false;
    };
    while (Action * first = First(actions)) {
        if (!counted())
            return;
        DispatchAction(first);
        if (!(animState & AV_ANIM_WAITS))
            continue;
        while (Action * binder = First(actions)) {
            if (!IsBinder(binder) || !counted())
                break;
            DispatchAction(binder);
        }
        return;
    }
}

void AvCharWorkActions(CCharView * view) {
    view->RunActions();
}

void CCharView::RunActions() {
    m_runCapped = false;
    if (viewFlags & AV_CHAR_DEATH_PENDING) {
        CompleteDeath();
        return;
    }
    Action * first = First(actions);
    if (!first)
        return;
    const double now = AvTriggersClock();
    if (animState & AV_ANIM_WAITS) {
        if (now - double(first->queuedAt) <= WAIT_LIMIT)
            return;
        AvLogPrintf(2, L"Agent %u: ActionChar queue congestion", agent);
        animState &= ~AV_ANIM_WAITS;
    }
    if (now - double(first->queuedAt) < CATCH_UP_AGE) {
        RunAction();
        return;
    }
    // Catch up: the view's triggers fire early, those that were pending when each round began.
    while ((first = First(actions)) && now - double(first->queuedAt) >= CATCH_UP_MIN_AGE && !m_runCapped) {
        size_t pending = 0;
        for (auto * t = FirstTrigger(triggers); t; t = static_cast<AvTrigger *>(ListNext(&triggers, t)))
            ++pending;
        for (; pending; --pending) {
            AvTrigger * t = FirstTrigger(triggers);
            if (!t)
                break;
            AvTriggerFireNow(t);
        }
        RunAction();
    }
}

bool CCharView::OnActionTrigger(const AvTrigger * trigger) {
    const AvCharActionHooks & hooks = AvCharGetActionHooks();
    Trace(this, trigger);
    switch (trigger->kind) {
    case TRIGGER_IMPACT: {
        // The damage among the bound effects shows with the effect module; the actions go on
        // to the first hit.
        const std::vector<Action *> owned = Owned(trigger);
        if (owned.empty())
            return true;
        AvTrigger * next = OwningTrigger(TRIGGER_FIRST_HIT, 0, false);
        for (Action * action : owned) {
            if (next)
                ListLinkTail(&next->records, action);
            else
                ListUnlink(&action->triggerLink);
        }
        return true;
    }
    case TRIGGER_FIRST_HIT: {
        animState &= ~AV_ANIM_WAITS;
        const std::vector<Action *> owned = Owned(trigger);
        for (Action * action : owned) {
            switch (action->type) {
            case CASTING_EFFECT:
                if (hooks.removeAttachments)
                    hooks.removeAttachments(this, 0);
                break;
            case PROJECTILE:
                AvCharLaunchProjectile(this, action);
                break;
            case SKILL_DONE_A:
            case SKILL_DONE_B: {
                const SkillDone record = {agent, skillId};
                FrBroadcastMessage(UI_MSG_AGENT_SKILL_DONE, &record, 0);
                break;
            }
            default:
                // Only first-hit binders join a trigger 6.
                ASSERT(AvCharActionFlags(action->type) & AV_ACTION_FIRST_HIT);
                break;
            }
            ApplyBoundEffects(action);
            FinishAction(action);
        }
        if (!owned.empty() && !TriggerPending(TRIGGER_SECOND_HIT, trigger))
            skillId = streakKind = 0;
        return true;
    }
    case TRIGGER_SECOND_HIT: {
        if (trigger->data && hooks.showImpact)
            hooks.showImpact(this, trigger->data, IMPACT_FLAGS, 0);
        animState &= ~AV_ANIM_WAITS;
        const std::vector<Action *> owned = Owned(trigger);
        for (Action * action : owned) {
            ApplyBoundEffects(action);
            FinishAction(action);
        }
        if (!owned.empty())
            skillId = streakKind = 0;
        return true;
    }
    case TRIGGER_ARRIVAL:
        for (Action * action : Owned(trigger)) {
            ApplyBoundEffects(action);
            FinishAction(action);
        }
        return true;
    case TRIGGER_ATTACK_START:
    case TRIGGER_CAST_START:
        StartDelayed(trigger);
        return true;
    default:
        return false;
    }
}

void CCharView::EndPendingTriggers() {
    AvTriggerFlush(&triggers);
}

void CCharView::ProcessTriggers() {
    m_flushing = true;
    m_runCapped = false;
    if (!(animState & AV_ANIM_WAITS))
        RunAction();
    uint32_t rounds = 0;
    while (FirstTrigger(triggers) || First(actions)) {
        if (++rounds > FLUSH_ROUNDS) {
            AvLogPrintf(2, L"Agent %u: flush left actions after %u rounds", agent, FLUSH_ROUNDS);
            break;
        }
        EndPendingTriggers();
        m_runCapped = false;
        RunAction();
    }
    EndPendingTriggers();
    // What is left goes without running: in progress, and queued after a flush cut short.
    while (Action * action = First(inProgress))
        FinishAction(action);
    while (Action * action = First(actions))
        FinishAction(action);
    while (AvTrigger * trigger = FirstTrigger(triggers))
        AvTriggerCancel(trigger);
    ApplyAllEffects();
    // An attack's end entered alert stance again during the flush, which adds no trigger: its
    // end is here, or the stance (and an ally's engaged count) would never end.
    LeaveAlert(true);
    animState &= ~AV_ANIM_WAITS;
    m_flushing = false;
    ASSERT(!First(actions) && !First(inProgress) && !FirstTrigger(triggers));
}
