// Character views: construction, destruction, the animation step, the dummy view of agent 0 and
// the character client's create and destroy calls.
#include "AgentView/Character/AvCharView.h"
#include "AgentView/Api/AvApiEntry.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Character/AvCharAnim.h"
#include "AgentView/Actions/AvCharEffect.h"
#include "AgentView/Character/AvCharLink.h"
#include "AgentView/Effects/AvGhost.h"
#include "AgentView/Objects/AvItem.h"
#include "AgentView/AvManager.h"
#include "AgentView/Sound/AvMusic.h"
#include "AgentView/Selection/AvSelect.h"
#include "AgentView/AvTrigger.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Frame/Frame.h"

#include <cmath>
#include <string>
#include <vector>

namespace IAvCharView {

// Brings character views to life, advances and draws them each frame, and takes them down. Both
// create calls end in one gate that checks the agent and identity, constructs the view and hands
// it to the manager, through which later calls find it by agent id. Other modules take part
// through a shared hook table. The dummy view doubles as the running flag, so AvCharInitialize has
// to come before views can be made, and AvCharShutdown destroys the views before the records they
// point to.
constexpr uint32_t SEX_FIELD = 6;
constexpr uint32_t DEAD_STATE = AV_CHAR_STATE_DEAD;
constexpr uint32_t MATERIAL_EFFECT_3 = 3;
constexpr uint32_t UI_MSG_CHARACTER_REFRESH = 0x10000007;

AvCharHooks s_hooks;
// Owned here and deleted by AvCharShutdown; unlike other views it is not registered with the
// manager.
CCharView * s_dummy;
AgentId     s_first;  // the first view made since the start

void Call(void (*hook)(CCharView *), CCharView * view) {
    if (hook)
        hook(view);
}

void Trace(const std::string & line) {
#ifdef OV_DEV
    AvDevCall(line);
#else
    (void)line;
#endif
}

void Create(uint32_t agent, uint32_t identity, uint32_t player) {
    if (!s_dummy)
        return;  // the agent view is not running: no views
    // A view shows a character the character client knows, of an NPC or player it has defined.
    if (agent == 0 || agent >= AG_AGENT_ID_LIMIT || !CharCliFindCharacter(agent) ||
        !CharCliHasCharacterInfo(identity)) {
        AvLogPrintf(2, L"Character view refused for agent %u", agent);
        return;
    }
    // An existing view wins: a second create for the agent changes nothing.
    if (AvManagerFindView(agent)) {
        AvLogPrintf(2, L"Agent %u already has a view", agent);
        return;
    }
    auto * view = new CCharView(agent, identity, CharCliGetAgentAllegiance(agent), player);
    // Until the manager accepts the view it still belongs to this function, so a refusal deletes
    // it here, with the destructor's full cleanup.
    if (!AvManagerRegisterView(view)) {
        delete view;
        return;
    }
    if (!s_first)
        s_first = agent;
    // Listeners are told only after registration, so they can already look the view up by agent.
    AvSelectOnViewCreated(agent);
    // The agent id itself travels in the pointer argument; receivers must convert it back, not
    // dereference it.
    FrBroadcastMessage(UI_MSG_CHARACTER_REFRESH, reinterpret_cast<const void *>(uintptr_t(agent)), 0);
}

CCharView * Required(const char entry[], uint32_t agent) {
    return AvCharViewOf(AvApiRequireView(entry, agent, AV_KIND_CHAR));
}

} // namespace IAvCharView

using IAvCharView::s_hooks;

// Replaces the whole table. To change one hook, copy AvCharGetHooks(), edit the copy and set that.
void AvCharSetHooks(const AvCharHooks & hooks) {
    s_hooks = hooks;
}

const AvCharHooks & AvCharGetHooks() {
    return s_hooks;
}

CCharView::CCharView(AgentId agentId, uint32_t identityValue, uint32_t allegianceValue, uint32_t playerNumber)
    : CAgentView(agentId, AV_KIND_CHAR), identity(identityValue), player(playerNumber),
      allegiance(allegianceValue), shared(nullptr) {
    // The offsets are set before the dummy's early return because its destructor walks these lists
    // too. The first two lists share one link, so an action can be in only one of them at a time.
    ListSetLinkOffset(&actions, ListMemberOffset(&IAgentView::ActionChar::viewLink));
    ListSetLinkOffset(&inProgress, ListMemberOffset(&IAgentView::ActionChar::viewLink));
    ListSetLinkOffset(&effects, ListMemberOffset(&IAgentView::EffectChar::viewLink));
    ListSetLinkOffset(&links, ListMemberOffset(&IAgentView::LinkObject::link));
    if (!agent)
        return;  // the dummy view
    // Player 0 means no player, so it is ruled out before the comparison with the client's own
    // number.
    if (player && player == MsCliGetPlayerNumber())
        viewFlags |= AV_CHAR_OWN;
    if (CharCliFindCharacter(agent))
        infoFlags = CharCliCharacterGetInfo(agent)->Flags();
    // The model comes before the material effect and the hooks below, which work on it.
    BuildModel();
    if (CharCliAppearanceGetField(IAvCharView::SEX_FIELD, CharCliAgentGetCompositeAppearance(agent)) == 1)
        viewFlags |= AV_CHAR_SEX_1;
    shared = AvCharGetCharData(agent);
    // The view works on its own copy, while the pointer is kept so that the destructor can reset
    // the record. Without a record the copy keeps its initial values.
    if (shared)
        data = *shared;
    IAvCharView::Call(s_hooks.equip, this);
    healthBar.SetColour(GetNameColour(false));
    if (data.stateFlags & AV_CHAR_STATE_EFFECT_3 && model)
        ModelAddMaterialEffect(model, IAvCharView::MATERIAL_EFFECT_3);
    // A character may already be dead when its view is made. The flag is set before the stance and
    // link hooks, which therefore see it.
    if (data.stateFlags & IAvCharView::DEAD_STATE) {
        viewFlags |= AV_CHAR_DEAD;
        AvViewSetGroundAlign(this, true);
    }
    IAvCharView::Call(s_hooks.stance, this);
    IAvCharView::Call(s_hooks.links, this);
    UpdateAlly();
}

CCharView::~CCharView() {
    // Left by a view that was never flushed: they go unapplied.
    for (CListHead * list : {&actions, &inProgress})
        while (auto * action = static_cast<IAgentView::ActionChar *>(ListNext(list, nullptr)))
            FinishAction(action);
    FreeEffects();
    LeaveAlert(false);
    AvMusicRemoveEventsOf(agent);
    // The wading ripple would stay where the character was.
    if (viewFlags & AV_CHAR_IN_WATER)
        IAvCharView::Call(s_hooks.ghostEnd, this);
    if (viewFlags & AV_CHAR_DEAD)
        ReleaseCarriedItems();
    // Pick-ups whose event never came end with the picker.
    AvItemCollect(agent);
    while (auto * trigger = static_cast<AvTrigger *>(ListNext(&triggers, nullptr)))
        AvTriggerCancel(trigger);
    ReleaseAnimData();
    // These sounds are stopped as well as closed; the loop and named sounds below are only closed
    // here.
    for (HSound sound : following) {
        SndStop(sound, 250);
        HandleClose(sound);
    }
    if (loopSound)
        HandleClose(loopSound);
    if (namedSound)
        HandleClose(namedSound);
    // An ally's record is left as it is when the view goes; that of other characters is reset.
    if (shared && !(viewFlags & AV_CHAR_ALLY))
        AvCharResetCharData(shared);
    // The links go at once, without fading, since the model they hang on is released below.
    DetachAllLinks(true, AV_LINK_KEEP_NONE);
    AvCharDropGhostsOf(agent);
    if (headModel)
        HandleClose(headModel);
    if (appearanceComposite)
        HandleClose(appearanceComposite);
    if (composite)
        HandleClose(composite);
    CloseShadow();
}

// Returns true only when the model was put on the draw list. A culled model still advances, so its
// animation is in the right place when it comes back into sight.
bool CCharView::Animate(bool culled, float elapsed, ModelRenderList * models) {
    AvViewUpdateFade(this);
    // A scale of 0 counts as 1 and does not freeze the character: with 0.1 elapsed, scale 0.5
    // gives a step of 0.05 and scale 0 gives 0.1.
    const float s = timeScale == 0.0f ? 1.0f : timeScale;
    const float step = s * elapsed;
    // Written as a negated range so that NaN, which fails every comparison, is refused along with
    // negative and huge steps.
    if (!(step >= 0.0f && step < 10000.0f)) {
        AvLogPrintf(2, L"scale=%g elapsed=%g", double(s), double(elapsed));
        return false;  // this frame's step is skipped
    }
    if (viewFlags & (AV_CHAR_SEQ_NEW | AV_CHAR_ANIM_CHANGED))
        StartSequence();
    if (!model) {
        CloseShadow();
        return false;
    }
    if (culled) {
        CloseShadow();
        ModelAnimate(model, nullptr, step, 0);
        return false;
    }
    // The list may already hold other views' models; only entries added from this index on are
    // duplicated below.
    const size_t first = models->size();
    // When the shadow's render has already advanced the model, the step is 0, or the animation
    // would run twice as far this frame.
    ModelAnimate(model, models, UpdateShadow(elapsed, s) ? 0.0f : step, 0);
    // The model's own handles: the draw list holds a reference of its own to each, which the
    // manager releases after the next pass.
    for (size_t i = first; i < models->size(); ++i)
        (*models)[i] = HandleDuplicate((*models)[i]);
    DrawHealthBar(models);
    // Runs once, in the first frame the model is drawn.
    if (!(flags & AV_VIEW_ANIMATED)) {
        flags |= AV_VIEW_ANIMATED;
        RefreshLook();
    }
    return true;
}

void AvCharLogLine(const CCharView * view, const wchar_t line[]) {
    const uint16_t * name = CharCliFindCharacter(view->agent) ? CharCliCharacterGetName(view->agent) : nullptr;
    if (name)
        AvLogAgent(2, name, L"%ls", line);
    else
        AvLogPrintf(2, L"Agent %u: %ls", view->agent, line);
}

// The shadow is made when first wanted and dropped as soon as a condition fails, including a
// camera distance that reaches the fade end.
bool CCharView::UpdateShadow(float elapsed, float speed) {
    constexpr uint32_t FILE_NO_SHADOW = 0x20;
    const float distance = AvGetCameraDistance(position);
    const bool wanted = !(ModelGetFileFlags(model) & FILE_NO_SHADOW) && Radius() > 0.0f &&
                        !(data.stateFlags & AV_CHAR_STATE_SPECIAL) && distance < AvShadowFadeEnd();
    if (!wanted) {
        CloseShadow();
        return false;
    }
    if (!shadow)
        shadow = AvShadowCreate(model, position, agent == AvManagerGetPlayerAgent());
    return AvShadowUpdate(shadow, model, position, plane, elapsed, speed, distance);
}

// Clearing the handle makes repeated calls harmless and lets UpdateShadow make a new shadow later.
void CCharView::CloseShadow() {
    if (shadow)
        HandleClose(shadow);
    shadow = nullptr;
}

void AvCharFadeShadow(CCharView * view, float seconds) {
    if (view->shadow)
        AvShadowFadeOut(view->shadow, seconds);
}

void AvCharEndGhost(CCharView * view) {
    if (CGhost * ghost = AvGhostFind(view->agent))
        AvGhostEndAfter(ghost, 0.0f);
}

CCharView * AvCharViewOf(CAgentView * view) {
    // The kind alone is no proof: other views may take it (the manager's own test views do), and
    // a character view's fields written into one land past its end.
    return view && view->kind == AV_KIND_CHAR ? dynamic_cast<CCharView *>(view) : nullptr;
}

CCharView * AvCharFindView(uint32_t agent) {
    return AvCharViewOf(AvManagerFindView(agent));
}

void AvCharHighlight(CAgentView * view, bool on) {
    if (CCharView * character = AvCharViewOf(view))
        character->SetHighlighted(on);
}

CCharView * AvCharGetDummyView() {
    return IAvCharView::s_dummy;
}

void AvCharInitialize() {
    ASSERT(!IAvCharView::s_dummy);
    AvCharActionsReset();
    AvCharBarInitialize();
    IAvCharView::s_dummy = new CCharView(0, 0, 1, 0);
    IAvCharView::s_first = 0;
}

// The first agent's id is kept after its view goes, and later views do not take its place. The
// result is then false, with the output untouched.
bool AvCharGetFirstViewPosition(Vec3 * position) {
    ASSERT(position);
    const CCharView * view = AvCharFindView(IAvCharView::s_first);
    if (!view)
        return false;
    *position = view->position;
    return true;
}

void AvCharShutdown() {
    // Remembered before the dummy is deleted, so the bar shutdown runs only if AvCharInitialize
    // ran; the other shutdowns run either way.
    const bool started = IAvCharView::s_dummy != nullptr;
    AvCharCarriedShutdown();
    // The views reset their records when they go: they go first.
    std::vector<AgentId> agents;
    // Ids are collected first because destroying views changes the manager's set. Each is looked
    // up again, which also skips views that share the kind but are not character views.
    AvManagerCollectKind(AV_KIND_CHAR, &agents);
    for (AgentId agent : agents)
        if (CCharView * view = AvCharFindView(agent))
            AvManagerDestroyView(view);
    // The flush must precede the delete, because the destructor discards queued actions unapplied.
    if (IAvCharView::s_dummy)
        IAvCharView::s_dummy->ProcessTriggers();
    delete IAvCharView::s_dummy;
    IAvCharView::s_dummy = nullptr;
    if (started)
        AvCharBarShutdown();
    AvCharActionsShutdown();
    AvCharGhostsShutdown();
    AvCharDataShutdown();
    AvCharAnimShutdown();
}

// Both bounds are exclusive and NaN fails them: 1.5 is returned unchanged, while 0.05, 20 and 25
// all give 1.0.
float AvCharCheckScale(uint32_t agent, float scale) {
    if (scale > 0.05f && scale < 20.0f)
        return scale;
    AvLogPrintf(2, L"Agent %u: composite scale %g refused", agent, double(scale));
    return 1.0f;
}

// Passes player 0, so the view is never marked as the client's own.
void AvCreateCharView(uint32_t agent, uint32_t identity) {
    IAvCharView::Trace("AvCreateCharView(" + std::to_string(agent) + ", " + std::to_string(identity) + ")");
    IAvCharView::Create(agent, identity, 0);
}

// Does not replace a view the agent still has; that one must be destroyed first for the new
// identity and player to take hold.
void AvRecreateCharView(uint32_t agent, uint32_t identity, uint32_t player) {
    IAvCharView::Trace("AvRecreateCharView(" + std::to_string(agent) + ", " + std::to_string(identity) + ", " +
                       std::to_string(player) + ")");
    IAvCharView::Create(agent, identity, player);
}

void AvDestroyCharView(uint32_t agent) {
    IAvCharView::Trace("AvDestroyCharView(" + std::to_string(agent) + ")");
    if (CCharView * view = AvCharFindView(agent))
        AvManagerDestroyView(view);
    // Sent even when the agent had no view, and after the destruction, so a lookup by a listener
    // no longer finds the old one.
    FrBroadcastMessage(UI_MSG_CHARACTER_VIEW_REMOVED, reinterpret_cast<const void *>(uintptr_t(agent)), 0);
}

// The returned type is only an opaque handle for callers; it is cast back to CCharView before use,
// as in AvCharViewSetAllegiance.
AvCharView * AvManagerFindCharView(uint32_t agent) {
    return reinterpret_cast<AvCharView *>(AvCharFindView(agent));
}

// The handle must not be null. The new allegiance is only queued here, so the view's field does
// not change before the effect is applied.
void AvCharViewSetAllegiance(AvCharView * handle, uint32_t allegiance) {
    auto * view = reinterpret_cast<CCharView *>(handle);
    ASSERT(view);
    IAvCharView::Trace("AvCharViewSetAllegiance(" + std::to_string(view->agent) + ", " + std::to_string(allegiance) +
                       ")");
    // Shown in its turn among the character's effects.
    view->QueueEffect(AV_CHAR_EFFECT_ALLEGIANCE)->params[0] = allegiance;
}

void AvCharSetAppearance(uint32_t agent, uint32_t identity) {
    IAvCharView::Trace("AvCharSetAppearance(" + std::to_string(agent) + ", " + std::to_string(identity) + ")");
    CCharView * view = IAvCharView::Required("AvCharSetAppearance", agent);
    if (!view)
        return;
    // The look is the server's choice of NPC: one the character client has not defined is refused.
    if (!CharCliHasCharacterInfo(identity)) {
        AvLogPrintf(2, L"AvCharSetAppearance: agent %u identity %#x refused", agent, identity);
        return;
    }
    view->SetAppearance(identity);
}

void AvCharRestoreAppearance(uint32_t agent) {
    IAvCharView::Trace("AvCharRestoreAppearance(" + std::to_string(agent) + ")");
    if (CCharView * view = IAvCharView::Required("AvCharRestoreAppearance", agent))
        view->RestoreAppearance();
}
