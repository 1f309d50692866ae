// The agent view: the services the game model calls.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Model/Model.h"

#include <cstdint>
#include <vector>

// Starts and stops the agent view and its modules (the in-game screen's start and end).
void AvInitialize();
void AvShutdown();
// The per-frame update with the frame's elapsed seconds: the agent clock (whole ms), then the
// views and their modules. Nothing happens for 0.
void AvUpdate(float elapsed);
// The frame's drawing after the update: the views' render models appended to the list (*before:
// its count before them, *added: their number).
void AvDraw(ModelRenderList * list, uint32_t * before, float elapsed, uint32_t * added);

// The frame's camera: its eye and the point it looks at.
void AvSetCamera(const Vec3 & eye, const Vec3 & lookAt);
// The views' debug overlay for the frame's camera: the views keep none, so nothing is drawn.
void AvDebugDraw(const Vec3 & eye, const Vec3 & target);

// Broadcast with the agent when the player's agent changes.
constexpr uint32_t UI_MSG_PLAYER_AGENT_CHANGED = 0x10000022;
// Broadcast with an AvObservedRecord when the observed agent changes.
constexpr uint32_t UI_MSG_OBSERVED_AGENT_CHANGED = 0x1000006F;

struct AvObservedRecord {
    uint32_t agent;
    uint32_t marker[4];  // the map marker's position: x, y (float bits), plane, reserved
};
static_assert(sizeof(AvObservedRecord) == 20);

// View queries of any kind: whether the agent has a view the agent model still holds; the
// view's position and height (the agent must have a view).
bool  AvAgentExists(uint32_t agent);
Vec3  AvGetViewPosition(uint32_t agent);
float AvGetViewHeight(uint32_t agent);
// The view's facing direction (the agent must have a view).
Vec2  AvGetViewFacing(uint32_t agent);
// The highlighted player view's agent, 0 while it has no view.
uint32_t AvGetPlayerAgent();
// The most opaque the agent's view may be drawn (255 opaque); nothing without a view.
void  AvSetViewAlphaLimit(uint32_t agent, uint8_t value);
// The agents of the views that answer to the selection mask.
void  AvCollectViews(uint32_t mask, std::vector<uint32_t> * out);
// The view's anchor point (the agent must have a view).
Vec3  AvGetViewAnchor(uint32_t agent);
// The view's kind code (AV_KIND_CHAR for a character), 0 without a view.
uint32_t AvGetViewKind(uint32_t agent);

// Entry points refuse agents at or above the id limit with a level-2 line; nothing changes.
// Selection and the player's highlight. Selecting or locking an agent without a view is refused.
// The selected agent.
uint32_t AvGetTargetAgent();
// The view manager's target word (the in-game view's skill-text preference): a skill's floating
// value shows target mode 2 while it is set. It selects nothing.
void     AvSetTargetAgent(uint32_t agent);
void     AvSelectAgent(uint32_t agent);
// The selected agent, else the automatic candidate.
uint32_t AvGetSelection();
uint32_t AvGetHoverAgent();
uint32_t AvGetLockedAgent();
void     AvSetLockedAgent(uint32_t agent);
// Target cycling reset, nothing selected, nothing locked.
void     AvSelectClear();
// The agent under a screen point (projection coordinates, each in [-1, 1]) that answers to the
// selection mask; 0 for none.
uint32_t AvPickAgent(uint32_t mask, float x, float y);
// Target cycling, each selecting what it chose (0: none): the nearest ahead, the next and
// previous through the visited ones, the next to the right and to the left on the screen.
uint32_t AvSelectNext(uint32_t mask);
uint32_t AvSelectNextB(uint32_t mask);
uint32_t AvSelectNextC(uint32_t mask);
uint32_t AvSelectNextD(uint32_t mask);
uint32_t AvSelectNextE(uint32_t mask);
// Automatic candidates: A the best enemy in front of the camera, B the nearest within 200 units.
void     AvSetSelectionMode(uint32_t on);
void     AvSetSelectionModeB(uint32_t on);
// The class mask of the views' first tag flag (view flag 0x400, the label sets), likewise.
void     AvSetTagMaskA(uint32_t mask);
// The class mask of the views' second tag flag (view flag 0x1000): set on every view that answers
// to it, cleared on the others, whenever it changes.
void     AvSetTagMaskB(uint32_t mask);
// Point: x, y (map units) and plane; the ground gives the height.
void     AvCreateSelectionMarker(float x, float y, uint32_t plane);
// Flags 0-7.
void     AvSetFlag(uint32_t index, float x, float y, uint32_t plane);
void     AvClearFlag(uint32_t index);
void     AvSetPlayerAgent(uint32_t agent);
// The agent of the map marker the observer's server names; refused when the map has no such marker.
void     AvSetObservedAgent(uint32_t agent);
// Bit 0 of the view's mode flags.
uint32_t AvTestModeFlag();

// Shadow quality 0-4: below 2 the shadow render target goes, from 2 on it is made when needed.
// Other levels (from a preferences file) are clamped into 0-4 with a level-2 line.
void     AvShadowSetLevel(int32_t level);
// The shadow quality preference; the active shadow mode (1 while a cinematic turns shadows off).
uint32_t AvShadowGetQuality();
uint32_t AvShadowGetMode();
void     AvShadowSetMode(uint32_t mode);
// AvSuspendViews hides the views' interface markers (name tags, rings, selection); AvResumeViews
// undoes one call. The calls nest.
void     AvResumeViews();
void     AvSuspendViews();

// A cinematic starts: the cinematic mode flag, all views suspended, shadows off.
void     AvBeginCinematic();
// It ends: the flag cleared, the views resumed and their characters' looks applied again, the
// shadow quality of before restored.
void     AvRefreshViews();
// Index 0: the shadow quality preference.
uint32_t AvGetPreference(uint32_t index);
// The trail grid of the player's route: cells across and down, one word per cell row-major
// (null without a grid).
void     AvGetFootprintGrid(uint32_t * width, uint32_t * height, const uint16_t ** words);
void     AvSaveLog();

#ifdef OV_DEV
// Sees each step of AvInitialize, AvShutdown, AvUpdate and AvDraw by name as it runs (null: none).
using AvDevStepHook = void (*)(const char * step);
void AvDevSetStepHook(AvDevStepHook hook);
#endif
