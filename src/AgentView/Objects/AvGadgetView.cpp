// The gadget view: its model and sequences, the projectiles it launches, its colours and emblem,
// and the items it lets go when its activation reaches its key time.
#include "AgentView/Objects/AvGadgetView.h"
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Objects/AvItemView.h"
#include "AgentView/AvManager.h"
#include "AgentView/Effects/AvProj.h"
#include "AgentView/AvTrigger.h"
#include "AgentView/AvUtil.h"
#include "AgentView/AvViewModels.h"
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/EdError.h"
#include "Client/Gadget/GdCli.h"
#include "Client/Mission/MsCli.h"
#include "Client/Mission/MsnTeam.h"
#include "Const/ConstColor.h"
#include "Const/ConstTypes.h"
#include "Const/ConstView.h"
#include "Engine/Agent/Agent.h"
#include "Text/Text.h"

#include <cmath>
#include <cstring>

namespace IAvGadgetView {

constexpr uint32_t MODEL_FLAGS = 2;
constexpr uint32_t RENDER_LAYER = 3;
constexpr uint32_t IDLE_PLAY_FLAGS = 7;
constexpr uint32_t LAUNCH_PLAY_FLAGS = 4;
constexpr uint32_t SELECTABLE_FLAGS = 0x2 | 0x4;
constexpr uint32_t GADGET_KIND = 2;
constexpr uint32_t EXECUTE_KEY = 1;
// A launch runs through these in the order 15, then 14: PlayLaunch queues the execute trigger, and
// its event queues the arrival trigger one flight time later.
constexpr uint32_t TRIGGER_ACTIVATE = 0, TRIGGER_ARRIVAL = 14, TRIGGER_EXECUTE = 15;
constexpr uint32_t SUB_PROJECTILE = 11, SUB_ACTION = 12;
constexpr uint32_t TAG_COLOR = 0xFFFFFF00, TAG_NEAR_COLOR = 0xC0FFFF00;
constexpr uint32_t TEAM_COLOR_SLOT = 2, PLAIN_COLOR_SLOT = 1;
// The text that is its one literal parameter.
constexpr TextId   TEXT_LITERAL = 8;

// SetEmblem copies the emblem words over a tabard record byte for byte; with unequal sizes the
// copy would read past the words or leave part of the record unset.
static_assert(MSN_EMBLEM_VALUES * sizeof(uint32_t) == sizeof(CpsTabardRecord));

// Null when no record hangs on the trigger, so OnEvent tests the result before using it.
AvGadgetSubRecord * FirstSub(const AvTrigger * trigger) {
    return static_cast<AvGadgetSubRecord *>(ListNext(&trigger->records, nullptr));
}

// Play flags from the server's flag word: its bit 8 clears play flag 4, its bit `plain` flags 1 and 2.
uint32_t PlayFlags(uint32_t flags, uint32_t plain) {
    // For example, flags 0 give 4 | 3 = 7, the same as IDLE_PLAY_FLAGS; with plain 2, flags 10 (8
    // and 2) give 0.
    return (flags & 8 ? 0u : 4u) | (flags & plain ? 0u : 3u);
}

// A key time that is not finite becomes 0, which makes the trigger due at once; PlayLaunch makes
// the same test itself because it also logs the case.
float Delay(float seconds) {
    return std::isfinite(seconds) ? seconds : 0.0f;
}

} // namespace IAvGadgetView

using namespace IAvGadgetView;

const GdCliGadget * AvGadgetRecord(uint32_t gadget) {
    return gadget < GdCliGetGadgetCount() ? GdCliGetGadget(gadget) : nullptr;
}

// With an unknown gadget the view still exists, but without a model and with gadgetFlags 0, for
// which CanSelect answers false. The methods that play or colour therefore test the model first.
CGadgetView::CGadgetView(AgentId agentId, uint32_t gadget) : CAgentView(agentId, AV_KIND_GADGET), gadgetId(gadget) {
    const GdCliGadget * record = AvGadgetRecord(gadget);
    if (!record) {
        AvLogPrintf(2, L"Gadget view of agent %u: gadget %u is unknown, no model", agent, gadget);
        return;
    }
    gadgetFlags = record->flags;
    HModel created = AvModelCreateFile(record->modelFile, position, MODEL_FLAGS);
    if (!created)
        return;
    // The view must have taken the model before the local handle is closed, as everything below
    // works through the view's own model member.
    AvViewSetModel(this, created);
    HandleClose(created);
    ModelSetLayer(model, RENDER_LAYER);
    // The scale is stored in percent: 150 becomes 1.5, and 100 needs no call.
    if (record->smallValue != 100)
        AvViewSetScale(this, float(record->smallValue) * 0.01f, true);
    ModelPlaySequence(model, AV_GADGET_IDLE, IDLE_PLAY_FLAGS);
}

// Both loops ask for the head again on each pass, so they end only because deleting a record and
// cancelling a trigger take them off these lists. Code that keeps a record or trigger linked here
// would loop forever.
CGadgetView::~CGadgetView() {
    while (auto * sub = static_cast<AvGadgetSubRecord *>(ListNext(&subRecords, nullptr)))
        delete sub;
    while (auto * trigger = static_cast<AvTrigger *>(ListNext(&triggers, nullptr)))
        AvTriggerCancel(trigger);
}

void CGadgetView::GetHighlight(uint32_t variant, AvHighlight * out) {
    AvObjectHighlight(variant, out);
}

void CGadgetView::GetNameTag(AvNameTag * tag, AvNameText * text) {
    // Both outputs are blanked before any test, so each early return leaves an empty tag. The text
    // stays blank even on success, as a gadget fills in the tag alone.
    ASSERT(tag);
    *tag = {};
    if (text)
        *text = {};
    AgentKind kind = 0;
    void * record = nullptr;
    if (!AgQueryAgentKind(agent, &kind, &record) || kind != GADGET_KIND || !record)
        return;
    const wchar_t * name = GdCliGetGadgetName(agent);
    if (!name)
        return;
    // The encoder gets a pointer into this string, so the string must live until that call has
    // returned.
    const std::wstring literal = TextLiteralFrom(name);
    tag->name = TextEncodeIdParams(TEXT_LITERAL, TEXT_PARAM_STR1, literal.c_str(), TEXT_PARAM_END);
    tag->color = TAG_COLOR;
    tag->nearColor = TAG_NEAR_COLOR;
}

// Brings the view's pending work to an end at once instead of waiting for the due times. Firing
// can append to the list being emptied: an execute event adds an arrival trigger, which the same
// loop then reaches and fires or cancels in its turn.
void CGadgetView::ProcessTriggers() {
    while (auto * trigger = static_cast<AvTrigger *>(ListNext(&triggers, nullptr))) {
        if (AvTriggerFiresOnFlush(trigger->kind))
            AvTriggerFireNow(trigger);
        else
            AvTriggerCancel(trigger);
    }
    // OnEvent uses up just the first record of a trigger, so further ones can remain after the
    // firing and are freed here.
    while (auto * sub = static_cast<AvGadgetSubRecord *>(ListNext(&subRecords, nullptr)))
        delete sub;
    while (auto * trigger = static_cast<AvTrigger *>(ListNext(&triggers, nullptr)))
        AvTriggerCancel(trigger);
}

bool CGadgetView::Animate(bool culled, float elapsed, ModelRenderList * models) {
    if (culled)
        return false;
    // The fade is updated before alpha is read. A culled view has returned by then, so its fade is
    // not updated here.
    AvViewUpdateFade(this);
    if (!alpha || !model)
        return false;
    AvModelAnimateInto(model, models, elapsed);
    flags |= AV_VIEW_ANIMATED;
    return true;
}

bool CGadgetView::CanSelect(uint32_t mask, float * priority) {
    if (priority)
        *priority = 0.0f;
    // Either of the two gadget flag bits is enough, but SetState(true) overrules both.
    return (mask & AV_KIND_GADGET) && (gadgetFlags & SELECTABLE_FLAGS) && !(flags & AV_GADGET_UNSELECTABLE);
}

// Carries out what the Play methods and AddSubRecord have queued: activation lets held items go,
// execute launches the projectile, arrival completes the action.
void CGadgetView::OnEvent(const AvTrigger * trigger) {
    ASSERT(trigger);
    switch (trigger->kind) {
    case TRIGGER_ACTIVATE:
        // PlayActivate passes this parameter; an activation trigger made by PendingTrigger carries
        // 0 and releases nothing.
        if (trigger->param == AV_GADGET_ACTIVATE)
            AvItemReleaseHeld(&AvGadgetHeldItems(), agent);
        break;
    case TRIGGER_EXECUTE: {
        AvGadgetSubRecord * sub = FirstSub(trigger);
        if (!sub)
            break;
        // An effect number from CONST_EFFECT_NONE upwards has no record. Then no projectile is
        // launched, yet the arrival below is still queued.
        const ConstEffect * effect = sub->effect < CONST_EFFECT_NONE ? ConstGetEffect(sub->effect) : nullptr;
        const Vec3 start = AvViewGetCenter(this, AV_GADGET_LAUNCH_POINT);
        Vec3 target;
        AvGroundPoint(&target, {sub->x, sub->y}, sub->plane);
        if (effect && effect->model)
            AvProjLaunch(effect->model, start, target, sub->flight, 0);
        // The delay comes from the record, so this must precede its deletion. The new trigger has
        // no records of its own; PendingTrigger can find it until it fires, and AddSubRecord can
        // hang the action on it.
        ListLinkTail(&triggers, AvTriggerAdd(TRIGGER_ARRIVAL, agent, sub->flight, 0, 0));
        delete sub;
        break;
    }
    case TRIGGER_ARRIVAL:
        if (AvGadgetSubRecord * sub = FirstSub(trigger)) {
            // The key is copied out because the record is already freed when the action completes.
            const uint32_t key = sub->key;
            delete sub;
            AvCharCompleteGadgetAction(key);
        }
        break;
    default:
        break;
    }
}

// Without a model or a fitting sequence the delay stays 0 and the trigger is queued all the same,
// so held items are released even when nothing can be played.
void CGadgetView::PlayActivate(uint32_t playFlags) {
    const int32_t index = model ? AvSeqPick(model, AV_GADGET_ACTIVATE, 0) : AV_SEQ_NONE;
    float delay = 0.0f;
    if (index != AV_SEQ_NONE) {
        ModelPlaySequenceIndex(model, uint32_t(index), PlayFlags(playFlags, 2));
        delay = Delay(AvSeqKeyTime(model, index, EXECUTE_KEY));
    }
    ListLinkTail(&triggers, AvTriggerAdd(TRIGGER_ACTIVATE, agent, delay, AV_GADGET_ACTIVATE, 0));
    AvViewSetFlags(this, AV_GADGET_ACTIVATED, true);
}

void CGadgetView::PlayIdle(uint32_t playFlags) {
    int32_t index = model ? AvSeqPick(model, AV_GADGET_IDLE, 0) : AV_SEQ_NONE;
    // A model without the idle sequence falls back to a pick for sequence 0; if that fails too,
    // nothing is played but the activated flag is still cleared.
    if (index == AV_SEQ_NONE && model)
        index = AvSeqPick(model, 0, 0);
    if (index != AV_SEQ_NONE)
        ModelPlaySequenceIndex(model, uint32_t(index), PlayFlags(playFlags, 4));
    AvViewSetFlags(this, AV_GADGET_ACTIVATED, false);
}

void CGadgetView::PlayLaunch() {
    int32_t index = model ? AvSeqPick(model, AV_GADGET_LAUNCH, 0) : AV_SEQ_NONE;
    if (index == AV_SEQ_NONE) {
        AvLogPrintf(2, L"Gadget lacks launch animation");
        index = 0;
    }
    float execute = 0.0f;
    if (model) {
        ModelPlaySequenceIndex(model, uint32_t(index), LAUNCH_PLAY_FLAGS);
        execute = AvSeqKeyTime(model, index, EXECUTE_KEY);
    }
    // A sequence without a usable key time executes at once, so the launch is not lost.
    if (!std::isfinite(execute)) {
        AvLogPrintf(2, L"Gadget launch animation lacks execute trigger");
        execute = 0.0f;
    }
    // Queued without a record: the event launches nothing unless AddSubRecord has hung one on this
    // trigger before it fires.
    ListLinkTail(&triggers, AvTriggerAdd(TRIGGER_EXECUTE, agent, execute, 0, 0));
}

AvTrigger * CGadgetView::PendingTrigger(uint32_t kind) {
    // Returns the first match in list order. Fired triggers are passed over, as a record added to
    // one would come too late for its event.
    for (auto * t = static_cast<AvTrigger *>(ListNext(&triggers, nullptr)); t;
         t = static_cast<AvTrigger *>(ListNext(&triggers, t)))
        if (t->kind == kind && !t->fired)
            return t;
    AvTrigger * trigger = AvTriggerAdd(kind, agent, 0.0f, 0, 0);
    ListLinkTail(&triggers, trigger);
    return trigger;
}

// Links the record into two lists: the view's, through which leftovers are freed, and the
// trigger's, through which OnEvent finds it. All fields but the type start at zero and are the
// caller's to fill in.
AvGadgetSubRecord * CGadgetView::AddSubRecord(AvTrigger * trigger, uint32_t type) {
    ASSERT(trigger);
    auto * sub = new AvGadgetSubRecord{};
    sub->type = type;
    ListLinkTail(&subRecords, sub);
    // The trigger's list must know where the link lies inside a record before the first one is
    // linked; later records find the offset already set.
    if (trigger->records.offset == LIST_OFFSET_UNSET)
        ListSetLinkOffset(&trigger->records, ListMemberOffset(&AvGadgetSubRecord::triggerLink));
    ListLinkTail(&trigger->records, sub);
    return sub;
}

void CGadgetView::SetColor(uint32_t color) {
    if (!model)
        return;
    // Colour 0 only prepares the texture: it names no team.
    const ConstColorTransform team = color ? ConstGetTeamColorRecord(color) : ConstColorTransform{};
    const ConstColorTransform * transform = color ? &team : nullptr;
    // The plain slot is tried only when the team colour slot cannot be adjusted.
    if (!AvModelAdjustTexture(model, TEAM_COLOR_SLOT, transform, true))
        AvModelAdjustTexture(model, PLAIN_COLOR_SLOT, transform, true);
}

void CGadgetView::SetEmblem(uint32_t teamKey) {
    const uint32_t team = MsCliFindTeamOfAgent(teamKey, 0);
    const uint32_t color = MsCliTeamGetGuildId(team);
    // The request is not remembered, so a call made before the model has loaded has no effect and
    // must be repeated.
    if (!model || !ModelIsLoaded(model))
        return;
    HGrTexture texture = nullptr;
    ModelGetTexture(model, TEAM_COLOR_SLOT, &texture, nullptr);
    if (!texture) {
        SetColor(color);
        return;
    }
    // From here on the texture handle is held and must reach the close at the end; the return
    // above had none to close.
    ModelPrepareTexture(model, TEAM_COLOR_SLOT);
    if (const uint32_t * emblem = MsCliTeamGetEmblem(team)) {
        CpsTabardRecord record;
        std::memcpy(&record, emblem, sizeof record);
        CpsDrawTabard(texture, 0, &record, color);
    } else {
        SetColor(color);
    }
    HandleClose(texture);
}

// True makes the gadget unselectable. Being targeted or secondary is dropped as well, since
// CanSelect only governs new selections.
void CGadgetView::SetState(bool on) {
    AvViewSetFlags(this, AV_GADGET_UNSELECTABLE, on);
    if (on) {
        AvViewSetTargeted(this, false);
        AvViewSetSecondary(this, false);
    }
}

// Forgets the waiting pairs without showing their items.
void AvGadgetsShutdown() {
    AvItemExpectedDrops().Clear();
}

void AvGadgetHeldItemsShutdown() {
    AvGadgetHeldItems().Clear();
}

CGadgetView * AvGadgetViewOf(CAgentView * view) {
    // The kind alone is no proof: a gadget view's fields written into another view land past its end.
    return view && view->kind == AV_KIND_GADGET ? dynamic_cast<CGadgetView *>(view) : nullptr;
}
