// The Api folder: the agent view's entry points, as the game model calls them.
// The agent view's lifecycle and its frame: start-up and shut-down of its modules, the update and
// the draw pass, each a fixed list of steps. A step whose module does not exist yet has no body:
// the list still names it, so the order is kept (and seen by the development step hook).
#include "AgentView/Av.h"
#include "AgentView/Api/AvApiEntry.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Character/AvCharData.h"
#include "AgentView/Character/AvCharLink.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/Ground/AvDecal.h"
#include "AgentView/Ground/AvFootprint.h"
#include "AgentView/Objects/AvGadgetView.h"
#include "AgentView/Effects/AvGhost.h"
#include "AgentView/Objects/AvItem.h"
#include "AgentView/AvManager.h"
#include "AgentView/Character/AvMannequin.h"
#include "AgentView/Sound/AvMusic.h"
#include "AgentView/Effects/AvProj.h"
#include "AgentView/Selection/AvSelect.h"
#include "AgentView/Ground/AvShadow.h"
#include "AgentView/Sound/AvSound.h"
#include "AgentView/Ground/AvStreak.h"
#include "AgentView/AvTrigger.h"
#include "AgentView/AvUtil.h"
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Agent/Agent.h"

#include <cmath>
#include <string>

namespace IAvApi {

template <class Fn>
struct Step {
    const char * name;
    Fn           run;  // null: the module's step is still empty
};

using PlainStep = Step<void (*)()>;
using FrameStep = Step<void (*)(float elapsed)>;

// Frames run since the start, told at the shut-down.
uint32_t s_updates, s_draws;
// The shadow quality a cinematic turned off.
uint32_t s_savedShadows;
bool     s_shadowsSaved;

#ifdef OV_DEV
AvDevStepHook s_stepHook;
#endif

void Seen(const char name[]) {
#ifdef OV_DEV
    if (s_stepHook)
        s_stepHook(name);
#else
    (void)name;
#endif
}

template <class T, size_t N, class... A>
void Run(const T (&steps)[N], A... args) {
    for (const T & step : steps) {
        Seen(step.name);
        if (step.run)
            step.run(args...);
    }
}

// The agent clock takes whole milliseconds; a frame of more than a day is a stalled clock.
void AdvanceAgents(float elapsed) {
    const double ms = std::min(std::round(double(elapsed) * 1000.0), 86400000.0);
    AgAdvanceTime(int32_t(ms));
}

const PlainStep INIT_STEPS[] = {
    {"AvManagerInit", AvManagerInit},
    {"AvMapHooksInit", AvMapHooksInit},
    {"AvDecalsInit", AvDecalInitialize},
    {"AvFootprintsInit", AvFootprintInitialize},
    {"AvShadowsInit", AvShadowInitialize},
    {"AvCharViewsInit", AvCharInitialize},
    {"AvSelectInit", AvSelectInit},
    {"AvSoundInit", AvSoundInit},
    {"AvMusicInit", AvMusicInit},
    {"AvTriggersReset", AvTriggersReset},
};

const PlainStep SHUTDOWN_STEPS[] = {
    {"AgRemoveAllAgents", [] { AgRemoveAllAgents(1); }},
    {"AvKeyPointsShutdown", AvKeyPointsShutdown},
    {"AvGhostsShutdown", AvGhostShutdown},
    {"AvStreaksShutdown", AvStreakShutdown},
    {"AvProjShutdown", AvProjShutdown},
    {"AvMusicShutdown", AvMusicShutdown},
    {"AvSoundShutdown", AvSoundShutdown},
    {"AvTriggersShutdown", AvTriggersShutdown},
    {"AvSelectShutdown", AvSelectShutdown},
    {"AvFlagShutdown", AvFlagShutdown},
    {"AvGadgetsShutdown", AvGadgetsShutdown},
    {"AvCharViewsShutdown", AvCharShutdown},
    {"AvMannequinsShutdown", AvMannequinDestroyAll},
    {"AvCharAnimShutdown", nullptr},
    {"AvGadgetHeldItemsShutdown", AvGadgetHeldItemsShutdown},
    {"AvShadowsShutdown", AvShadowShutdown},
    {"AvFootprintsShutdown", AvFootprintShutdown},
    {"AvDecalsShutdown", AvDecalShutdown},
    {"AvMapHooksShutdown", AvMapHooksShutdown},
    {"AvSeqLogShutdown", nullptr},
    {"AvManagerShutdown", AvManagerShutdown},
};

const FrameStep UPDATE_STEPS[] = {
    {"AgAdvanceTime", AdvanceAgents},
    {"AvCharViewsUpdate", [](float) { AvCharActionsFrame(); AvCharUpdatePendingGhosts(); }},
    {"AvMapHooksUpdate", nullptr},
    {"AvDecalsUpdate", AvDecalUpdate},
    {"AvMusicUpdate", AvMusicUpdate},
    {"AvTriggersUpdate", [](float elapsed) { AvTriggersUpdate(elapsed); }},
    {"AvManagerUpdate", AvManagerUpdate},
    {"AvSelectUpdate", AvSelectUpdate},
    {"AvShadowsUpdate", [](float) { AvShadowApplySwitches(); }},
};

// The list the draw pass fills, for the steps before the views.
ModelRenderList * s_drawList;

// Before the views draw.
const FrameStep PRE_DRAW_STEPS[] = {
    {"CpsUpdatePending", CpsUpdatePending},
    {"AvShadowsSetPlayer", [](float) { AvShadowRerank(AvManagerGetPlayerAgent()); }},
    {"AvFootprintsDraw", [](float) { AvFootprintDraw(s_drawList); }},
};

} // namespace IAvApi

void AvInitialize() {
    LogPrintA(0, "AvInitialize()");
    IAvApi::s_updates = IAvApi::s_draws = 0;
    IAvApi::s_shadowsSaved = false;
    IAvApi::Run(IAvApi::INIT_STEPS);
}

void AvShutdown() {
    LogPrintA(0, "AvShutdown() after %u updates and %u draws", IAvApi::s_updates, IAvApi::s_draws);
    IAvApi::Run(IAvApi::SHUTDOWN_STEPS);
}

void AvUpdate(float elapsed) {
    if (elapsed == 0.0f)
        return;
    // The frame clock never runs backwards; a broken one must not reach the agent clock.
    if (!(elapsed > 0.0f) || !std::isfinite(elapsed)) {
        AvLogPrintf(2, L"AvUpdate: elapsed time %g refused", double(elapsed));
        return;
    }
    ++IAvApi::s_updates;
    IAvApi::Run(IAvApi::UPDATE_STEPS, elapsed);
}

void AvDraw(ModelRenderList * list, uint32_t * before, float elapsed, uint32_t * added) {
    ASSERT(list && before && added);
    ++IAvApi::s_draws;
    IAvApi::s_drawList = list;
    IAvApi::Run(IAvApi::PRE_DRAW_STEPS, elapsed);
    IAvApi::Seen("AvGhostsDraw");
    AvGhostDraw(list, elapsed);
    IAvApi::Seen("AvManagerDraw");
    *before = uint32_t(list->size());
    AvManagerDraw(list, elapsed);
    *added = uint32_t(list->size()) - *before;
    IAvApi::Seen("AvProjDraw");
    AvProjDraw(list, elapsed);
    IAvApi::Seen("AvStreaksDraw");
    AvStreakDraw(list, elapsed);
}

void AvBeginCinematic() {
    AvApiTrace("AvBeginCinematic()");
    AvManagerSetModeFlags(AV_MODE_CINEMATIC);
    AvSuspendViews();
    IAvApi::s_savedShadows = AvShadowGetQuality();
    IAvApi::s_shadowsSaved = true;
    AvShadowSetMode(1);
}

void AvRefreshViews() {
    AvApiTrace("AvRefreshViews()");
    // Only the cinematic's own suspension is undone: another caller's stays.
    if (AvManagerTestModeFlags(AV_MODE_CINEMATIC)) {
        AvManagerClearModeFlags(AV_MODE_CINEMATIC);
        AvResumeViews();
    }
    // A cinematic may have dressed and posed the characters: each gets its own model and
    // equipment back.
    std::vector<AgentId> characters;
    AvManagerCollectViews(AV_KIND_CHAR, &characters);
    for (AgentId agent : characters) {
        AvCharRefreshModel(agent);
        AvCharEquip(agent, 0);
    }
    if (!IAvApi::s_shadowsSaved)
        return;
    IAvApi::s_shadowsSaved = false;
    const uint32_t saved = IAvApi::s_savedShadows;
    ASSERT(saved <= 4);
    if (saved != AvShadowGetMode())
        AvShadowSetMode(saved);
}

void AvSetPlayerAgent(uint32_t agent) {
#ifdef OV_DEV
    AvDevCall("AvSetPlayerAgent(" + std::to_string(agent) + ")");
#endif
    // Agent ids come from the server.
    if (agent >= AG_AGENT_ID_LIMIT) {
        AvLogPrintf(2, L"AvSetPlayerAgent: agent %u refused", agent);
        return;
    }
    AvManagerSetPlayerAgent(agent);
    FrBroadcastMessage(UI_MSG_PLAYER_AGENT_CHANGED, reinterpret_cast<const void *>(uintptr_t(agent)), 0);
}

uint32_t AvGetPreference(uint32_t index) {
    ASSERT(index == 0);
    return AvShadowGetQuality();
}

void AvSaveLog() {
    AvLogPrintf(2, L"AgentView log saved to disk");
}

uint32_t AvTestModeFlag() {
    return AvManagerTestModeFlags(AV_MODE_CINEMATIC);
}

void AvResumeViews() {
    LogPrintA(0, "AvResumeViews()");
    AvManagerResumeViews();
}

void AvSuspendViews() {
    LogPrintA(0, "AvSuspendViews()");
    AvManagerSuspendViews();
}

#ifdef OV_DEV
void AvDevSetStepHook(AvDevStepHook hook) {
    IAvApi::s_stepHook = hook;
}
#endif
