// The character view: the agent view of a character, with its composite model, its copy of the
// character's record, opacity, sounds and water state. The steps that belong to actions, effects,
// animation selection, attachments and the health bar are hooks their modules fill.
#pragma once
#include "AgentView/AvAgent.h"
#include "AgentView/Character/AvCharData.h"
#include "AgentView/AvRecords.h"
#include "AgentView/Ground/AvShadow.h"
#include "AgentView/Composite/Cps.h"
#include "Engine/Sound/Snd.h"

#include <cstdint>
#include <vector>

// View flags of a character view.
enum : uint32_t {
    AV_CHAR_ALERT       = 0x1,
    AV_CHAR_NPC_MARKER  = 0x2,
    AV_CHAR_OWN         = 0x4,
    AV_CHAR_DEAD        = 0x8,
    AV_CHAR_AURA        = 0x40,
    AV_CHAR_PROF_GHOST  = 0x80,
    AV_CHAR_SEX_1       = 0x200,
    AV_CHAR_GLOW        = 0x400,
    AV_CHAR_GLOW_FIXED  = 0x800,
    AV_CHAR_NO_EMBLEM   = 0x1000,
    AV_CHAR_HIT_FLASH   = 0x2000,
    AV_CHAR_IN_WATER    = 0x4000,
    AV_CHAR_DEEP_WATER  = 0x8000,
    AV_CHAR_DEATH_PENDING = 0x10000,
    AV_CHAR_ALLY        = 0x20000,
    AV_CHAR_SPECIAL     = 0x40000,   // the special stance plays
    AV_CHAR_SEQ_NEW     = 0x100000,  // the sequence starts anew
    AV_CHAR_ANIM_CHANGED = 0x200000,
    AV_CHAR_HIGHLIGHTED = 0x400000,
};

// Animation-state bits.
enum : uint32_t {
    AV_ANIM_CASTING   = 0x1,
    AV_ANIM_EMOTE     = 0x2,
    AV_ANIM_LOOPS     = 0x4,
    AV_ANIM_MOVING    = 0x8,
    AV_ANIM_DOWN      = 0x10,
    AV_ANIM_DRAWN     = 0x20,
    AV_ANIM_WAITS     = 0x400,
};

// Server state bits the view reads.
enum : uint32_t {
    AV_CHAR_STATE_EFFECT_3 = 0x4,
    AV_CHAR_STATE_LINK_6   = 0x200,
    AV_CHAR_STATE_8        = 0x8,
    AV_CHAR_STATE_SPECIAL  = 0x1000,
    AV_CHAR_STATE_2000     = 0x2000,
    AV_CHAR_STATE_4000     = 0x4000,
};

constexpr uint32_t AV_CHAR_SLOT_NONE = 63;
constexpr uint32_t AV_CHAR_SLOT_APPEARANCE = 15;
// Character info flags the animation reads.
constexpr uint32_t AV_CHAR_INFO_IDLE_VARIATIONS = 0x200;
constexpr uint32_t AV_CHAR_INFO_RESTLESS = 0x8000;  // the alert stance now and then
// Deeper than this below the water surface a character is deep in water.
constexpr float    AV_CHAR_DEEP_WATER_DEPTH = 24.0f;

// Item type of an empty weapon slot.
constexpr uint32_t AV_ITEM_TYPE_NONE = 46;
// Attach flags.
constexpr uint32_t AV_LINK_UNIQUE = 0x1, AV_LINK_UNCHECKED = 0x2;
constexpr uint32_t AV_LINK_KEEP_NONE = 11;
// Ghost modes: scaled by the character's radius, following the agent.
constexpr uint32_t AV_GHOST_SCALED = 0x2, AV_GHOST_FOLLOWS = 0x4;
// Server state bits of weapons and bundles.
constexpr uint32_t AV_CHAR_STATE_SHEATHED = 0x8000;
constexpr uint32_t AV_CHAR_STATE_BUNDLE = 0x7FFF0000;

class CCharView;
class CCharAnimData;
struct AvTrigger;

// The animation steps: the stance or special stance at creation, the movement slot each frame.
void AvCharAnimStartStance(CCharView * view);
void AvCharAnimMovementStep(CCharView * view);
// The action step: the view works off its queue.
void AvCharWorkActions(CCharView * view);
// The effect step: the effects not waiting for an action apply, the bars follow the record.
void AvCharApplyEffects(CCharView * view);

// The attachments' steps: weapons, bundles and sheathed weapons at construction; link kind 6;
// the profession auras dropped; the triggers of footsteps, swings, the hit flash and fading links.
void AvCharLinkEquipStep(CCharView * view);
void AvCharLinkStep(CCharView * view);
void AvCharDropAuras(CCharView * view);
void AvCharLinkTrigger(CCharView * view, const AvTrigger * trigger);
// The health bar's step: its fraction follows the shown health.
void AvCharBarStep(CCharView * view);

// The view's shadow fades out over the seconds given (0: back at once).
void AvCharFadeShadow(CCharView * view, float seconds);
// The ghost registered for the view's agent ends at once.
void AvCharEndGhost(CCharView * view);
// The view went into the water or out of it: its splash and wading ripple, or the ripple's end.
void AvCharWaterChanged(CCharView * view);

// The steps other modules take in a view's frame (tests may set one to null).
struct AvCharHooks {
    void (*equip)(CCharView * view) = AvCharLinkEquipStep;  // weapons, bundles, sheathed weapons, bar colour
    void (*stance)(CCharView * view) = AvCharAnimStartStance;
    void (*links)(CCharView * view) = AvCharLinkStep;  // link kind 6, the ally test and the profession effect
    void (*waterChanged)(CCharView * view) = AvCharWaterChanged;  // a ghost ends or a splash starts
    void (*applyEffects)(CCharView * view) = AvCharApplyEffects;
    void (*workActions)(CCharView * view) = AvCharWorkActions;
    void (*movement)(CCharView * view) = AvCharAnimMovementStep;  // also the trail
    void (*dropAuras)(CCharView * view) = AvCharDropAuras;  // flags 0x40 and 0x80 outside slots 12 and 13
    void (*healthBar)(CCharView * view) = AvCharBarStep;  // the overhead bar follows the shown health
    // The dead fade out their shadow over the seconds given (0: back at once).
    void (*shadowFade)(CCharView * view, float seconds) = AvCharFadeShadow;
    void (*ghostEnd)(CCharView * view) = AvCharEndGhost;  // the agent's registered ghost ends at once
    // Triggers whose handlers belong to those modules (attachments, sounds, items); the actions'
    // own triggers go to the action module first.
    void (*trigger)(CCharView * view, const AvTrigger * trigger) = AvCharLinkTrigger;
};
void AvCharSetHooks(const AvCharHooks & hooks);
const AvCharHooks & AvCharGetHooks();

class CCharView : public CAgentView {
public:
    CCharView(AgentId agent, uint32_t identity, uint32_t allegiance, uint32_t player);
    ~CCharView() override;
    void GetHighlight(uint32_t variant, AvHighlight * out) override;
    void GetNameTag(AvNameTag * tag, AvNameText * text) override;
    void Update(float elapsed) override;
    bool IntersectRay(const Vec3 & origin, const Vec3 & direction, float * distance) override;
    bool Animate(bool culled, float elapsed, ModelRenderList * models) override;
    bool CanSelect(uint32_t mask, float * priority) override;

    // Colours, names and the ally flag (AvCharTag, AvCharSelect): ARGB by allegiance, death,
    // player and team; `second` takes a team's second colour.
    uint32_t GetNameColour(bool second) const;
    const uint16_t * GetDisplayName() const;
    void     UpdateAlly();
    // The server's state flags (effects 17 and 18) and death (AvCharState).
    void     ApplyStateFlags(uint32_t flags);
    void     SetDead(uint32_t flags);
    // The action run's part of a death: the dying slot after the flush.
    void     CompleteDeath();
    // The dying slot ended: queued actions go unapplied, the windows hear of the player's death.
    void     DeathShown();
    // The health bar and marker over the head, when the character is one to show them for.
    void     DrawHealthBar(ModelRenderList * models);

    void BuildModel();
    // A monster look borrowed from composite data, and the own look back.
    void SetAppearance(uint32_t data);
    void RestoreAppearance();
    void RefreshLook();
    void SetEmblemShown(bool shown);
    void SetOpacity(float target, uint32_t ms);
    void SetGlow(uint32_t glow);
    void SetHighlighted(bool on);
    // Zero values keep the previous timing: they come from the server.
    void SetAttackTiming(float duration, float factor);
    void SetLoopSound(HSound sound);
    void StopLoopSound();
    void PlayNamedSound(const wchar_t name[], uint32_t flags);
    void AddFollowingSound(HSound sound);
    // A second model of the character at the origin for a window; the caller closes both.
    void CreateDollModel(HModel * model, HComposite * composite);
    // The item views the character holds drop to the ground.
    void ReleaseCarriedItems();

    // Animation: slots resolved through the weapon stance, played and scaled, their successors,
    // the alert stance, idle variations and the view's triggers.
    bool     GetAnimation(uint32_t slot, uint32_t * id, int32_t * index);
    // An infinite time plays at the sequence's own pace.
    void     PlayAnimation(uint32_t slot, uint32_t id, int32_t index, float time);
    // Resolves the slot and plays it at its own pace; false when the model has none.
    bool     PlaySlot(uint32_t slot);
    void     SetAnimationScale(uint32_t id, int32_t index, float time);
    uint32_t ChooseMoveAnimation() const;
    uint32_t ChooseStanceAnimation() const;
    uint32_t ChooseDefaultAnimation() const;
    void     EnterAlert();
    void     LeaveAlert(bool fromTrigger);
    void     ScheduleIdleVariation();
    void     AddTrigger(float delay, uint32_t type, uint32_t param1, uint32_t param2);
    void     AddTriggerAtEvent(uint32_t type);
    void     CancelTrigger(uint32_t type);
    void     EndTriggers(uint32_t type);
    // 768 refused while a slot of higher priority plays, -1 when the model lacks the id, else 0.
    int32_t  PlayScriptSequence(uint32_t id, bool looping, uint32_t variant);
    void     EndScriptSequence();
    // Another character's hit lands: a short overlay over the running animation.
    void     Flinch(bool strong);
    // The flush: every queued action and pending trigger brought to its end.
    void     ProcessTriggers() override;
    void     OnEvent(const AvTrigger * trigger) override;

    // Actions: the queue, in-progress list and the runner (AvCharAction*).
    IAgentView::ActionChar * QueueAction(uint32_t type);
    void     FinishAction(IAgentView::ActionChar * action);
    void     StartAction(IAgentView::ActionChar * action, bool leaveGlobal);
    void     RunActions();
    void     RunAction();
    bool     OnActionTrigger(const AvTrigger * trigger);
    void     ApplyBoundEffects(IAgentView::ActionChar * action);
    // Out: the played length and the hit time; `inOut` takes the weapon's v.
    void     PlayAttack(uint32_t slot, uint32_t id, int32_t index, bool flagged, float d, uint32_t streak,
                        uint32_t v, float * length, float * hit, uint32_t * inOut);
    // Effects (AvCharEffect*): the queue in order, a bound effect holding back those behind it
    // until its action hits.
    IAgentView::EffectChar * QueueEffect(uint32_t type);
    void     ApplyEffect(IAgentView::EffectChar * effect);
    void     ApplyUnbound();
    void     ApplyUpTo(IAgentView::EffectChar * effect);
    // The flush: every effect regardless of binding.
    void     ApplyAllEffects();
    // The most recent queued effect of the type goes unapplied; false when there is none.
    bool     DropLatestEffect(uint32_t type);
    void     ShowHealthChange(uint32_t source, float fraction, float change, uint32_t skill, bool heal);
    void     Knockdown(float duration);
    void     GetUp(const AvTrigger * trigger);
    CCharAnimData * AnimData() const { return appearanceAnimData ? appearanceAnimData : animData; }

    // Attachments (AvCharLink): models linked to the character model by kind and key.
    // Flags: AV_LINK_UNIQUE, AV_LINK_UNCHECKED.
    void     AttachLink(uint32_t kind, uint32_t key, const wchar_t name[], float scale, uint32_t flags);
    void     AttachLinkFile(uint32_t kind, uint32_t key, uint32_t file, float scale, uint32_t flags);
    void     DetachLink(uint32_t kind, uint32_t key);
    // Every link but those of kind `keep` (AV_LINK_KEEP_NONE: none); `now` skips the fading.
    void     DetachAllLinks(bool now, uint32_t keep);
    // Trigger 21: the ending links of the kind and key go.
    void     RemoveEndingLinks(uint32_t kind, uint32_t key);
    // The profession's auras of its special emote (profession 1-10, else 0); true when shown.
    void     AttachProfessionAura(uint32_t profession);
    bool     AttachProfessionAura2(uint32_t profession);
    // The world ghost of professions 7 and 8 (AvCharGhost); true when shown.
    bool     ShowProfessionGhost(uint32_t profession);
    // The map-type effect of player characters.
    void     AttachMapEffect();
    // The marker over an NPC (AvCharMarker); numbers outside the table are refused.
    void     ShowNpcMarker(uint32_t marker);
    void     ClearNpcMarker();
    // Weapons, bundles and sheathed weapons (AvCharWeapon).
    void     SetWeapons(uint32_t item0, uint32_t item1);
    void     Equip(uint32_t slot, uint32_t item);
    void     Unequip(uint32_t slot);
    void     ApplyBundle();
    void     ApplySheathed();
    void     SetCompositeSlot(uint32_t slot, uint32_t item);
    // Effect models and ghosts (AvCharGhost).
    void     AttachEffectFile(uint32_t file, uint32_t value);
    void     AttachEffectModel(const wchar_t name[], uint32_t value);
    void     AttachEffectGhost(const wchar_t name[], uint32_t value, uint32_t sequence, float time, uint32_t ghostFlags);
    // Mode: AV_GHOST_SCALED, AV_GHOST_FOLLOWS.
    void     AttachEffectGhostFile(uint32_t file, uint32_t ghostFlags, uint32_t mode);
    // A ghost of the file standing at the point (mode 8).
    void     AttachGroundGhost(uint32_t file, const Vec3 & point, uint32_t ghostFlags, uint32_t value, uint32_t value2);
    // Hits, footsteps and swings (AvCharImpact).
    void     ShowImpact(uint32_t target, uint32_t flags, uint32_t skill);
    void     ShowDirectional(uint32_t other, uint32_t kind);
    void     Footstep(uint32_t foot);
    void     SwingSound();
    void     StartTrail(uint32_t kind, float seconds);
    void     SetHitFlash(bool on);
    // Null before the model has been drawn once; a new handle otherwise.
    HModel   WeaponModel() const;
    uint32_t ArmourSoundClass(uint32_t part) const;
    // That of the body part a blow strikes, chosen at random.
    uint32_t StruckArmourClass() const;

    uint32_t        identity;
    uint32_t        player;
    uint32_t        allegiance;
    int32_t         slot = AV_CHAR_SLOT_NONE;
    float           timeScale = 1.0f;
    float           attackDuration = 0.0f;
    float           attackFactor = 1.0f;
    uint32_t        appearanceData = 0;
    HComposite      composite = nullptr;
    HComposite      appearanceComposite = nullptr;
    bool            playerComposite = false;
    HModel          headModel = nullptr;  // a head piece that is a model of its own
    IAgentView::CCharData * shared;
    IAgentView::CCharData data;
    float           opacity = 1.0f;
    float           opacityRate = 0.0f;
    float           opacityTarget = 1.0f;
    uint32_t        animState = 0;
    uint32_t        viewFlags = 0;
    HSound          loopSound = nullptr;
    HSound          namedSound = nullptr;
    std::vector<HSound> following;
    CCharAnimData * animData = nullptr;
    CCharAnimData * appearanceAnimData = nullptr;
    uint32_t        weaponStance = 0;  // 0-11
    uint32_t        infoFlags = 0;     // the character info's flags
    uint32_t        sequenceId = 0xFFFFFFFF;
    int32_t         sequenceIndex = -1;
    float           sequenceLength = 1.0f;
    CListHead       actions;     // queued, by their view link
    CListHead       inProgress;  // waiting for a trigger, by the same link
    uint32_t        skillId = 0;
    uint32_t        streakKind = 0;
    CListHead       effects;     // by their view link
    uint8_t         stateByte = 0;
    CListHead       links;       // IAgentView::LinkObject, by their link
    uint32_t        weapons[2] = {};
    uint32_t        weaponTypes[2] = {AV_ITEM_TYPE_NONE, AV_ITEM_TYPE_NONE};
    uint32_t        weaponSound = 0;  // the weapon's hit sound kind
    CCharHealthBar  healthBar;
    HShadow         shadow = nullptr;

private:
    void DispatchAction(IAgentView::ActionChar * action);
    void StartDelayed(const AvTrigger * trigger);
    void Attack(const IAgentView::ActionChar * action);
    void AttackSkill(const IAgentView::ActionChar * action);
    void Cast(const IAgentView::ActionChar * action);
    void Emote(const IAgentView::ActionChar * action);
    void EndActivation(uint32_t type);
    void Bind(IAgentView::ActionChar * action);
    AvTrigger * OwningTrigger(uint32_t kind, uint32_t key, bool byKey);
    void EndPendingTriggers();
    void StartSequence();
    void SlotEnded(uint32_t ended);
    void IdleVariation();
    bool TriggerPending(uint32_t type, const AvTrigger * except) const;
    void ClearTriggerBits(uint32_t type, const AvTrigger * except);
    void ReleaseAnimData();
    bool m_flushing = false;  // triggers that fire now add none
    bool m_engaged = false;   // counted by the manager while alert
    bool m_runCapped = false; // this frame's run stopped at its limit

    void UseModel(HComposite from, CCharAnimData ** anim);
    void ApplyOpacity();
    // True when the shadow's render advanced the model this frame.
    bool UpdateShadow(float elapsed, float speed);
    void CloseShadow();
    void FreeEffects();
    void ApplyBarChange(const IAgentView::EffectChar * effect);
    void ApplyDamage(const IAgentView::EffectChar * effect);
    void ApplyOther(const IAgentView::EffectChar * effect);
    bool IsPlayer() const { return player != 0; }
};

// The sequences of the wading ripple (the ghost registered for the agent): moving, standing.
constexpr uint32_t AV_CHAR_SEQ_WADE = 0x58EF8DB8, AV_CHAR_SEQ_STILL_WATER = 0xC45A93E0;
// The talking sequence the loop sound drives.
constexpr uint32_t AV_CHAR_SEQ_TALK = 0x339EC012;
constexpr uint32_t AV_CHAR_SEQ_DOLL = 0x8985FC38;

// The item view that waits for the character to let it go.
void        AvCharAddCarriedItem(uint32_t item, uint32_t carrier);
void        AvCharCarriedShutdown();
// A level-2 line naming the character the character client knows, else by its agent.
void        AvCharLogLine(const CCharView * view, const wchar_t line[]);
// The view as a character view: null unless it is one, whatever its kind says.
CCharView * AvCharViewOf(CAgentView * view);
// The agent's character view (kind 219), or null.
CCharView * AvCharFindView(uint32_t agent);
// The manager's player or observed agent changed: a character view (or null) gains or loses its
// highlight.
void        AvCharHighlight(CAgentView * view, bool on);
// The view of agent 0 that takes what concerns no particular character.
CCharView * AvCharGetDummyView();
void        AvCharInitialize();
void        AvCharShutdown();
// Composites of other characters take half-size textures unless this is on.
void        AvCharSetFullTextures(bool on);
bool        AvCharFullTextures();
// Whether the composite's scale is one a model can take; else 1.0 with a level-2 line.
float       AvCharCheckScale(uint32_t agent, float scale);
