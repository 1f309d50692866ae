// Tests of the Actions folder: character actions (attacks, casts, emotes), their triggers and
// the effects they apply.
// Character actions on real views of the generated fighter (known hit times) with the agent-view
// clock driven by the test: attack and cast timing, the waiting queue's recovery and catch-up, the
// deferred callbacks, the binding each type leaves, the flush and a server burst.
#include "AgentView/Character/AvCharAnimFixture.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/AvRecords.h"
#include "Engine/Frame/Frame.h"

#include "Support/TestLog.h"

#include <algorithm>
#include <bit>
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
    std::vector<Applied> AppliedOf(uint32_t type) const {
        std::vector<Applied> out;
        for (const Applied & a : g_applied)
            if (a.type == type)
                out.push_back(a);
        return out;
    }
};

// The action timing's edge cases, each on a fresh fighter and target from clock 0, in frames of 10 ms:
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

// Each type queued after a binder of another character: the binding set to the new action, its
// agent cleared, or left to the binder.
TEST_F(AvCharActionTest, EachTypeSetsClearsOrKeepsTheBinding) {
    View(FIGHTER);
    View(TARGET);
    enum Effect { SET, CLEAR, KEEP };
    struct Row {
        uint32_t type;
        Effect   effect;
        std::function<void()> queue;
    };
    constexpr AgentId A = FIGHTER;
    const AgPosition point = {{10.0f, 20.0f, 0, 0}};
    const Row rows[] = {
        {0, SET, [] { AvCharAction0(A); }},
        {1, SET, [] { AvCharAction1(A); }},
        {2, KEEP, [] { AvCharAction2(A); }},
        {3, CLEAR, [] { AvCharAction3(A, TARGET, 0); }},
        {5, CLEAR, [] { AvCharAction5(A, 0x1234, 0, 0); }},
        {6, CLEAR, [] { AvCharAction6(A, 1, 1); }},
        {7, CLEAR, [] { AvCharAction7(A, 1, 4); }},
        {8, CLEAR, [] { AvCharAction8(A, 1, 2); }},
        {9, CLEAR, [] { AvCharAction9(A, 0, 5); }},
        {11, SET, [&point] { AvCharAction11(A, &point, 3, std::bit_cast<uint32_t>(0.5f), 1, 0); }},
        {12, SET, [] { AvCharAction12(A, 3, 4); }},
        {13, CLEAR, [] { AvCharAction13(A, 9); }},
        {15, CLEAR, [] { AvCharAction15(A); }},
        {17, SET, [] { AvCharAction17(A); }},
        {18, SET, [] { AvCharAction18(A); }},
        {19, KEEP, [] { AvCharAction19(A); }},
        {21, CLEAR, [] { AvCharAction21(A, TARGET, 1); }},
        {22, SET, [] { AvCharAction22(A); }},
        {23, KEEP, [] { AvCharAction23(A); }},
        {24, KEEP, [] { AvCharAction24(A, 1.0f); }},
        {25, CLEAR, [] { AvCharAction25(A, TARGET, 1); }},
        {27, CLEAR, [] { AvCharAction27(A, 0); }},
    };
    for (const Row & row : rows) {
        AvCharAction0(TARGET);
        const size_t before = AvCharGlobalCount();
        row.queue();
        EXPECT_EQ(AvCharGlobalCount(), before + 1) << row.type;
        const AvCharBinding b = AvCharGetBinding();
        switch (row.effect) {
        case SET:
            EXPECT_EQ(b.agent, A) << row.type;
            EXPECT_EQ(b.type, row.type) << row.type;
            break;
        case CLEAR:
            EXPECT_EQ(b.agent, 0u) << row.type;
            EXPECT_EQ(b.type, 0u) << row.type;
            break;
        case KEEP:
            EXPECT_EQ(b.agent, TARGET) << row.type;
            EXPECT_EQ(b.type, 0u) << row.type;
            break;
        }
    }
    // Type 12 on the dummy view sets the type with no agent.
    AvCharAction0(TARGET);
    AvCharQueueGadgetAction(3, 4);
    EXPECT_EQ(AvCharGetBinding().agent, 0u);
    EXPECT_EQ(AvCharGetBinding().type, 12u);
}

// The flush leaves nothing behind: the queue, the in-progress list and the triggers are empty,
// triggers that fire on a flush fired (the binders' effects applied, alert stance left) and the
// others cancelled, callbacks behind the view's actions ran once, and the global queue holds none
// of its records. A burst of attacks needs more than 100 rounds: the rest goes unrun.
TEST_F(AvCharActionTest, TheFlushEndsEverythingAlsoAfterABurst) {
    struct Case {
        const char * what;
        uint32_t     pairs;  // attacks each with its binder
        bool         cut;    // past the flush's 100 rounds
    };
    const Case cases[] = {{"a plain flush", 1, false}, {"a burst of 300 attacks", 300, true}};
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        CCharView * fighter = View(FIGHTER);
        fighter->SetAttackTiming(1.0f, 1.0f);
        g_applied.clear();
        g_callbacks = 0;
        for (uint32_t i = 0; i < c.pairs; ++i) {
            AvCharAction3(FIGHTER, 0, 0);
            AvCharAction0(FIGHTER);
            AvCharAction1(FIGHTER);
        }
        AvCharAction9(FIGHTER, 1, 77);
        AvCharQueueCallback(Callback);
        Frame(FRAME);
        ASSERT_TRUE(fighter->animState & AV_ANIM_WAITS);
        ASSERT_TRUE(fighter->viewFlags & AV_CHAR_ALERT);
        CTestLogLines log;
        fighter->ProcessTriggers();
        EXPECT_TRUE(fighter->actions.Empty());
        EXPECT_TRUE(fighter->inProgress.Empty());
        EXPECT_TRUE(fighter->triggers.Empty());
        EXPECT_FALSE(fighter->viewFlags & AV_CHAR_ALERT);
        EXPECT_EQ(AvCharGlobalCount(), 0u);
        EXPECT_EQ(g_callbacks, 1u);
        EXPECT_EQ(AvActionRecordsLive(), 0u);
        EXPECT_EQ(log.Has("flush left actions"), c.cut);
        if (c.cut) {
            EXPECT_LT(AppliedOf(0).size(), size_t(c.pairs));
        } else {
            EXPECT_EQ(AppliedOf(0).size(), 1u);
            EXPECT_EQ(AppliedOf(1).size(), 1u);
        }
        Remove(fighter);
    }
}

// 5,000 equips and unequips in one frame from the server: 500 a frame, in order, one line a frame.
TEST_F(AvCharActionTest, ABurstRunsOverFramesInOrder) {
    CCharView * fighter = View(FIGHTER);
    constexpr uint32_t COUNT = 5000;
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < COUNT; ++i) {
        if (i % 2) {
            AvCharAction27(FIGHTER, i % 9);
            expected.insert(expected.end(), {i % 9, 0});
        } else {
            AvCharAction9(FIGHTER, i % 9, i + 1);
            expected.insert(expected.end(), {i % 9, i + 1});
        }
    }
    CTestLogLines log;
    for (uint32_t frame = 1; frame <= 10; ++frame) {
        Frame(FRAME);
        EXPECT_EQ(g_equipped.size(), 2 * 500 * size_t(frame)) << frame;
    }
    EXPECT_EQ(g_equipped, expected);
    EXPECT_TRUE(fighter->actions.Empty());
    EXPECT_EQ(log.Lines().size(), 9u);
}

// The dummy view's gadget actions wait in progress until their gadget completes them, the most
// recent of the key first.
TEST_F(AvCharActionTest, GadgetActionsCompleteOnTheDummyView) {
    CCharView * dummy = AvCharGetDummyView();
    AvCharQueueGadgetAction(5, 1);
    AvCharQueueGadgetAction(6, 2);
    AvCharQueueGadgetAction(5, 3);
    Frame(FRAME);
    EXPECT_TRUE(dummy->actions.Empty());
    EXPECT_EQ(AvCharGlobalCount(), 0u);
    AvCharCompleteGadgetAction(5);
    ASSERT_EQ(g_applied.size(), 1u);
    EXPECT_EQ(g_applied[0].agent, 0u);
    auto * left = static_cast<IAgentView::ActionChar *>(ListNext(&dummy->inProgress, nullptr));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->params[1], 1u);
    AvCharCompleteGadgetAction(7);
    EXPECT_EQ(g_applied.size(), 1u);
}
