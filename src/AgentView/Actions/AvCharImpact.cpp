// What a character's blows and steps show and sound like: the impact of a hit on its target
// with the armour's sound class, the directional spark, footsteps with their ground class,
// swings and the hit flash; and the character hooks that lead there.
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Character/AvCharLink.h"
#include "AgentView/Ground/AvFootprint.h"
#include "AgentView/AvManager.h"
#include "AgentView/Ground/AvStreak.h"
#include "AgentView/AvTrigger.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Rand.h"
#include "Client/Character/CharCli.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Map/Map.h"

#include <cmath>
#include <vector>

namespace IAvCharImpact {

// These bits share one word with the damage flags that CCharView::ApplyDamage passes on, and
// IMPACT_SILENT equals the bit it adds for a cast end.
constexpr uint32_t IMPACT_CRITICAL = 0x1, IMPACT_NO_FLINCH = 0x10000, IMPACT_SILENT = 0x40000,
                   IMPACT_SKILL = 0x80000;
constexpr float    RANGED_RANGE = 1000.0f;
constexpr uint32_t RANGED_STANCES[3] = {4, 7, 8};
// Repeated entries weight the draw over eight equal chances: part 2 has three, part 3 has two, and
// parts 4, 5 and 6 have one each.
constexpr uint32_t HIT_PARTS[8] = {2, 2, 2, 3, 3, 4, 5, 6};
// Armour flag bits and the sound class bits they give.
constexpr uint32_t ARMOUR_BITS[][2] = {{0x1, 0x1},     {0x8, 0x40},   {0x10, 0x20},  {0x80, 0x80},  {0x100, 0x100},
                                       {0x400, 0x4},   {0x800, 0x2},  {0x2000, 0x10}, {0x4000, 0x200}};
constexpr uint32_t ARMOUR_NONE = 8;
// Indexed by the kind given to ShowDirectional, which refuses 3 and above; a longer table needs
// that limit raised with it. ShowImpact uses entry 2 for a critical hit and 0 otherwise.
constexpr uint32_t DIRECTIONAL_FILES[3] = {0x010024D3, 0x01045A74, 0x01013DCA};
constexpr float    DIRECTIONAL_DROP = 0.45f;
constexpr uint32_t GHOST_HIGH = 0x4;
constexpr uint32_t SPLASH_TYPES[4][2] = {{4, 0x010024CE}, {44, 0x0100C9A6}, {24, 0x01012338}, {48, 0x01025B0D}};
constexpr float    SPLASH_LEAD = 0.06f;
constexpr uint32_t FOOT_0 = 0x0932A411, FOOT_1 = 0x5F19F6F2;  // the feet's link points
constexpr uint32_t GROUND_WATER = 32, GROUND_DEEP = 36, GROUND_NONE = 0, GROUND_PLANE = 12, GROUND_FLAT = 4;
constexpr uint32_t DRY_MAP = 677;
constexpr uint32_t SWING_SOUND = 5;
constexpr uint32_t MATERIAL_FLASH = 8;
constexpr float    FLASH_SECONDS = 0.15f;
constexpr uint32_t TRIGGER_DRAW = 2, TRIGGER_FOOTSTEP = 10, TRIGGER_FLASH_END = 13, TRIGGER_SWING = 18;
constexpr uint32_t KIND_HAND = 0, DRAW_EFFECT = 0x01002235;
constexpr uint32_t GROUND_BITS_LIMIT = 32;

bool Highlighted(const CCharView * view) {
    return (view->viewFlags & AV_CHAR_HIGHLIGHTED) != 0;
}

} // namespace IAvCharImpact

using namespace IAvCharImpact;

// Several flags may combine: 0x9 gives 0x1 and 0x40, so 0x41. Flags that match no row give 8, a
// bit no row produces, so the result is never zero.
uint32_t AvCharArmourClass(uint32_t flags) {
    uint32_t out = 0;
    for (const auto & [from, to] : ARMOUR_BITS)
        if (flags & from)
            out |= to;
    return out ? out : ARMOUR_NONE;
}

// A player's composite is asked about the struck part. For other views the part is ignored and the
// whole model's file flags decide; with no loaded model the flags are 0, which gives the no-armour
// class.
uint32_t CCharView::ArmourSoundClass(uint32_t part) const {
    if (playerComposite && composite)
        return AvCharArmourClass(CpsGetItemClassFlags(composite, part));
    return AvCharArmourClass(model && ModelIsLoaded(model) ? ModelGetFileFlags(model) : 0);
}

// This view is the attacker. The sound uses its weapon and the target's armour, while the spark
// and the flinch are called on the target. Without a view for the target nothing happens.
void CCharView::ShowImpact(uint32_t target, uint32_t flags, uint32_t skill) {
    CCharView * t = AvCharFindView(target);
    if (!t)
        return;
    float range = 0.0f;
    // The range stays 0 unless the attacker is highlighted and holds one of the listed stances.
    if (Highlighted(this))
        for (uint32_t s : RANGED_STANCES)
            if (weaponStance == s)
                range = RANGED_RANGE;
    // A skill's blow sounds as the model names it.
    const uint32_t kind = (flags & IMPACT_SKILL) ? 0 : weaponSound;
    (void)skill;
    // The silent flag suppresses just the sound; the spark and the flinch below still follow.
    if (!(flags & IMPACT_SILENT)) {
        // The shared record is preferred because the queue operations update it on arrival, while
        // the view's own bar waits for its effect. A killing blow can thus already be recognised
        // by a health of zero.
        const float health = t->shared ? t->shared->bars[1].value : t->data.bars[1].value;
        if (const auto hook = AvCharGetLinkHooks().hitSound)
            hook(model, kind, t->StruckArmourClass(), t->position, range, (flags & IMPACT_CRITICAL) != 0,
                 health <= 0.0f, Highlighted(this) || Highlighted(t));
    }
    // Called on the target with the attacker's agent, so the spark sits on the side facing the
    // attacker.
    t->ShowDirectional(agent, (flags & IMPACT_CRITICAL) ? 2 : 0);
    if (!(flags & IMPACT_NO_FLINCH))
        t->Flinch((flags & IMPACT_CRITICAL) != 0);
}

// Draws a part anew on each call, so repeated hits on a player may sound of different armour
// pieces.
uint32_t CCharView::StruckArmourClass() const {
    return ArmourSoundClass(HIT_PARTS[RandUnsigned() & 7]);
}

void CCharView::ShowDirectional(uint32_t other, uint32_t kind) {
    const CCharView * o = AvCharFindView(other);
    if (!o || kind >= 3)
        return;
    float dx = o->position.x - position.x, dy = o->position.y - position.y;
    const float squared = dx * dx + dy * dy;
    // Two views at the same point, or a distance that is not finite, have no usable direction. The
    // fixed direction along x avoids a division by zero and keeps the ghost's place finite.
    if (squared > 0.0f && std::isfinite(squared)) {
        const float inverse = 1.0f / std::sqrt(squared);
        dx *= inverse;
        dy *= inverse;
    } else {
        dx = 1.0f;
        dy = 0.0f;
    }
    const float w = Radius(), h = Height();
    // The point lies half of w from the centre towards the other view. With w 40 and a difference
    // of (3, 4) the direction is (0.6, 0.8) and the offset (12, 16); a height of 80 takes 36 off
    // z.
    const Vec3 point = {position.x + dx * w / 2, position.y + dy * w / 2, position.z - h * DIRECTIONAL_DROP};
    AttachGroundGhost(DIRECTIONAL_FILES[kind], point, (Highlighted(this) || Highlighted(o)) ? GHOST_HIGH : 0, 0, 0);
}

void CCharView::Footstep(uint32_t foot) {
    uint32_t c;
    // The view's water flags take precedence over the map's ground type, except on the one map
    // listed as dry, where the ground is always looked up.
    if ((viewFlags & AV_CHAR_IN_WATER) && MsCliGetMapId() != DRY_MAP)
        c = (viewFlags & AV_CHAR_DEEP_WATER) ? GROUND_DEEP : GROUND_WATER;
    else
        c = MapGetGroundType({position.x, position.y, plane, 0});
    // The splash must be chosen before the fallback below: GROUND_FLAT is also a splash type, so a
    // step on unknown ground would otherwise throw one up.
    if (Highlighted(this))
        for (const auto & [type, file] : SPLASH_TYPES)
            if (c == type) {
                // The splash is placed 0.06 seconds ahead along the velocity, so at 300 units a
                // second it leads by 18 units.
                const Vec3 v = AvViewGetVelocity(this);
                AttachGroundGhost(file, {position.x + SPLASH_LEAD * v.x, position.y + SPLASH_LEAD * v.y,
                                         position.z + SPLASH_LEAD * v.z}, 0, 0, 0);
            }
    if (c == GROUND_NONE)
        c = plane ? GROUND_PLANE : GROUND_FLAT;
    // The class is the ground type divided by four: water at 32 becomes 8 and deep water at 36
    // becomes 9. AvCharPlayFootstep uses such a class as a bit index.
    if (const auto hook = AvCharGetLinkHooks().footstep)
        hook(model, foot, CharCliGetPrimaryProfession(agent), c / 4, position, Highlighted(this));
    // The print lies under the foot's link point once the model has been posed, else under the view.
    Vec3 at = position;
    // If any of the conditions fails, the point is set back to the position, whatever the lookup
    // left in it.
    if (!(model && (flags & AV_VIEW_ANIMATED) && AvModelGetKeyPoint(model, foot ? FOOT_1 : FOOT_0, &at)))
        at = position;
    // The flag selects the pair of prints and the foot picks one of it: 0 and 1 with the flag, 2
    // and 3 without.
    const uint32_t kind = (viewFlags & AV_CHAR_SEX_1) ? foot : (foot ? 3 : 2);
    AvFootprintLay({position.x, position.y, plane, 0}, at, facing, scale, kind);
}

// The caller owns the handle returned and must close it, and must expect null. The view needs an
// animated model even when the weapon's model comes from the composite.
HModel CCharView::WeaponModel() const {
    if (!model || !(flags & AV_VIEW_ANIMATED))
        return nullptr;
    if (!weapons[0] || !composite) {
        // The view keeps its own handle, so the caller gets a duplicate that it can close like any
        // other result.
        return HandleDuplicate(model);
    }
    return CpsGetSlotModel(composite, 0);
}

void CCharView::SwingSound() {
    HModel weapon = WeaponModel();
    if (!weapon)
        return;
    if (const auto hook = AvCharGetLinkHooks().swing)
        hook(weapon, position, Highlighted(this));
    // The handle is closed even when no swing hook is set, as WeaponModel gave it to this method.
    HandleClose(weapon);
}

void CCharView::StartTrail(uint32_t kind, float seconds) {
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // times.
    if (!(seconds > 0.0f))
        return;
    HModel weapon = WeaponModel();
    if (!weapon)
        return;
    AvStreakAttach(weapon, kind, seconds);
    HandleClose(weapon);
}

void AvCharStartTrail(CCharView * view, uint32_t kind, float seconds) {
    view->StartTrail(kind, seconds);
}

// Turning it on while it is lit does nothing, so the material effect is not stacked, and a second
// hit within the 0.15 seconds does not prolong the flash.
void CCharView::SetHitFlash(bool on) {
    if (on) {
        if (!AvManagerViewsActive() || (viewFlags & AV_CHAR_HIT_FLASH))
            return;
        viewFlags |= AV_CHAR_HIT_FLASH;
        if (model)
            ModelAddMaterialEffect(model, MATERIAL_FLASH);
        // This trigger ends the flash: AvCharLinkTrigger receives it and calls SetHitFlash(false).
        AddTrigger(FLASH_SECONDS, TRIGGER_FLASH_END, 0, 0);
    } else {
        viewFlags &= ~AV_CHAR_HIT_FLASH;
        if (model)
            ModelRemoveMaterialEffect(model, MATERIAL_FLASH);
    }
}

void AvCharPlayFootstep(HModel, uint32_t foot, uint32_t, uint32_t groundClass, const Vec3 & point, bool own) {
    // Shifting a 32-bit value by 32 or more is undefined, so higher classes play nothing. Class 8
    // becomes the mask 0x100.
    if (groundClass < GROUND_BITS_LIMIT)
        AvSoundPlayFootstep(foot, 1u << groundClass, point, own);
}

void AvCharPlaySwing(HModel model, const Vec3 & point, bool own) {
    AvSoundPlayKey(model, SWING_SOUND, point, own);
}

void AvCharPlayInterrupt(CCharView * view) {
    AvSoundPlayFixed(0, view->position, (view->viewFlags & AV_CHAR_HIGHLIGHTED) != 0);
}

void AvCharPlayReaction(uint32_t weaponClass, uint32_t armourClass, uint32_t kind, const Vec3 & point, bool own) {
    AvSoundPlayWithParams(weaponClass, armourClass, kind, point, own);
}

void AvCharLinkEquipStep(CCharView * view) {
    // The weapons are cleared first; the state flags then decide whether the bundle or the
    // sheathed state is applied on top.
    view->SetWeapons(0, 0);
    if (view->data.stateFlags & AV_CHAR_STATE_BUNDLE)
        view->ApplyBundle();
    else
        view->ApplySheathed();
}

void AvCharLinkStep(CCharView * view) {
    if (view->data.stateFlags & AV_CHAR_STATE_LINK_6)
        view->AttachLinkFile(AV_LINK_KIND_STATE, 0, AV_LINK_STATE_FILE, 0.0f, AV_LINK_UNIQUE);
}

// Serves trigger kinds for which CCharView::OnEvent has no case of its own; a kind unknown here
// too is ignored.
void AvCharLinkTrigger(CCharView * view, const AvTrigger * trigger) {
    switch (trigger->kind) {
    case TRIGGER_DRAW:
        view->AttachLinkFile(KIND_HAND, 0, DRAW_EFFECT, 0.0f, 0);
        break;
    case TRIGGER_FOOTSTEP:
        view->Footstep(trigger->param);
        break;
    case TRIGGER_FLASH_END:
        view->SetHitFlash(false);
        break;
    case TRIGGER_SWING:
        view->SwingSound();
        break;
    case AV_TRIGGER_LINK_END:
        view->RemoveEndingLinks(trigger->param, trigger->data);
        break;
    default:
        break;
    }
}

void AvCharShowImpact(CCharView * view, uint32_t target, uint32_t flags, uint32_t skill) {
    view->ShowImpact(target, flags, skill);
}

void AvCharEquipItem(CCharView * view, uint32_t slotIndex, uint32_t item) {
    if (item)
        view->Equip(slotIndex, item);
    else
        view->Unequip(slotIndex);
}

void AvCharRemoveAttachments(CCharView * view, uint32_t kind) {
    // The keys are gathered before anything is detached, so the walk does not depend on links that
    // DetachLink may take off the list. Links already ending are left to finish.
    std::vector<uint32_t> keys;
    for (auto * o = static_cast<IAgentView::LinkObject *>(ListNext(&view->links, nullptr)); o;
         o = static_cast<IAgentView::LinkObject *>(ListNext(&view->links, o)))
        if (o->kind == kind && !o->ending)
            keys.push_back(o->key);
    for (uint32_t key : keys)
        view->DetachLink(kind, key);
}

void AvCharAttachEffect(CCharView * view, uint32_t effect) {
    // The effect number doubles as the link's key, so it is also what a later detach has to name.
    view->AttachLinkFile(0, effect, AvCharEffectFile(effect), 0.0f, 0);
}

void AvCharDropAuras(CCharView * view) {
    if (view->viewFlags & AV_CHAR_AURA) {
        view->DetachLink(5, 0);
        view->DetachLink(1, 0);
    }
    if (view->viewFlags & AV_CHAR_PROF_GHOST)
        AvCharReleaseProfessionGhost(view->agent);
    // The flags are cleared last because the steps above test them; a second call then finds
    // nothing to release.
    view->viewFlags &= ~(AV_CHAR_AURA | AV_CHAR_PROF_GHOST);
}
