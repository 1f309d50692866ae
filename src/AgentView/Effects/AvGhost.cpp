// The Effects folder: ghost models and projectiles.
// Ghost models: creation in three forms, the operations on a live ghost, its end by triggers on the
// agent-view clock (the sequence's end, then the end of its effects), destruction and shutdown.
#include "AgentView/Effects/AvGhostState.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvTrigger.h"
#include "AgentView/AvUtil.h"
#include "AgentView/AvViewModels.h"
#include "Base/rtl/EdError.h"
#include "Engine/Model/MdlPreload.h"

#include <algorithm>
#include <cmath>

namespace IAvGhost {

// The two stages of a ghost's end: 12 fires first, then 11 if effects remain. Kinds must not be 0,
// which CancelTriggers takes as every kind.
constexpr uint32_t TRIGGER_EFFECTS_DONE = 11, TRIGGER_SEQUENCE_END = 12;
constexpr uint32_t MODEL_FLAGS = 2, MODEL_FLAGS_HIGH = 10, RENDER_LAYER = 2;
constexpr uint32_t PLAY_FLAGS = MODEL_PLAY_NO_FADE, PLAY_FLAGS_ONCE = MODEL_PLAY_NO_FADE | MODEL_PLAY_ONCE;

State & Ghosts() {
    static State s;
    return s;
}

// Compares addresses only and reads nothing from the ghost passed in, so it also answers for one
// that has just been destroyed.
bool IsActive(const CGhost * ghost) {
    for (const CGhost * g = Ghosts().active.Head(); g; g = Ghosts().active.Next(g))
        if (g == ghost)
            return true;
    return false;
}

// Removes every entry of the ghost, since each AvGhostAttach of a water ghost adds another.
void Unregister(const CGhost * ghost) {
    std::erase_if(Ghosts().registry, [ghost](const auto & entry) { return entry.second == ghost; });
}

// Kind 0 cancels all. The next trigger is fetched first because a cancelled one can no longer be
// used to step on.
void CancelTriggers(CGhost * ghost, uint32_t kind) {
    for (auto * t = static_cast<AvTrigger *>(ListNext(&ghost->triggers, nullptr)); t;) {
        auto * next = static_cast<AvTrigger *>(ListNext(&ghost->triggers, t));
        if (kind == 0 || t->kind == kind)
            AvTriggerCancel(t);
        t = next;
    }
}

// May run twice on one ghost, as it does at shutdown for dying and free ones: the model is null by
// then and the registry holds no entry to remove.
void Release(CGhost * ghost) {
    HandleCloseSafe(ghost->model);
    ghost->model = nullptr;
    CancelTriggers(ghost, 0);
    if (ghost->flags & AV_GHOST_FLAG_WATER)
        Unregister(ghost);
}

void OnTrigger(AvTrigger * trigger);

// The trigger carries the record's index, which OnTrigger turns back into the ghost. Linking it to
// the ghost lets CancelTriggers find it; a trigger left out of that list could fire for the
// record's next user.
void Schedule(CGhost * ghost, uint32_t kind, float delay) {
    AvTrigger * t = AvTriggerAddCallback(kind, OnTrigger, delay, ghost->index, 0);
    ListLinkTail(&ghost->triggers, t);
}

void OnTrigger(AvTrigger * trigger) {
    ASSERT(trigger->param < Ghosts().records.size());
    CGhost * ghost = Ghosts().records[trigger->param].get();
    // Taken off the ghost's list before anything else: both the callback and AvGhostDestroy may
    // cancel all that is still linked there, and this trigger has already fired.
    ListUnlink(&trigger->ownerLink);
    if (trigger->kind == TRIGGER_EFFECTS_DONE) {
        AvGhostDestroy(ghost);
        return;
    }
    ASSERT(trigger->kind == TRIGGER_SEQUENCE_END);
    if (ghost->onEnd)
        ghost->onEnd(ghost, trigger->data);
    // The callback may have destroyed it already.
    if (!IsActive(ghost))
        return;
    const float left = ModelEndEffects(ghost->model, 1);
    // Written so that 0, a negative value and NaN all destroy the ghost at once. With 1.5 left it
    // stays active for another 1.5 seconds, flagged as ending, which AvGhostDraw passes on to
    // ModelAnimate.
    if (!(left > 0.0f)) {
        AvGhostDestroy(ghost);
        return;
    }
    Schedule(ghost, TRIGGER_EFFECTS_DONE, left);
    ghost->flags |= AV_GHOST_FLAG_ENDING;
}

bool Finite(const Vec3 & v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Values from effect content and server effects.
bool Valid(float duration, uint32_t flags) {
    if ((flags & AV_GHOST_FLAG_HALF_HEIGHT) && (flags & AV_GHOST_FLAG_WATER)) {
        AvLogPrintf(2, L"Ghost flags 0x%x refused", flags);
        return false;
    }
    // The negated test also refuses NaN, while infinity (AV_GHOST_FOREVER) passes.
    if (!(duration >= 0.0f)) {
        AvLogPrintf(2, L"Ghost duration %g refused", double(duration));
        return false;
    }
    return true;
}

// Takes the model handle.
CGhost * Make(HModel model, uint32_t sequence, float duration, const Vec3 & position, uint32_t flags) {
    State & s = Ghosts();
    // Records are recycled before new ones are made. The index and the link offset of the trigger
    // list are set once and stay with the record, and the unique_ptr keeps its address fixed while
    // the vector grows.
    CGhost * ghost = s.free.Head();
    if (ghost) {
        ListUnlink(&ghost->listLink);
    } else {
        s.records.push_back(std::make_unique<CGhost>());
        ghost = s.records.back().get();
        ghost->index = uint32_t(s.records.size() - 1);
        ListSetLinkOffset(&ghost->triggers, ListMemberOffset(&AvTrigger::ownerLink));
    }
    // A recycled record still holds its last ghost's values, so each field that describes the
    // ghost is set again here. A field added to CGhost needs a line here too.
    ghost->flags = flags;
    ghost->model = model;
    ghost->position = position;
    ghost->facing = {1.0f, 0.0f};
    ghost->owner = ghost->link = ghost->target = 0;
    ghost->onEnd = nullptr;
    uint32_t count = 0, first = 0;
    ModelGetSequenceInfo(model, sequence, &count, &first);
    // A sequence the model does not have falls back to index 0.
    const uint32_t index = count ? first : 0;
    uint32_t play = PLAY_FLAGS;
    // Duration 0 is replaced by the length of the sequence, which then plays once. Any other
    // duration plays without the once flag and is ended by the trigger alone.
    if (duration == 0.0f) {
        uint32_t id = 0, word = 0;
        ModelGetSequenceTiming(model, index, &id, &duration, &word);
        play = PLAY_FLAGS_ONCE;
    }
    ModelPlaySequenceIndex(model, index, play);
    // An infinite duration gets no trigger: such a ghost stays until AvGhostDestroy,
    // AvGhostEndAfter or shutdown ends it.
    if (std::isfinite(duration))
        Schedule(ghost, TRIGGER_SEQUENCE_END, duration);
    ListLink(&s.active, ghost, LIST_LINK_AFTER, nullptr);
    return ghost;
}

} // namespace IAvGhost

using namespace IAvGhost;

CGhost * AvGhostCreateFromModel(HModel model, uint32_t sequence, float duration, const Vec3 & position,
                                uint32_t flags) {
    if (!model || !Valid(duration, flags))
        return nullptr;
    if (!Finite(position)) {
        AvLogPrintf(2, L"Ghost position refused");
        return nullptr;
    }
    // The ghost gets a handle of its own, which Release closes; the caller still owns the one it
    // passed.
    return Make(HandleDuplicate(model), sequence, duration, position, flags);
}

CGhost * AvGhostCreateFromFile(const wchar_t file[], uint32_t sequence, float duration, const Vec3 & position,
                               uint32_t flags) {
    ASSERT(file);
    if (!Valid(duration, flags))
        return nullptr;
    if (!Finite(position)) {
        AvLogPrintf(2, L"Ghost %s: position refused", file);
        return nullptr;
    }
    if (!(flags & AV_GHOST_FLAG_UNCHECKED) && !ModelPreload(file))
        return nullptr;
    HModel model = ModelCreate(file, position, (flags & AV_GHOST_FLAG_HIGH) ? MODEL_FLAGS_HIGH : MODEL_FLAGS, nullptr);
    ModelSetLayer(model, RENDER_LAYER);
    return Make(model, sequence, duration, position, flags);
}

CGhost * AvGhostCreateAtAgent(HModel model, uint32_t sequence, float duration, AgentId agent, uint32_t flags) {
    if (!model || !Valid(duration, flags))
        return nullptr;
    Vec3 position = {};
    // An agent without a view, or an id out of range, leaves the ghost at the origin until
    // something else places it.
    if (const CAgentView * view = agent < AG_AGENT_ID_LIMIT ? AvManagerFindView(agent) : nullptr) {
        position = view->position;
        if (flags & AV_GHOST_FLAG_HALF_HEIGHT)
            position.z -= view->Height() * 0.5f;
    }
    ModelSetPositionOnly(model, position);
    return Make(HandleDuplicate(model), sequence, duration, position, flags);
}

// Needs a live ghost, since Release clears the model the link is read from. The link selects the
// key point on the owner's model that the draw pass uses; 0 means the owner's position.
void AvGhostAttach(CGhost * ghost, AgentId agent) {
    ASSERT(ghost);
    ghost->owner = agent;
    ghost->link = ModelGetLinkLocation(ghost->model);
    ghost->flags |= AV_GHOST_FLAG_FOLLOWS | AV_GHOST_FLAG_MOVED;
    if (ghost->flags & AV_GHOST_FLAG_WATER)
        Ghosts().registry.emplace_back(agent, ghost);
}

// The beam is set up only while following, so the ghost also needs AvGhostAttach and a link other
// than 0. The target field is shared with AvGhostSetFaceTarget: the later call decides for both.
void AvGhostSetBeamTarget(CGhost * ghost, AgentId agent) {
    ASSERT(ghost);
    ghost->target = agent;
    ghost->flags |= AV_GHOST_FLAG_BEAM | AV_GHOST_FLAG_MOVED;
}

void AvGhostSetFaceTarget(CGhost * ghost, AgentId agent) {
    ASSERT(ghost);
    ghost->target = agent;
    ghost->flags |= AV_GHOST_FLAG_FACES | AV_GHOST_FLAG_MOVED;
}

void AvGhostSetFacing(CGhost * ghost, const Vec2 & facing) {
    ASSERT(ghost);
    if (!std::isfinite(facing.x) || !std::isfinite(facing.y)) {
        AvLogPrintf(2, L"Ghost facing refused");
        return;
    }
    // The model takes a forward axis of length 1; (0, 0) becomes (1, 0) when drawn.
    const float length = std::sqrt(facing.x * facing.x + facing.y * facing.y);
    // (3, 4) has length 5 and is stored as (0.6, 0.8). Components so large that the length
    // overflows to infinity are stored as (0, 0), like a zero vector.
    ghost->facing = length > 0.0f && std::isfinite(length) ? Vec2{facing.x / length, facing.y / length} : Vec2{};
    ghost->flags |= AV_GHOST_FLAG_MOVED;
}

void AvGhostSetScale(CGhost * ghost, float scale) {
    ASSERT(ghost);
    // The model takes 0 < scale < 10000; the value comes from effect content.
    if (scale == 0.0f)
        return;
    // NaN fails both comparisons and is refused here as well.
    if (!(scale > 0.0f && scale < 10000.0f)) {
        AvLogPrintf(2, L"Ghost scale %g refused", double(scale));
        return;
    }
    ModelSetScale(ghost->model, scale);
}

void AvGhostSetColor(CGhost * ghost, const ConstColorTransform & team) {
    ASSERT(ghost);
    AvModelAdjustTexture(ghost->model, 0, &team, true);
}

void AvGhostPlay(CGhost * ghost, uint32_t sequence) {
    ASSERT(ghost);
    ModelPlaySequence(ghost->model, sequence, 0);
}

void ObjectSetHandler(CGhost * ghost, AvGhostEndFn handler) {
    ASSERT(ghost);
    ghost->onEnd = handler;
}

// The ghost leaves the registry at once, so AvGhostFind stops returning it while it runs out. Its
// water flag stays, and the draw pass keeps it on the surface.
void AvGhostEndAfter(CGhost * ghost, float seconds) {
    ASSERT(ghost);
    if (ghost->flags & AV_GHOST_FLAG_WATER)
        Unregister(ghost);
    // The new end replaces the old: the end callback runs once.
    CancelTriggers(ghost, TRIGGER_SEQUENCE_END);
    Schedule(ghost, TRIGGER_SEQUENCE_END, seconds);
}

// Model, triggers and registration go now, but the record waits in the dying list until the next
// AvGhostDraw frees it. After that Make may hand the same address to a new ghost, so callers must
// drop their pointer once they destroy a ghost. The end callback is not called from here.
void AvGhostDestroy(CGhost * ghost) {
    ASSERT(ghost);
    if (!IsActive(ghost))
        return;  // destroyed already, waiting for the next draw
    Release(ghost);
    ListUnlink(&ghost->listLink);
    ListLinkTail(&Ghosts().dying, ghost);
}

CGhost * AvGhostFind(AgentId agent) {
    for (const auto & [owner, ghost] : Ghosts().registry)
        if (owner == agent)
            return ghost;
    return nullptr;
}

void AvGhostShutdown() {
    State & s = Ghosts();
    // Every list is emptied before the records are deleted. Release also cancels the pending
    // triggers, whose indices would otherwise point past the cleared vector.
    for (TList<CGhost> * list : {&s.dying, &s.active, &s.free}) {
        while (CGhost * ghost = list->Head()) {
            Release(ghost);
            ListUnlink(&ghost->listLink);
        }
    }
    s.records.clear();
    s.records.shrink_to_fit();
    s.registry.clear();
    s.registry.shrink_to_fit();
}

size_t AvGhostsLive() {
    size_t n = 0;
    for (const CGhost * g = Ghosts().active.Head(); g; g = Ghosts().active.Next(g))
        ++n;
    return n;
}
