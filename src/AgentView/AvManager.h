// The view manager: the table of views by agent, the draw lists, the partition the views live
// in, the per-frame passes, the player and observed agents, the focus point, the suspension of
// all views and the name-tag masks.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Map/Map.h"
#include "Engine/Model/Model.h"

#include <cstdint>
#include <vector>

class CAgentView;

// Mode flags.
constexpr uint32_t AV_MODE_CINEMATIC = 1;
constexpr uint32_t AV_MODE_OBSERVER  = 4;

void         AvManagerInit();
void         AvManagerShutdown();
// False (and a level-2 line) for an agent at or above the id limit: the view is not kept.
bool         AvManagerRegisterView(CAgentView * view);
void         AvManagerDestroyView(CAgentView * view);
void         AvManagerUnregisterView(AgentId agent);
CAgentView * AvManagerFindView(AgentId agent);
CAgentView * AvManagerFindGadgetView(AgentId agent);
CAgentView * AvManagerFindItemView(AgentId agent);
// Entries of the table, registered or not.
size_t       AvManagerTableSize();
size_t       AvManagerViewCount();

void         AvManagerUpdate(float elapsed);
void         AvManagerDraw(ModelRenderList * models, float elapsed);
// The models of the last draw pass, kept for picking.
const ModelRenderList & AvManagerDrawnModels();

void         AvManagerCollectViews(uint32_t mask, std::vector<AgentId> * out);
// Every view of the kind code, whatever it answers to a selection mask.
void         AvManagerCollectKind(uint32_t kind, std::vector<AgentId> * out);
// x0, y0, x1, y1.
void         AvManagerFindViewsInArea(const float rect[4], uint32_t mask, std::vector<AgentId> * out);

void         AvManagerSetPlayerAgent(AgentId agent);
// Observer mode watches a map marker, not an agent: its number is kept as the observed value and
// its place becomes the focus; no view is highlighted for it.
void         AvManagerSetObservedAgent(uint32_t marker, const AgPosition & at);
// The player's own agent while it has a view, else 0.
uint32_t     AvManagerGetPlayerAgent();
AgentId      AvManagerGetObservedAgent();
// The target word the in-game view sets (its skill-text preference); a skill's floating value
// names its target mode by it. Not the selection.
void         AvManagerSetTargetAgent(AgentId agent);
AgentId      AvManagerGetTargetAgent();

void         AvManagerSetModeFlags(uint32_t bits);
void         AvManagerClearModeFlags(uint32_t bits);
uint32_t     AvManagerTestModeFlags(uint32_t bits);
bool         AvManagerTestExploreOrObserve();

// Proximity is measured around it.
Vec3         AvManagerGetFocusPoint();
void         AvManagerSetFocusPoint(const Vec3 & point);

void         AvManagerSuspendViews();
void         AvManagerResumeViews();
// Not while views are suspended.
bool         AvManagerViewsActive();

void         AvManagerAddEngaged();
void         AvManagerRemoveEngaged();
bool         AvManagerAnyEngaged();
uint32_t     AvManagerEngagedCount();

void         AvManagerSetTagMaskA(uint32_t mask);
void         AvManagerSetTagMaskB(uint32_t mask);
// The view's name-tag mask flags against masks A and B again.
void         AvManagerEvaluateTags(CAgentView * view);
// The view stands in a cell the camera saw in the last draw pass.
bool         AvManagerIsVisible(const CAgentView * view);
// Views carrying AV_VIEW_HOVER, kept by picking.
std::vector<CAgentView *> & AvManagerHoverViews();
// Released at the start of the next update.
void         AvManagerReleaseLater(HModel model);

// The steps that belong to the sequence queue, selection, mannequins and item views; each may be
// null, and does nothing until its owner sets it.
bool         AvCharSequenceAdvance(float elapsed);
void         AvCharAdvanceMarker(float elapsed);
void         AvCharSequenceFlush();
void         AvItemsRefresh();
void         AvMannequinsDraw(ModelRenderList * shared);
// Selection's: a view leaves (the selection and the cycling history), all views are suspended or resumed.
void         AvSelectOnViewLeave(CAgentView * view);
void         AvSelectCycleRemove(CAgentView * view);
void         AvSelectSuspend(bool on);
struct AvManagerHooks {
    bool (*sequenceAdvance)(float elapsed) = AvCharSequenceAdvance;  // true when the queue is congested
    void (*sequenceFlush)() = AvCharSequenceFlush;                   // the dummy view's
    void (*drawPrepare)(float elapsed) = AvCharAdvanceMarker;  // the character module's
    void (*cyclingRemove)(CAgentView * view) = AvSelectCycleRemove;
    void (*selectionLeave)(CAgentView * view) = AvSelectOnViewLeave;
    void (*selectionSuspend)(bool suspend) = AvSelectSuspend;
    void (*itemsRefresh)() = AvItemsRefresh;
    void (*mannequinsDraw)(ModelRenderList * shared) = AvMannequinsDraw;
};
void         AvManagerSetHooks(const AvManagerHooks & hooks);

// A ground ring of kind 0-2 around a view of `radius`.
HMapOverlay  AvSelectCreateRing(uint32_t kind, float radius);
