// A character view's animation: the slot for movement and standing, playing a slot's sequence
// scaled to a time, starting it in the animation step, and the successor of each slot.
#include "AgentView/Character/AvCharAnim.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/Ground/AvFootprint.h"
#include "AgentView/Effects/AvGhost.h"
#include "AgentView/Objects/AvItem.h"
#include "AgentView/AvManager.h"
#include "AgentView/Sound/AvMusic.h"
#include "AgentView/AvTrigger.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Rand.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"
#include "Engine/Frame/Frame.h"

#include <cmath>
#include <limits>
#include <string>

namespace IAvCharAnimView {

// Stands for "no time asked"; SetAnimationScale compares with it before it divides.
constexpr float    NATURAL = std::numeric_limits<float>::infinity();
constexpr float    SCALE_LIMIT = 50.0f;
// Speeds are kept squared so that MoveSlot compares them without a square root.
constexpr float    RUN_SPEED2 = 22500.0f;     // 150 units a second
constexpr float    SPRINT_SPEED2 = 99225.0f;  // 315, for player characters
// The borders between octants lie 22.5 and 67.5 degrees either side of forward, and the same
// either side of backward.
constexpr float    COS_22_5 = 0.92388f;
constexpr float    COS_67_5 = 0.382683f;
// These constants are row numbers of the slot table and must follow it when rows move.
constexpr uint32_t SLOT_DEAD = 61, SLOT_TURN_POS = 31, SLOT_TURN_NEG = 32;
constexpr uint32_t SLOT_STANCE_4000 = 0, SLOT_STANCE_2000 = 1, SLOT_STANCE = 2, SLOT_ALERT = 3;
constexpr uint32_t SLOT_ALERT_VARIATION = 7, SLOT_SPECIAL = 16;
constexpr uint32_t SLOT_SCRIPT_ONCE = 59, SLOT_SCRIPT_LOOP = 60, SLOT_FALL = 56, SLOT_LIE = 57;
constexpr uint32_t SLOT_GET_UP = 58, SLOT_DYING = 62, SLOT_FLINCH = 53, SLOT_FLINCH_4000 = 54;
// Must equal the priority of slots 59 and 60 in the table. Slots 61 and 62, at 1280, are the ones
// above it.
constexpr uint32_t SCRIPT_PRIORITY = 768;
constexpr uint32_t INSTANCE_ALLY_FOOTSTEPS = 1;
constexpr uint32_t TRIGGER_SLOT_END = 3, TRIGGER_FOOTSTEP = 10;
constexpr uint32_t EVENT_LEFT_FOOT = 2, EVENT_RIGHT_FOOT = 6;

// Rows A-E of the movement slots by octant (0 forward, 4 backward).
constexpr uint8_t MOVE_ROWS[5][8] = {
    {29, 29, 29, 20, 18, 19, 29, 29}, {30, 30, 26, 20, 18, 19, 25, 30}, {21, 23, 26, 20, 18, 19, 25, 22},
    {24, 28, 26, 20, 18, 19, 25, 27}, {17, 17, 17, 20, 18, 19, 17, 17},
};

// The flinch overlay of a plain and a strong hit: its length, fades and weight.
struct FlinchShape {
    float duration, fadeIn, fadeOut, weight;
};
// In both shapes the fades add up to the whole length (0.05 + 0.2 = 0.25, 0.1 + 0.3 = 0.4), so the
// overlay has no stretch at full weight between them.
constexpr FlinchShape FLINCHES[2] = {{0.25f, 0.05f, 0.2f, 0.5f}, {0.4f, 0.1f, 0.3f, 0.8f}};

// Special stances 1-6.
constexpr uint32_t SPECIAL_STANCE_IDS[7] = {AV_SEQ_NO_ID, 0xB0C99972, 0xD5AA4667, 0x592F606E,
                                            0x3597DD74,   0x34EEBC0B, 0x3D020821};

// Draws anew at each call: five of eight values give the variation, three the plain alert slot.
uint32_t AlertSlot() {
    return (RandUnsigned() & 7) < 5 ? SLOT_ALERT_VARIATION : SLOT_ALERT;
}

// The wading ripple follows the character's pace.
void Ripple(const CCharView * view, uint32_t sequence) {
    if (view->viewFlags & AV_CHAR_IN_WATER)
        if (CGhost * ghost = AvGhostFind(view->agent))
            AvGhostPlay(ghost, sequence);
}

void Trace(const CCharView * view, uint32_t slot, uint32_t id) {
#ifdef OV_DEV
    AvDevCall("AvCharPlaySlot(" + std::to_string(view->agent) + ", " + std::to_string(slot) + ", " +
              std::to_string(id) + ")");
#else
    (void)view, (void)slot, (void)id;
#endif
}

} // namespace IAvCharAnimView

using namespace IAvCharAnimView;

namespace IAvCharAnimView {

// Takes two unit vectors, movement and facing. Their dot product is the cosine of the angle
// between them and picks the sector; the sign of the cross product tells the two sides apart.
// Facing (1, 0) and moving (0, 1) gives h = 0 and a cross product of -1, so octant 2.
uint32_t MoveOctant(float ux, float uy, float fx, float fy) {
    const float h = ux * fx + uy * fy;
    if (h > COS_22_5)
        return 0;
    if (h < -COS_22_5)
        return 4;
    const bool side = ux * fy - uy * fx >= 0.0f;
    if (h > COS_67_5)
        return side ? 7 : 1;
    if (h > -COS_67_5)
        return side ? 6 : 2;
    return side ? 5 : 3;
}

// The first matching test wins, so rowA beats speed, and a sprinting player gets row 1 whether
// alert or not. Straight ahead at 200 units a second (speed2 40000), a non-player gets slot 21
// when alert and 24 otherwise; below 150 it gets 17. Octants 3 to 5 give 20, 18 and 19 in every
// row.
uint32_t MoveSlot(uint32_t octant, float speed2, bool rowA, bool player, bool alert) {
    ASSERT(octant < 8);
    const uint32_t row = rowA                                  ? 0
                         : player && speed2 >= SPRINT_SPEED2 ? 1
                         : speed2 >= RUN_SPEED2 && alert     ? 2
                         : speed2 >= RUN_SPEED2              ? 3
                                                             : 4;
    return MOVE_ROWS[row][octant];
}

} // namespace IAvCharAnimView

// Looks up the slot for the current weapon stance. Callers go by the returned bool, since the
// outputs are filled in on failure too.
bool CCharView::GetAnimation(uint32_t slotValue, uint32_t * id, int32_t * index) {
    CCharAnimData * data = AnimData();
    if (!data) {
        *id = AV_SEQ_NO_ID;
        *index = 0;
        return false;
    }
    return data->GetAnimation(weaponStance, slotValue, id, index);
}

uint32_t CCharView::ChooseMoveAnimation() const {
    const float speed2 = velocity.x * velocity.x + velocity.y * velocity.y;
    // Written as a negated test so that a speed that is not a number counts as standing still,
    // like zero and an overflow to infinity. The division by the length below depends on this.
    if (!(speed2 > 0.0f) || !std::isfinite(speed2)) {
        // Turning on the spot matters only without movement, and the positive turn wins if both
        // flags are set.
        if (flags & AV_VIEW_TURN_POS)
            return SLOT_TURN_POS;
        if (flags & AV_VIEW_TURN_NEG)
            return SLOT_TURN_NEG;
        return AV_CHAR_SLOT_NONE;
    }
    const float length = std::sqrt(speed2);
    const uint32_t octant = MoveOctant(velocity.x / length, velocity.y / length, facing.x, facing.y);
    return MoveSlot(octant, speed2, data.stateFlags & AV_CHAR_STATE_8, player != 0, viewFlags & AV_CHAR_ALERT);
}

// The order of the tests is the precedence: dead, then the two state flags, then alert. The result
// can be random, so two calls in the same state may differ; choose once and use that answer.
uint32_t CCharView::ChooseStanceAnimation() const {
    if (viewFlags & AV_CHAR_DEAD)
        return SLOT_DEAD;
    if (data.stateFlags & AV_CHAR_STATE_4000)
        return SLOT_STANCE_4000;
    if (data.stateFlags & AV_CHAR_STATE_2000)
        return SLOT_STANCE_2000;
    // A restless character that is not alert gets here one time in four. With the draw in
    // AlertSlot that makes 5/32 for slot 7 and 3/32 for slot 3.
    if ((viewFlags & AV_CHAR_ALERT) || ((infoFlags & AV_CHAR_INFO_RESTLESS) && (RandUnsigned() & 3) == 3))
        return AlertSlot();
    return SLOT_STANCE;
}

uint32_t CCharView::ChooseDefaultAnimation() const {
    // Tested before movement because ChooseMoveAnimation does not look at the dead flag.
    if (viewFlags & AV_CHAR_DEAD)
        return SLOT_DEAD;
    const uint32_t move = ChooseMoveAnimation();
    return move != AV_CHAR_SLOT_NONE ? move : ChooseStanceAnimation();
}

// Makes the slot current without comparing priorities, so callers that must respect a higher slot
// test for it first. The model is not touched here: flags are left for StartSequence, and of
// several calls before it the last one counts.
void CCharView::PlayAnimation(uint32_t slotValue, uint32_t id, int32_t index, float time) {
    ASSERT(slotValue < AV_CHAR_SLOTS);
    const AvCharSlotInfo & next = AvCharSlot(slotValue);
    const uint32_t set = next.holdBits | next.entryBits;
    uint32_t clear = next.keepsDrawn ? 0u : uint32_t(AV_ANIM_DRAWN);
    // Bits the old slot held while playing go with it; its entry bits stay, apart from
    // AV_ANIM_DRAWN, which goes unless the new slot keeps it.
    if (slot != int32_t(AV_CHAR_SLOT_NONE))
        clear |= AvCharSlot(uint32_t(slot)).holdBits;
    const uint32_t before = animState;
    // Setting comes after clearing, so a bit held by both slots survives: going from slot 17 to 20
    // leaves 0x8 set.
    animState = set | (animState & ~clear);
    // A player's emote is music's business while it plays.
    if (IsPlayer() && ((before ^ animState) & AV_ANIM_EMOTE)) {
        if (animState & AV_ANIM_EMOTE)
            AvMusicOnCombatSound(agent, position, id);
        else
            AvMusicRemoveEventsOf(agent);
    }
    if (slot != int32_t(slotValue))
        Trace(this, slotValue, id);
    slot = int32_t(slotValue);
    SetAnimationScale(id, index, time);
}

// On a bad slot number or a missing sequence the current slot, its bits and its timing stay as
// they were.
bool CCharView::PlaySlot(uint32_t slotValue) {
    uint32_t id = AV_SEQ_NO_ID;
    int32_t index = 0;
    if (slotValue >= AV_CHAR_SLOTS || !GetAnimation(slotValue, &id, &index))
        return false;
    PlayAnimation(slotValue, id, index, NATURAL);
    return true;
}

// Records the sequence and its pace for StartSequence, which divides by timeScale; it therefore
// has to leave here above zero.
void CCharView::SetAnimationScale(uint32_t id, int32_t index, float time) {
    viewFlags |= AV_CHAR_ANIM_CHANGED;
    // The same index goes on without a restart while it loops; a sequence played once is started
    // again even if the index is the same.
    if (index != sequenceIndex || !(animState & AV_ANIM_LOOPS))
        viewFlags |= AV_CHAR_SEQ_NEW;
    // Without a sequence the length is still 1.0, so the slot gets an end trigger and its
    // successor can follow.
    if (index == AV_SEQ_NONE || !model) {
        sequenceLength = 1.0f;
        timeScale = 1.0f;
    } else {
        sequenceLength = AvSeqLength(model, index);
        // +infinity asks for the sequence's own pace; a time that gives no usable scale (zero,
        // below zero, not a number, too short) plays at that pace too, with the line.
        timeScale = time == NATURAL ? 1.0f : sequenceLength / time;
        // A length of 2.0 in a time of 0.5 gives scale 4; in 0.01 it would give 200, which is
        // refused. The negated form also catches a scale that is not a number.
        if (!(timeScale > 0.0f && timeScale <= SCALE_LIMIT)) {
            AvCharLogLine(this, L"Animation scale limit exceeded");
            timeScale = 1.0f;
        }
    }
    sequenceId = id;
    sequenceIndex = index;
}

// Carries out what SetAnimationScale recorded. AV_CHAR_SEQ_NEW starts the sequence on the model,
// while AV_CHAR_ANIM_CHANGED alone renews the triggers, which is how a loop goes on without a
// jump.
void CCharView::StartSequence() {
    const uint32_t playFlags = slot == int32_t(AV_CHAR_SLOT_NONE) ? 0 : AvCharSlot(uint32_t(slot)).playFlags;
    if ((viewFlags & AV_CHAR_SEQ_NEW) && sequenceIndex != AV_SEQ_NONE && model)
        ModelPlaySequenceIndex(model, uint32_t(sequenceIndex),
                               playFlags | (flags & AV_VIEW_ANIMATED ? 0u : uint32_t(MODEL_PLAY_NO_FADE)));
    if (viewFlags & AV_CHAR_ANIM_CHANGED) {
        // AV_ANIM_LOOPS changes here and not in PlayAnimation, because SetAnimationScale needs to
        // know how the sequence already started was playing.
        if (playFlags & MODEL_PLAY_ONCE)
            animState &= ~AV_ANIM_LOOPS;
        else
            animState |= AV_ANIM_LOOPS;
        // Pending triggers belong to the previous sequence. Left in place, its end would fire
        // during the new one.
        if (animState & AvTriggerPendingBits(TRIGGER_SLOT_END))
            EndTriggers(TRIGGER_SLOT_END);
        if (animState & AvTriggerPendingBits(TRIGGER_FOOTSTEP))
            EndTriggers(TRIGGER_FOOTSTEP);
        // In that one instance kind allies make footsteps; elsewhere only the own character does.
        const bool footsteps = AvMapGetInstanceKind() == INSTANCE_ALLY_FOOTSTEPS ? (viewFlags & AV_CHAR_ALLY) != 0
                                                                                  : (viewFlags & AV_CHAR_OWN) != 0;
        if (footsteps && model && sequenceIndex != AV_SEQ_NONE) {
            const float left = AvSeqKeyTime(model, sequenceIndex, EVENT_LEFT_FOOT);
            const float right = AvSeqKeyTime(model, sequenceIndex, EVENT_RIGHT_FOOT);
            // Key times are at the natural pace: a key at 0.6 with scale 2 fires after 0.3. A foot
            // without a finite key time gets no trigger.
            if (std::isfinite(left))
                AddTrigger(left / timeScale, TRIGGER_FOOTSTEP, 0, 0);
            if (std::isfinite(right))
                AddTrigger(right / timeScale, TRIGGER_FOOTSTEP, 1, 0);
        }
        // The trigger carries the slot number, since the successor depends on which slot ended.
        if (slot != int32_t(AV_CHAR_SLOT_NONE))
            AddTrigger(sequenceLength / timeScale, TRIGGER_SLOT_END, uint32_t(slot), 0);
    }
    // Clearing both flags makes further calls do nothing until another animation is set.
    viewFlags &= ~(AV_CHAR_SEQ_NEW | AV_CHAR_ANIM_CHANGED);
}

// Picks what follows a finished slot. Most branches go through PlaySlot or PlayAnimation, which
// also sets up the next end trigger; a slot in the default branch gets none and stays.
void CCharView::SlotEnded(uint32_t ended) {
    switch (ended) {
    case 0:
    case 1:
    case 2:
        PlaySlot(ended);  // a looping variant chosen again goes on
        break;
    case SLOT_ALERT:
        // Draws again between the alert slot and its variation, and leaves both once the alert
        // flag is gone.
        PlaySlot(viewFlags & AV_CHAR_ALERT ? AlertSlot() : ChooseStanceAnimation());
        break;
    case 4:
    case 5:
    case 6:
    case 7:
        // Each variation returns to its base: 4 to 0, 5 to 1, 6 to 2, 7 to 3.
        PlaySlot(ended - 4);
        break;
    case 8: case 9: case 10: case 11: case 14: case 15: case 16: case 33: case 34: case 55:
        PlaySlot(ChooseDefaultAnimation());
        break;
    case 12:
    case SLOT_SCRIPT_ONCE:
    case SLOT_GET_UP:
        // Goes to standing even if the character moves; the movement step can then replace it by
        // priority.
        PlaySlot(ChooseStanceAnimation());
        break;
    case 13:
    case SLOT_SCRIPT_LOOP:
    case 17: case 18: case 19: case 20: case 24: case 25: case 26: case 27: case 28: case 29: case 30:
        // Slots 13 and 60 have no key to look up, so the stored id and index are used again. These
        // slots have play flags 0 and loop, so the model plays on and just the triggers are
        // renewed.
        PlayAnimation(ended, sequenceId, sequenceIndex, NATURAL);
        break;
    case 35: case 36: case 37: case 38: case 39: case 40:
        PlaySlot(ended);
        break;
    case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 49: case 50: case 51: case 52:
        // Comes before the choice of slot, which reads the alert flag.
        EnterAlert();
        PlaySlot(ChooseDefaultAnimation());
        break;
    // The fall has priority 513 and lying 512, so the priority test alone would refuse the fall's
    // own successor.
    case SLOT_FALL:
        // The fall itself is still current when it ends: it gives way to lying unless a slot
        // above lying took over.
        if (slot == int32_t(SLOT_FALL) || slot == int32_t(AV_CHAR_SLOT_NONE) ||
            AvCharSlot(uint32_t(slot)).priority <= AvCharSlot(SLOT_LIE).priority)
            PlaySlot(SLOT_LIE);
        break;
    case SLOT_LIE:
        PlaySlot(SLOT_LIE);
        break;
    case SLOT_DYING:
        DeathShown();
        break;
    default:  // 21-23, 31, 32, 53, 54, 61: the sequence holds
        break;
    }
}

// Answers 0 when played, 768 when a higher slot is in the way and -1 when there is no model or
// sequence. Both refusals leave the current animation alone.
int32_t CCharView::PlayScriptSequence(uint32_t id, bool looping, uint32_t variant) {
    if (slot != int32_t(AV_CHAR_SLOT_NONE) && AvCharSlot(uint32_t(slot)).priority > SCRIPT_PRIORITY)
        return int32_t(SCRIPT_PRIORITY);
    const int32_t index = model ? AvSeqPick(model, id, variant) : AV_SEQ_NONE;
    if (index == AV_SEQ_NONE)
        return -1;
    PlayAnimation(looping ? SLOT_SCRIPT_LOOP : SLOT_SCRIPT_ONCE, id, index, NATURAL);
    return 0;
}

// Ends the looping kind only; a script sequence played once ends through its trigger.
void CCharView::EndScriptSequence() {
    if (slot == int32_t(SLOT_SCRIPT_LOOP))
        PlaySlot(ChooseDefaultAnimation());
}

// Lays a short piece of a sequence over whatever plays. The slot, its bits and its triggers stay,
// so the animation beneath goes on to its normal end.
void CCharView::Flinch(bool strong) {
    if ((animState & AV_ANIM_DOWN) || (viewFlags & AV_CHAR_DEAD) || !model)
        return;
    uint32_t id = AV_SEQ_NO_ID;
    int32_t index = 0;
    if (!GetAnimation(data.stateFlags & AV_CHAR_STATE_4000 ? SLOT_FLINCH_4000 : SLOT_FLINCH, &id, &index))
        return;
    const FlinchShape & f = FLINCHES[strong ? 1 : 0];
    ModelPlaySequenceRange(model, uint32_t(index), 0.0f, f.duration, f.fadeIn, f.fadeOut, f.weight);
}

void AvCharAnimStartStance(CCharView * view) {
    ASSERT(view);
    view->ScheduleIdleVariation();
    if (!(view->data.stateFlags & AV_CHAR_STATE_SPECIAL)) {
        view->PlaySlot(view->ChooseStanceAnimation());
        return;
    }
    view->viewFlags |= AV_CHAR_SPECIAL;
    const uint32_t k = view->data.specialStance;
    // Stance 0 and numbers above 6 have no id and fall through to the slot's own family below, as
    // does an id the model has no sequence for.
    const uint32_t id = k < std::size(SPECIAL_STANCE_IDS) ? SPECIAL_STANCE_IDS[k] : AV_SEQ_NO_ID;
    const int32_t index = id != AV_SEQ_NO_ID && view->model ? AvSeqPick(view->model, id, 0) : AV_SEQ_NONE;
    if (index != AV_SEQ_NONE)
        view->PlayAnimation(SLOT_SPECIAL, id, index, NATURAL);
    else
        view->PlaySlot(SLOT_SPECIAL);
}

void AvCharAnimMovementStep(CCharView * view) {
    ASSERT(view);
    if (view->viewFlags & AV_CHAR_DEAD)
        return;
    const uint32_t move = view->ChooseMoveAnimation();
    if (move == AV_CHAR_SLOT_NONE) {
        // Standing is chosen just once, on leaving movement; otherwise each step would draw a new
        // stance and cut off whatever plays while standing still.
        if (view->animState & AV_ANIM_MOVING) {
            if (view->player)
                view->ScheduleIdleVariation();
            view->PlaySlot(view->ChooseStanceAnimation());
            Ripple(view, AV_CHAR_SEQ_STILL_WATER);
        }
        return;
    }
    const uint32_t current = uint32_t(view->slot);
    // Equal priority is enough, so one movement slot (64) can replace another when the direction
    // changes, while slot 33 (80) holds until it ends. The slot already playing is left to run.
    if (move != current &&
        (current == AV_CHAR_SLOT_NONE || AvCharSlot(move).priority >= AvCharSlot(current).priority)) {
        view->PlaySlot(move);
        Ripple(view, AV_CHAR_SEQ_WADE);
    }
    // Reached even when a higher slot kept the movement animation out: the trail follows the
    // movement, not the slot.
    if ((view->viewFlags & AV_CHAR_OWN) && !AvManagerTestExploreOrObserve())
        AvFootprintMarkTrail(view->position);
}
