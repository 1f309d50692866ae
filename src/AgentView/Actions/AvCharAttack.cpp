// Attack and cast timing: the attack slot by stance and flag, its sequence scaled (or delayed
// behind the ready pose) so that its hit falls on the requested time with the hit triggers
// around it; casts by activation time with their pre-cast pose; the projectile of action 11.
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Character/AvCharAnim.h"
#include "AgentView/Character/AvCharLink.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/Effects/AvProj.h"
#include "AgentView/AvTrigger.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Const/ConstSkill.h"
#include "Const/ConstView.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Map/MapNav.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace IAvCharAttack {

using Action = IAgentView::ActionChar;

// KeyTime returns INF when there is no such key. Adding a wait or multiplying by a positive scale
// leaves it infinite, so PlayAttack can shift e1 and e2 unconditionally and test them with
// isfinite only at the end.
constexpr float    INF = std::numeric_limits<float>::infinity();
constexpr float    NATURAL = INF;
// Used when a sequence has no hit key or has it at zero. It must stay above zero, because
// PlayAttack divides by the hit time.
constexpr float    MISSING_HIT = 0.001f;
constexpr float    FLAGGED_STRETCH = 1.25f;
// An attack before the server sent any timing.
constexpr float    DEFAULT_ATTACK_SECONDS = 1.0f;
constexpr uint32_t EVENT_HIT = 1, EVENT_EARLY_HIT = 19, EVENT_SECOND_HIT = 21;
// Item types of weapon 0 whose attack hands v back as the streak kind; the bow also draws at its
// early hit.
constexpr uint32_t WEAPON_BOW = 5, WEAPON_TYPE_28 = 28;
// The attack streaks of state-flag bits 24-30 equal to 2, by the item type of weapon 0.
constexpr uint32_t STATE_STREAK_SHIFT = 24, STATE_STREAK_MASK = 0x7F, STATE_STREAK_VALUE = 2;
constexpr uint32_t TRIGGER_DRAW = 2, TRIGGER_ATTACK_START = 4, TRIGGER_CAST_START = 5, TRIGGER_FIRST_HIT = 6;
constexpr uint32_t TRIGGER_SECOND_HIT = 7, TRIGGER_IMPACT = 8, TRIGGER_ARRIVAL = 14, TRIGGER_SWING = 18;
constexpr uint32_t SLOT_READY = 35, SLOT_ATTACK = 41, SLOT_FLAGGED = 42, SLOT_VARIANT = 43, SLOT_DRAWN = 44;
constexpr uint32_t SLOT_SKILL_ATTACK = 45;
constexpr uint32_t SKILL_FLAG_OWN_SLOTS = 0x100, SKILL_TYPE_OWN_A = 22, SKILL_TYPE_ATTACK = 14;
constexpr float    QUICK_CAST = 0.1f, SHORT_CAST = 0.667f, LONG_CAST = 1.5f;
constexpr uint32_t LINK_PROJECTILE = 0xAFF10225, LINK_CENTRE = 0x5F19EA9B;
constexpr float    GROUND_RADIUS = 5.0f, TARGET_RAISE = 24.0f;
constexpr uint32_t UI_MSG_AGENT_SKILL_STARTED = 0x10000027;

// Cast sends the activation in both a and b, as AttackSkill does for a skill that is not an
// attack. An attack skill sends its hit time in a and the sequence's length in b.
struct SkillStarted {
    uint32_t agent;
    uint32_t skill;
    float    a;
    float    b;
};
static_assert(sizeof(SkillStarted) == 16);

float KeyTime(HModel model, int32_t index, uint32_t event) {
    return model && index != AV_SEQ_NONE ? AvSeqKeyTime(model, index, event) : INF;
}

void PostStarted(uint32_t agent, uint32_t skill, float a, float b) {
    const SkillStarted record = {agent, skill, a, b};
    FrBroadcastMessage(UI_MSG_AGENT_SKILL_STARTED, &record, 0);
}

constexpr uint32_t SKILL_TYPE_CAST_GLOW = 27, CAST_GLOW_INFO = 0x30, CAST_GLOW = 1587, CAST_GLOW_LONG = 1588;
constexpr uint32_t ATTACK_CAST_EFFECT = 620, OWN_CAST_EFFECT_LAST = 2076;

// The skill's effect models asked for, and its cast effects in the hand, before the activation
// plays (an action 0 that follows removes them at its first hit).
void AttachCastEffects(CCharView * view, const ConstSkill * skill, float act) {
    // This comes before the hook test, so the models are asked for even when no attach hook is
    // installed.
    AvCharPreloadSkill(skill->id);
    const auto attach = AvCharGetActionHooks().attachEffect;
    if (!attach)
        return;
    // Only the player, or an agent with one of the CAST_GLOW_INFO bits, gets the glow. An
    // activation of exactly 1.5 already takes the long one.
    if (skill->type == SKILL_TYPE_CAST_GLOW && (view->player || (view->infoFlags & CAST_GLOW_INFO)))
        attach(view, act >= LONG_CAST ? CAST_GLOW_LONG : CAST_GLOW);
    if (const uint32_t own = skill->effects[0]; own >= 1 && own <= OWN_CAST_EFFECT_LAST)
        attach(view, own);
    if (skill->type == SKILL_TYPE_ATTACK)
        attach(view, ATTACK_CAST_EFFECT);
}

// Target 0 or a target without a view is skipped, so callers pass p[0] unchecked.
void TargetAlert(uint32_t target) {
    if (CCharView * view = target ? AvCharFindView(target) : nullptr)
        view->EnterAlert();
}

} // namespace IAvCharAttack

using namespace IAvCharAttack;

// All times derive from d, the stretched duration. Unflagged with d = 1.0, the swing is at 0.4,
// the impact at 0.45 and the hit at 0.5. Flagged, the same attack arrives with d = 1.25, and 0.4 *
// 1.25 - 0.1 gives 0.4 again: the stretch lengthens the attack without moving its first hit.
void CCharView::PlayAttack(uint32_t slotValue, uint32_t id, int32_t index, bool flagged, float d, uint32_t streak,
                           uint32_t v, float * length, float * hitTime, uint32_t * inOut) {
    const float found = KeyTime(model, index, EVENT_HIT);
    const float h1 = std::isfinite(found) && found > 0.0f ? found : MISSING_HIT;
    float e1 = INF;
    if (weaponTypes[0] == WEAPON_BOW || weaponTypes[0] == WEAPON_TYPE_28)
        *inOut = v;
    if (weaponTypes[0] == WEAPON_BOW)
        e1 = KeyTime(model, index, EVENT_EARLY_HIT);
    const float base = (flagged ? 0.4f : 0.5f) * d - 0.1f;
    const float t8 = base + 0.05f, hit = base + 0.1f;
    // The sequence's own key wins. Without one, only a flagged attack gets a computed second hit;
    // an unflagged one keeps INF and queues no second swing or hit.
    float e2 = KeyTime(model, index, EVENT_SECOND_HIT);
    if (!std::isfinite(e2) && flagged)
        e2 = 0.3f * d + hit;
    const float natural = model && index != AV_SEQ_NONE ? AvSeqLength(model, index) : 1.0f;
    // When the sequence would hit more than 0.05 s early, it starts late at its natural speed
    // instead of being slowed down. With h1 = 0.3 and hit = 0.5 the ready pose holds for 0.2 s,
    // then the sequence starts and hits at 0.5.
    if (h1 + 0.05f < hit) {
        const float wait = hit - h1;
        e1 += wait;
        e2 += wait;
        PlaySlot(SLOT_READY);
        // Bits 24-31 hold the slot, bit 23 the appearance flag, bits 16-22 the streak and the low
        // 16 the sequence index. Slot 41, streak 1, index 5 without appearance data gives
        // 0x29010005. Whatever handles the start trigger must unpack this same layout.
        const uint32_t packed = (slotValue << 24) | (appearanceAnimData ? 1u << 23 : 0u) | ((streak & 0x7F) << 16) |
                                (uint32_t(index) & 0xFFFF);
        AddTrigger(wait, TRIGGER_ATTACK_START, packed, id);
        *length = natural;
    } else {
        // The sequence is scaled as a whole so that its hit key lands on the hit. With h1 = 0.8,
        // hit = 0.5 and a natural length of 1.6, s is 0.625 and the sequence lasts 1.0 s.
        const float s = hit / h1;
        PlayAnimation(slotValue, id, index, natural * s);
        e1 *= s;
        e2 *= s;
        // The trail is started here only when the sequence starts now; a delayed start carries the
        // streak in its packed word instead.
        if (streak && AvCharGetActionHooks().trail)
            AvCharGetActionHooks().trail(this, streak, hit);
        *length = natural * s;
    }
    AddTrigger(base, TRIGGER_SWING, 0, 0);
    AddTrigger(t8, TRIGGER_IMPACT, 0, 0);
    AddTrigger(hit, TRIGGER_FIRST_HIT, 0, 0);
    if (std::isfinite(e1))
        AddTrigger(e1, TRIGGER_DRAW, 0, 0);
    if (std::isfinite(e2)) {
        // The second swing leads its hit by 0.05 s, clamped so that a very early second hit does
        // not give a negative time.
        AddTrigger(std::max(e2 - 0.05f, 0.0f), TRIGGER_SWING, 0, 0);
        AddTrigger(e2, TRIGGER_SECOND_HIT, 0, 0);
    }
    *hitTime = hit;
}

void CCharView::Attack(const Action * action) {
    const uint32_t * p = action->params;
    const bool flagged = p[3] != 0;
    // The order is the priority: flagged beats variant, and the drawn stance counts only when
    // neither is set.
    const uint32_t slotValue = flagged ? SLOT_FLAGGED : p[2] ? SLOT_VARIANT : animState & AV_ANIM_DRAWN ? SLOT_DRAWN
                                                                                                       : SLOT_ATTACK;
    float duration = attackDuration;
    // Written as a negated comparison so that NaN is caught along with zero and negative
    // durations.
    if (!(duration > 0.0f)) {
        AvLogPrintf(2, L"Agent %u: attack without attack timing", agent);
        duration = DEFAULT_ATTACK_SECONDS;
    }
    const float d = attackFactor * duration * (flagged ? FLAGGED_STRETCH : 1.0f);
    uint32_t id = AV_SEQ_NO_ID;
    int32_t index = AV_SEQ_NONE;
    if (!GetAnimation(slotValue, &id, &index))
        index = AV_SEQ_NONE;
    uint32_t streak = 1, v = 2;
    // The mask drops bit 31, so 0x02000000 and 0x82000000 both match.
    if (((data.stateFlags >> STATE_STREAK_SHIFT) & STATE_STREAK_MASK) == STATE_STREAK_VALUE) {
        switch (weaponTypes[0]) {
        case 36: streak = v = 10; break;
        case 27: streak = 10; break;
        case 35: streak = 9; break;
        case 15: streak = 11; break;
        default: break;
        }
    }
    float length = 0.0f, hit = 0.0f;
    // The bow's v comes back in the parameter word; its low byte is the streak the arrows carry.
    uint32_t inOut = p[1];
    PlayAttack(slotValue, id, index, flagged, d, streak, v, &length, &hit, &inOut);
    // PlayAttack overwrites the word only for weapon types 5 and 28; otherwise this is the low
    // byte of p[1]. AvCharLaunchProjectile reads streakKind later to mark the projectile.
    streakKind = inOut & 0xFF;
    TargetAlert(p[0]);
}

void CCharView::AttackSkill(const Action * action) {
    const uint32_t * p = action->params;
    skillId = p[2];
    const ConstSkill * skill = ConstGetSkill(p[2]);
    const float act = std::isfinite(skill->activation) ? std::max(skill->activation, 0.0f) : 0.0f;
    AttachCastEffects(this, skill, act);
    // Other skill types play no sequence here and queue no hit trigger: they alert the target and
    // report the activation.
    if (skill->type != SKILL_TYPE_ATTACK) {
        TargetAlert(p[0]);
        PostStarted(agent, p[2], act, act);
        return;
    }
    const bool flagged = p[3] != 0;
    uint32_t id = AV_SEQ_NO_ID;
    int32_t index = AV_SEQ_NONE;
    // The sequence comes from the ordinary attack slots, but PlayAttack is given SLOT_SKILL_ATTACK
    // as the slot to play it in.
    if (!GetAnimation(flagged ? SLOT_FLAGGED : SLOT_ATTACK, &id, &index))
        index = AV_SEQ_NONE;
    // The skill's activation replaces the weapon's timing when it has one. An activation of 2.0
    // with factor 1, unflagged, puts the hit at 1.0 s.
    float duration = act > 0.0f ? act : attackDuration;
    if (!(duration > 0.0f))
        duration = DEFAULT_ATTACK_SECONDS;
    const float d = duration * attackFactor * (flagged ? FLAGGED_STRETCH : 1.0f);
    float length = 0.0f, hit = 0.0f;
    uint32_t inOut = 0;
    PlayAttack(SLOT_SKILL_ATTACK, id, index, flagged, d, 1, 2, &length, &hit, &inOut);
    TargetAlert(p[0]);
    // Must follow PlayAttack, which fills in both times. After a delayed start, length does not
    // include the wait.
    PostStarted(agent, p[2], hit, length);
}

void CCharView::Cast(const Action * action) {
    const uint32_t * p = action->params;
    skillId = p[1];
    const ConstSkill * skill = ConstGetSkill(p[1]);
    // A non-finite override means there is none, and the skill's own activation applies.
    const float override = AvCharTakeActivationOverride();
    float act = std::isfinite(override) ? override : skill->activation;
    if (!(act >= 0.0f) || !std::isfinite(act))
        act = 0.0f;
    AttachCastEffects(this, skill, act);
    // Too short for any pose: only the hit trigger is queued, and the current animation is left
    // alone.
    if (act < QUICK_CAST) {
        AddTrigger(act, TRIGGER_FIRST_HIT, 0, 0);
        PostStarted(agent, p[1], act, act);
        return;
    }
    // A cast on oneself uses the untargeted poses.
    const bool targeted = p[0] != 0 && p[0] != agent;
    // At 0.667 s or less the slot is 52 whether targeted or not. A targeted cast of 1.0 s takes
    // 51, an untargeted one of 2.0 s takes 48.
    uint32_t pre = targeted ? 37 : 36, cast = act <= SHORT_CAST ? 52 : act <= LONG_CAST ? (targeted ? 51 : 50)
                                                                                    : (targeted ? 49 : 48);
    if (skill->flags & SKILL_FLAG_OWN_SLOTS) {
        pre = skill->type == SKILL_TYPE_OWN_A ? 38 : 39;
        cast = skill->type == SKILL_TYPE_OWN_A ? 46 : 47;
    }
    uint32_t id = AV_SEQ_NO_ID;
    int32_t index = AV_SEQ_NONE;
    const bool found = GetAnimation(cast, &id, &index);
    const float at = found ? KeyTime(model, index, EVENT_HIT) : INF;
    const float l = std::isfinite(at) ? at : 0.0f;
    // With an activation of 2.0 and a hit key at 0.5, the pre-cast pose holds until 1.5 and the
    // cast then plays unscaled. If no cast sequence was found, the pose plays with no start
    // trigger behind it.
    if (act - l > QUICK_CAST) {
        PlaySlot(pre);
        if (found) {
            // This layout differs from the attack's: the slot starts at bit 16 and the appearance
            // flag is bit 24. Slot 51, index 7 with appearance data gives 0x01330007.
            const uint32_t packed = (cast << 16) | (appearanceAnimData ? 1u << 24 : 0u) | (uint32_t(index) & 0xFFFF);
            AddTrigger(act - l, TRIGGER_CAST_START, packed, id);
        }
    } else if (found) {
        const float natural = model ? AvSeqLength(model, index) : 1.0f;
        // Scales the hit key onto the activation: natural 1.6, key 0.8 and activation 0.5 give a
        // length of 1.0. Without a key there is nothing to divide by, so the natural speed is
        // used.
        PlayAnimation(cast, id, index, l > 0.0f ? natural * act / l : NATURAL);
    }
    // Queued whether or not a sequence was found, so a missing animation does not cost the cast
    // its hit.
    AddTrigger(act, TRIGGER_FIRST_HIT, 0, 0);
    PostStarted(agent, p[1], act, act);
}

void AvCharLaunchProjectile(CCharView * view, const Action * action) {
    const uint32_t * p = action->params;
    const AvCharActionHooks & hooks = AvCharGetActionHooks();
    const CCharAnimData * anim = view->AnimData();
    Vec3 start = AvViewGetCenter(view, anim && anim->HasLink(LINK_PROJECTILE) ? LINK_PROJECTILE : LINK_CENTRE);
    const float here[2] = {start.x, start.y};
    const float ground = MapGetAltitude(here, GROUND_RADIUS);
    // Smaller z is higher. A start point below the ground is lifted to one unit above it.
    if (ground < start.z)
        start.z = ground - 1.0f;
    if (hooks.removeAttachments)
        hooks.removeAttachments(view, 0);
    // The parameters are raw 32-bit words; floats are stored by their bits, so a numeric
    // conversion would give wrong values.
    const float flight = std::bit_cast<float>(p[1]);
    const ConstEffect * effect = ConstGetEffect(p[2]);
    Vec3 end;
    AvGroundPoint(&end, {std::bit_cast<float>(p[3]), std::bit_cast<float>(p[4])}, p[5]);
    end.z -= TARGET_RAISE;
    if (effect->model) {
        if (AvProjectile * projectile = AvProjLaunch(effect->model, start, end, flight, 0))
            if (view->streakKind && view->streakKind < AV_PROJ_STREAK_KINDS)
                AvProjSetStreak(projectile, view->streakKind);
    }
    // Outside the model test on purpose: an effect without a model shows no projectile, but its
    // arrival still comes after the flight time.
    view->AddTrigger(flight, TRIGGER_ARRIVAL, p[0], 0);
}
