// The view manager over the recording graphics device, the scripted map and test views that log
// what the manager asks of them: the table's growth, suspension, hover, congestion, the order of
// destruction, culling by the map's visible cells, player and observer, triggers on the clock,
// and random calls with values from outside.
#include "AgentView/Av.h"
#include "AgentView/AvAgent.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/Objects/AvItemView.h"
#include "AgentView/AvManager.h"
#include "AgentView/Effects/AvProj.h"
#include "AgentView/AvTrigger.h"
#include "AgentView/AvUtil.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapNav.h"
#include "Engine/Map/MapVisInt.h"

#include "AvTestSupport.h"
#include "Engine/Gr/Support/GrModelFixture.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
// 12288 units square: 16 cells of 768 per side.
constexpr float MAP_SIZE = 12288.0f;
constexpr float CELL = 768.0f;

std::vector<std::string> g_log;
std::set<CAgentView *>   g_alive;

void Log(const std::string & line) {
    g_log.push_back(line);
}

class CLogView : public CAgentView {
public:
    CLogView(AgentId id, uint32_t kind, float x, float y, HGrModel drawn = nullptr) : CAgentView(id, kind), m_drawn(drawn) {
        bounds[1] = {20.0f, 80.0f};
        position = {x, y, 0.0f};
        g_alive.insert(this);
    }
    ~CLogView() override {
        Log("delete " + std::to_string(agent) + (AvManagerFindView(agent) == this ? " registered" : ""));
        g_alive.erase(this);
    }
    void Update(float) override { Log("update " + std::to_string(agent)); }
    void ProcessTriggers() override {
        Log("flush " + std::to_string(agent));
        CAgentView::ProcessTriggers();
    }
    bool Animate(bool culled, float, ModelRenderList * models) override {
        Log("animate " + std::to_string(agent) + (culled ? " culled" : ""));
        if (culled || !m_drawn)
            return false;
        models->push_back(HandleDuplicate(m_drawn));
        return true;
    }
    void OnEvent(const AvTrigger * trigger) override {
        Log("event " + std::to_string(agent) + " kind " + std::to_string(trigger->kind));
    }

private:
    HGrModel m_drawn;
};

class AvManagerFixture : public GrModelFixture {
protected:
    AvManagerFixture() {
        g_log.clear();
        MapDevSetRect(0.0f, 0.0f, MAP_SIZE, MAP_SIZE);
        AvSetCamera({100.0f, MAP_SIZE - 100.0f, -300.0f}, {101.0f, MAP_SIZE - 100.0f, 0.0f});
        AvManagerInit();
        AvTriggersReset();
    }
    ~AvManagerFixture() override {
        AvManagerShutdown();
        AvTriggersShutdown();
        AvProjShutdown();
        AvManagerSetHooks({});
        MapVisMarkAllVisible();
        MapDevReset();
        EXPECT_TRUE(g_alive.empty());
    }

    CAvTestContext m_context;

    static CLogView * Add(AgentId id, uint32_t kind = AV_KIND_CHAR, float x = 100.0f, float y = MAP_SIZE - 100.0f,
                          HGrModel drawn = nullptr) {
        auto * view = new CLogView(id, kind, x, y, drawn);
        EXPECT_TRUE(AvManagerRegisterView(view));
        return view;
    }
};

TEST_F(AvManagerFixture, TableGrowsToTheAgentAndShrinksPastTheHighestView) {
    CLogView * high = Add(100);
    EXPECT_EQ(AvManagerTableSize(), 101u);
    Add(7);
    CLogView * middle = Add(40);
    AvManagerDestroyView(high);
    EXPECT_EQ(AvManagerTableSize(), 41u);
    AvManagerDestroyView(middle);
    EXPECT_EQ(AvManagerTableSize(), 8u);
    EXPECT_EQ(AvManagerFindView(100), nullptr);
    EXPECT_EQ(AvManagerFindView(1000000), nullptr);

    // Refused, never allocated: the table stays.
    for (AgentId id : {AG_AGENT_ID_LIMIT, AgentId(0xFFFFFFFF)}) {
        auto * huge = new CLogView(id, AV_KIND_CHAR, 0, 0);
        EXPECT_FALSE(AvManagerRegisterView(huge));
        delete huge;
    }
    EXPECT_EQ(AvManagerTableSize(), 8u);
    EXPECT_EQ(AvManagerViewCount(), 1u);
}

TEST_F(AvManagerFixture, FindByKindAnswersOnlyItsKind) {
    Add(1, AV_KIND_CHAR);
    Add(2, AV_KIND_GADGET);
    Add(3, AV_KIND_ITEM);
    struct Case {
        AgentId agent;
        bool    gadget, item;
    } const cases[] = {{1, false, false}, {2, true, false}, {3, false, true}, {4, false, false}};
    for (const Case & c : cases) {
        EXPECT_EQ(AvManagerFindGadgetView(c.agent) != nullptr, c.gadget) << c.agent;
        EXPECT_EQ(AvManagerFindItemView(c.agent) != nullptr, c.item) << c.agent;
    }
    std::vector<AgentId> chars, all;
    AvManagerCollectViews(AV_KIND_CHAR, &chars);
    AvManagerCollectViews(0xFFFFFFFF, &all);
    EXPECT_EQ(chars, (std::vector<AgentId>{1}));
    EXPECT_EQ(all, (std::vector<AgentId>{1, 2, 3}));
}

TEST_F(AvManagerFixture, AreaQueryFindsTheViewsOfItsCellsOnce) {
    Add(1, AV_KIND_CHAR, 100, 100);
    Add(2, AV_KIND_CHAR, CELL, 100);  // on a cell border: tagged twice
    Add(3, AV_KIND_GADGET, 5000, 5000);
    const float rect[4] = {0, 0, 2 * CELL, CELL};
    std::vector<AgentId> found;
    AvManagerFindViewsInArea(rect, 0xFFFFFFFF, &found);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<AgentId>{1, 2}));
    const float bad[4] = {NAN_F, 0, INF, CELL};
    found.clear();
    AvManagerFindViewsInArea(bad, 0xFFFFFFFF, &found);
    EXPECT_TRUE(found.empty());
}

TEST_F(AvManagerFixture, SuspendTwiceResumeOnceKeepsViewsHidden) {
    CLogView * before = Add(1);
    AvManagerSuspendViews();
    AvManagerSuspendViews();
    CLogView * during = Add(2);
    EXPECT_TRUE(during->flags & AV_VIEW_HIDDEN);
    AvManagerResumeViews();
    EXPECT_FALSE(AvManagerViewsActive());
    EXPECT_TRUE(before->flags & AV_VIEW_HIDDEN);
    EXPECT_TRUE(during->flags & AV_VIEW_HIDDEN);
    AvManagerResumeViews();
    EXPECT_TRUE(AvManagerViewsActive());
    EXPECT_FALSE(before->flags & AV_VIEW_HIDDEN);
    EXPECT_FALSE(during->flags & AV_VIEW_HIDDEN);
}

TEST_F(AvManagerFixture, DestroyedHoverViewLeavesTheListWithTheLastMovedIn) {
    std::vector<CLogView *> views = {Add(1), Add(2), Add(3)};
    for (CLogView * view : views) {
        AvViewSetFlags(view, AV_VIEW_HOVER, true);
        AvManagerHoverViews().push_back(view);
    }
    AvManagerDestroyView(views[0]);
    EXPECT_EQ(AvManagerHoverViews(), (std::vector<CAgentView *>{views[2], views[1]}));
}

TEST_F(AvManagerFixture, DestructionRunsItsStepsInOrder) {
    AvManagerHooks hooks = {};
    hooks.cyclingRemove = [](CAgentView * view) { Log("cycling " + std::to_string(view->agent)); };
    hooks.selectionLeave = [](CAgentView * view) { Log("selection " + std::to_string(view->agent)); };
    AvManagerSetHooks(hooks);
    CLogView * view = Add(5);
    CListHead cycle(ListMemberOffset(&CAgentView::cycleLink));
    ListLinkTail(&cycle, static_cast<CAgentView *>(view));
    AvManagerDestroyView(view);
    EXPECT_EQ(g_log, (std::vector<std::string>{"cycling 5", "selection 5", "flush 5", "delete 5"}));
    EXPECT_TRUE(cycle.Empty());
}

// A view's released model stays open for the frame being built, which may still draw it, and
// closes at the next update.
TEST_F(AvManagerFixture, AReleasedModelClosesAtTheNextUpdate) {
    CCatalogueModel box("plain_box");
    ASSERT_TRUE(box.model);
    CLogView * view = Add(4);
    AvViewSetModel(view, box.model);
    const uint32_t open = HandleTestOpenCount();
    AvViewReleaseModel(view);
    EXPECT_FALSE(view->model);
    EXPECT_EQ(HandleTestOpenCount(), open);
    AvManagerSetHooks({});
    AvManagerUpdate(0.05f);
    EXPECT_EQ(HandleTestOpenCount(), open - 1);
}

TEST_F(AvManagerFixture, CongestionFlushesEveryCharacterViewOnceBeforeUpdates) {
    AvManagerHooks hooks = {};
    hooks.sequenceAdvance = [](float) { return true; };
    hooks.sequenceFlush = [] { Log("queue flush"); };
    AvManagerSetHooks(hooks);
    Add(3);
    Add(9, AV_KIND_GADGET);
    Add(1);
    AvManagerUpdate(0.05f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"queue flush", "flush 1", "flush 3", "update 1", "update 3", "update 9"}));
}

TEST_F(AvManagerFixture, CulledViewsAreNotAnimatedVisibleAndDrawNothing) {
    HGrModel drawnA = Model({Triangle(0, 0, 10)});
    HGrModel drawnB = Model({Triangle(0, 0, 20)});
    // The eye in cell (0, 0); cell (1, 0) invisible in both grids, (2, 0) visible in grid 1 only.
    // The grids are centred on the eye's chunk, cell (48, 48) of level 2: the map's cell (c, 0)
    // is bit c + 16 of word 1 of row 48.
    std::vector<uint32_t> level0(100 * MapVisRowWords(2), 0xFFFFFFFF), level1 = level0;
    level0[48 * 4 + 1] = ~(0x6u << 16);
    level1[48 * 4 + 1] = ~(0x2u << 16);
    MapDevSetVisMask(0, 2, level0.data(), level0.size());
    MapDevSetVisMask(1, 2, level1.data(), level1.size());
    const float top = MAP_SIZE - 100.0f;
    Add(1, AV_KIND_CHAR, 100, top, drawnA);
    Add(2, AV_KIND_CHAR, CELL + 300, top, drawnB);
    Add(3, AV_KIND_GADGET, 2 * CELL + 300, top, drawnB);
    Add(4, AV_KIND_GADGET, 9 * CELL + 300, top, drawnB);  // beyond 5000 units of the eye
    ModelRenderList models;
    AvManagerDraw(&models, 0.02f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"animate 1", "animate 2 culled", "animate 3", "animate 4 culled"}));
    // Each handle with a reference of its own; the manager keeps one for picking until the next pass.
    auto objects = [](const ModelRenderList & list) {
        std::vector<CRefCounted *> out;
        for (HGrModel model : list)
            out.push_back(model->object);
        return out;
    };
    EXPECT_EQ(objects(models), (std::vector<CRefCounted *>{drawnA->object, drawnB->object}));
    EXPECT_EQ(objects(AvManagerDrawnModels()), objects(models));
    EXPECT_EQ(AvManagerFindView(1)->modelCount, 1u);
    EXPECT_EQ(AvManagerFindView(2)->modelCount, 0u);
    for (HGrModel model : models)
        HandleClose(model);
}

// The map's own grids, centred on the eye's chunk: a wall between the eye and a view hides the view
// (not animated), while one in front of the wall is drawn.
TEST_F(AvManagerFixture, AViewBehindAWallOfTheGridsIsCulled) {
    const Vec3 eye = {100.0f, MAP_SIZE - 100.0f, -300.0f}, target = {3000.0f, MAP_SIZE - 100.0f, 0.0f};
    AvSetCamera(eye, target);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, 0.8f, 20000.0f, 4.0f / 3.0f);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, {0.0f, 0.0f, -1.0f});
    // Level ground first (no terrain), then a wall 5,000 units high across grid column 199 (x 1,440
    // to 1,632) swept from the camera's cell (192, 192); the next update keeps that sweep.
    MapVisReset();
    MapVisUpdate(eye.x, eye.y, eye.z, 1e30f);
    IMapVis::Bounds * heights = MapDevVisHeights();
    for (int32_t r = 1; r < IMapVis::CELLS - 1; ++r)
        heights[size_t(r) * IMapVis::HEIGHT_COLUMNS + 199] = {-5240.0f, -5000.0f};
    MapDevVisSweep(192, 192, eye.z - 50.0f, -5240.0f, 1e30f);
    EXPECT_FALSE(MapVisUpdate(eye.x, eye.y, eye.z, 1e30f).changed);
    HGrModel drawn = Model({Triangle(0, 0, 10)});
    Add(1, AV_KIND_CHAR, 400.0f, MAP_SIZE - 100.0f, drawn);
    Add(2, AV_KIND_CHAR, 2 * CELL + 300.0f, MAP_SIZE - 100.0f, drawn);
    ModelRenderList models;
    AvManagerDraw(&models, 0.02f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"animate 1", "animate 2 culled"}));
    for (HGrModel model : models)
        HandleClose(model);
}

// A map narrower than a partition cell, or none yet (the agent view starts before the first map),
// or not a whole number of cells: the views still stand in a cell and are drawn where the map
// sees everything, at its lower and right edges too.
TEST_F(AvManagerFixture, MapsOfPartCellsStillDrawTheirViews) {
    struct Case {
        const char * what;
        float        rect[4];
    };
    const Case cases[] = {
        {"no map", {0.0f, 0.0f, 0.0f, 0.0f}},
        {"300 units", {-150.0f, -150.0f, 150.0f, 150.0f}},
        {"a cell's width, less than half its height", {0.0f, 0.0f, CELL, 300.0f}},
        {"5.2 cells", {-150.0f, -150.0f, 5.2f * CELL - 150.0f, 5.2f * CELL - 150.0f}},
    };
    HGrModel drawn = Model({Triangle(0, 0, 10)});
    for (const Case & c : cases) {
        AvManagerShutdown();
        MapDevSetRect(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
        AvSetCamera({0.0f, -900.0f, -600.0f}, {0.0f, 0.0f, 0.0f});
        AvManagerInit();
        g_log.clear();
        Add(1, AV_KIND_CHAR, 0.0f, 0.0f, drawn);
        Add(2, AV_KIND_CHAR, -100.0f, 150.0f, drawn);
        ModelRenderList models;
        AvManagerDraw(&models, 0.02f);
        EXPECT_EQ(g_log, (std::vector<std::string>{"animate 1", "animate 2"})) << c.what;
        EXPECT_EQ(models.size(), 2u) << c.what;
        for (HGrModel model : models)
            HandleClose(model);
    }
}

TEST_F(AvManagerFixture, PlayerAndObserverSwitchModeAndFocus) {
    constexpr AgentId OWN = 0;  // the character client has no own agent here
    Add(6);
    AvManagerSetPlayerAgent(6);
    EXPECT_EQ(AvManagerGetPlayerAgent(), 6u);
    EXPECT_TRUE(AvManagerTestModeFlags(AV_MODE_OBSERVER));
    AvManagerSetPlayerAgent(OWN);
    EXPECT_FALSE(AvManagerTestModeFlags(AV_MODE_OBSERVER));
    EXPECT_EQ(AvManagerGetPlayerAgent(), 0u);

    // The observed marker's place at the map's altitude there, whatever agent has the marker's
    // number.
    AgRegisterKind(1, AvTestNoRecordFactory);
    AgCreateInfo info = {12, 0, 1, 0};
    info.position = {700.0f, 800.0f, 0, 0};
    AgAgentInit(AG_CLOCK_AUTH, &info);
    AgAgentInit(AG_CLOCK_DISPLAY, &info);
    AvManagerSetPlayerAgent(6);
    AvManagerSetObservedAgent(12, {{300.0f, 400.0f, 0, 0}});
    EXPECT_EQ(AvManagerGetPlayerAgent(), 0u);
    EXPECT_EQ(AvManagerGetObservedAgent(), 12u);
    EXPECT_TRUE(AvManagerTestModeFlags(AV_MODE_OBSERVER));
    const Vec3 focus = AvManagerGetFocusPoint();
    EXPECT_EQ(focus.x, 300.0f);
    EXPECT_EQ(focus.y, 400.0f);
    Vec3 ground;
    AvGroundPoint(&ground, {300.0f, 400.0f}, 0);
    EXPECT_EQ(focus.z, ground.z);
    // A place that is no number leaves the focus.
    AvManagerSetObservedAgent(13, {{std::numeric_limits<float>::quiet_NaN(), 400.0f, 0, 0}});
    EXPECT_EQ(AvManagerGetFocusPoint().x, 300.0f);
    AgRemoveAllAgents(1);
}

// A view of the character or item kind that is not of that class, as this file's views are:
// what the manager does with views of the kind leaves its bytes alone (a character view's
// highlight once went into them, past the end of the smaller object, corrupting whatever lay there).
class CCharKindView : public CAgentView {
public:
    explicit CCharKindView(AgentId id, uint32_t kind = AV_KIND_CHAR) : CAgentView(id, kind) {
        std::memset(m_tail, TAIL, sizeof(m_tail));
    }
    bool Animate(bool, float, ModelRenderList *) override { return false; }
    bool TailWhole() const {
        return std::all_of(std::begin(m_tail), std::end(m_tail), [](uint8_t b) { return b == TAIL; });
    }

private:
    static constexpr uint8_t TAIL = 0x5A;
    // Room for every field a character or item view adds.
    uint8_t m_tail[std::max(sizeof(CCharView), sizeof(CItemView))];
};

TEST_F(AvManagerFixture, PlayerAndObserverLeaveViewsThatAreNoCharacterViewsAlone) {
    auto * view = new CCharKindView(7);
    ASSERT_TRUE(AvManagerRegisterView(view));
    AvManagerSetPlayerAgent(7);
    AvManagerSetPlayerAgent(0);
    AvManagerSetObservedAgent(7, {});
    AvManagerSetObservedAgent(0, {});
    EXPECT_TRUE(view->TailWhole());
    EXPECT_EQ(AvCharFindView(7), nullptr);
}

// The refresh of shown items reads an item view's owner: from another view of the kind it would
// read past the view's end and hide its tag on what lies there.
TEST_F(AvManagerFixture, ItemRefreshLeavesViewsThatAreNoItemViewsAlone) {
    auto * view = new CCharKindView(8, AV_KIND_ITEM);
    ASSERT_TRUE(AvManagerRegisterView(view));
    AvViewSetFlags(view, AV_ITEM_SHOWN, true);
    AvItemsRefresh();
    EXPECT_FALSE(view->flags & AV_VIEW_NO_NEAR_TAG);
    EXPECT_TRUE(view->TailWhole());
    EXPECT_EQ(AvItemViewOf(view), nullptr);
}

TEST_F(AvManagerFixture, TagMasksFollowTheMaskAndRegistration) {
    CLogView * character = Add(1);
    CLogView * gadget = Add(2, AV_KIND_GADGET);
    AvManagerSetTagMaskA(AV_KIND_GADGET);
    AvManagerSetTagMaskB(0x1);
    CLogView * later = Add(3, AV_KIND_GADGET);
    EXPECT_EQ(character->flags & (AV_VIEW_TAG_MASK_A | AV_VIEW_TAG_MASK_B), AV_VIEW_TAG_MASK_B);
    EXPECT_EQ(gadget->flags & (AV_VIEW_TAG_MASK_A | AV_VIEW_TAG_MASK_B), AV_VIEW_TAG_MASK_A);
    EXPECT_EQ(later->flags & (AV_VIEW_TAG_MASK_A | AV_VIEW_TAG_MASK_B), AV_VIEW_TAG_MASK_A);
    AvManagerSetTagMaskA(0);
    EXPECT_FALSE(gadget->flags & AV_VIEW_TAG_MASK_A);
}

// The camera of the last frame goes with the agent view: a new start sees none until a frame gives it.
TEST_F(AvManagerFixture, ShutDownForgetsTheCamera) {
    AvSetCamera({4000.0f, 4000.0f, 0.0f}, {4001.0f, 4000.0f, 1.0f});
    AvManagerShutdown();
    AvManagerInit();
    const Vec3 eye = AvGetCameraEye();
    EXPECT_EQ(eye.x, 0.0f);
    EXPECT_EQ(eye.y, 0.0f);
    EXPECT_EQ(eye.z, 0.0f);
    EXPECT_EQ(AvGetCameraDir2D().x, 0.0f);
    EXPECT_EQ(AvGetCameraDir2D().y, 1.0f);
}

TEST_F(AvManagerFixture, EngagedCountAndAssertion) {
    EXPECT_FALSE(AvManagerAnyEngaged());
    AvManagerAddEngaged();
    EXPECT_TRUE(AvManagerAnyEngaged());
    AvManagerRemoveEngaged();
    EXPECT_FALSE(AvManagerAnyEngaged());
    EXPECT_ASSERTS(AvManagerRemoveEngaged());
}

// Triggers.

TEST_F(AvManagerFixture, DelayZeroFiresInTheNextUpdateWhateverItsElapsedTime) {
    Add(4);
    for (double elapsed : {0.0, 1e-9, 5.0}) {
        g_log.clear();
        AvTriggerAdd(2, 4, 0.0f, 0, 0);
        AvTriggersUpdate(elapsed);
        EXPECT_EQ(g_log, (std::vector<std::string>{"event 4 kind 2"})) << elapsed;
    }
    // Not before its time; a NaN delay counts as 0.
    AvTriggerAdd(3, 4, 0.5f, 0, 0);
    AvTriggerAdd(6, 4, NAN_F, 0, 0);
    g_log.clear();
    AvTriggersUpdate(0.25);
    EXPECT_EQ(g_log, (std::vector<std::string>{"event 4 kind 6"}));
    AvTriggersUpdate(0.25);
    EXPECT_EQ(g_log.back(), "event 4 kind 3");
    EXPECT_EQ(AvTriggersLive(), 0u);
}

// A trigger that adds itself again when it fires waits for the next update, also on a clock so
// large that its delay is lost in the due time's rounding: an update ends.
TEST_F(AvManagerFixture, TriggersAddedWhileFiringWaitForTheNextUpdate) {
    static int s_fired;
    s_fired = 0;
    const AvTriggerFn again = [](AvTrigger *) {
        ++s_fired;
        AvTriggerAddCallback(0, [](AvTrigger *) { ++s_fired; }, 0.0f, 0, 0);
    };
    for (double elapsed : {0.5, 1e9}) {
        s_fired = 0;
        AvTriggerAddCallback(0, again, 0.1f, 0, 0);
        AvTriggersUpdate(elapsed);
        EXPECT_EQ(s_fired, 1) << elapsed;
        AvTriggersUpdate(0.0);
        EXPECT_EQ(s_fired, 2) << elapsed;
        EXPECT_EQ(AvTriggersLive(), 0u);
    }
}

TEST_F(AvManagerFixture, TriggerOfADestroyedViewFiresWithoutEffectAndIsFreed) {
    CLogView * view = Add(8);
    AvTriggerAdd(1, 8, 0.1f, 0, 0);
    static int s_calls;
    s_calls = 0;
    AvTriggerAddCallback(0, [](AvTrigger * trigger) { s_calls += trigger->fired; }, 0.1f, 0, 0);
    AvManagerDestroyView(view);
    g_log.clear();
    AvTriggersUpdate(0.2);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(AvTriggersLive(), 0u);
}

TEST_F(AvManagerFixture, FlushFiresOrCancelsPerKind) {
    // The kind table: pending bits and fires-on-flush.
    const struct {
        uint32_t bits;
        bool     fires;
    } table[AV_TRIGGER_KINDS] = {{0, false}, {0, true},    {0, true},  {64, true}, {256, true}, {512, true},
                                 {0, true},  {0, true},    {0, true},  {0, false}, {128, false}, {0, false},
                                 {0, false}, {0, true},    {0, true},  {0, true},  {0, true},   {0, false},
                                 {0, true},  {0, true},    {0, false}, {0, true}};
    CLogView * view = Add(2);
    for (uint32_t kind = 0; kind < AV_TRIGGER_KINDS; ++kind) {
        EXPECT_EQ(AvTriggerPendingBits(kind), table[kind].bits) << kind;
        AvTrigger * trigger = AvTriggerAdd(kind, 2, 10.0f, kind, 0);
        ListLinkTail(&view->triggers, trigger);
    }
    AvManagerDestroyView(view);
    std::vector<std::string> fired;
    for (uint32_t kind = 0; kind < AV_TRIGGER_KINDS; ++kind)
        if (table[kind].fires)
            fired.push_back("event 2 kind " + std::to_string(kind));
    g_log.erase(std::remove_if(g_log.begin(), g_log.end(),
                               [](const std::string & line) { return line.rfind("event", 0) != 0; }),
                g_log.end());
    EXPECT_EQ(g_log, fired);
    EXPECT_EQ(AvTriggersLive(), 0u);
}

class CCancelView : public CLogView {
public:
    using CLogView::CLogView;
    void OnEvent(const AvTrigger * trigger) override {
        CLogView::OnEvent(trigger);
        AvTriggerCancel(const_cast<AvTrigger *>(trigger));
    }
};

TEST_F(AvManagerFixture, CancelInsideItsOwnEventOnlyDetaches) {
    auto * view = new CCancelView(3, AV_KIND_CHAR, 100, 100);
    ASSERT_TRUE(AvManagerRegisterView(view));
    ListLinkTail(&view->triggers, AvTriggerAdd(1, 3, 0.0f, 0, 0));
    AvTriggersUpdate(0.1);
    EXPECT_TRUE(view->triggers.Empty());
    EXPECT_EQ(AvTriggersLive(), 0u);
}

// A's event fires B at once; B's event destroys the view, whose flush meets A and B still firing.
class CNestedView : public CLogView {
public:
    using CLogView::CLogView;
    void OnEvent(const AvTrigger * trigger) override {
        CLogView::OnEvent(trigger);
        if (trigger->kind == 1)
            AvTriggerFireNow(inner);
        else if (trigger->kind == 2)
            AvManagerDestroyView(this);
    }
    AvTrigger * inner = nullptr;
};

TEST_F(AvManagerFixture, ViewDestroyedFromNestedEventsFreesEachTriggerOnce) {
    auto * view = new CNestedView(3, AV_KIND_CHAR, 100, 100);
    ASSERT_TRUE(AvManagerRegisterView(view));
    ListLinkTail(&view->triggers, AvTriggerAdd(1, 3, 0.0f, 0, 0));
    view->inner = AvTriggerAdd(2, 3, 5.0f, 0, 0);
    ListLinkTail(&view->triggers, view->inner);
    AvTrigger * other = AvTriggerAdd(13, 3, 5.0f, 0, 0);
    ListLinkTail(&view->triggers, other);
    AvTriggersUpdate(0.1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"event 3 kind 1", "event 3 kind 2", "flush 3", "event 3 kind 13",
                                               "delete 3"}));
    EXPECT_EQ(AvTriggersLive(), 0u);
}

// Random calls with huge ids and floats from outside: no assertion, no crash; afterwards every
// view is registered, listed and placed, or gone.
TEST_F(AvManagerFixture, RandomCallsKeepEveryViewWholeOrGone) {
    const uint32_t seed = 177017;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    const float floats[] = {0.0f, 1.0f, -3.0f, 700.0f, 5999.0f, 1e30f, -1e30f, INF, -INF, NAN_F};
    auto anyFloat = [&] { return floats[random() % std::size(floats)]; };
    auto anyId = [&]() -> AgentId {
        switch (random() % 4) {
        case 0: return AgentId(random());
        case 1: return AG_AGENT_ID_LIMIT + random() % 3 - 1;
        default: return AgentId(random() % 64);
        }
    };
    const uint32_t kinds[] = {AV_KIND_CHAR, AV_KIND_GADGET, AV_KIND_ITEM};
    // Also sets the clock that failed model loads stamp their log lines with.
    CCatalogueModel box("plain_box");
    int suspended = 0;
    ModelRenderList models;
    for (int step = 0; step < 3000; ++step) {
        switch (random() % 8) {
        case 0:
        case 1: {
            auto * view = new CLogView(anyId(), kinds[random() % std::size(kinds)], anyFloat(), anyFloat());
            if (!AvManagerRegisterView(view))
                delete view;
            break;
        }
        case 2:
            if (CAgentView * view = AvManagerFindView(anyId()))
                AvManagerDestroyView(view);
            break;
        case 3:
            if (random() % 2) {
                AvManagerSuspendViews();
                ++suspended;
            } else if (suspended) {
                AvManagerResumeViews();
                --suspended;
            }
            break;
        case 4:
            AvTriggerAdd(random() % AV_TRIGGER_KINDS, anyId(), anyFloat(), 0, 0);
            AvTriggersUpdate(anyFloat());
            break;
        case 5:
            AvProjLaunch(random() % 2 ? box.Id() : uint32_t(random()), {anyFloat(), anyFloat(), anyFloat()}, {anyFloat(), anyFloat(), anyFloat()},
                         anyFloat(), 0);
            AvProjDraw(&models, anyFloat());
            break;
        case 6:
            if (CAgentView * view = AvManagerFindView(anyId()))
                view->position = {anyFloat(), anyFloat(), 0.0f};
            AvManagerUpdate(anyFloat());
            break;
        default: {
            const float rect[4] = {anyFloat(), anyFloat(), anyFloat(), anyFloat()};
            std::vector<AgentId> found;
            AvManagerFindViewsInArea(rect, 0xFFFFFFFF, &found);
            AvManagerSetObservedAgent(anyId(), {{anyFloat(), anyFloat(), 0, 0}});
            AvManagerDraw(&models, anyFloat());
            break;
        }
        }
    }
    for (HGrModel model : models)
        HandleClose(model);
    EXPECT_EQ(AvManagerViewCount(), g_alive.size());
    for (CAgentView * view : g_alive) {
        EXPECT_EQ(AvManagerFindView(view->agent), view);
        EXPECT_NE(view->drawLink.prev, &view->drawLink);
        EXPECT_FALSE(view->cell.tags.Empty());
    }
    while (suspended--)
        AvManagerResumeViews();
}

} // namespace
