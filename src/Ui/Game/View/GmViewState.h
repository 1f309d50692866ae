// The state every part of the in-game view shares: flags, the last camera, the hide mask of the
// HUD children and the stored screen size. Fully reset by every create.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"

#include <cstdint>

// Children of the in-game view.
enum GmHudChild : uint32_t {
    GM_CHILD_CINEMATIC_EFFECTS = 1,
    GM_CHILD_PERF = 7,
    GM_CHILD_BOOK = 10,
    GM_CHILD_BUNDLE = 11,
    GM_CHILD_CHAT = 12,
    GM_CHILD_COMPASS = 13,
    GM_CHILD_DAMAGE_MONITOR = 14,
    GM_CHILD_CLOCK = 15,
    GM_CHILD_REGISTRY_FIRST = 18,
    GM_CHILD_EFFECTS = 75,
    GM_CHILD_DISTRICT = 76,
    GM_CHILD_DNSTAT = 77,
    GM_CHILD_LEVEL_PROGRESS = 79,
    GM_CHILD_MISSION_PROGRESS = 84,
    GM_CHILD_MISSION_STATUS = 85,
    GM_CHILD_OBSERVE_AUTO = 86,
    GM_CHILD_OBSERVED_PARTIES_HUD = 88,
    GM_CHILD_PARTY = 89,
    GM_CHILD_NPC_DIALOGUE1 = 92,
    GM_CHILD_NPC_DIALOGUE2 = 93,
    GM_CHILD_BLURB = 94,
    GM_CHILD_HINT = 95,
    GM_CHILD_NOTIFY_TEXT = 96,
    GM_CHILD_SKILL_BAR = 101,
    GM_CHILD_SKILL_MONITOR = 102,
    GM_CHILD_SKILL_UPKEEP = 103,
    GM_CHILD_SKILL_WARMUP = 104,
    GM_CHILD_STAT_ENERGY = 108,
    GM_CHILD_STAT_HEALTH = 109,
    GM_CHILD_START_MENU_BAR = 110,
    GM_CHILD_TARGET = 111,
    GM_CHILD_BTN_TRADE = 112,
    GM_CHILD_WEAPON_BAR = 113,
    GM_CHILD_START_MENU_ICON = 114,  // + start-menu entry
    GM_CHILD_WORLD_MAP = 133,
    GM_CHILD_OBSERVED_PARTY = 134,
};
constexpr uint32_t GM_CHILD_MASKED_LAST = 133;

// Hide reasons: the child's own condition, the HUD held back, the world map overlay, switched off
// in the HUD customisation.
enum GmHideReason : uint32_t {
    GM_HIDE_OWN = 0,
    GM_HIDE_HUD = 1,
    GM_HIDE_WORLD_MAP = 2,
    GM_HIDE_CUSTOMISED = 3,
};

struct GmViewFlags {
    bool mouseMoved, lockedByMessage, devSkillEcho, examineMode, matchPanelShown, hudHeld, noTitleLabel,
        interactOff, hoverPick, hoverButton, pref23Off, reflections, drewSomething, labelsA, labelsB, altHeld,
        conciseToggle, letterbox, worldMapShown;
};

struct GmViewState {
    GmViewFlags flags;
    Vec3        eye, target;
    float       fieldOfView;
    uint8_t     hideMask[GM_CHILD_MASKED_LAST + 1];
    float       screenWidth, screenHeight;
    uint32_t    tradeTime;
    uint32_t    npcWindowAgent;
    uint32_t    observedPartyWindows;
    float       interactionCounter;
    uint32_t    renderCount;      // render messages, for the hover pick
    uint32_t    hoverCursorKind;  // the view kind under the mouse at the last cursor change
    Vec2        mousePosition;    // projection coordinates of the last mouse move over the view
    bool        cameraSet;        // the camera has written values since the view's creation
    bool        observer;  // fixed for the life of one view
};

GmViewState & GmViewGetState();
// Everything back to zero, the match panel's flag too (a new view opens it once again).
void GmViewClearState();

void GmViewSetChildHidden(FrameId frame, uint32_t childId, bool show, uint32_t reason);
bool GmViewIsChildShown(uint32_t childId);
bool GmViewHideReasonClear(uint32_t childId, uint32_t reason);
// Reason 1 over children 10..133, reason 2 over 11..131.
void GmViewSetHudHidden(FrameId frame, uint32_t reason, bool show);
void GmViewGetScreenSize(Vec2 * size);

// The placement tables: the current one (observer or play), each row's child, window preference
// and always-shown flag.
struct GmHudPlacement {
    uint32_t childId;
    uint32_t windowSlot;
    bool     alwaysShown;
};
const GmHudPlacement * GmViewPlacements(uint32_t * count);
void GmViewRestoreHudPlacement(FrameId frame, uint32_t row);
void GmViewRestoreHudPlacements(FrameId frame);
// The row of a window preference slot in the current table, false when it has none.
bool GmViewPlacementRowOfSlot(uint32_t slot, uint32_t * row);
