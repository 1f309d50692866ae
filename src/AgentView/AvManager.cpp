/*
 * Keeps the agents' views in a table indexed by agent id and drives their updates and drawing.
 * Registering a view puts it in the table, in one of two draw lists and in the cells of a
 * partition over the map; destroying it undoes all three and deletes it. An update advances the
 * views and places them again; a draw stamps those in cells seen from the camera and animates both
 * lists into one shared model list. All of this sits in a single state object, and AvManagerInit
 * must give it a grid before views can be placed. Optional hooks let other modules take part.
 */
#include "AgentView/AvManager.h"
#include "AgentView/AvAgent.h"
#include "AgentView/Character/AvCharData.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/MapNav.h"
#include "Engine/Map/MapVisGrids.h"
#include "Engine/Services/Partition.h"

#include <algorithm>
#include <cmath>

namespace IAvManager {

constexpr float    SPAN_UNITS = 5000.0f;
constexpr uint32_t CELL_FACTOR = 8;

struct State {
    std::vector<CAgentView *> table;
    // Entries of the table that are not null; the table itself is longer when ids have gaps.
    size_t                    count = 0;
    TList<CAgentView>         chars{&CAgentView::drawLink};
    TList<CAgentView>         others{&CAgentView::drawLink};
    CPartition                partition;
    int32_t                   span = 0;  // cells within SPAN_UNITS
    uint32_t                  visLevel = 0;  // the visibility grids' level of the partition's cells
    std::vector<PartitionSeenCell> seen;
    // Number of the current visibility pass; a view is visible when one of its marks equals it.
    int32_t                   stamp = 0;
    std::vector<CAgentView *> hover;
    // Handles owned here from one draw to the next; the views' modelFirst and modelCount index
    // into it.
    ModelRenderList           shared;
    std::vector<HModel>       pending;
    std::vector<CAgentView *> scratch;
    uint32_t                  mode = 0;
    AgentId                   player = 0;
    // Set only while player is 0: each of the two setters clears the other's id.
    AgentId                   observed = 0;
    AgentId                   target = 0;
    Vec3                      focus = {};
    // 0 when views are shown, one lower for each suspension still open.
    int32_t                   suspension = 0;
    uint32_t                  engaged = 0;
    uint32_t                  maskA = 0;
    uint32_t                  maskB = 0;
    AvManagerHooks            hooks = {};
};

State s;

bool Selects(CAgentView * view, uint32_t mask) {
    float priority = 0.0f;
    return view->CanSelect(mask, &priority);
}

void EvaluateTags(CAgentView * view) {
    if (!view)
        return;
    // A mask of 0 clears its tag without asking the view.
    AvViewSetFlags(view, AV_VIEW_TAG_MASK_A, s.maskA && Selects(view, s.maskA));
    AvViewSetFlags(view, AV_VIEW_TAG_MASK_B, s.maskB && Selects(view, s.maskB));
}

void Place(CAgentView * view) {
    if (!s.partition.initialised)
        return;
    // Every view keeps a cell: one off the map lives in the nearest edge cell, and a coordinate
    // that is not a number counts as the map's lower edge.
    const RectF & world = s.partition.world;
    // The upper limit stays 1 unit inside the far edge, so on a map from 0 to 3000 an x of 5000
    // becomes 2999. The inner max keeps the limits in order for std::clamp when the map is
    // narrower than that.
    auto inside = [](float v, float low, float high) {
        return std::isfinite(v) ? std::clamp(v, low, std::max(low, high - 1.0f)) : low;
    };
    const float radius = std::isfinite(view->Radius()) ? std::max(view->Radius(), 0.0f) : 0.0f;
    const Vec2 centre = {inside(view->position.x, world.minX, world.maxX),
                         inside(view->position.y, world.minY, world.maxY)};
    PartitionPlaceCircle(&s.partition, view, centre, radius);
}

void ReleaseShared() {
    for (HGrModel model : s.shared)
        HandleClose(model);
    s.shared.clear();
}

void ReleasePending() {
    // The list is emptied before any handle is closed, so a model queued during the closing lands
    // in the fresh list and does not disturb this loop.
    std::vector<HModel> pending;
    pending.swap(s.pending);
    for (HModel model : pending)
        HandleClose(model);
}

template <typename Fn>
void ForEachView(Fn fn) {
    // The index and the size are read anew at each step because fn may destroy the view it is
    // given, which can shorten the table, as AvManagerShutdown does.
    for (size_t i = 0; i < s.table.size(); ++i)
        if (CAgentView * view = s.table[i])
            fn(view);
}

CAgentView * CharView(AgentId agent) {
    CAgentView * view = AvManagerFindView(agent);
    return view && view->kind == AV_KIND_CHAR ? view : nullptr;
}

// Stamps every view of the cells around the eye that either grid sees.
void MarkVisible() {
    // Moving the stamp on makes the marks of the last draw stale without visiting the views. It
    // comes before the early return, so without a grid the views count as culled.
    ++s.stamp;
    if (!s.partition.initialised || !s.partition.cellsAcross || !s.partition.cellsDown)
        return;
    const Vec3 eye = AvGetCameraEye();
    PartitionQueryBox(&s.partition, {eye.x, eye.y}, s.span, MapVisPartitionGrids(s.visLevel), &s.seen);
    for (const PartitionSeenCell & seen : s.seen) {
        for (void * node = ListNext(&seen.cell->tags, nullptr); node; node = ListNext(&seen.cell->tags, node)) {
            auto * view = static_cast<CAgentView *>(static_cast<IPartition::Tag *>(node)->object);
            // Bit 0 of grids sets marks[0] and bit 1 sets marks[1]; a value of 3 sets both. A view
            // that spans several cells may be marked more than once, with the same stamp.
            for (uint32_t g = 0; g < 2; ++g)
                if (seen.grids >> g & 1)
                    view->cell.marks[g] = s.stamp;
        }
    }
}

bool Culled(const CAgentView * view) {
    return view->cell.marks[0] != s.stamp && view->cell.marks[1] != s.stamp;
}

void AnimateList(TList<CAgentView> & list, float elapsed) {
    // Next is read from the view after its Animate, so a view must not be destroyed in there.
    for (CAgentView * view = list.Head(); view; view = list.Next(view)) {
        const size_t first = s.shared.size();
        const uint16_t before = view->modelCount;
        // Culled views are animated too and are told so. What a view appends forms one run of the
        // shared list: with 5 models there already and 2 added, modelFirst is 5 and modelCount 2.
        // Both are capped to fit 16 bits.
        if (view->Animate(Culled(view), elapsed, &s.shared) && s.shared.size() > first) {
            view->modelCount = uint16_t(std::min<size_t>(s.shared.size() - first, 0xFFFF));
            view->modelFirst = uint16_t(std::min<size_t>(first, 0xFFFF));
        } else {
            view->modelCount = view->modelFirst = 0;
        }
        // A model shows only once its textures have loaded, some frames after the view came.
        if (view->modelCount != before)
            LogPrintA(0, "trace view %u draws %u models", view->agent, uint32_t(view->modelCount));
    }
}

} // namespace IAvManager

using IAvManager::s;

void AvManagerInit() {
    RectF world = MapGetRect();
    // Written as a negated test so that a rectangle with a value that is not a number, or with its
    // edges swapped, also falls back to the default one.
    if (!(std::isfinite(world.minX) && std::isfinite(world.minY) && std::isfinite(world.maxX) &&
          std::isfinite(world.maxY) && world.maxX >= world.minX && world.maxY >= world.minY))
        world = {};
    // Larger cells where the map is wider than the partition's cell limit allows.
    uint32_t factor = IAvManager::CELL_FACTOR;
    auto fits = [&](uint32_t f) {
        const float size = PARTITION_CELL_UNIT * float(f);
        return (world.maxX - world.minX) / size < PARTITION_MAX_CELLS - 0.5f &&
               (world.maxY - world.minY) / size < PARTITION_MAX_CELLS - 0.5f;
    };
    // Tries factors 8, 16 and 32; past that the map itself is cut below, with a cell to spare so
    // that rounding up stays within the limit.
    while (factor < 32 && !fits(factor))
        factor *= 2;
    if (!fits(factor)) {
        AvLogPrintf(2, L"Map rectangle too large for the view partition");
        const float most = PARTITION_CELL_UNIT * 32.0f * (PARTITION_MAX_CELLS - 1);
        world.maxX = std::min(world.maxX, world.minX + most);
        world.maxY = std::min(world.maxY, world.minY + most);
    }
    // Whole cells over the whole map, at least one (none yet is a map too): the partition counts
    // its cells by rounding, and a view in a strip no cell covers is never drawn. Columns count
    // from the left edge, rows from the top.
    const float cell = PARTITION_CELL_UNIT * float(factor);
    // Rounds up: an extent of 2.3 cells takes 3, and one of 0 takes 1.
    const auto cells = [cell](float extent) {
        return std::clamp(std::ceil(extent / cell), 1.0f, float(PARTITION_MAX_CELLS));
    };
    world.maxX = world.minX + cells(world.maxX - world.minX) * cell;
    world.minY = world.maxY - cells(world.maxY - world.minY) * cell;
    PartitionInit(&s.partition, ListMemberOffset(&CAgentView::cell));
    PartitionSetGrid(&s.partition, world, factor);
    // Rounded up so that the cells reach at least SPAN_UNITS from the eye. Both this and the
    // visibility level follow from the factor chosen above.
    s.span = int32_t(std::ceil(IAvManager::SPAN_UNITS / (PARTITION_CELL_UNIT * float(factor))));
    s.visLevel = MapVisLevelOf(factor);
    s.player = s.observed = s.target = 0;
    s.maskA = s.maskB = 0;
    s.engaged = 0;
    s.mode = 0;
    s.suspension = 0;
    s.focus = {};
}

void AvManagerShutdown() {
    // Views go first, so that models they queue with AvManagerReleaseLater while being destroyed
    // are still closed by the next step.
    IAvManager::ForEachView(AvManagerDestroyView);
    IAvManager::ReleasePending();
    IAvManager::ReleaseShared();
    s.table.clear();
    s.table.shrink_to_fit();
    s.hover.clear();
    s.scratch.clear();
    PartitionInit(&s.partition, ListMemberOffset(&CAgentView::cell));
    AvResetCamera();
}

// On success the manager owns the view, and AvManagerDestroyView deletes it. On false, for an id
// over the limit or already taken, nothing has been linked and the view stays with the caller.
bool AvManagerRegisterView(CAgentView * view) {
    ASSERT(view);
    const AgentId agent = view->agent;
    if (agent >= AG_AGENT_ID_LIMIT || (agent < s.table.size() && s.table[agent])) {
        AvLogPrintf(2, L"View refused for agent %u", agent);
        return false;
    }
    if (agent >= s.table.size())
        s.table.resize(size_t(agent) + 1);
    s.table[agent] = view;
    ++s.count;
    ListLinkTail(view->kind == AV_KIND_CHAR ? &s.chars : &s.others, view);
    IAvManager::Place(view);
    IAvManager::EvaluateTags(view);
    return true;
}

void AvManagerDestroyView(CAgentView * view) {
    // Only a registered view may come here. The hooks and ProcessTriggers run while the table
    // still finds it; the table entry and the partition's tags go before the delete, so neither
    // keeps a dangling pointer.
    ASSERT(view && AvManagerFindView(view->agent) == view);
    // A link that points to itself is in no list.
    if (view->cycleLink.prev != &view->cycleLink) {
        if (s.hooks.cyclingRemove)
            s.hooks.cyclingRemove(view);
        ListUnlink(&view->cycleLink);
    }
    // The last entry takes the place of the removed one, so the hover list keeps no order.
    if (view->flags & AV_VIEW_HOVER) {
        auto at = std::find(s.hover.begin(), s.hover.end(), view);
        if (at != s.hover.end()) {
            *at = s.hover.back();
            s.hover.pop_back();
        }
    }
    if (s.hooks.selectionLeave)
        s.hooks.selectionLeave(view);
    view->ProcessTriggers();
    ListUnlink(&view->drawLink);
    AvManagerUnregisterView(view->agent);
    if (s.partition.initialised)
        PartitionRemoveObject(&s.partition, view);
    delete view;
}

// Clears only the table entry; the draw list and the partition are left to AvManagerDestroyView.
// Empty entries at the end are cut: with views 3 and 7 the size is 8, and removing 7 leaves 4.
void AvManagerUnregisterView(AgentId agent) {
    if (agent >= s.table.size() || !s.table[agent])
        return;
    s.table[agent] = nullptr;
    --s.count;
    if (agent + 1 == s.table.size()) {
        size_t size = agent;
        while (size && !s.table[size - 1])
            --size;
        s.table.resize(size);
    }
}

CAgentView * AvManagerFindView(AgentId agent) {
    return agent < s.table.size() ? s.table[agent] : nullptr;
}

CAgentView * AvManagerFindGadgetView(AgentId agent) {
    CAgentView * view = AvManagerFindView(agent);
    return view && view->kind == AV_KIND_GADGET ? view : nullptr;
}

CAgentView * AvManagerFindItemView(AgentId agent) {
    CAgentView * view = AvManagerFindView(agent);
    return view && view->kind == AV_KIND_ITEM ? view : nullptr;
}

size_t AvManagerTableSize() {
    return s.table.size();
}

size_t AvManagerViewCount() {
    return s.count;
}

void AvManagerUpdate(float elapsed) {
    // Models queued since the last update are closed here, so each one stays open at least until
    // the next update begins.
    IAvManager::ReleasePending();
    // Without the hook there is no congestion. With it, the queue is flushed first and then the
    // characters' pending triggers are run.
    const bool congested = s.hooks.sequenceAdvance && s.hooks.sequenceAdvance(elapsed);
    if (congested) {
        AvLogPrintf(2, L"Sequence queue congestion");
        if (s.hooks.sequenceFlush)
            s.hooks.sequenceFlush();
        IAvManager::ForEachView([](CAgentView * view) {
            if (view->kind == AV_KIND_CHAR)
                view->ProcessTriggers();
        });
    }
    // Characters without a view regenerate too.
    AvCharAdvanceBars(elapsed);
    IAvManager::ForEachView([elapsed](CAgentView * view) {
        view->Update(elapsed);
        // Update may have moved the view, and the next draw finds it only through its cells.
        IAvManager::Place(view);
    });
}

void AvManagerDraw(ModelRenderList * models, float elapsed) {
    ASSERT(models);
    if (s.hooks.drawPrepare)
        s.hooks.drawPrepare(elapsed);
    // The old handles go before anything is appended, because the views' ranges are counted from
    // the start of the list.
    IAvManager::ReleaseShared();
    IAvManager::MarkVisible();
    GrTransformPush(0);
    GrTransformPush(1);
    IAvManager::AnimateList(s.chars, elapsed);
    GrTransformPop(0, 1);
    GrTransformPop(1, 1);
    // Runs between the two lists, while the shared list holds only the characters' models.
    if (!s.shared.empty())
        GrModelsBindView(uint32_t(s.shared.size()), s.shared.data());
    IAvManager::AnimateList(s.others, elapsed);
    if (s.hooks.mannequinsDraw)
        s.hooks.mannequinsDraw(&s.shared);
    // The caller gets handles of its own to close; the shared ones stay open until the next draw
    // or shutdown.
    for (HGrModel model : s.shared)
        models->push_back(HandleDuplicate(model));
}

void AvManagerCollectKind(uint32_t kind, std::vector<AgentId> * out) {
    ASSERT(out);
    IAvManager::ForEachView([&](CAgentView * view) {
        if (view->kind == kind)
            out->push_back(view->agent);
    });
}

const ModelRenderList & AvManagerDrawnModels() {
    return s.shared;
}

void AvManagerCollectViews(uint32_t mask, std::vector<AgentId> * out) {
    ASSERT(out);
    IAvManager::ForEachView([&](CAgentView * view) {
        if (IAvManager::Selects(view, mask))
            out->push_back(view->agent);
    });
}

// Works by whole cells, so views somewhat outside the rectangle can be included. Results are
// appended to out.
void AvManagerFindViewsInArea(const float rect[4], uint32_t mask, std::vector<AgentId> * out) {
    ASSERT(rect && out);
    // The scratch list is shared, so CanSelect must not lead back into this function.
    ASSERT(s.scratch.empty());
    if (!s.partition.initialised ||
        !(std::isfinite(rect[0]) && std::isfinite(rect[1]) && std::isfinite(rect[2]) && std::isfinite(rect[3])))
        return;
    const CellRect cells = PartitionClampRect(&s.partition, {rect[0], rect[1], rect[2], rect[3]});
    for (PartitionCell * cell : PartitionCollectCells(&s.partition, cells)) {
        for (void * node = ListNext(&cell->tags, nullptr); node; node = ListNext(&cell->tags, node)) {
            auto * view = static_cast<CAgentView *>(static_cast<IPartition::Tag *>(node)->object);
            // A view that spans several cells has a tag in each; this keeps it from being reported
            // twice.
            if (std::find(s.scratch.begin(), s.scratch.end(), view) == s.scratch.end())
                s.scratch.push_back(view);
        }
    }
    for (CAgentView * view : s.scratch)
        if (IAvManager::Selects(view, mask))
            out->push_back(view->agent);
    s.scratch.clear();
}

// The id is kept even when it has no character view yet; the highlight and tags then have nothing
// to act on. Any agent but the client's own player turns observer mode on.
void AvManagerSetPlayerAgent(AgentId agent) {
    CAgentView * before = IAvManager::CharView(s.player);
    AvCharHighlight(before, false);
    s.player = agent;
    CAgentView * after = IAvManager::CharView(agent);
    AvCharHighlight(after, true);
    s.observed = 0;
    if (agent != CharCliGetPlayerAgentId())
        s.mode |= AV_MODE_OBSERVER;
    else
        s.mode &= ~AV_MODE_OBSERVER;
    if (s.hooks.itemsRefresh)
        s.hooks.itemsRefresh();
    // Tags come last, so that CanSelect is asked with the new player and mode in place.
    IAvManager::EvaluateTags(before);
    IAvManager::EvaluateTags(after);
}

void AvManagerSetObservedAgent(uint32_t marker, const AgPosition & at) {
    CAgentView * before = IAvManager::CharView(s.player);
    AvCharHighlight(before, false);
    s.player = 0;
    s.mode |= AV_MODE_OBSERVER;
    s.observed = marker;
    // Marker places come from the server.
    if (std::isfinite(at.x) && std::isfinite(at.y)) {
        Vec3 ground;
        AvGroundPoint(&ground, {at.x, at.y}, at.plane);
        s.focus = ground;
    }
    if (s.hooks.itemsRefresh)
        s.hooks.itemsRefresh();
    IAvManager::EvaluateTags(before);
}

uint32_t AvManagerGetPlayerAgent() {
    // The player id can be set before its view exists; until then the answer is 0.
    return AvManagerFindView(s.player) ? s.player : 0;
}

AgentId AvManagerGetObservedAgent() {
    return s.observed;
}

void AvManagerSetTargetAgent(AgentId agent) {
    s.target = agent;
}

AgentId AvManagerGetTargetAgent() {
    return s.target;
}

void AvManagerSetModeFlags(uint32_t bits) {
    s.mode |= bits;
}

void AvManagerClearModeFlags(uint32_t bits) {
    s.mode &= ~bits;
}

uint32_t AvManagerTestModeFlags(uint32_t bits) {
    return s.mode & bits;
}

bool AvManagerTestExploreOrObserve() {
    return MsCliIsExplorable() || (s.mode & AV_MODE_OBSERVER);
}

Vec3 AvManagerGetFocusPoint() {
    return s.focus;
}

void AvManagerSetFocusPoint(const Vec3 & point) {
    s.focus = point;
}

// Suspensions nest: two calls bring the count to -2, the first resume to -1 changes nothing, and
// the second reaches 0 and shows the views again. Each suspend needs one matching resume.
void AvManagerSuspendViews() {
    if (s.suspension == 0) {
        if (s.hooks.selectionSuspend)
            s.hooks.selectionSuspend(true);
        IAvManager::ForEachView([](CAgentView * view) { AvViewSetFlags(view, AV_VIEW_HIDDEN, true); });
    }
    --s.suspension;
}

void AvManagerResumeViews() {
    if (++s.suspension != 0)
        return;
    IAvManager::ForEachView([](CAgentView * view) { AvViewSetFlags(view, AV_VIEW_HIDDEN, false); });
    if (s.hooks.selectionSuspend)
        s.hooks.selectionSuspend(false);
}

bool AvManagerViewsActive() {
    return s.suspension >= 0;
}

void AvManagerAddEngaged() {
    ++s.engaged;
}

void AvManagerRemoveEngaged() {
    // The count is unsigned: one removal too many would wrap it to a huge number, and
    // AvManagerAnyEngaged would stay true.
    ASSERT(s.engaged > 0);
    --s.engaged;
}

bool AvManagerAnyEngaged() {
    return s.engaged > 0;
}

uint32_t AvManagerEngagedCount() {
    return s.engaged;
}

void AvManagerEvaluateTags(CAgentView * view) {
    IAvManager::EvaluateTags(view);
}

void AvManagerSetTagMaskA(uint32_t mask) {
    // A new mask asks every view again, so an unchanged one is skipped.
    if (mask == s.maskA)
        return;
    s.maskA = mask;
    IAvManager::ForEachView(IAvManager::EvaluateTags);
}

void AvManagerSetTagMaskB(uint32_t mask) {
    if (mask == s.maskB)
        return;
    s.maskB = mask;
    IAvManager::ForEachView(IAvManager::EvaluateTags);
}

// Answers for the last draw's camera, not for where the view or the eye has moved since.
bool AvManagerIsVisible(const CAgentView * view) {
    ASSERT(view);
    return !IAvManager::Culled(view);
}

// The live list, not a copy. AvManagerDestroyView searches it only for views with AV_VIEW_HOVER,
// so a view added here must carry that flag or its pointer outlives it.
std::vector<CAgentView *> & AvManagerHoverViews() {
    return s.hover;
}

// Takes over the handle; null is ignored.
void AvManagerReleaseLater(HModel model) {
    if (model)
        s.pending.push_back(model);
}

void AvManagerSetHooks(const AvManagerHooks & hooks) {
    // Replaces the whole set, so a hook left null in the new one is switched off.
    s.hooks = hooks;
}
