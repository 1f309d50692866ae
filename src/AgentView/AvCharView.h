// The character view: the agent view of a character, with its composite model, its copy of the
// character's record, opacity, sounds and water state. The steps that belong to actions, effects,
// animation selection, attachments and the health bar are hooks their modules fill.
#pragma once
#include "AgentView/AvAgent.h"
#include "AgentView/AvCharData.h"
#include "AgentView/Cps.h"
#include "Engine/Sound/Snd.h"

#include <cstdint>
#include <vector>

// View flags of a character view.
enum : uint32_t {
    AV_CHAR_ALERT       = 0x1,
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
    AV_CHAR_ALLY        = 0x20000,
    AV_CHAR_HIGHLIGHTED = 0x400000,
};

// Server state bits the view reads.
enum : uint32_t {
    AV_CHAR_STATE_EFFECT_3 = 0x4,
    AV_CHAR_STATE_LINK_6   = 0x200,
    AV_CHAR_STATE_SPECIAL  = 0x1000,
};

constexpr uint32_t AV_CHAR_SLOT_NONE = 63;
// Deeper than this below the water surface a character is deep in water.
constexpr float    AV_CHAR_DEEP_WATER_DEPTH = 24.0f;

class CCharView;

// The steps of the modules still to come; each may be null.
struct AvCharHooks {
    void (*equip)(CCharView * view);          // weapons, bundles, sheathed weapons, bar colour
    void (*stance)(CCharView * view);         // the stance or special stance at creation
    void (*links)(CCharView * view);          // link kind 6, the ally test and the profession effect
    void (*waterChanged)(CCharView * view);   // a ghost ends or a splash starts
    void (*applyEffects)(CCharView * view);   // effects not waiting for an action, bars copied
    void (*workActions)(CCharView * view);    // the action queue
    void (*movement)(CCharView * view);       // the movement animation and the trail
    void (*dropAuras)(CCharView * view);      // flags 0x40 and 0x80 outside slots 12 and 13
    void (*healthBar)(CCharView * view);      // the overhead bar follows the shown health
};
void AvCharSetHooks(const AvCharHooks & hooks);

class CCharView : public CAgentView {
public:
    CCharView(AgentId agent, uint32_t identity, uint32_t allegiance, uint32_t player);
    ~CCharView() override;
    void Update(float elapsed) override;
    bool Animate(bool culled, float elapsed, ModelRenderList * models) override;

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

private:
    void UseModel(HComposite from);
    void ApplyOpacity();
    bool IsPlayer() const { return player != 0; }
};

// The talking sequence the loop sound drives.
constexpr uint32_t AV_CHAR_SEQ_TALK = 0x339EC012;
constexpr uint32_t AV_CHAR_SEQ_DOLL = 0x8985FC38;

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
