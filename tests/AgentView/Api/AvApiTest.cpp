// The agent view's lifecycle and frame through its entry points: the steps of start-up, update,
// draw and shut-down in their order, the agent clock in whole milliseconds, the count of the
// views' own entries in the draw list, and frame times from a broken clock.
#include "AgentView/Av.h"
#include "AgentView/AvAgent.h"
#include "AgentView/AvManager.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Map/Map.h"

#include "AgentView/AvTestSupport.h"
#include "Engine/Gr/Support/GrModelFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs the agent view's start, update, draw and shut-down calls against a small map and a test
// context that the fixture sets up, and checks what comes back. A step hook writes the name of
// each step into one shared list, which a test clears just before the call it wants to see. Draws
// are checked through a list of model handles: a registered test view appends a duplicate, and the
// test that drew must close it. The fixture starts the view in its constructor and shuts it down
// in its destructor, so a test that shuts down on its own has to start again before it ends.
constexpr float MAP_SIZE = 12288.0f;

std::vector<std::string> g_steps;

void SeeStep(const char * step) {
    g_steps.push_back(step);
}

// Draws one model where it stands.
class CDrawnView : public CAgentView {
public:
    // The handle is only borrowed: the view duplicates it for each draw and has no destructor that
    // closes it, so the test's model must outlive the view.
    CDrawnView(AgentId id, HGrModel drawn) : CAgentView(id, AV_KIND_GADGET), m_drawn(drawn) {
        bounds[1] = {20.0f, 80.0f};
        position = {200.0f, MAP_SIZE - 200.0f, 0.0f};
    }
    // A culled view reports false and adds nothing. Otherwise the list gets a handle of its own,
    // so closing the entry leaves m_drawn usable for the next frame.
    bool Animate(bool culled, float, ModelRenderList * models) override {
        if (culled)
            return false;
        models->push_back(HandleDuplicate(m_drawn));
        return true;
    }

private:
    HGrModel m_drawn;
};

class AvApiFixture : public GrModelFixture {
protected:
    // The map's rectangle and the camera are set before the start. The context member is built
    // before this body runs and destroyed after the destructor's body, so it is there for both
    // AvInitialize and AvShutdown.
    AvApiFixture() {
        g_steps.clear();
        MapDevSetRect(0.0f, 0.0f, MAP_SIZE, MAP_SIZE);
        AvSetCamera({100.0f, MAP_SIZE - 100.0f, -300.0f}, {101.0f, MAP_SIZE - 100.0f, 0.0f});
        AvInitialize();
    }
    ~AvApiFixture() override {
        // The view goes down first, while the map is still set. The hook is taken off here as
        // well, since a failed ASSERT can leave a test before its own reset.
        AvShutdown();
        AvDevSetStepHook(nullptr);
        MapDevReset();
    }

    CAvTestContext m_context;
};

TEST_F(AvApiFixture, StepsRunInTheirOrder) {
    // The fixture has already started the view without a hook. It is shut down first, and the hook
    // set only afterwards, so that the list holds the steps of the second start alone.
    AvShutdown();
    AvDevSetStepHook(SeeStep);
    AvInitialize();
    EXPECT_EQ(g_steps, (std::vector<std::string>{"AvManagerInit", "AvMapHooksInit", "AvDecalsInit", "AvFootprintsInit",
                                                  "AvShadowsInit", "AvCharViewsInit", "AvSelectInit", "AvSoundInit",
                                                  "AvMusicInit", "AvTriggersReset"}));
    g_steps.clear();
    // 0.02 s is 20 ms, so the update has time to pass on; the clock test shows that an elapsed
    // time of zero runs no steps.
    AvUpdate(0.02f);
    EXPECT_EQ(g_steps, (std::vector<std::string>{"AgAdvanceTime", "AvCharViewsUpdate", "AvMapHooksUpdate",
                                                  "AvDecalsUpdate", "AvMusicUpdate", "AvTriggersUpdate",
                                                  "AvManagerUpdate", "AvSelectUpdate", "AvShadowsUpdate"}));
    g_steps.clear();
    ModelRenderList list;
    uint32_t before = 0, added = 0;
    AvDraw(&list, &before, 0.02f, &added);
    EXPECT_EQ(g_steps, (std::vector<std::string>{"CpsUpdatePending", "AvShadowsSetPlayer", "AvFootprintsDraw",
                                                  "AvGhostsDraw", "AvManagerDraw", "AvProjDraw", "AvStreaksDraw"}));
    g_steps.clear();
    AvShutdown();
    // Agents go first and the manager last. The modules named in the start go down in reverse,
    // except the triggers, which follow music and sound.
    EXPECT_EQ(g_steps,
              (std::vector<std::string>{"AgRemoveAllAgents", "AvKeyPointsShutdown", "AvGhostsShutdown",
                                        "AvStreaksShutdown", "AvProjShutdown", "AvMusicShutdown", "AvSoundShutdown",
                                        "AvTriggersShutdown", "AvSelectShutdown", "AvFlagShutdown",
                                        "AvGadgetsShutdown", "AvCharViewsShutdown", "AvMannequinsShutdown",
                                        "AvCharAnimShutdown", "AvGadgetHeldItemsShutdown", "AvShadowsShutdown",
                                        "AvFootprintsShutdown", "AvDecalsShutdown", "AvMapHooksShutdown",
                                        "AvSeqLogShutdown", "AvManagerShutdown"}));
    AvDevSetStepHook(nullptr);
    // The fixture's destructor shuts the view down once more and needs a started one.
    AvInitialize();
}

// Seconds become milliseconds rounded to the nearest: 0.0166 gives 16.6 and so 17, 0.0164 gives
// 16, and 0.0005 just reaches 1. Zero, negative and non-finite times move no clock and run none of
// the nine steps.
TEST_F(AvApiFixture, AgentClockAdvancesByTheRoundedMilliseconds) {
    constexpr float INF = std::numeric_limits<float>::infinity();
    struct Case {
        float    elapsed;
        uint32_t advance;
        size_t   steps;  // the update's steps that ran
    } const cases[] = {
        {0.0f, 0, 0},         {-0.0f, 0, 0},       {0.0166f, 17, 9}, {0.0164f, 16, 9}, {0.0005f, 1, 9},
        {-0.016f, 0, 0},      {INF, 0, 0},         {-INF, 0, 0},     {std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    AvDevSetStepHook(SeeStep);
    for (const Case & c : cases) {
        g_steps.clear();
        // The clock runs on from case to case, so only the difference is compared.
        const uint32_t start = AgDevGetDisplayTime();
        AvUpdate(c.elapsed);
        EXPECT_EQ(AgDevGetDisplayTime() - start, c.advance) << c.elapsed;
        EXPECT_EQ(g_steps.size(), c.steps) << c.elapsed;
    }
    // A stalled frame clock's huge time stays a valid count of milliseconds; the agent model
    // deals with the backlog.
    g_steps.clear();
    // 1.0e9 s is 1.0e12 ms, more than a uint32_t can hold. Only the nine steps are checked here,
    // not how far the clock went.
    AvUpdate(1.0e9f);
    EXPECT_EQ(g_steps.size(), 9u);
}

TEST_F(AvApiFixture, DrawCountsTheViewsOwnEntries) {
    HGrModel drawn = Model({Triangle(0, 0, 10)});
    ASSERT_TRUE(AvManagerRegisterView(new CDrawnView(5, drawn)));
    ModelRenderList list = {drawn, drawn};  // the caller's entries come first
    // 99 is neither expected result, so the checks fail if AvDraw leaves one of the two counts
    // unwritten.
    uint32_t before = 99, added = 99;
    AvUpdate(0.02f);
    AvDraw(&list, &before, 0.02f, &added);
    EXPECT_EQ(before, 2u);
    EXPECT_EQ(added, 1u);
    ASSERT_EQ(list.size(), 3u);
    // The entry is a duplicate handle, so the objects behind the handles are compared. Only this
    // entry is closed; the first two are the test's own handle, put in without duplicating.
    EXPECT_EQ(list[2]->object, drawn->object);
    HandleClose(list[2]);
}

TEST_F(AvApiFixture, ShutdownRemovesTheViewsAndAStartAfterItIsFresh) {
    HGrModel drawn = Model({Triangle(0, 0, 10)});
    ASSERT_TRUE(AvManagerRegisterView(new CDrawnView(5, drawn)));
    AvShutdown();
    EXPECT_EQ(AvManagerFindView(5), nullptr);
    AvInitialize();
    EXPECT_EQ(AvManagerViewCount(), 0u);
    ModelRenderList list;
    uint32_t before = 0, added = 0;
    AvDraw(&list, &before, 0.02f, &added);
    EXPECT_EQ(added, 0u);
}

} // namespace

namespace {

TEST_F(AvApiFixture, CinematicTurnsShadowsOffAndRefreshRestoresThem) {
    for (int32_t quality : {0, 1, 2, 3, 4}) {
        AvShadowSetLevel(quality);
        AvBeginCinematic();
        EXPECT_TRUE(AvTestModeFlag());
        EXPECT_FALSE(AvManagerViewsActive());
        // The mode is 1 for each level, even for level 0, while the preference keeps the level
        // that the mode returns to after the refresh.
        EXPECT_EQ(AvShadowGetMode(), 1u);
        EXPECT_EQ(AvGetPreference(0), uint32_t(quality));
        AvRefreshViews();
        EXPECT_FALSE(AvTestModeFlag());
        EXPECT_TRUE(AvManagerViewsActive());
        EXPECT_EQ(AvShadowGetMode(), uint32_t(quality)) << quality;
    }
    // A level from the stored preferences out of range is taken as the nearest one.
    AvShadowSetLevel(2);
    // Level 2 was set just before, so a 9 that was merely refused would leave 2 behind instead of
    // 4.
    AvShadowSetLevel(9);
    EXPECT_EQ(AvGetPreference(0), 4u);
    EXPECT_EQ(AvShadowGetMode(), 4u);
    AvShadowSetLevel(-3);
    EXPECT_EQ(AvGetPreference(0), 0u);
    AvShadowSetLevel(4);
    // Without a cinematic the shadow mode and another caller's suspension stay as they are.
    AvShadowSetMode(2);
    AvSuspendViews();
    AvRefreshViews();
    EXPECT_EQ(AvShadowGetMode(), 2u);
    EXPECT_FALSE(AvManagerViewsActive());
    AvResumeViews();
    AvShadowSetLevel(0);
}

} // namespace

namespace {

// Random calls of the lifecycle, frame, camera, cinematic and player entry points with ids 0,
// absent and huge, and floats that are not finite: no assertion, no crash; each start after a
// shut-down is a fresh one.
TEST_F(AvApiFixture, RandomCallsNeverAssert) {
    const uint32_t seed = 178001;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    constexpr float INF = std::numeric_limits<float>::infinity();
    const float floats[] = {0.0f, 0.0166f, -0.5f, 3.0f, 1e30f, -1e30f, INF, -INF, std::numeric_limits<float>::quiet_NaN()};
    auto anyFloat = [&] { return floats[random() % std::size(floats)]; };
    auto anyVec = [&] { return Vec3{anyFloat(), anyFloat(), anyFloat()}; };
    // A quarter of the ids are arbitrary, a quarter lie at the limit or one to either side, and
    // half are 0 to 15, few enough that registering, finding and destroying often meet the same
    // view.
    auto anyId = [&]() -> AgentId {
        switch (random() % 4) {
        case 0: return AgentId(random());
        case 1: return AG_AGENT_ID_LIMIT + random() % 3 - 1;
        default: return AgentId(random() % 16);
        }
    };
    HGrModel drawn = Model({Triangle(0, 0, 10)});
    // Counts the suspensions still open, so that a resume is only called to match one; the flag
    // below likewise makes cinematic begin and refresh alternate.
    int suspended = 0;
    bool cinematic = false;
    ModelRenderList list;
    for (int step = 0; step < 50000; ++step) {
        switch (random() % 10) {
        case 0: AvUpdate(anyFloat()); break;
        case 1: {
            uint32_t before = 0, added = 0;
            AvDraw(&list, &before, anyFloat(), &added);
            ASSERT_EQ(before + added, list.size());
            for (uint32_t i = before; i < before + added; ++i)
                HandleClose(list[i]);
            list.clear();
            break;
        }
        case 2: AvSetCamera(anyVec(), anyVec()); break;
        case 3:
            if (!cinematic)
                AvBeginCinematic();
            else
                AvRefreshViews();
            cinematic = !cinematic;
            break;
        case 4:
            if (random() % 2) {
                AvSuspendViews();
                ++suspended;
            } else if (suspended) {
                AvResumeViews();
                --suspended;
            }
            break;
        case 5: AvShadowSetLevel(int32_t(random() % 9) - 2), AvGetPreference(0); break;
        case 6: {
            const AgentId id = anyId();
            if (!AvManagerFindView(id)) {
                auto * view = new CDrawnView(id, drawn);
                view->position = anyVec();
                // The manager keeps a view it accepts. One it refuses, as for an id out of range,
                // still belongs to the caller.
                if (!AvManagerRegisterView(view))
                    delete view;
            }
            break;
        }
        case 7:
            if (CAgentView * view = AvManagerFindView(anyId()))
                AvManagerDestroyView(view);
            break;
        case 8: AvSetPlayerAgent(anyId()), AvSetObservedAgent(anyId()); break;
        default:
            // One call in ten comes here and one in a hundred of those restarts, so about 50
            // restarts fall within the 50000 calls.
            if (random() % 100 == 0) {
                AvShutdown();
                EXPECT_EQ(AvManagerViewCount(), 0u);
                AvInitialize();
                // A fresh start has no open suspension or cinematic, so the test's own books start
                // again too.
                suspended = 0;
                cinematic = false;
            }
            break;
        }
    }
    if (cinematic)
        AvRefreshViews();
    for (; suspended > 0; --suspended)
        AvResumeViews();
    AvShadowSetLevel(0);
}

} // namespace

namespace {

std::vector<std::pair<uint32_t, uintptr_t>> g_notices;

void KeepNotice(uint32_t message, const void * record) {
    // The agent id travels in the pointer itself, so the pointer is kept as a number and not read
    // through.
    g_notices.emplace_back(message, reinterpret_cast<uintptr_t>(record));
}

// The player agent from the server: told to the UI with the agent; ids at or above the limit refused.
TEST_F(AvApiFixture, PlayerAgentIsBroadcastAndHugeIdsRefused) {
    HGrModel drawn = Model({Triangle(0, 0, 10)});
    ASSERT_TRUE(AvManagerRegisterView(new CDrawnView(12, drawn)));
    FrTestSetBroadcastHook(KeepNotice);
    g_notices.clear();
    AvSetPlayerAgent(12);
    EXPECT_EQ(AvManagerGetPlayerAgent(), 12u);
    for (uint32_t huge : {AG_AGENT_ID_LIMIT, AG_AGENT_ID_LIMIT + 1, 0xFFFFFFFFu})
        AvSetPlayerAgent(huge);
    EXPECT_EQ(AvManagerGetPlayerAgent(), 12u);
    // One notice in all: the three refused ids neither change the player agent nor tell the UI.
    EXPECT_EQ(g_notices, (std::vector<std::pair<uint32_t, uintptr_t>>{{UI_MSG_PLAYER_AGENT_CHANGED, 12}}));
    // The fixture's destructor does not take this hook off, so the test does.
    FrTestSetBroadcastHook(nullptr);
}

} // namespace
