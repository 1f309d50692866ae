// What each action type does when its turn comes: binders wait for their trigger, activation ends
// and interruptions, emotes and cheers, equipment, pick-ups, the projectile completions and the
// small ones; attacks and casts have their timing of their own.
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Character/AvCharAnim.h"
#include "AgentView/Character/AvCharLink.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvTrigger.h"
#include "AgentView/AvUtil.h"
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"
#include "Engine/Frame/Frame.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace IAvCharActionTypes {

using Action = IAgentView::ActionChar;

constexpr float    NATURAL = std::numeric_limits<float>::infinity();
constexpr uint32_t SLOT_EMOTE = 12, SLOT_EMOTE_HELD = 13, SLOT_PICK_UP = 33, SLOT_READY = 35;
constexpr uint32_t SLOT_ATTACK_FIRST = 41, SLOT_ATTACK_LAST = 44, SLOT_ATTACK_SKILL = 45, SLOT_GESTURE = 40;
constexpr uint32_t EMOTE_PRIORITY = 32, PICK_UP_PRIORITY = 80, GESTURE_PRIORITY = 272;
constexpr uint32_t EMOTE_HELD = 0x10, EMOTE_KEEP = 0x8, EMOTE_AURA = 0x1, EMOTE_GHOST = 0x2, EMOTE_SECOND_AURA = 0x4;
constexpr uint32_t EMOTE_PROFESSION_ID = 0x43394F1D, EMOTE_PROFESSION_PLAIN = 0x31939CBB;
constexpr uint32_t TRIGGER_DRAW = 2, TRIGGER_ATTACK_START = 4, TRIGGER_CAST_START = 5, TRIGGER_FIRST_HIT = 6;
constexpr uint32_t TRIGGER_SECOND_HIT = 7, TRIGGER_IMPACT = 8, TRIGGER_ARRIVAL = 14, TRIGGER_PICK_UP = 16;
constexpr uint32_t TRIGGER_SWING = 18;
constexpr uint32_t EVENT_HIT = 1;
constexpr uint32_t UI_MSG_AGENT_SKILL_ENDED = 0x10000026;
constexpr uint32_t ACTIVATION_END_GHOST = 0x010057CE;  // also the interruption's

// Cheer sequence ids by profession 1-10 (0: any other), with sex field 1 and without.
constexpr uint32_t CHEERS[11][2] = {
    {0x3730E023, 0x3730E023}, {0x3730E013, 0x3730E023}, {0x3730E013, 0x3730E013}, {0x4EF90442, 0x51A96BA6},
    {0x352AB742, 0x3730E013}, {0x4FA342D5, 0x352AB742}, {0x51A96BB6, 0x3730E013}, {0x3730E015, 0x352AB742},
    {0x3730E015, 0x3730E015}, {0xD18C4B39, 0xD18C4B3A}, {0xD559E6F2, 0xD559E6F2},
};
// Model files of the cheer ghosts; 0 none.
constexpr uint32_t CHEER_EFFECTS[21] = {
    0,          0x010565AA, 0x010565AD, 0x010234BF, 0x010234C2, 0x01025410, 0x01026C2A,
    0x01054B12, 0,          0x010548C7, 0x010548D2, 0x010548DD, 0x010548E0, 0x010548E3,
    0x010548E6, 0x010548E9, 0x010548EC, 0x010548EF, 0x010548F2, 0x010548F5, 0x010548F8,
};

struct SkillEnded {
    uint32_t agent;
    uint32_t skill;
};
static_assert(sizeof(SkillEnded) == 8);

// A slot outside the table, negative ones included, ranks 0 and so gives way to the emote, pick-up
// and gesture tests below.
uint32_t Priority(int32_t slot) {
    return slot >= 0 && slot < int32_t(AV_CHAR_SLOTS) ? AvCharSlot(uint32_t(slot)).priority : 0;
}

// The table names model files, not effects: they start as ghosts on the character.
void AttachCheer(CCharView * view, uint32_t entry) {
    // Type 6 passes entries 1 and 2, type 7 entries 3 to 7 and type 8 entries 9 to 20. Larger
    // entries fall back to the last one, and a 0 in the table attaches nothing.
    if (const uint32_t file = CHEER_EFFECTS[std::min<uint32_t>(entry, std::size(CHEER_EFFECTS) - 1)])
        view->AttachEffectGhostFile(file, 0, 0);
}

// The profession of the character's info, 0 outside 1-10.
uint32_t Profession(const CCharView * view) {
    if (!view->agent || !CharCliFindCharacter(view->agent))
        return 0;
    const uint32_t p = CharCliCharacterGetInfo(view->agent)->words[5];
    // Keeps the result a valid row of CHEERS, where row 0 serves every other value.
    return p >= 1 && p <= 10 ? p : 0;
}

void PlayIdAsSlot(CCharView * view, uint32_t slot, uint32_t id, uint32_t variant) {
    // Without a model or a matching sequence the current animation simply goes on.
    const int32_t index = view->model ? AvSeqPick(view->model, id, variant) : AV_SEQ_NONE;
    if (index != AV_SEQ_NONE)
        view->PlayAnimation(slot, id, index, NATURAL);
}

} // namespace IAvCharActionTypes

using namespace IAvCharActionTypes;

// Cases that break are over at once and end in FinishAction at the bottom. Those that return leave
// the action in progress, to be finished later by its trigger's handler, by
// AvCharCompleteGadgetAction or by a flush.
void CCharView::DispatchAction(Action * action) {
    const AvCharActionHooks & hooks = AvCharGetActionHooks();
    const uint32_t * p = action->params;
    switch (action->type) {
    case 0:
    case 1:
    case 11:
    case 17:
    case 18:
    case 22:
        Bind(action);
        return;
    case 2:
    case 19:
    case 23:
        EndActivation(action->type);
        break;
    case 3:
        Attack(action);
        break;
    case 5:
        Emote(action);
        break;
    case 6: {
        // Column 0 of CHEERS belongs to the set flag, hence the inverted choice.
        const uint32_t sex = viewFlags & AV_CHAR_SEX_1 ? 0 : 1;
        PlayIdAsSlot(this, SLOT_EMOTE, CHEERS[Profession(this)][sex], 0);
        if (p[1])
            AttachCheer(this, p[1] > 1 ? 2 : 1);
        break;
    }
    case 7: {
        PlayIdAsSlot(this, SLOT_EMOTE, p[0], 0);
        // One ghost for each three steps of p[1]: 3 to 5 give entry 3, 9 gives (9 - 3) / 3 = 2 and
        // so entry 5, 15 and more give entry 7. The signed cast lets values below 3 clamp to entry
        // 3 instead of wrapping to a huge number.
        const int32_t step = (int32_t(p[1]) - 3) / 3;
        AttachCheer(this, 3 + uint32_t(std::min(std::max(step, 0), 4)));
        break;
    }
    case 8:
        PlayIdAsSlot(this, SLOT_EMOTE, p[0], 0);
        // 0 shows no ghost, 1 gives entry 9, and 12 or more give entry 20.
        if (p[1])
            AttachCheer(this, 8 + std::min(std::max(p[1], 1u), 12u));
        break;
    case 9:
    case 27:
        if (hooks.equip)
            hooks.equip(this, p[0], action->type == 9 ? p[1] : 0);
        break;
    case 12:
        // Unlike a binder it leaves the global queue now, so callbacks behind it need not wait for
        // the arrival. Actions with the same key share one trigger; on the dummy view there is
        // none, and the action waits for AvCharCompleteGadgetAction.
        StartAction(action, true);
        if (AvTrigger * trigger = OwningTrigger(TRIGGER_ARRIVAL, p[0], true))
            ListLinkTail(&trigger->records, action);
        return;
    case 13: {
        // Seconds until the pick-up trigger fires; 0 when the animation is not played or has no
        // such key.
        float at = 0.0f;
        if (Priority(slot) < PICK_UP_PRIORITY && PlaySlot(SLOT_PICK_UP) && model) {
            // Read after PlaySlot, so that the index is that of the pick-up sequence. A key at 0.6
            // with a time scale of 2 comes after 0.3 seconds.
            const float key = AvSeqKeyTime(model, sequenceIndex, EVENT_HIT);
            at = std::isfinite(key) ? key / timeScale : 0.0f;
        }
        // Without the animation the item still reaches its picker, or its view would stay.
        AddTrigger(at, TRIGGER_PICK_UP, p[0], 0);
        break;
    }
    case 15:
        if (composite)
            CpsApplyCharacterData(composite, agent);
        break;
    case 20:
        // Equal priority gives way here, while a pick-up needs a strictly lower one.
        if (Priority(slot) <= GESTURE_PRIORITY)
            PlaySlot(SLOT_GESTURE);
        break;
    case 21:
        AttackSkill(action);
        break;
    case 24:
        // The parameter carries the bits of a float, not a whole number: 0x3F800000 is 1 second.
        AvCharSetActivationOverride(std::bit_cast<float>(p[0]));
        break;
    case 25:
        Cast(action);
        break;
    default:
        // The API queues no other type.
        ASSERT(!"action type without handler");
        break;
    }
    FinishAction(action);
}

// Type 23 ends a cast; types 2 and 19 end an attack and an attack skill. Each drops the activation
// override, cancels the triggers still to come and returns to the default animation only if its
// own one is playing.
void CCharView::EndActivation(uint32_t type) {
    const AvCharActionHooks & hooks = AvCharGetActionHooks();
    AvCharClearActivationOverride();
    if (type == 23) {
        if (animState & AvTriggerPendingBits(TRIGGER_CAST_START))
            CancelTrigger(TRIGGER_CAST_START);
        CancelTrigger(TRIGGER_FIRST_HIT);
        if (animState & AV_ANIM_CASTING)
            PlaySlot(ChooseDefaultAnimation());
        AttachEffectGhostFile(ACTIVATION_END_GHOST, 0, 0);
        if (hooks.interruptSound)
            hooks.interruptSound(this);
    } else {
        if (hooks.removeAttachments)
            hooks.removeAttachments(this, 0);
        if (animState & AvTriggerPendingBits(TRIGGER_ATTACK_START))
            CancelTrigger(TRIGGER_ATTACK_START);
        // All the later steps go, since any one left would still fire for an attack that has
        // ended.
        for (uint32_t kind : {TRIGGER_DRAW, TRIGGER_SWING, TRIGGER_IMPACT, TRIGGER_FIRST_HIT, TRIGGER_SECOND_HIT})
            CancelTrigger(kind);
        // Type 2 owns slots 35 and 41 to 44, type 19 slot 45. Anything else in the slot, such as
        // an emote, has already replaced the attack and plays on.
        const bool replaced = type == 2 ? slot == int32_t(SLOT_READY) ||
                                              (slot >= int32_t(SLOT_ATTACK_FIRST) && slot <= int32_t(SLOT_ATTACK_LAST))
                                        : slot == int32_t(SLOT_ATTACK_SKILL);
        if (replaced)
            PlaySlot(ChooseDefaultAnimation());
        if (type == 19)
            AttachEffectGhostFile(ACTIVATION_END_GHOST, 0, 0);
    }
    if (type != 2) {
        // Filled before skillId is cleared below, or listeners would be told of skill 0. Type 2
        // sends no message.
        const SkillEnded record = {agent, skillId};
        FrBroadcastMessage(UI_MSG_AGENT_SKILL_ENDED, &record, 0);
    }
    skillId = streakKind = 0;
}

void CCharView::Emote(const Action * action) {
    const uint32_t * p = action->params;
    // A current slot of priority 80 drops the emote, one of 32 yields to it. DispatchAction
    // finishes the action either way.
    if (Priority(slot) > EMOTE_PRIORITY)
        return;
    const uint32_t flags = p[1];
    uint32_t target = SLOT_EMOTE;
    if (flags & EMOTE_HELD) {
        target = SLOT_EMOTE_HELD;
        if (flags & EMOTE_KEEP) {
            // The sequence asked for is already playing and is not started over.
            if (p[0] == sequenceId)
                return;
        } else {
            viewFlags |= AV_CHAR_SEQ_NEW;
        }
    }
    // Comes before the ghost part below, which may show a new one for this emote.
    if (!(flags & EMOTE_KEEP) && (viewFlags & AV_CHAR_PROF_GHOST)) {
        AvCharReleaseProfessionGhost(agent);
        viewFlags &= ~AV_CHAR_PROF_GHOST;
    }
    // The profession emote without its ghost or second aura is the plain one.
    const bool special = p[0] == EMOTE_PROFESSION_ID;
    bool shown = false;
    if (special && (flags & EMOTE_GHOST))
        shown = ShowProfessionGhost(Profession(this));
    // The call stands left of the || so that the aura is attached even when the ghost was already
    // shown.
    if (special && (flags & EMOTE_SECOND_AURA))
        shown = AttachProfessionAura2(Profession(this)) || shown;
    if (!special && (flags & EMOTE_AURA))
        AttachProfessionAura(Profession(this));
    const uint32_t id = special && !shown ? EMOTE_PROFESSION_PLAIN : p[0];
    const int32_t index = model ? AvSeqPick(model, id, p[2]) : AV_SEQ_NONE;
    if (index != AV_SEQ_NONE)
        PlayAnimation(target, id, index, NATURAL);
    else
        PlaySlot(ChooseDefaultAnimation());
}

// Unpacks what was stored when the start was delayed: data holds the sequence id, param the rest.
// For an attack, bits 0-15 are the index, 16-22 the streak, 23 the borrowed mark and 24-31 the
// slot: 0x2A030005 is slot 42, streak 3, index 5. A cast has its slot in bits 16-23 and the mark
// in bit 24.
void CCharView::StartDelayed(const AvTrigger * trigger) {
    const bool attack = trigger->kind == TRIGGER_ATTACK_START;
    const uint32_t packed = trigger->param;
    const uint32_t slotValue = attack ? packed >> 24 : (packed >> 16) & 0xFF;
    const bool borrowed = attack ? (packed >> 23) & 1 : (packed >> 24) & 1;
    // Eight bits can name a slot beyond the table.
    if (slotValue >= AV_CHAR_SLOTS)
        return;
    uint32_t id = trigger->data;
    // 0xFFFF is the 16-bit form of "no sequence".
    int32_t index = (packed & 0xFFFF) == 0xFFFF ? AV_SEQ_NONE : int32_t(packed & 0xFFFF);
    // The look changed since: the slot's sequence of the new one.
    if (borrowed != (appearanceAnimData != nullptr) && !GetAnimation(slotValue, &id, &index))
        return;
    PlayAnimation(slotValue, id, index, NATURAL);
    // For a cast these bits belong to the slot, so the value counts only together with the attack
    // test.
    const uint32_t streak = (packed >> 16) & 0x7F;
    if (!attack || !streak)
        return;
    for (auto * t = static_cast<AvTrigger *>(ListNext(&triggers, nullptr)); t;
         t = static_cast<AvTrigger *>(ListNext(&triggers, t))) {
        if (t->kind == TRIGGER_FIRST_HIT && !t->fired) {
            // The streak lasts until the first hit: due at 12.5 with the clock at 12.1 leaves 0.4
            // seconds. A hit already due gets none.
            const double left = double(t->due) - AvTriggersClock();
            if (left > 0.0 && AvCharGetActionHooks().trail)
                AvCharGetActionHooks().trail(this, streak, float(left));
            // Only the first unfired hit trigger counts, even when its time has passed.
            break;
        }
    }
}
