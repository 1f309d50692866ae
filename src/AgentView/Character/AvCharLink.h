// What a character carries besides its composite model: link objects (auras, markers, sheathed
// weapons, bundles, effects in the hand), pending effect ghosts, and the hooks through which the
// ghost module and the agent sounds receive what the character view asks of them.
#pragma once
#include "AgentView/Character/AvCharView.h"
#include "AgentView/Sound/AvSound.h"
#include "Base/rtl/List.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Model/Model.h"

#include <cstddef>
#include <cstdint>

namespace IAgentView {

struct LinkObject {
    uint32_t  kind = 0;    // 0-10
    uint32_t  key = 0;     // the caller's, 0 when none
    uint32_t  ending = 0;  // 1 while its effects fade out
    HModel    models[2] = {};
    CListLink link;
    uint32_t  points[2] = {};  // where each model is linked
};

} // namespace IAgentView

constexpr uint32_t AV_LINK_KINDS = 11;
constexpr uint32_t AV_LINK_FALLBACK_POINT = 0x8EBF;
constexpr uint32_t AV_LINK_HAND = 0x5F19EA9B, AV_LINK_BACK = 0x0932B878;
constexpr uint32_t AV_TRIGGER_LINK_END = 21;
// The link of state flag 0x200.
constexpr uint32_t AV_LINK_KIND_STATE = 6, AV_LINK_STATE_FILE = 0x0102FE2A;

// Link objects live now.
size_t   AvCharLinksLive();

// A ghost the character view asks for: the model (the hook takes the handle), its sequence and
// time, where it stands and what it follows.
struct AvCharGhostRequest {
    HModel   model;
    uint32_t sequence;
    float    time;
    uint32_t flags;       // ghost flags
    bool     atPoint;     // else on the agent
    Vec3     point;
    uint32_t agent;       // the agent it is on
    bool     follows;
    uint32_t aimAt;       // agent, 0 none
    uint32_t boundTo;     // agent, 0 none
    uint32_t value2;      // 0 none
    float    scale;       // 0 none
};

// The agent sounds of a footstep (ground class n plays the footstep of ground bit 1 << n) and of
// a swing (the weapon model's sound kind 5).
void AvCharPlayFootstep(HModel model, uint32_t foot, uint32_t profession, uint32_t groundClass, const Vec3 & point,
                        bool own);
void AvCharPlaySwing(HModel model, const Vec3 & point, bool own);
// The sound of a hit reaction (dodged, blocked...): the attacker's weapon sound class against the
// struck part's armour sound class, by the reaction's kind.
void AvCharPlayReaction(uint32_t weaponClass, uint32_t armourClass, uint32_t kind, const Vec3 & point, bool own);

// The request handed to the ghost module.
void AvCharShowGhost(const AvCharGhostRequest & request);
// The profession ghost of the agent's special emote ends.
void AvCharReleaseProfessionGhost(uint32_t agent);

// The sounds and ghosts the attachments start; each may be null (a ghost's model then closes).
struct AvCharLinkHooks {
    void (*ghost)(const AvCharGhostRequest & request) = AvCharShowGhost;
    void (*hitSound)(HModel model, uint32_t kind, uint32_t variants, const Vec3 & point, float range,
                     bool critical, bool fatal, bool own) = AvSoundPlayHit;
    void (*footstep)(HModel model, uint32_t foot, uint32_t profession, uint32_t groundClass, const Vec3 & point,
                     bool own) = AvCharPlayFootstep;
    void (*swing)(HModel model, const Vec3 & point, bool own) = AvCharPlaySwing;
    void (*reactionSound)(uint32_t weaponClass, uint32_t armourClass, uint32_t kind, const Vec3 & point,
                          bool own) = AvCharPlayReaction;
};
void AvCharSetLinkHooks(const AvCharLinkHooks & hooks);
const AvCharLinkHooks & AvCharGetLinkHooks();

// The model file of an effect (its alternative under the mission's global switch); 0 for none
// or an effect outside the table (logged).
uint32_t AvCharEffectFile(uint32_t effect);
void     AvCharPreloadSkill(uint32_t skill);
// Every frame: the pending ghosts whose models have loaded are built.
void     AvCharUpdatePendingGhosts();
size_t   AvCharPendingGhosts();
// Those the agent's view asked for go unbuilt.
void     AvCharDropGhostsOf(uint32_t agent);
void     AvCharGhostsShutdown();
// Armour sound class of a part's flag word.
uint32_t AvCharArmourClass(uint32_t flags);
// The stance and hit sound kind of the weapons' item types (with the item's modifiers).
uint32_t AvCharWeaponStance(uint32_t type0, uint32_t type1, uint32_t mod598);
uint32_t AvCharWeaponSoundKind(uint32_t type0, uint32_t mod587);
// The character hooks the attachments fill (construction, triggers).
void     AvCharLinkEquipStep(CCharView * view);
void     AvCharLinkTrigger(CCharView * view, const AvTrigger * trigger);
