// Health and energy changes as a character view shows them: the number with its colour, the
// damage notifications, the bar itself, and the attacker's side of a bound hit.
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Actions/AvCharEffect.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/Sound/AvMusic.h"
#include "AgentView/Sound/AvSound.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/Rand.h"
#include "Engine/Frame/Frame.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace IAvCharEffectHealth {

// The ghosts of a bar change: heal and energy share theirs.
constexpr uint32_t GHOST_HEAL = 0x010024E0, GHOST_ENERGY = 0x010024E0, GHOST_DAMAGE = 0x010024DD;
// The high flag is passed to AttachEffectGhostFile when a view involved in the change is
// highlighted; otherwise 0 goes in its place.
constexpr uint32_t GHOST_HIGH = 0x4, GHOST_MODE = AV_GHOST_SCALED | AV_GHOST_FOLLOWS;

bool Highlighted(const CCharView * view) {
    return (view->viewFlags & AV_CHAR_HIGHLIGHTED) != 0;
}

constexpr uint32_t ENEMY = 3, HEALTH = 1, ENERGY = 0;
constexpr uint32_t ACTION_CAST_END = 22, ACTION_GADGET = 12;
// IMPACT_CAST has the value that CCharView::ShowImpact tests as IMPACT_SILENT, so a hit bound to a
// cast end is shown without its hit sound. The two constants must stay equal.
constexpr uint32_t IMPACT_CAST = 0x40000, IMPACT_SKILL = 0x80000;

// The points of a fraction of the view's health, within what a 32-bit number holds.
int32_t Points(float fraction, uint32_t max) {
    // The product is formed in double and clamped to a range symmetric around zero, so the caller
    // can negate the result without overflow. A fraction of -0.25 with a maximum of 480 gives
    // -120.
    const double d = std::round(double(fraction) * double(max));
    return int32_t(std::clamp(d, -2147483647.0, 2147483647.0));
}

bool IsOwn(uint32_t agent) {
    const CCharView * view = agent ? AvCharFindView(agent) : nullptr;
    return view && (view->viewFlags & AV_CHAR_OWN);
}

} // namespace IAvCharEffectHealth

using namespace IAvCharEffectHealth;

// The fraction sets the number shown, while change moves the view's bar. Change is what CharBarAdd
// returned for the character record when the effect was queued, so the view repeats the step the
// record already took.
void CCharView::ShowHealthChange(uint32_t source, float fraction, float change, uint32_t skill, bool heal) {
    const bool marked = (viewFlags & AV_CHAR_HIGHLIGHTED) && AvMapIsExplorable();
    // This condition limits the number and the notifications; the bar below moves for other
    // characters too.
    if ((viewFlags & AV_CHAR_OWN) || marked || IsOwn(source)) {
        const int32_t d = Points(fraction, data.bars[HEALTH].max);
        // A heal takes precedence, then an enemy's colour, and a marked view takes the damage
        // colour even when it is an enemy.
        const uint32_t color = heal                           ? AV_CHAR_COLOR_HEAL
                               : !marked && allegiance == ENEMY ? AV_CHAR_COLOR_ENEMY
                                                              : AV_CHAR_COLOR_DAMAGE;
        // A zero that is not a heal still counts as damage taken here, while a gain or a zero heal
        // sends nothing. The record holds the loss as a positive amount, so -120 points are sent
        // as 120.
        if ((marked || color == AV_CHAR_COLOR_DAMAGE) && !(d > 0 || (d == 0 && heal))) {
            const AvCharDamageRecord record = {-d, skill};
            FrBroadcastMessage(UI_MSG_AGENT_DAMAGE_TAKEN, &record, 0);
        }
        // At zero alpha no number floats over the view; an unmarked view with the damage colour
        // sends the flash message instead.
        if (alpha == 0) {
            if (!marked && color == AV_CHAR_COLOR_DAMAGE) {
                const AvCharDamageFlashRecord record = {color, 1};
                FrBroadcastMessage(UI_MSG_AGENT_DAMAGE_FLASH, &record, 0);
            }
        } else if (skill) {
            AvViewFloatSkill(this, skill, source, color, uint32_t(d));
        } else {
            AvViewFloatValue(this, source, color, uint32_t(d));
        }
    }
    // A dead view's health bar stays where it is, even when a change queued earlier reaches its
    // turn now.
    if (!(data.stateFlags & AV_CHAR_STATE_DEAD))
        CharBarAdd(&data.bars[HEALTH], change);
}

// Reads the parameters in the order AvCharQueueDamage stores them: source, delta, change, skill,
// flags. The struck view reacts first, and the attacker's part follows only if the effect is bound
// to an action whose agent has a view.
void CCharView::ApplyDamage(const IAgentView::EffectChar * effect) {
    const uint32_t flags = effect->params[4];
    const float delta = std::bit_cast<float>(effect->params[1]);
    // A gain was refused when it was queued.
    if (!(flags & AV_DAMAGE_RECORD_KEPT))
        ShowHealthChange(effect->params[0], delta, std::bit_cast<float>(effect->params[2]), effect->params[3], false);
    SetHitFlash(true);
    EnterAlert();
    // The threshold is twice the lost fraction: a loss of 0.1 gives 0.2 and a loss of 0.5 gives
    // 1.0, so heavier hits sound more often.
    if (delta != 0.0f && RandFloat() < -2.0f * delta) {
        // The boundaries belong to the stronger class: -0.2 gives 2, -0.25 gives 3 and -0.5 gives
        // 4.
        const uint32_t strength = delta > -0.25f ? 2 : delta > -0.5f ? 3 : 4;
        AvSoundPlayKey(model, strength, position, (viewFlags & AV_CHAR_HIGHLIGHTED) != 0);
    }
    const IAgentView::ActionChar * action = effect->bound;
    CCharView * attacker = action && action->agent ? AvCharFindView(action->agent) : nullptr;
    if (!attacker)
        return;
    attacker->EnterAlert();
    // The exclusive or is non-zero when just one of the two is an ally, so a hit within the same
    // side leaves the combat timer alone.
    if (((viewFlags ^ attacker->viewFlags) & AV_CHAR_ALLY) != 0)
        AvMusicResetCombatTimer();
    const auto showImpact = AvCharGetActionHooks().showImpact;
    if ((flags & AV_DAMAGE_IMPACT_SHOWN) || !showImpact)
        return;
    // The damage flags pass through as impact flags, and the action type adds its own bits. A
    // skill number is given for a gadget action alone; otherwise it stays 0.
    uint32_t impact = flags, skill = 0;
    if (action->type == ACTION_CAST_END)
        impact |= IMPACT_CAST;
    if (action->type == ACTION_GADGET) {
        impact |= IMPACT_SKILL;
        skill = action->params[1];
    }
    showImpact(attacker, agent, impact, skill);
}

// Reads the parameters as AvCharQueueBarDelta stores them: source, bar, delta, change, skill,
// flags. For either bar the no-number flag also leaves the view's bar unmoved, since the same call
// or branch does both.
void CCharView::ApplyBarChange(const IAgentView::EffectChar * effect) {
    const uint32_t bar = effect->params[1], flags = effect->params[5];
    const float delta = std::bit_cast<float>(effect->params[2]), change = std::bit_cast<float>(effect->params[3]);
    // The source may have no view; then this view alone decides whether the ghost is high.
    const CCharView * source = AvCharFindView(effect->params[0]);
    const bool marked = Highlighted(this) || (source && Highlighted(source));
    if (bar == HEALTH) {
        if (delta < 0.0f) {
            EnterAlert();
            SetHitFlash(true);
        }
        // A zero delta attaches no ghost, but may still reach ShowHealthChange below.
        if (delta != 0.0f)
            AttachEffectGhostFile(delta > 0.0f ? GHOST_HEAL : GHOST_DAMAGE, marked ? GHOST_HIGH : 0, GHOST_MODE);
        if (!(flags & AV_BAR_CHANGE_NO_NUMBER))
            ShowHealthChange(effect->params[0], delta, change, effect->params[4], delta > 0.0f);
    } else if (bar == ENERGY) {
        if (!(flags & AV_BAR_CHANGE_NO_NUMBER))
            CharBarAdd(&data.bars[ENERGY], change);
        AttachEffectGhostFile(GHOST_ENERGY, Highlighted(this) ? GHOST_HIGH : 0, GHOST_MODE);
    }
}
