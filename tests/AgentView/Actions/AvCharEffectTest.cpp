// Character effects on real views of the generated fighter (known hit times) with the agent-view
// clock driven by the test: effects bound to an attack wait for its hit, the record changes when a
// value arrives and the view when the effect applies, the state byte, the knockdown's timing, the
// health numbers the windows are told of, and a long random run of every effect type.
#include "AgentView/Character/AvCharAnimFixture.h"
#include "AgentView/Av.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Actions/AvCharEffect.h"
#include "AgentView/AvRecords.h"
#include "Base/rtl/Rand.h"
#include "Engine/Frame/Frame.h"

#include "Support/TestLog.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The step for which the tests advance the agent-view clock. It is also the timing tolerance,
// because something due between two frames is only seen at the end of the frame that reaches it.
constexpr float    FRAME = 0.01f;
constexpr uint32_t SLOT_FALL = 56, SLOT_GET_UP = 58, TRIGGER_GET_UP = 19;
constexpr float    NAN_F = std::numeric_limits<float>::quiet_NaN();

// A notification with its words and the agent-view time it came at.
struct Post {
    // Holds a copy of the words, so checks made many frames later do not depend on the
    // broadcaster's record still existing.
    uint32_t              message;
    std::vector<uint32_t> words;
    double                at;
};
std::vector<Post> g_posts;
uint32_t          g_impacts;
double            g_impactAt;
uint32_t          g_impactFlags;
uint32_t          g_impactBy;

// The hook gets an untyped pointer, so the size to copy must come from the message id. A message
// that is not listed is ignored; to test a new one, add its size here, in whole 4-byte words,
// since the copy is stored as words.
void KeepBroadcast(uint32_t message, const void * record) {
    size_t size = 0;
    switch (message) {
    case UI_MSG_AGENT_DAMAGE_TAKEN:
    case UI_MSG_AGENT_DAMAGE_FLASH:
    case UI_MSG_AGENT_STATE_BYTE:
        size = 8;
        break;
    case UI_MSG_AGENT_FLOAT_VALUE:
        size = sizeof(AvFloatValueRecord);
        break;
    default:
        return;
    }
    // An 8-byte record becomes 2 words. The vector gets its full length here because the memcpy
    // below writes straight into its storage.
    Post post{message, std::vector<uint32_t>(size / 4), AvTriggersClock()};
    std::memcpy(post.words.data(), record, size);
    g_posts.push_back(std::move(post));
}

// Counts the impacts but keeps the details of the last one only. Scene resets just the count, so
// read the time, flags and attacker after checking that g_impacts is not 0.
void KeepImpact(CCharView * attacker, uint32_t, uint32_t flags, uint32_t) {
    ++g_impacts;
    g_impactAt = AvTriggersClock();
    g_impactFlags = flags;
    g_impactBy = attacker->agent;
}

std::vector<Post> PostsOf(uint32_t message) {
    std::vector<Post> out;
    for (const Post & p : g_posts)
        if (p.message == message)
            out.push_back(p);
    return out;
}

// Turns an expected record into the form KeepBroadcast stores, so one comparison covers all its
// fields bit for bit.
std::vector<uint32_t> Words(const AvFloatValueRecord & record) {
    std::vector<uint32_t> out(sizeof record / 4);
    std::memcpy(out.data(), &record, sizeof record);
    return out;
}

} // namespace

// SetUp installs the hooks and loads the model but makes no views. A test calls Scene for the
// usual pair, or makes its own views as the random run does, and TearDown then checks that no
// action or effect record is left.
class AvCharEffectTest : public CAvCharAnimFixture {
protected:
    static constexpr AgentId FIGHTER = 70, TARGET = 71;
    void SetUp() override {
        CAvCharAnimFixture::SetUp();
        AvCharInitialize();
        // Value-initialised, so every hook but showImpact stays null.
        AvCharActionHooks hooks{};
        hooks.showImpact = KeepImpact;
        AvCharSetActionHooks(hooks);
        FrTestSetBroadcastHook(KeepBroadcast);
        g_posts.clear();
        g_impacts = 0;
        LoadModel("char_anim_fighter");
    }
    void TearDown() override {
        // The shutdown below ends the views, so the fixture's list of plain pointers is emptied
        // first and none of them is left dangling.
        m_views.clear();
        AvCharShutdown();
        // Counted after the shutdown, so an action or effect that was still queued at the end of a
        // test must have been freed by then.
        EXPECT_EQ(AvActionRecordsLive(), 0u);
        EXPECT_EQ(AvEffectRecordsLive(), 0u);
        // These hooks point at functions of this file that write its globals, so they are taken
        // out before another test runs.
        FrTestSetBroadcastHook(nullptr);
        AvCharSetActionHooks({});
        CAvCharAnimFixture::TearDown();
    }
    // A fresh fighter and target; the target's health has 100 points.
    void Scene() {
        // Walks a copy of the list, so that Remove can take views out of m_views during the loop.
        for (CCharView * view : std::vector<CCharView *>(m_views))
            Remove(view);
        AvTriggersReset();
        // The numbers float only within range of the camera, which the agent view keeps from
        // whatever set it last: look at the views from nearby.
        AvSetCamera({0.0f, -300.0f, -200.0f}, {0.0f, 0.0f, 0.0f});
        g_posts.clear();
        g_impacts = 0;
        m_fighter = View(FIGHTER);
        m_target = View(TARGET);
        // With a duration of 1.0 a plain attack hits 0.5 s after it starts, the time the cases
        // below expect.
        m_fighter->SetAttackTiming(1.0f, 1.0f);
        for (CCharView * view : {m_fighter, m_target}) {
            // The same two agent ids are used for scene after scene, and a record can exist
            // without a view, so values from an earlier case are cleared here.
            AvCharResetCharData(view->shared);
            view->shared->bars[1].max = 100;
            // The shared record changes when a value arrives, the view's own copy when the effect
            // applies. Both must start equal, or a difference between them would prove nothing
            // about a waiting effect.
            view->data = *view->shared;
            Step(view);
        }
    }
    // Counts the effects waiting on this view. ListNext starts at the head when given null and
    // returns null after the last entry.
    size_t Queued(const CCharView * view) const {
        size_t n = 0;
        for (auto * e = ListNext(&view->effects, nullptr); e; e = ListNext(&view->effects, e))
            ++n;
        return n;
    }
    CCharView * m_fighter = nullptr;
    CCharView * m_target = nullptr;
};

// The effects' edge cases, each on a fresh scene from its own clock, in frames of 10 ms.
TEST_F(AvCharEffectTest, BindingOrderRecordAndViewStateByteAndKnockdown) {
    // The queue function runs once, before the first frame, and check runs after about 2 s of
    // frames. The lambdas reach the views through the fixture's members, so they see the pair that
    // Scene made for their own case.
    struct Case {
        const char *          what;
        std::function<void()> queue;
        // Each frame, with the seconds since the queueing.
        std::function<void(double)> frame;
        std::function<void()> check;
    };
    double start = 0.0;
    // Accepts the frame that first reaches the wanted time, with 0.1 ms of slack for rounding: for
    // 0.5 s, from 0.4999 to 0.5101 s after the start.
    auto near = [&](double at, double after) {
        return at >= start + after - 1e-4 && at <= start + after + FRAME + 1e-4;
    };
    // The clock when the view's health first moved; negative while it has not.
    double dropAt = -1.0;
    // Each change of the target's slot with the clock at which it was seen.
    std::vector<std::pair<double, int32_t>> slots;
    const Case cases[] = {
        {"a damage bound to the attack waits with what is behind it for trigger 6",
         [&] {
             // Makes the target the own character. With neither side the own character nothing
             // would be posted, and the check on the damage message would fail.
             m_target->viewFlags |= AV_CHAR_OWN;
             // The order matters: action 3 clears the binding and action 0 then sets it to the
             // fighter's hit, so the damage sent next is bound to that hit. Effect 4 has to wait
             // behind the damage in the target's queue.
             AvCharAction3(FIGHTER, TARGET, 0);
             AvCharAction0(FIGHTER);
             AvCharSetBarValue(TARGET, FIGHTER, -0.3f, 0, 0);
             AvCharEffect4(TARGET, 5);
             EXPECT_FLOAT_EQ(m_target->shared->bars[1].value, 0.7f);
         },
         [&](double t) {
             const float shown = m_target->data.bars[1].value;
             // The first frame in which the view differs from full health is the one in which the
             // damage applied. The queue must be empty by then, which shows that effect 4 went in
             // the same frame.
             if (dropAt < 0.0 && shown != 1.0f) {
                 dropAt = AvTriggersClock();
                 EXPECT_FLOAT_EQ(shown, 0.7f) << t;
                 EXPECT_EQ(Queued(m_target), 0u);
             }
             if (dropAt < 0.0) {
                 EXPECT_EQ(Queued(m_target), 2u) << t;
             }
         },
         [&] {
             EXPECT_TRUE(near(dropAt, 0.5)) << dropAt;
             const std::vector<Post> taken = PostsOf(UI_MSG_AGENT_DAMAGE_TAKEN);
             ASSERT_EQ(taken.size(), 1u);
             // 0.3 of 100 points gives 30.
             EXPECT_EQ(taken[0].words, (std::vector<uint32_t>{30, 0}));
             EXPECT_EQ(taken[0].at, dropAt);
             EXPECT_EQ(g_impacts, 1u);
             EXPECT_EQ(g_impactAt, dropAt);
         }},
        {"a heal of 0 points posts no damage message",
         [&] {
             m_target->viewFlags |= AV_CHAR_OWN;
             // Record and view are set together, so the small heal is the only change. 0.004 of
             // 100 points is 0.4, which rounds to 0 points, yet the bar itself still rises to
             // 0.504.
             m_target->shared->bars[1].value = m_target->data.bars[1].value = 0.5f;
             AvCharQueueBarChange(TARGET, FIGHTER, 1, 0.004f, 0, 0);
         },
         nullptr,
         [&] {
             EXPECT_TRUE(PostsOf(UI_MSG_AGENT_DAMAGE_TAKEN).empty());
             EXPECT_FLOAT_EQ(m_target->data.bars[1].value, 0.504f);
         }},
        {"the record changes on arrival, the view on application",
         [&] {
             AvCharQueueBarChange(TARGET, 0, 0, -0.25f, 0, AV_BAR_CHANGE_NO_NUMBER);
             AvCharEffect12(TARGET, 1, 0.6f, 0.0f);
             AvCharEffect15(TARGET, 0, 0.125f);
             // Setting the allegiance is queued like the three changes above it, which makes the
             // four waiting effects counted below; the view keeps allegiance 1 until its effect
             // applies.
             AvCharViewSetAllegiance(AvManagerFindCharView(TARGET), 3);
             EXPECT_EQ(m_target->allegiance, 1u);
             EXPECT_FLOAT_EQ(m_target->shared->bars[0].value, 0.75f);
             EXPECT_FLOAT_EQ(m_target->shared->bars[1].cap, 0.6f);
             EXPECT_FLOAT_EQ(m_target->shared->bars[0].valueRate, 0.125f);
             EXPECT_FLOAT_EQ(m_target->data.bars[0].value, 1.0f);
             EXPECT_FLOAT_EQ(m_target->data.bars[1].cap, 1.0f);
             EXPECT_FLOAT_EQ(m_target->data.bars[0].valueRate, 0.0f);
             EXPECT_EQ(Queued(m_target), 4u);
         },
         nullptr,
         [&] {
             EXPECT_EQ(Queued(m_target), 0u);
             EXPECT_EQ(m_target->allegiance, 3u);
             EXPECT_FLOAT_EQ(m_target->data.bars[1].cap, 0.6f);
             EXPECT_FLOAT_EQ(m_target->data.bars[0].valueRate, 0.125f);
             // Asks that view and record agree, not that either is still 0.75, as the bar has had
             // a rate of 0.125 since the effect applied.
             EXPECT_FLOAT_EQ(m_target->data.bars[0].value, m_target->shared->bars[0].value);
         }},
        {"state 0 replaces a pending state effect and posts at once",
         [&] {
             AvCharAction3(FIGHTER, TARGET, 0);
             AvCharAction0(FIGHTER);
             AvCharEffect3(TARGET, 5);
             ASSERT_EQ(Queued(m_target), 1u);
             // The effect with state 5 is still waiting for the hit. State 0 removes it and posts
             // without a frame in between, so both can be checked right here.
             AvCharEffect3(TARGET, 0);
             EXPECT_EQ(Queued(m_target), 0u);
             const std::vector<Post> posted = PostsOf(UI_MSG_AGENT_STATE_BYTE);
             ASSERT_EQ(posted.size(), 1u);
             EXPECT_EQ(posted[0].words, (std::vector<uint32_t>{TARGET, 0}));
         },
         nullptr,
         [&] {
             // The attack's hit at 0.5 s has passed by now. A second post would mean that the
             // replaced state 5 had still been applied.
             EXPECT_EQ(PostsOf(UI_MSG_AGENT_STATE_BYTE).size(), 1u);
             EXPECT_EQ(m_target->stateByte, 0u);
         }},
        {"a knockdown of 0.4 s fits the 0.5 s fall and get-up into 0.2 s each",
         [&] { AvCharEffect19(TARGET, 0.4f); },
         [&](double) {
             if (slots.empty() || slots.back().second != m_target->slot)
                 slots.push_back({AvTriggersClock(), m_target->slot});
             // True only in the frame in which the fall began, because the last change was stored
             // with this same clock value. The scale and the trigger are checked just then.
             if (m_target->slot == int32_t(SLOT_FALL) && slots.back().first == AvTriggersClock()) {
                 // Half of 0.4 s is 0.2 s for each part, and a sequence of 0.5 s must play at 0.5
                 // / 0.2 = 2.5 times its speed to fit.
                 EXPECT_FLOAT_EQ(m_target->timeScale, 2.5f);
                 const auto pending = Pending(m_target, TRIGGER_GET_UP);
                 ASSERT_EQ(pending.size(), 1u);
                 EXPECT_NEAR(pending[0]->due, AvTriggersClock() + 0.2, 1e-5);
                 // The trigger's parameter carries the get-up's length as the bits of a float.
                 EXPECT_FLOAT_EQ(std::bit_cast<float>(pending[0]->param), 0.2f);
             }
         },
         [&] {
             ASSERT_GE(slots.size(), 2u);
             auto fall = std::find_if(slots.begin(), slots.end(), [](auto & s) { return s.second == int32_t(SLOT_FALL); });
             auto up = std::find_if(slots.begin(), slots.end(), [](auto & s) { return s.second == int32_t(SLOT_GET_UP); });
             ASSERT_NE(fall, slots.end());
             ASSERT_NE(up, slots.end());
             EXPECT_NEAR(up->first - fall->first, 0.2, FRAME + 1e-4);
         }},
        {"a knockdown time that is not a number plays both at their own length",
         [&] { AvCharEffect19(TARGET, NAN_F); },
         [&](double) {
             if (slots.empty() || slots.back().second != m_target->slot)
                 slots.push_back({AvTriggersClock(), m_target->slot});
         },
         [&] {
             auto fall = std::find_if(slots.begin(), slots.end(), [](auto & s) { return s.second == int32_t(SLOT_FALL); });
             auto up = std::find_if(slots.begin(), slots.end(), [](auto & s) { return s.second == int32_t(SLOT_GET_UP); });
             ASSERT_NE(fall, slots.end());
             ASSERT_NE(up, slots.end());
             // Without a usable time nothing is scaled, so the get-up follows after the fall's
             // full 0.5 s.
             EXPECT_NEAR(up->first - fall->first, 0.5, FRAME + 1e-4);
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        Scene();
        dropAt = -1.0;
        slots.clear();
        // What is queued now first runs in the next frame, so times are measured from the clock
        // that frame will show. It must be set before the queue function runs.
        start = AvTriggersClock() + FRAME;
        c.queue();
        // Two seconds cover the longest case, the unscaled fall and get-up of 0.5 s each, as well
        // as the attack's hit at 0.5 s.
        for (double t = 0.0; t < 2.0; t += FRAME) {
            Frame(FRAME);
            // Some cases pass null here, and calling an empty std::function would throw.
            if (c.frame)
                c.frame(t);
        }
        c.check();
    }
}

// One attack's hit applies the target's effects up to its own: a damage bound to a slower attack
// goes with them, marked when a knockdown lies between (the impact then shows that one follows).
TEST_F(AvCharEffectTest, AHitAppliesUpToItsEffectAndMarksADamageBeforeAKnockdown) {
    constexpr AgentId SLOW = 72;
    Scene();
    View(SLOW)->SetAttackTiming(1.0f, 1.0f);
    // Half the duration brings the hit to 0.25 s, ahead of the slow attack's at 0.5 s.
    m_fighter->SetAttackTiming(0.5f, 1.0f);
    // The binding is one value shared by all characters, so an effect belongs to whichever binder
    // was queued last. Moving any of the calls below changes which hit each effect waits for.
    AvCharAction3(SLOW, TARGET, 0);
    AvCharAction0(SLOW);
    AvCharSetBarValue(TARGET, SLOW, -0.1f, 0, 0);  // bound to the slow attack
    AvCharAction3(FIGHTER, TARGET, 0);              // the binding is cleared
    AvCharEffect19(TARGET, 0.4f);                   // unbound, held behind the damage
    AvCharAction0(FIGHTER);
    AvCharEffect4(TARGET, 3);                       // bound to the fast attack
    ASSERT_EQ(Queued(m_target), 3u);
    const double start = AvTriggersClock() + FRAME;
    while (Queued(m_target))
        Frame(FRAME);
    // All three effects went at the fast hit. Had the damage waited for its own attack, this would
    // be 0.5 s.
    EXPECT_NEAR(AvTriggersClock(), start + 0.25, FRAME + 1e-4);
    EXPECT_EQ(g_impacts, 1u);
    // The impact is credited to the slow attacker, the damage's source, although the other
    // fighter's hit released it.
    EXPECT_EQ(g_impactBy, SLOW);
    // The damage was sent with flags 0, so this mark was added because of the knockdown queued
    // behind it.
    EXPECT_EQ(g_impactFlags, AV_DAMAGE_KNOCKDOWN);
    EXPECT_EQ(m_target->slot, int32_t(SLOT_FALL));
}

// The numbers shown for a heal, for damage taken by the own character and for damage the own
// character dealt to an enemy: their colours, and the damage message only for damage taken.
TEST_F(AvCharEffectTest, HealthChangesTellTheWindowsTheirColours) {
    struct Case {
        const char * what;
        bool         ownTarget;  // else the fighter, the source, is the own character
        uint32_t     allegiance;
        float        delta;
        bool         barChange;  // effect 11, else effect 2
        uint32_t     color;
        std::vector<uint32_t> taken;  // empty: none posted
    };
    // The last two rows differ in allegiance alone: hitting a target of allegiance 3 gives the
    // enemy colour and no damage message, while allegiance 1 gives the damage colour and a message
    // of 25 points.
    const Case cases[] = {
        {"a heal", true, 1, 0.25f, true, AV_CHAR_COLOR_HEAL, {}},
        {"damage taken", true, 1, -0.25f, false, AV_CHAR_COLOR_DAMAGE, {25, 0}},
        {"damage taken as a bar change", true, 1, -0.1f, true, AV_CHAR_COLOR_DAMAGE, {10, 0}},
        {"damage dealt to an enemy", false, 3, -0.25f, false, AV_CHAR_COLOR_ENEMY, {}},
        {"damage dealt to a friend", false, 1, -0.25f, false, AV_CHAR_COLOR_DAMAGE, {25, 0}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        Scene();
        (c.ownTarget ? m_target : m_fighter)->viewFlags |= AV_CHAR_OWN;
        // Written straight to the view, since the setter would queue an effect of its own.
        m_target->allegiance = c.allegiance;
        // Starting at half leaves room both ways: a change of 0.25 ends at 0.75 or 0.25, with no
        // limit of the bar in reach.
        m_target->shared->bars[1].value = m_target->data.bars[1].value = 0.5f;
        if (c.barChange)
            AvCharQueueBarChange(TARGET, FIGHTER, 1, c.delta, 0, 0);
        else
            AvCharSetBarValue(TARGET, FIGHTER, c.delta, 0, 0);
        // One frame is enough, because no action is queued and the effect has nothing to wait for.
        Frame(FRAME);
        const std::vector<Post> taken = PostsOf(UI_MSG_AGENT_DAMAGE_TAKEN);
        if (c.taken.empty()) {
            EXPECT_TRUE(taken.empty());
        } else {
            ASSERT_EQ(taken.size(), 1u);
            EXPECT_EQ(taken[0].words, c.taken);
        }
        // The number keeps its sign: -0.25 gives -25, which the record's unsigned field holds as
        // 0xFFFFFFE7.
        const int32_t points = int32_t(std::lround(c.delta * 100.0f));
        const AvFloatValueRecord shown = {TARGET, uint32_t(points), nullptr, 0, 0, 0, 0, 0, c.color, FIGHTER};
        const std::vector<Post> floated = PostsOf(UI_MSG_AGENT_FLOAT_VALUE);
        ASSERT_EQ(floated.size(), 1u);
        EXPECT_EQ(floated[0].words, Words(shown));
        EXPECT_FLOAT_EQ(m_target->data.bars[1].value, 0.5f + c.delta);
    }
    // Neither side the own character: nothing is shown, the bar still moves.
    Scene();
    AvCharSetBarValue(TARGET, FIGHTER, -0.25f, 0, 0);
    Frame(FRAME);
    EXPECT_TRUE(g_posts.empty());
    EXPECT_FLOAT_EQ(m_target->data.bars[1].value, 0.75f);
}

// Values the server sends that no effect takes are refused with a line, and the record is kept.
TEST_F(AvCharEffectTest, ServerValuesThatFitNoEffectAreDropped) {
    Scene();
    CTestLogLines log;
    // Each of these four calls must leave one log line, no queued effect and an unchanged record.
    // The first is a rise sent through the call for damage; the third is a change that is not a
    // number.
    AvCharSetBarValue(TARGET, FIGHTER, 0.25f, 0, 0);
    AvCharQueueEnergyDelta(TARGET, 1, -0.5f);
    AvCharQueueBarChange(TARGET, FIGHTER, 1, NAN_F, 0, 0);
    AvCharEffect12(TARGET, 2, 0.5f, 0.0f);
    EXPECT_EQ(Queued(m_target), 0u);
    EXPECT_EQ(log.Lines().size(), 4u);
    EXPECT_FLOAT_EQ(m_target->shared->bars[1].value, 1.0f);
    EXPECT_FLOAT_EQ(m_target->shared->bars[0].value, 1.0f);
    // Without a view the record still takes what arrives, made when missing.
    constexpr AgentId ABSENT = 90;
    // The record made for the missing agent starts with a full bar, so a change of -0.5 leaves
    // 0.5.
    AvCharSetBarValue(ABSENT, FIGHTER, -0.5f, 0, 0);
    ASSERT_NE(AvCharFindCharData(ABSENT), nullptr);
    EXPECT_FLOAT_EQ(AvCharFindCharData(ABSENT)->bars[1].value, 0.5f);
}

// 100,000 random effects of every type, with actions and views removed and made again, deltas of
// both signs, huge and not-a-number values: nothing asserts, every queue empties on a flush.
TEST_F(AvCharEffectTest, RandomEffectsActionsAndRemovalsMutation) {
    const uint32_t seed = 0x186EFFEC;
    std::printf("mutation seed %#x\n", seed);
    std::mt19937 random(seed);
    // Seeds the engine's own generator too, so that random choices made inside the tested code
    // repeat along with the test's.
    RandSeed(seed, seed);
    constexpr AgentId FIRST = 70, COUNT = 6;
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    // One draw in ten each gives 0, an id without a view and an id at or past the limit; the other
    // seven give one of the six agents 70 to 75.
    auto agent = [&]() -> uint32_t {
        switch (pick(10)) {
        case 0: return 0;
        case 1: return 95;  // never has a view
        case 2: return AG_AGENT_ID_LIMIT + pick(3);
        default: return FIRST + pick(COUNT);
        }
    };
    // Half of the draws are special values; the rest run from -1 to 1 in steps of 0.001.
    auto value = [&]() -> float {
        switch (pick(8)) {
        case 0: return NAN_F;
        case 1: return 1e30f * (pick(2) ? 1.0f : -1.0f);
        case 2: return std::numeric_limits<float>::infinity();
        case 3: return 0.0f;
        default: return (float(pick(2001)) - 1000.0f) / 1000.0f;
        }
    };
    // Three draws in four are small, from 0 to 5, so that they often fit an index or a state; the
    // fourth is any 32-bit value.
    auto word = [&]() -> uint32_t { return pick(4) ? pick(6) : uint32_t(random()); };
    const AgPosition point = {{10.0f, 20.0f, 0, 0}};
    for (AgentId a = FIRST; a < FIRST + COUNT; ++a)
        View(a)->SetAttackTiming(0.5f, 1.0f);
    CTestLogLines log;
    size_t peak = 0;  // effects waiting at once: the run must reach the queues
    for (uint32_t i = 0; i < 100000; ++i) {
        peak = std::max(peak, AvEffectRecordsLive());
        const uint32_t g = agent();
        switch (pick(30)) {
        case 0: AvCharEffect0(g, word(), pick(2)); break;
        case 1: AvCharEffect1(g); break;
        case 2: AvCharSetBarValue(g, agent(), value(), word(), pick(2) ? 0 : 2); break;
        case 3: AvCharEffect3(g, word()); break;
        case 4: AvCharEffect4(g, word()); break;
        case 5: AvCharEffect5(g, word(), word()); break;
        case 6: AvCharEffect6(g, word()); break;
        case 7: AvCharEffect7(g, agent(), word()); break;
        case 8: AvCharEffect9(g, agent(), word()); break;
        case 9: AvCharEffect10(&point, word(), word(), word(), word()); break;
        case 10: AvCharQueueBarChange(g, agent(), word(), value(), 0, word()); break;
        case 11: AvCharEffect12(g, word(), value(), value()); break;
        case 12: AvCharEffect13(g, 0, word()); break;
        case 13: AvCharEffect14(g, word(), pick(2) ? word() : uint32_t(random())); break;
        case 14: AvCharEffect15(g, word(), value()); break;
        case 15: AvCharQueueEnergyDelta(g, word(), value()); break;
        case 16: AvCharEffect17(g, pick(2) ? 0x10 : uint32_t(random())); break;
        case 17: AvCharEffect18(g, pick(2) ? 0x10 : uint32_t(random())); break;
        case 18: AvCharEffect19(g, value()); break;
        // Queues an attack with its binder, so that effects drawn later are bound to a hit and
        // pile up behind it.
        case 19:
        case 20:
            AvCharAction3(g, agent(), 0);
            AvCharAction0(g);
            break;
        case 21: AvCharAction1(g); break;
        case 22: AvCharQueueGadgetAction(word(), word()); break;
        case 23: AvCharCompleteGadgetAction(word()); break;
        case 24:
            // About one step in 600 gets here. An agent that has a view loses it, possibly with
            // effects still waiting, and one without a view gets a new one.
            if (pick(20) == 0) {
                const AgentId a = FIRST + pick(COUNT);
                if (CCharView * view = AvCharFindView(a))
                    Remove(view);
                else
                    View(a)->SetAttackTiming(0.5f, 1.0f);
            }
            break;
        default:
            // Five of the 30 draws end up here and one in 50 of those runs a frame, so about 300
            // calls gather between frames. One frame in ten lasts a whole second.
            if (pick(50) == 0)
                Frame(pick(10) ? FRAME : 1.0f);
            break;
        }
    }
    // Guards the test itself: if nearly everything were refused, the queues would stay short and
    // the run would prove little.
    EXPECT_GT(peak, 50u);
    for (CCharView * view : m_views)
        view->ProcessTriggers();
    // The dummy view is not in m_views, but gadget actions wait on it, so it needs its own flush.
    AvCharGetDummyView()->ProcessTriggers();
    // Counted only after all views are flushed, since an effect on one view can be waiting for an
    // attack by another.
    for (CCharView * view : m_views)
        EXPECT_EQ(Queued(view), 0u) << view->agent;
    EXPECT_EQ(Queued(AvCharGetDummyView()), 0u);
}
