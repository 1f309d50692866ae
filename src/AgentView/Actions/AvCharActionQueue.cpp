// The character action queues: records taken from the pool onto a view's queue and the global
// queue, the binding each type sets or clears, moving actions in progress and finishing them, the
// deferred callbacks that run in their turn, congestion and the dummy view's gadget actions.
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Api/AvApiEntry.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvTrigger.h"
#include "Base/rtl/EdError.h"

#include <limits>

namespace IAvCharActionQueue {

// Both are seconds on the trigger clock, the one that also stamps queuedAt.
constexpr float CONGESTION_AGE = 5.0f, CONGESTION_START = 30.0f;
// Infinity stands for "none", so zero seconds stays usable as a real override.
constexpr float NO_OVERRIDE = std::numeric_limits<float>::infinity();
constexpr uint32_t ATTACK = 3, ATTACK_SKILL = 21;

// Bits per type: 0x1 first-hit binder, 0x2 second-hit binder, 0x4 waits for the impact first.
constexpr uint32_t FLAGS[AV_CHAR_ACTION_TYPES] = {5, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,
                                                  0, 0, 0, 5, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0};

// CLEAR zeroes only the agent of the binding; the type of the last binder stays readable.
enum Binding : uint8_t { KEEP, SET, CLEAR };
// Indexed by type, 14 to a row. The types that SET are those DispatchAction leaves in progress
// instead of finishing: 0, 1, 11, 12, 17, 18 and 22.
constexpr Binding BINDING[AV_CHAR_ACTION_TYPES] = {
    SET,  SET,   KEEP,  CLEAR, KEEP,  CLEAR, CLEAR, CLEAR, CLEAR, CLEAR, KEEP,  SET,  SET, CLEAR,
    KEEP, CLEAR, KEEP,  SET,   SET,   KEEP,  KEEP,  CLEAR, SET,   KEEP,  KEEP,  CLEAR, KEEP, CLEAR,
};

// Linked through a member of its own, so one action can stand here, on its view's list and on a
// trigger's records at the same time.
CListHead         s_global(ListMemberOffset(&IAgentView::ActionChar::globalLink));
// Kept by hand beside the list: AvCharGlobalAppend raises it and LeaveGlobal lowers it, so linking
// or unlinking elsewhere would put it out of step.
size_t            s_globalCount;
AvCharBinding     s_binding;
bool              s_flagNext;
float             s_override = NO_OVERRIDE;
AvCharActionHooks s_hooks;

// A link outside any list points at itself.
bool Linked(const CListLink & link) {
    return link.prev != &link;
}

// Does nothing for an action that has already left. A type-12 action leaves in StartAction and
// passes here again in FinishAction; without the test the count would drop twice.
void LeaveGlobal(IAgentView::ActionChar * action) {
    if (!Linked(action->globalLink))
        return;
    ListUnlink(&action->globalLink);
    --s_globalCount;
}

} // namespace IAvCharActionQueue

using namespace IAvCharActionQueue;

// A type outside the table has no flags and so counts as no binder.
uint32_t AvCharActionFlags(uint32_t type) {
    return type < AV_CHAR_ACTION_TYPES ? FLAGS[type] : 0;
}

AvCharBinding AvCharGetBinding() {
    return s_binding;
}

void AvCharSetActionHooks(const AvCharActionHooks & hooks) {
    s_hooks = hooks;
}

const AvCharActionHooks & AvCharGetActionHooks() {
    return s_hooks;
}

void AvCharGlobalAppend(IAgentView::ActionChar * action) {
    ASSERT(action && !Linked(action->globalLink));
    ListLinkTail(&s_global, action);
    ++s_globalCount;
}

size_t AvCharGlobalCount() {
    return s_globalCount;
}

// Stops at the first action that is no callback, so a callback waits until what was queued before
// it has left the global queue.
void AvCharRunHeadCallbacks() {
    // Each leaves the queue before it runs: a callback may queue or finish actions itself.
    while (auto * head = static_cast<IAgentView::ActionChar *>(ListNext(&s_global, nullptr))) {
        if (head->type != AV_CHAR_ACTION_CALLBACK)
            return;
        // Copied out because the record is freed before the call.
        void (*callback)() = head->callback;
        LeaveGlobal(head);
        AvActionRecordFree(head);
        if (callback)
            callback();
    }
}

// The new record joins the view's queue and the global queue together. The parameters are left for
// the caller to fill in.
IAgentView::ActionChar * CCharView::QueueAction(uint32_t type) {
    IAgentView::ActionChar * action = AvActionRecordAlloc();
    action->type = type;
    action->agent = agent;
    action->queuedAt = float(AvTriggersClock());
    ListLinkTail(&actions, action);
    AvCharGlobalAppend(action);
    return action;
}

// Frees the record, so callers must not touch the action afterwards. It may still be queued or
// already in progress.
void CCharView::FinishAction(IAgentView::ActionChar * action) {
    ASSERT(action);
    // Effects still bound apply by their own rules from now on.
    AvCharUnbindEffects(action);
    ListUnlink(&action->viewLink);
    ListUnlink(&action->triggerLink);
    LeaveGlobal(action);
    AvActionRecordFree(action);
    // Last, once the action is off its lists: it may have been what held up the callbacks behind
    // it, and these can queue or finish further actions.
    AvCharRunHeadCallbacks();
}

// Moves the action off the waiting queue, so the next one becomes its head. With leaveGlobal
// false, as Bind passes, it keeps its place in the global queue and holds back later callbacks
// until it finishes.
void CCharView::StartAction(IAgentView::ActionChar * action, bool leaveGlobal) {
    ASSERT(action && Linked(action->viewLink));
    ListLinkTail(&inProgress, action);
    if (!leaveGlobal)
        return;
    ASSERT(Linked(action->globalLink));
    LeaveGlobal(action);
    AvCharRunHeadCallbacks();
}

void CCharView::ApplyBoundEffects(IAgentView::ActionChar * action) {
    if (s_hooks.applyBoundEffects)
        s_hooks.applyBoundEffects(this, action);
}

IAgentView::ActionChar * AvCharQueueTyped(CCharView * view, uint32_t type, const uint32_t params[6]) {
    // Callbacks have no view and enter through AvCharQueueCallback.
    ASSERT(view && type < AV_CHAR_ACTION_TYPES && type != AV_CHAR_ACTION_CALLBACK);
    IAgentView::ActionChar * action = view->QueueAction(type);
    for (uint32_t i = 0; i < 6; ++i)
        action->params[i] = params[i];
    if (type == ATTACK || type == ATTACK_SKILL) {
        // Overwrites what the caller passed here. The switch is module-wide and spent by the next
        // attack queued on whichever view, be it type 3 or 21.
        action->params[3] = s_flagNext ? 1 : 0;
        s_flagNext = false;
    }
    switch (BINDING[type]) {
    case SET:
        s_binding = {view->agent, type};
        break;
    case CLEAR:
        s_binding.agent = 0;
        break;
    case KEEP:
        break;
    }
    return action;
}

void AvCharSetNextAttackFlagged() {
    s_flagNext = true;
}

void AvCharSetActivationOverride(float seconds) {
    s_override = seconds;
}

// Reading uses the override up: a second call returns infinity unless a new one was set between.
float AvCharTakeActivationOverride() {
    const float value = s_override;
    s_override = NO_OVERRIDE;
    return value;
}

void AvCharClearActivationOverride() {
    s_override = NO_OVERRIDE;
}

bool AvCharIsCongested() {
    const auto * head = static_cast<const IAgentView::ActionChar *>(ListNext(&s_global, nullptr));
    const double now = AvTriggersClock();
    // With the clock at 40 a head queued at 34 is 6 seconds old and counts as congestion; at 29 no
    // age does. An empty queue is never congested.
    return head && now > double(CONGESTION_START) && now - double(head->queuedAt) > double(CONGESTION_AGE);
}

void AvCharQueueGadgetAction(uint32_t key, uint32_t value) {
    CCharView * dummy = AvCharGetDummyView();
    if (!dummy)
        return;
    const uint32_t params[6] = {key, value, 0, 0, 0, 0};
    AvCharQueueTyped(dummy, AV_CHAR_ACTION_GADGET, params);
}

void AvCharCompleteGadgetAction(uint32_t key) {
    CCharView * dummy = AvCharGetDummyView();
    if (!dummy)
        return;
    // Runs through to the end, so the last match wins: with two actions in progress under one key,
    // the one started later ends and the other stays.
    IAgentView::ActionChar * found = nullptr;
    for (auto * a = static_cast<IAgentView::ActionChar *>(ListNext(&dummy->inProgress, nullptr)); a;
         a = static_cast<IAgentView::ActionChar *>(ListNext(&dummy->inProgress, a)))
        if (a->type == AV_CHAR_ACTION_GADGET && a->params[0] == key)
            found = a;
    if (!found)
        return;
    // Must come before FinishAction, which unbinds the effects and frees the record.
    dummy->ApplyBoundEffects(found);
    dummy->FinishAction(found);
}

void AvCharActionsFrame() {
    CCharView * dummy = AvCharGetDummyView();
    if (!dummy)
        return;
    // The manager does not update the dummy view: its effects left unbound apply here.
    dummy->ApplyUnbound();
    dummy->RunActions();
}

void AvCharActionsReset() {
    s_binding = {};
    s_flagNext = false;
    s_override = NO_OVERRIDE;
}

void AvCharActionsShutdown() {
    // Only callbacks are left once every view is gone: each runs, in order.
    while (auto * head = static_cast<IAgentView::ActionChar *>(ListNext(&s_global, nullptr))) {
        ASSERT(head->type == AV_CHAR_ACTION_CALLBACK);
        AvCharRunHeadCallbacks();
    }
}

// True means the callback has run or is queued; false means the module is not running or the
// callback is null.
bool AvCharQueueCallback(AvCallbackFn callback) {
    const bool running = AvApiRunning();
    AvApiTrace("AvCharQueueCallback(%u)", running ? 1u : 0u);
    if (!running || !callback)
        return false;
    // With nothing to wait for it runs inside this call, before the caller gets its result.
    // Otherwise it queues even when the head is itself a callback, which keeps the order.
    if (ListNext(&s_global, nullptr) == nullptr) {
        callback();
        return true;
    }
    IAgentView::ActionChar * action = AvActionRecordAlloc();
    action->type = AV_CHAR_ACTION_CALLBACK;
    action->queuedAt = float(AvTriggersClock());
    action->callback = callback;
    AvCharGlobalAppend(action);
    return true;
}

// Ignores its argument and reports congestion alone.
bool AvCharSequenceAdvance(float) {
    return AvCharIsCongested();
}

void AvCharSequenceFlush() {
    if (CCharView * dummy = AvCharGetDummyView())
        dummy->ProcessTriggers();
}
