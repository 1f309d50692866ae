// A character view's triggers: adding them (also at a sequence event's time), cancelling and
// ending them with the animation-state bits they hold, their dispatch, the alert stance and
// the idle variations.
#include "AgentView/Character/AvCharAnim.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/Objects/AvItem.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvTrigger.h"
#include "AgentView/AvUtil.h"
#include "AgentView/Cinematic/CiCli.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Rand.h"

#include <cmath>
#include <limits>

namespace IAvCharTriggers {

constexpr uint32_t TRIGGER_LEAVE_ALERT = 1, TRIGGER_SLOT_END = 3, TRIGGER_IDLE = 9, TRIGGER_PICK_UP = 16,
                   TRIGGER_GET_UP = 19;
constexpr float    ALERT_SECONDS = 4.0f;
// A variation's slot is its base slot plus four: 2 goes with 6 and 3 with 7. IdleVariation relies
// on the same distance for slots 0 and 1.
constexpr uint32_t SLOT_STANCE = 2, SLOT_ALERT = 3, SLOT_STANCE_VARIATION = 6, SLOT_ALERT_VARIATION = 7;
constexpr uint32_t SLOT_EMOTE_ONCE = 12;

// A trigger with records linked to it is spared by CancelTrigger and EndTriggers, as those records
// still depend on it firing.
bool OwnsActions(const AvTrigger * trigger) {
    return ListNext(&trigger->records, nullptr) != nullptr;
}

AvTrigger * Next(const CCharView * view, const AvTrigger * after) {
    return static_cast<AvTrigger *>(ListNext(&view->triggers, after));
}

} // namespace IAvCharTriggers

using namespace IAvCharTriggers;

const AvCharHooks & AvCharGetHooks();

// The exception lets a trigger that is being handled leave itself out of the search.
bool CCharView::TriggerPending(uint32_t type, const AvTrigger * except) const {
    for (AvTrigger * t = Next(this, nullptr); t; t = Next(this, t))
        if (t != except && t->kind == type && !t->fired)
            return true;
    return false;
}

// Triggers of one type share their animation-state bits, so the bits go only when no other unfired
// trigger of that type remains.
void CCharView::ClearTriggerBits(uint32_t type, const AvTrigger * except) {
    if (!TriggerPending(type, except))
        animState &= ~AvTriggerPendingBits(type);
}

void CCharView::AddTrigger(float delay, uint32_t type, uint32_t param1, uint32_t param2) {
    ASSERT(type < AV_TRIGGER_KINDS);
    // The dummy view takes none, and triggers that fire in a flush add none: it would not end.
    if (!agent || m_flushing)
        return;
    // The bits are set as soon as the trigger is added and mark it as pending until
    // ClearTriggerBits or EndTriggers takes them away.
    animState |= AvTriggerPendingBits(type);
    ListLinkTail(&triggers, AvTriggerAdd(type, agent, delay, param1, param2));
}

// A type tied to no sequence event adds nothing. Without a model, or when the event has no finite
// time, the trigger is added with no delay.
void CCharView::AddTriggerAtEvent(uint32_t type) {
    const uint32_t event = AvTriggerEvent(type);
    if (event == AV_TRIGGER_NO_EVENT)
        return;
    const float time = model ? AvSeqKeyTime(model, sequenceIndex, event) : 0.0f;
    // The key time is in the sequence's own time, so it is divided by the view's time scale: an
    // event at 0.8 seconds played at double speed comes after 0.4.
    AddTrigger(std::isfinite(time) ? time / timeScale : 0.0f, type, 0, 0);
}

// Cancels at most one trigger, the first unfired one without records. The loop stops there, so it
// does not step on from a cancelled trigger, and the bits stay if another of the type is pending.
void CCharView::CancelTrigger(uint32_t type) {
    for (AvTrigger * t = Next(this, nullptr); t; t = Next(this, t)) {
        if (t->kind == type && !t->fired && !OwnsActions(t)) {
            AvTriggerCancel(t);
            break;
        }
    }
    ClearTriggerBits(type, nullptr);
}

// Unlike CancelTrigger this cancels every unfired trigger of the type that has no records. One
// that has them is kept, and then the type's bits are kept as well.
void CCharView::EndTriggers(uint32_t type) {
    bool kept = false;
    for (AvTrigger * t = Next(this, nullptr); t;) {
        // The next trigger is fetched first, because cancelling may take the current one off the
        // list.
        AvTrigger * next = Next(this, t);
        if (t->kind == type && !t->fired) {
            if (OwnsActions(t))
                kept = true;
            else
                AvTriggerCancel(t);
        }
        t = next;
    }
    if (!kept)
        animState &= ~AvTriggerPendingBits(type);
}

void CCharView::OnEvent(const AvTrigger * trigger) {
    ASSERT(trigger);
    // The bits are cleared before the handler runs. A handler may add the same type again, as
    // IdleVariation does, and clearing afterwards could wipe the bits of the new trigger.
    ClearTriggerBits(trigger->kind, trigger);
    switch (trigger->kind) {
    case TRIGGER_LEAVE_ALERT:
        LeaveAlert(true);
        break;
    case TRIGGER_SLOT_END:
        // The parameter is checked against the number of slots before it is used as one.
        if (trigger->param < AV_CHAR_SLOTS)
            SlotEnded(trigger->param);
        break;
    case TRIGGER_IDLE:
        IdleVariation();
        break;
    case TRIGGER_GET_UP:
        GetUp(trigger);
        break;
    case TRIGGER_PICK_UP:
        AvItemCollect(agent);
        break;
    default:
        // The view's actions get the first chance at other kinds; the hook sees only what they do
        // not take.
        if (OnActionTrigger(trigger))
            break;
        if (const auto hook = AvCharGetHooks().trigger)
            hook(this, trigger);
        break;
    }
}

// Each call restarts the four seconds: a view already alert cancels the pending end before a new
// one is added, so repeated hits hold the stance.
void CCharView::EnterAlert() {
    if (viewFlags & AV_CHAR_ALERT) {
        CancelTrigger(TRIGGER_LEAVE_ALERT);
    } else {
        if (viewFlags & AV_CHAR_ALLY) {
            // The view counts as engaged once per alert, and m_engaged remembers it so that
            // LeaveAlert takes back exactly what was added.
            AvManagerAddEngaged();
            m_engaged = true;
        }
        viewFlags |= AV_CHAR_ALERT;
        // The pose changes only from the normal stance or its variation; other animations play on
        // while the alert flag is set.
        if (slot == int32_t(SLOT_STANCE) || slot == int32_t(SLOT_STANCE_VARIATION))
            PlaySlot(SLOT_ALERT);
    }
    AddTrigger(ALERT_SECONDS, TRIGGER_LEAVE_ALERT, 0, 0);
}

void CCharView::LeaveAlert(bool fromTrigger) {
    if (!(viewFlags & AV_CHAR_ALERT))
        return;
    viewFlags &= ~AV_CHAR_ALERT;
    // When the trigger itself ends the alert it is already being handled, so a pending one needs
    // cancelling only on other paths.
    if (!fromTrigger)
        CancelTrigger(TRIGGER_LEAVE_ALERT);
    // Counted when it entered as an ally: the flag may have changed since.
    if (m_engaged) {
        AvManagerRemoveEngaged();
        m_engaged = false;
    }
    if (slot == int32_t(SLOT_ALERT) || slot == int32_t(SLOT_ALERT_VARIATION))
        PlaySlot(SLOT_STANCE);
}

void CCharView::ScheduleIdleVariation() {
    // Cancelling first keeps a single idle trigger pending, however often this is called.
    CancelTrigger(TRIGGER_IDLE);
    // The script moves the characters of a cinematic.
    if (CiCliIsCinematicRunning())
        return;
    const float r = RandFloat();
    // The player is tested first, then the flag. With r at 0.5 the delays are 12.5 seconds for a
    // player, 230 for a view with the flag and 10 for the rest.
    const float delay = player                                        ? 5.0f + 15.0f * r
                        : (infoFlags & AV_CHAR_INFO_IDLE_VARIATIONS) ? 60.0f + 340.0f * r
                                                                      : 5.0f + 10.0f * r;
    AddTrigger(delay, TRIGGER_IDLE, 0, 0);
}

void CCharView::IdleVariation() {
    // Returning here also skips the rescheduling, so the chain of variations rests until
    // ScheduleIdleVariation is called again.
    if (CiCliIsCinematicRunning())
        return;
    const CCharAnimData * anim = AnimData();
    if (slot == 1 || slot == 0) {
        // Slot 0 leads to 4 and slot 1 to 5.
        PlaySlot(uint32_t(slot) + 4);
    } else if (slot == int32_t(SLOT_STANCE)) {
        if ((infoFlags & AV_CHAR_INFO_IDLE_VARIATIONS) && anim && anim->HasIdleVariations()) {
            const uint32_t id = anim->RandomIdleVariation();
            // Without a model the index is AV_SEQ_NONE, which logs the missing variation and plays
            // nothing.
            const int32_t index = model ? AvSeqPick(model, id, 0) : AV_SEQ_NONE;
            // The list comes from the model's own runs: only a changed model lacks it.
            if (index != AV_SEQ_NONE)
                PlayAnimation(SLOT_EMOTE_ONCE, id, index, std::numeric_limits<float>::infinity());
            else
                AvLogPrintf(2, L"Agent %u: idle variation %#x missing", agent, id);
        } else {
            PlaySlot(SLOT_STANCE_VARIATION);
        }
    }
    // The next variation is scheduled even if the current slot allowed none, so the view gets
    // another chance once it is back in a suitable slot.
    ScheduleIdleVariation();
}
