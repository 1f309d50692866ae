// Character actions on real views of the generated fighter (known hit times) with the agent-view
// clock driven by the test: attack and cast timing, the waiting queue's recovery and catch-up, the
// deferred callbacks, the binding each type leaves, the flush and a server burst.
#include "AvCharAnimFixture.h"
#include "AgentView/AvChar.h"
#include "AgentView/AvCharAction.h"
#include "AgentView/AvRecords.h"
#include "Engine/Frame/Frame.h"

#include "Support/TestLog.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t UI_MSG_AGENT_SKILL_DONE = 0x10000024;
constexpr uint32_t SLOT_READY = 35, SLOT_PRE_CAST = 36, SLOT_ATTACK = 41, SLOT_FLAGGED = 42;
constexpr float    FRAME = 0.01f;

// What the later modules would see, with the agent-view time.
struct Applied {
    uint32_t agent;
    uint32_t type;
    double   at;
};
std::vector<Applied>  g_applied;
std::vector<uint32_t> g_equipped;  // slot, item
std::vector<double>   g_skillDone;
uint32_t              g_callbacks;
double                g_callbackAt;

void KeepApplied(CCharView * view, IAgentView::ActionChar * action) {
    g_applied.push_back({view->agent, action->type, AvTriggersClock()});
}

void KeepEquip(CCharView *, uint32_t slot, uint32_t item) {
    g_equipped.push_back(slot);
    g_equipped.push_back(item);
}

void KeepBroadcast(uint32_t message, const void *) {
    if (message == UI_MSG_AGENT_SKILL_DONE)
        g_skillDone.push_back(AvTriggersClock());
}

void Callback() {
    ++g_callbacks;
    g_callbackAt = AvTriggersClock();
}

} // namespace

class AvCharActionTest : public CAvCharAnimFixture {
protected:
    static constexpr AgentId FIGHTER = 70, TARGET = 71;
    void SetUp() override {
        CAvCharAnimFixture::SetUp();
        AvCharInitialize();
        AvCharSetActionHooks({KeepApplied, nullptr, nullptr, nullptr, nullptr, KeepEquip, nullptr});
        FrTestSetBroadcastHook(KeepBroadcast);
        g_applied.clear();
        g_equipped.clear();
        g_skillDone.clear();
        g_callbacks = 0;
        LoadModel("char_anim_fighter");
    }
    void TearDown() override {
        // The module's shut-down takes every view with it.
        m_views.clear();
        AvCharShutdown();
        EXPECT_EQ(AvActionRecordsLive(), 0u);
        FrTestSetBroadcastHook(nullptr);
        AvCharSetActionHooks({});
        CAvCharAnimFixture::TearDown();
    }
    // One frame as the agent view runs it: the dummy view's actions, the triggers, the views'
    // update (their actions), then the animation step.
    void Frame(float elapsed) {
        AvCharActionsFrame();
        AvTriggersUpdate(elapsed);
        AvManagerUpdate(elapsed);
        for (CCharView * view : m_views)
            Step(view);
    }
    std::vector<Applied> AppliedOf(uint32_t type) const {
        std::vector<Applied> out;
        for (const Applied & a : g_applied)
            if (a.type == type)
                out.push_back(a);
        return out;
    }
};

// The Part's edge cases, each on a fresh fighter and target from clock 0, in frames of 10 ms:
// the slots played with their times and when the binders' effects applied.
TEST_F(AvCharActionTest, AttackAndCastTimingRecoveryAndCatchUp) {
    struct Seen {
        std::vector<std::pair<double, int32_t>> slots;  // each change
        CTestLogLines *                        log;
        double                                 start;  // the clock when the queue first ran
    };
    struct Case {
        const char * what;
        float        duration;    // the attack timing the server sent
        float        firstFrame;  // a long first frame makes the queue old
        std::function<void()> queue;
        std::function<void(const Seen &)> check;
    };
    // Within the frame that reaches the time after the start.
    double start = 0.0;
    auto near = [&](double at, double after) {
        return at >= start + after - 1e-4 && at <= start + after + FRAME + 1e-4;
    };
    const Case cases[] = {
        {"an attack's first-hit binder applies at trigger 6, (0.5 D - 0.1) + 0.1", 1.0f, FRAME,
         [] {
             AvCharAction3(FIGHTER, TARGET, 0);
             AvCharAction0(FIGHTER);
         },
         [&](const Seen & seen) {
             ASSERT_EQ(AppliedOf(0).size(), 1u);
             EXPECT_TRUE(near(AppliedOf(0)[0].at, 0.5)) << AppliedOf(0)[0].at;
             EXPECT_EQ(seen.slots.at(0).second, int32_t(SLOT_ATTACK));
         }},
        {"a flagged attack hits at 0.4 D in slot 42, its second hit 0.3 D later", 1.0f, FRAME,
         [] {
             AvCharFlagNextAttack(FIGHTER);
             AvCharAction3(FIGHTER, TARGET, 0);
             AvCharAction0(FIGHTER);
             AvCharAction1(FIGHTER);
         },
         [&](const Seen & seen) {
             const double d = 1.25;
             ASSERT_EQ(AppliedOf(0).size(), 1u);
             ASSERT_EQ(AppliedOf(1).size(), 1u);
             EXPECT_TRUE(near(AppliedOf(0)[0].at, 0.4 * d)) << AppliedOf(0)[0].at;
             EXPECT_TRUE(near(AppliedOf(1)[0].at, 0.4 * d + 0.3 * d)) << AppliedOf(1)[0].at;
             EXPECT_EQ(seen.slots.at(0).second, int32_t(SLOT_FLAGGED));
         }},
        {"an attack whose sequence hits early waits in the ready pose", 2.0f, FRAME,
         [] {
             AvCharAction3(FIGHTER, TARGET, 0);
             AvCharAction0(FIGHTER);
         },
         [&](const Seen & seen) {
             // Requested hit 1.0, the sequence's own 0.5: the attack starts 0.5 s later.
             ASSERT_GE(seen.slots.size(), 2u);
             EXPECT_EQ(seen.slots[0].second, int32_t(SLOT_READY));
             EXPECT_EQ(seen.slots[1].second, int32_t(SLOT_ATTACK));
             EXPECT_TRUE(near(seen.slots[1].first, 0.5)) << seen.slots[1].first;
             ASSERT_EQ(AppliedOf(0).size(), 1u);
             EXPECT_TRUE(near(AppliedOf(0)[0].at, 1.0)) << AppliedOf(0)[0].at;
         }},
        {"a cast below 0.1 s plays nothing and only schedules trigger 6", 1.0f, FRAME,
         [] {
             AvCharAction24(FIGHTER, 0.05f);
             AvCharAction25(FIGHTER, 0, 1);
             AvCharAction22(FIGHTER);
         },
         [&](const Seen & seen) {
             for (const auto & [at, played] : seen.slots)
                 EXPECT_LT(played, int32_t(SLOT_PRE_CAST)) << at;
             ASSERT_EQ(AppliedOf(22).size(), 1u);
             EXPECT_TRUE(near(AppliedOf(22)[0].at, 0.05)) << AppliedOf(22)[0].at;
             ASSERT_EQ(g_skillDone.size(), 1u);
         }},
        {"a queue waiting for a lost trigger resumes after 6 s", 100.0f, FRAME,
         [] {
             AvCharAction3(FIGHTER, TARGET, 0);  // its hit is 50 s away
             AvCharAction0(FIGHTER);
             AvCharAction24(FIGHTER, 0.5f);
             AvCharAction25(FIGHTER, 0, 1);
         },
         [&](const Seen & seen) {
             const auto cast = std::find_if(seen.slots.begin(), seen.slots.end(),
                                            [](const auto & s) { return s.second == int32_t(SLOT_PRE_CAST); });
             ASSERT_NE(cast, seen.slots.end());
             // Queued at clock 0.
             EXPECT_GT(cast->first, 6.0);
             EXPECT_LE(cast->first, 6.0 + 2 * FRAME);
             EXPECT_TRUE(seen.log->Has("ActionChar queue congestion"));
         }},
        {"a queue whose oldest action is 2 s old runs everything at once", 1.0f, 2.5f,
         [] {
             for (int i = 0; i < 2; ++i) {
                 AvCharAction3(FIGHTER, TARGET, 0);
                 AvCharAction0(FIGHTER);
             }
         },
         [&](const Seen &) {
             // The first attack's triggers fire early for the second; that one waits its hit.
             ASSERT_EQ(AppliedOf(0).size(), 2u);
             EXPECT_EQ(AppliedOf(0)[0].at, 2.5);
             EXPECT_TRUE(near(AppliedOf(0)[1].at, 0.5)) << AppliedOf(0)[1].at;
         }},
        {"below 2 s the frame runs the queue once", 1.0f, 1.9f,
         [] {
             for (int i = 0; i < 2; ++i) {
                 AvCharAction3(FIGHTER, TARGET, 0);
                 AvCharAction0(FIGHTER);
             }
         },
         [&](const Seen &) {
             ASSERT_EQ(AppliedOf(0).size(), 2u);
             EXPECT_TRUE(near(AppliedOf(0)[0].at, 0.5)) << AppliedOf(0)[0].at;
         }},
        {"a callback waits for the actions queued before it", 1.0f, FRAME,
         [] {
             AvCharAction3(FIGHTER, TARGET, 0);
             AvCharAction0(FIGHTER);
             AvCharQueueCallback(Callback);
             EXPECT_EQ(g_callbacks, 0u);
         },
         [&](const Seen &) {
             EXPECT_EQ(g_callbacks, 1u);
             EXPECT_TRUE(near(g_callbackAt, 0.5)) << g_callbackAt;
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        for (CCharView * view : std::vector<CCharView *>(m_views))
            Remove(view);
        AvTriggersReset();
        g_applied.clear();
        g_skillDone.clear();
        g_callbacks = 0;
        CCharView * fighter = View(FIGHTER);
        View(TARGET);
        fighter->SetAttackTiming(c.duration, 1.0f);
        Step(fighter);
        CTestLogLines log;
        Seen seen{{}, &log, AvTriggersClock() + c.firstFrame};
        start = seen.start;
        int32_t slot = fighter->slot;
        c.queue();
        for (float t = 0.0f; t < 7.0f;) {
            const float step = t == 0.0f ? c.firstFrame : FRAME;
            Frame(step);
            t += step;
            if (fighter->slot != slot)
                seen.slots.push_back({AvTriggersClock(), slot = fighter->slot});
        }
        c.check(seen);
    }
    // With nothing queued anywhere, a callback runs at once.
    g_callbacks = 0;
    AvCharQueueCallback(Callback);
    EXPECT_EQ(g_callbacks, 1u);
}
