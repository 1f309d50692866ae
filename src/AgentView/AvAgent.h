// The base of every agent view: the agent it shows, its place on the ground, heading and model
// axes, bounds, flags, ground ring and opacity, and the nine operations through which the manager,
// picking and the triggers deal with every kind alike. It also posts the views' name tags and
// floating texts to the in-game view.
#pragma once
#include "AgentView/AvUtil.h"
#include "Base/rtl/List.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Map/Map.h"
#include "Engine/Services/Partition.h"

#include <cstdint>

// View kind codes: the type tag and the selection-mask bits a view answers to.
constexpr uint32_t AV_KIND_CHAR   = 219;
constexpr uint32_t AV_KIND_GADGET = 512;
constexpr uint32_t AV_KIND_ITEM   = 1024;

enum : uint32_t {
    AV_VIEW_GROUND_RETRY = 0x1,     // the last altitude query failed: repeat it on the next move
    AV_VIEW_ANIMATED     = 0x2,     // the model has been animated at least once
    AV_VIEW_KEEP_ALPHA   = 0x4,     // keeps its own opacity in cinematic mode
    AV_VIEW_HOVER        = 0x8,     // the pick ray passes over it
    AV_VIEW_LOCKED       = 0x10,
    AV_VIEW_NEAR         = 0x20,    // within 1500 units of the focus point
    AV_VIEW_GROUND_ALIGN = 0x40,    // the up axis follows the ground normal exactly
    AV_VIEW_TARGETED     = 0x80,
    AV_VIEW_SECONDARY    = 0x100,   // hovered while another agent is selected
    AV_VIEW_HIDDEN       = 0x200,   // all views are suspended
    AV_VIEW_TAG_MASK_A   = 0x400,
    AV_VIEW_NO_NEAR_TAG  = 0x800,   // proximity does not show the name tag
    AV_VIEW_TAG_MASK_B   = 0x1000,
    AV_VIEW_TURN_POS     = 0x2000,
    AV_VIEW_TURN_NEG     = 0x4000,
};

// Notifications the views post.
constexpr uint32_t UI_MSG_AGENT_FLOAT_TEXT    = 0x1000000D;
constexpr uint32_t UI_MSG_AGENT_FLOAT_VALUE   = 0x1000000F;
constexpr uint32_t UI_MSG_AGENT_FLOAT_MESSAGE = 0x10000011;
constexpr uint32_t UI_MSG_AGENT_TAG_SHOW      = 0x10000019;
constexpr uint32_t UI_MSG_AGENT_TAG_HIDE      = 0x1000001A;
constexpr uint32_t UI_MSG_AGENT_TAG_UPDATE    = 0x1000001B;

// The ground ring of a highlight variant (0 locked, 1 targeted).
struct AvHighlight {
    uint32_t color;     // ARGB
    uint32_t ringKind;  // 0-2
};

// A view's name tag; no tag while `name` is null.
struct AvNameTag {
    const uint16_t * name;
    uint32_t         emphasis;   // not 0: always emphasised
    uint32_t         color;
    uint32_t         nearColor;  // while shown by proximity only
    uint32_t         value;
};

// The extra line of a locked view's tag: its text (null: none), its colour and a word.
struct AvNameText {
    const uint16_t * text;
    uint32_t         color;
    uint32_t         value;
};

// UI_MSG_AGENT_TAG_SHOW and UI_MSG_AGENT_TAG_UPDATE.
struct AvTagRecord {
    uint32_t         agent;
    uint32_t         emphasis[2];
    const uint16_t * name;
    int32_t          style;  // -4 locked, -5 targeted, -6 otherwise
    uint32_t         color;
    uint32_t         value;
    uint32_t         locked;  // 0x100 when locked
    const uint16_t * text;    // the locked view's extra line
    uint32_t         textColor;
    uint32_t         textValue;

    bool operator==(const AvTagRecord &) const = default;
};

// UI_MSG_AGENT_FLOAT_TEXT.
struct AvFloatTextRecord {
    uint32_t         agent;
    uint32_t         kind;
    const uint16_t * text;
    uint32_t         color;
    uint32_t         size;
    uint32_t         style;

    bool operator==(const AvFloatTextRecord &) const = default;
};

// UI_MSG_AGENT_FLOAT_VALUE.
struct AvFloatValueRecord {
    uint32_t         agent;
    uint32_t         value;
    const uint16_t * name;  // the skill's name; null in the plain form
    uint32_t         zero;
    uint32_t         kind;  // 7 for a skill
    uint32_t         unused;
    uint32_t         skill;
    uint32_t         targetMode;  // a skill's: 2 with a target agent, else 1
    uint32_t         b;
    uint32_t         a;

    bool operator==(const AvFloatValueRecord &) const = default;
};

// UI_MSG_AGENT_FLOAT_MESSAGE.
struct AvFloatMessageRecord {
    uint32_t         agent;
    uint32_t         style;
    const uint16_t * text;
    uint32_t         color;
    uint32_t         size;
    uint32_t         unused[5];

    bool operator==(const AvFloatMessageRecord &) const = default;
};

struct AvTrigger;

class CAgentView {
public:
    CAgentView(AgentId agent, uint32_t kind);
    CAgentView(const CAgentView &) = delete;
    CAgentView & operator=(const CAgentView &) = delete;

    // The nine operations, in slot order.
    virtual void GetHighlight(uint32_t variant, AvHighlight * out);
    // `text` may be null.
    virtual void GetNameTag(AvNameTag * tag, AvNameText * text);
    virtual ~CAgentView();
    virtual void Update(float elapsed);
    // Brings all pending work to its end at once.
    virtual void ProcessTriggers();
    // On a hit nearer than `*distance`, the entry distance goes there.
    virtual bool IntersectRay(const Vec3 & origin, const Vec3 & direction, float * distance);
    // Advances and submits the models; true when it appended some to `models`.
    virtual bool Animate(bool culled, float elapsed, ModelRenderList * models) = 0;
    virtual bool CanSelect(uint32_t mask, float * priority);
    virtual void OnEvent(const AvTrigger * trigger);

    struct Bound {
        float size;
        float extent;
    };

    CListLink   drawLink;
    CListHead   triggers;  // pending, by their owner link
    PartitionEntry cell;   // marks: the visibility stamps
    CListLink   cycleLink;
    AgentId     agent;
    float       ground = 0.0f;  // ground altitude minus 1
    Bound       bounds[3] = {};  // entry 1: radius and height
    float       heading = 0.0f;
    Vec2        facing = {1.0f, 0.0f};
    uint32_t    flags = 0;
    uint32_t    plane = 0;
    HModel      model = nullptr;
    Vec3        groundNormal = {0.0f, 0.0f, -1.0f};
    uint8_t     alpha = 255;
    uint8_t     alphaLimit = 255;
    Vec2        queryPoint;
    uint32_t    queryPlane = 0xFFFFFFFF;
    Vec3        position = {};
    uint16_t    modelCount = 0;
    uint16_t    modelFirst = 0;
    float       scale = 1.0f;
    HMapOverlay ring = nullptr;
    uint32_t    ringVariant = 0;
    uint32_t    kind;
    Vec3        velocity = {};
    Vec3        forward = {1.0f, 0.0f, 0.0f};
    Vec3        up = {0.0f, 0.0f, -1.0f};
    bool        reportedBadValue = false;  // a non-finite value from outside was logged once

    float Radius() const { return bounds[1].size; }
    float Height() const { return bounds[1].extent; }
};

// Sets or clears bits; a changed word updates the name tag.
void  AvViewSetFlags(CAgentView * view, uint32_t bits, bool on);
bool  AvViewIsTagShown(const CAgentView * view);
// Posts the name tag again as it stands.
void  AvViewRefreshTag(CAgentView * view);
// Keeps a duplicate of `model` (null: none) and places it.
void  AvViewSetModel(CAgentView * view, HModel model);
// 0 means 1; `apply` also scales the model.
void  AvViewSetScale(CAgentView * view, float scale, bool apply);
void  AvViewSetGroundAlign(CAgentView * view, bool on);
void  AvViewSetAlphaLimit(CAgentView * view, uint8_t value);
void  AvViewSetKeepAlpha(CAgentView * view, bool on);
// Opacity by the distance from the camera; every kind's Animate calls it.
void  AvViewUpdateFade(CAgentView * view);
// The model's key point once animated, else the middle of the view's height.
Vec3  AvViewGetCenter(CAgentView * view, uint32_t key);
Vec3  AvViewGetVelocity(CAgentView * view);
void  AvViewSetLocked(CAgentView * view, bool on);
void  AvViewSetTargeted(CAgentView * view, bool on);
void  AvViewSetSecondary(CAgentView * view, bool on);
// Hands the model to the manager, which closes it at its next update, and clears it; the view
// must have one.
void  AvViewReleaseModel(CAgentView * view);
void  AvViewCreateRing(CAgentView * view, uint32_t variant);
void  AvViewReleaseRing(CAgentView * view);
// The pick ray (unit direction, `length` long) passing over the view, widened by `tolerance` per unit.
bool  AvViewHoverTest(const CAgentView * view, const Vec3 & origin, const Vec3 & direction, float length,
                      float tolerance);
// The exact test against one of the view's drawn models.
bool  AvViewModelHitTest(const CAgentView * view, HGrModel model, const Vec3 & origin, const Vec3 & direction,
                         float * distance);

// Floating texts over the view; nothing while views are suspended, beyond 5000 units of the camera
// or under an alpha limit of 2.
void  AvViewFloatText(CAgentView * view, uint32_t kind, const uint16_t * text, uint32_t color, uint32_t size,
                      uint32_t style);
void  AvViewFloatValue(CAgentView * view, uint32_t a, uint32_t b, uint32_t value);
void  AvViewFloatSkill(CAgentView * view, uint32_t skill, uint32_t a, uint32_t b, uint32_t value);
void  AvViewFloatMessage(CAgentView * view, const uint16_t * text, uint32_t color, uint32_t size, uint32_t style);
