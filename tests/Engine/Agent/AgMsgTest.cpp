// The agent messages through their registered handlers: clock-rate control with messages 12
// and 13, the server time and clock set, creations, checks, driven display copies and tracks.
#include "AgTestKind.h"
#include "Net/Msg/Msg.h"
#include "Support/TestLog.h"

#include "Engine/Agent/AgMap.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

std::vector<uint32_t> g_sent;

void RecordSent(uint32_t code) {
    g_sent.push_back(code);
}

uint32_t Bits(float value) {
    return std::bit_cast<uint32_t>(value);
}

class AgMsg : public CAgTest {
protected:
    AgMsg() {
        g_sent.clear();
        OpenMap(10000);
    }
    ~AgMsg() override {
        AgSetConnection(nullptr);
        AgDevSetSendHook(nullptr);
    }

    // Runs the handler of the record's code, as the message layer does.
    void Send(const std::vector<uint32_t> & record) {
        const MsgOutEntry * out = nullptr;
        const MsgInEntry * in = nullptr;
        size_t outCount = 0, inCount = 0;
        AgDevGetMessageTables(&out, &outCount, &in, &inCount);
        for (size_t i = 0; i < inCount; ++i) {
            if (in[i].format[0] == record[0]) {
                EXPECT_EQ(in[i].handler(record.data(), nullptr), 1);
                return;
            }
        }
        ADD_FAILURE() << "no handler for " << record[0];
    }

    // Message 33: a standing agent of kind 1 (moveEnd and the leg given when it moves).
    void Create33(AgentId id, float x, float y, uint32_t moveEnd = 0, float toX = 0, float toY = 0, float speed = 100) {
        const float vx = moveEnd ? (toX - x) : 0, vy = moveEnd ? (toY - y) : 0;
        const float length = std::hypot(vx, vy);
        const uint32_t goal[3] = {moveEnd ? Bits(toX) : Bits(INFINITY), moveEnd ? Bits(toY) : Bits(INFINITY), 0};
        Send({33, id, 7, 1, 0, Bits(x), Bits(y), 0, Bits(1.0f), Bits(0.0f), 1, Bits(speed), Bits(1.0f), Bits(20.0f), 0,
              Bits(10.0f), moveEnd, 0, AuthNow(), 0, Bits(length ? vx / length * speed : 0),
              Bits(length ? vy / length * speed : 0), goal[0], goal[1], 0, 0, goal[0], goal[1], 0});
    }

    static uint32_t AuthNow() { return AgGetContext()->tables[AG_CLOCK_AUTH].clock.now; }
    static uint32_t DisplayNow() { return AgGetContext()->tables[AG_CLOCK_DISPLAY].clock.now; }
    static CAgent * Auth(AgentId id) { return AgTableAgent(AG_CLOCK_AUTH, id); }
    static CAgent * Display(AgentId id) { return AgTableAgent(AG_CLOCK_DISPLAY, id); }

    // Frames of ms with the server's time arriving after each.
    void Run(uint32_t frames, int32_t ms, bool serverTime = true) {
        for (uint32_t i = 0; i < frames; ++i) {
            AgAdvanceTime(ms);
            if (serverTime)
                Send({31, uint32_t(ms)});
        }
    }

    static uint32_t Nodes() {
        uint32_t count = 0;
        for (const auto & block : AgGetContext()->tracker.blocks)
            count += block->count;
        return count;
    }
};

struct TimerProbe : CAgTimerObject {
    uint32_t fired = 0;
    void OnTimer() override { ++fired; }
};

} // namespace

TEST_F(AgMsg, FramesAreScaledByDriftAndBacklog) {
    AgAdvanceTime(16);
    EXPECT_EQ(DisplayNow(), 16u);
    // The server runs 300 ms ahead: the display clock runs at 33/32, the carry keeps every 32nd.
    Send({31, 316});
    EXPECT_EQ(AgGetContext()->drift, 300);
    Run(16, 16, false);
    EXPECT_EQ(DisplayNow(), 16u + 264u);

    struct Case {
        uint32_t backlogBefore;
        uint32_t ms;
        uint32_t scaled;
    };
    // 2250 ms of backlog: half speed; 3250 and more: the display clock stands.
    for (const Case c : {Case{2218, 32, 16}, Case{3218, 32, 0}, Case{90000, 32, 0}, Case{1000, 32, 32}}) {
        AgGetContext()->drift = 0;
        AgGetContext()->tracker.carry = 0;
        AgGetContext()->backlog = c.backlogBefore;
        const uint32_t before = DisplayNow();
        AgAdvanceTime(int32_t(c.ms));
        EXPECT_EQ(DisplayNow() - before, c.scaled) << c.backlogBefore;
    }
}

TEST_F(AgMsg, StalledServerTimeSendsTwelveOnceThenThirteenOnce) {
    AgDevSetSendHook(RecordSent);
    // Without a connection nothing goes out.
    Run(11, 125, false);
    EXPECT_TRUE(g_sent.empty());
    Send({31, 0});
    EXPECT_EQ(AgGetContext()->backlog, 0u);
    AgAdvanceTime(0);  // 13 would go out here
    AgSetConnection(reinterpret_cast<CMsgConn *>(1));
    Run(9, 125, false);
    EXPECT_TRUE(g_sent.empty());
    Run(1, 125, false);  // 1250 ms
    EXPECT_EQ(g_sent, std::vector<uint32_t>{12});
    Run(30, 125, false);
    EXPECT_EQ(g_sent, std::vector<uint32_t>{12});
    Send({31, 0});
    Run(3, 16, false);
    EXPECT_EQ(g_sent, (std::vector<uint32_t>{12, 13}));
}

TEST_F(AgMsg, ServerTimeBringsTheDisplayClockRound) {
    // Exactly 1000 ms behind is left to rate control; more jumps.
    Send({31, 1000});
    EXPECT_EQ(DisplayNow(), 0u);
    EXPECT_EQ(AgGetContext()->drift, 1000);
    Send({31, 1});
    EXPECT_EQ(DisplayNow(), 1001u);
    EXPECT_EQ(AgGetContext()->drift, 0);

    // A display lead of 10,001 ms fires every pending display timer.
    TimerProbe probe;
    AgTimerRun(AG_CLOCK_DISPLAY, 11002);
    AgTimerScheduleDisplay(&probe, DisplayNow() + 500000);
    Send({31, 0});
    EXPECT_EQ(probe.fired, 1u);
    EXPECT_EQ(AgGetContext()->drift, 0);
    // The next server time finds the display clock far behind and brings it to the server's.
    Send({31, 0});
    EXPECT_EQ(DisplayNow(), AuthNow());

    // Clock set: both clocks take the time, timers keep their distance.
    AgTimerScheduleDisplay(&probe, DisplayNow() + 40);
    Send({32, 5000});
    EXPECT_EQ(AuthNow(), 5000u);
    EXPECT_EQ(DisplayNow(), 5000u);
    EXPECT_EQ(probe.Due(), 5040u);
    AgTimerUnschedule(&probe);
}

TEST_F(AgMsg, CreationShiftsEndTimesOntoTheDisplayClock) {
    AgTimerRun(AG_CLOCK_DISPLAY, 500);
    // The shift turns the move end into 0: the display copy gets 1.
    Create33(1, 100, 100, 0xFFFFFE0Cu, 400, 100);
    ASSERT_EQ(AgTestEvents().size(), 1u);
    EXPECT_EQ(AgTestEvents()[0].type, uint32_t(AG_EVENT_CREATED));
    EXPECT_EQ(Auth(1)->moveEnd, 0xFFFFFE0Cu);
    EXPECT_EQ(Display(1)->moveEnd, 1u);
    Create33(2, 500, 100, 700, 900, 100);
    EXPECT_EQ(Display(2)->moveEnd, 1200u);
    EXPECT_EQ(Auth(2)->moveEnd, 700u);
}

TEST_F(AgMsg, NoticesAndPositionChecks) {
    Create33(3, 100, 100);
    AgTestEvents().clear();
    Send({35, 99, 5});
    EXPECT_TRUE(AgTestEvents().empty());
    Send({35, 3, 5});
    ASSERT_EQ(AgTestEvents().size(), 1u);
    EXPECT_EQ(AgTestEvents()[0], (AgTestEventLine{AG_EVENT_SERVER_NOTICE, 3, 1, 7, 3, 5, true}));

    CTestLogLines log;
    Send({36, 3, AgAgentPositionChecksum(Auth(3))});
    EXPECT_TRUE(log.Lines().empty());
    Create33(0x80000001u, 100, 100);  // refused: beyond the id limit
    ASSERT_EQ(log.Lines().size(), 1u);
    Create33(0x8001, 300, 300);
    Send({36, 0x8001, 1});
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_NE(log.Lines()[1].find("Agent 32769 position out of sync with server"), std::string::npos);

    // Another context that suppresses the warnings leaves this one's as they are.
    {
        CTestPropContext other;
        AgSuppressPositionSyncWarnings();
    }
    Send({36, 0x8001, 1});
    ASSERT_EQ(log.Lines().size(), 3u);
    AgSuppressPositionSyncWarnings();
    Send({36, 0x8001, 1});
    EXPECT_EQ(log.Lines().size(), 3u);

    // Agent 0 removes every agent.
    Send({35, 0, 0});
    EXPECT_EQ(AgIsAgentPresent(3), 0u);
}

// A resync places the display copy where the authoritative one is, on its plane; the copied move
// leaves that plane only when the path does.
TEST_F(AgMsg, AResyncKeepsTheCurrentPlane) {
    Create33(6, 1000, 1000);
    Send({42, 6, Bits(3000.0f), Bits(1000.0f), 1, 0});
    ASSERT_TRUE(Auth(6)->IsMoving());
    EXPECT_EQ(Auth(6)->position.plane, 0u);
    Display(6)->CopyFrom(*Auth(6), true);
    EXPECT_EQ(Display(6)->position.plane, 0u);
    EXPECT_EQ(Display(6)->goal.plane, 1u);
}

TEST_F(AgMsg, DrivenDisplayCopyKeepsItsFacingAndTurn) {
    Create33(4, 1000, 1000);
    AgSetAgentFacing(4, {0, 1}, 1);
    const AgVector shown = AgGetAgentDirection(4);
    Send({38, 4, Bits(-1.0f), Bits(0.0f), 1});
    Send({47, 4, Bits(1.5f), Bits(3.0f)});
    Send({46, 4});
    EXPECT_EQ(AgGetAgentDirection(4).x, shown.x);
    EXPECT_EQ(AgGetAgentDirection(4).y, shown.y);
    EXPECT_FALSE(Display(4)->IsTurning());
    EXPECT_FLOAT_EQ(Auth(4)->facing[0], -1.0f);
    // Not driven: the display copy follows.
    Create33(5, 2000, 1000);
    Send({47, 5, Bits(1.5f), Bits(3.0f)});
    EXPECT_TRUE(Display(5)->IsTurning());
}

TEST_F(AgMsg, StandingAgentsAddNodesOnlyOnChangesAndBlocksRecycleWhenOld) {
    Create33(1, 1000, 1000);
    Send({45, 1, Bits(1000.0f), Bits(1000.0f), 0});
    EXPECT_EQ(Nodes(), 1u);
    Run(150, 16);  // 2,400 ms
    EXPECT_EQ(Nodes(), 1u);
    Run(70, 16);   // past 3,333 ms the refresh records again, 2,500 ms after the node
    EXPECT_EQ(Nodes(), 2u);
    Send({42, 1, Bits(3000.0f), Bits(1000.0f), 0, 0});
    EXPECT_EQ(Nodes(), 3u);

    // Two full blocks; the oldest is recycled only once its newest node is 5,001 ms old.
    Send({35, 0, 0});
    AgAdvanceTime(0);
    EXPECT_TRUE(AgGetContext()->tracker.blocks.empty());
    EXPECT_TRUE(AgGetContext()->tracker.entries.empty());
    EXPECT_EQ(AgGetContext()->tracker.carry, 0u);
    for (AgentId id = 1; id <= 256; ++id)
        Create33(id, float(100 + id % 16 * 100), float(100 + id / 16 * 100));
    for (AgentId id = 1; id <= 256; ++id)
        Send({45, id, Bits(Auth(id)->position.x), Bits(Auth(id)->position.y), 0});
    EXPECT_EQ(AgGetContext()->tracker.blocks.size(), 1u);
    Send({31, 5000});
    for (AgentId id = 1; id <= 256; ++id)
        Send({45, id, Bits(Auth(id)->position.x + 1), Bits(Auth(id)->position.y), 0});
    EXPECT_EQ(AgGetContext()->tracker.blocks.size(), 2u);
    Send({45, 1, Bits(50.0f), Bits(50.0f), 0});  // 5,000 ms after the oldest block's newest
    EXPECT_EQ(AgGetContext()->tracker.blocks.size(), 3u);
    Send({31, 5001});
    for (AgentId id = 2; id <= 256; ++id)
        Send({45, id, Bits(Auth(id)->position.x + 1), Bits(Auth(id)->position.y), 0});
    Send({45, 1, Bits(60.0f), Bits(50.0f), 0});
    EXPECT_EQ(AgGetContext()->tracker.blocks.size(), 3u);  // the oldest came round
    Send({35, 0, 0});
    AgAdvanceTime(0);
    EXPECT_TRUE(AgGetContext()->tracker.blocks.empty());
}

TEST_F(AgMsg, OrdersAlongThePredictedPathConfirmDivergingOnesResync) {
    Create33(1, 1000, 1000);
    const AgPosition to = {{3000, 1000, 0, 0}};
    AgMoveAgentToPoint(1, &to, 1, 1, 0);
    EXPECT_EQ(AgTrackIsDriven(1), 1u);
    Run(5, 100);
    // The server orders the same move: the prediction stands.
    Send({42, 1, Bits(3000.0f), Bits(1000.0f), 0, 0});
    EXPECT_EQ(AgTrackIsDriven(1), 1u);
    EXPECT_TRUE(AgGetContext()->tracker.entries[1].driven);
    // The server sends the agent elsewhere and stops it far from the prediction.
    Send({42, 1, Bits(1000.0f), Bits(3000.0f), 0, 0});
    Run(30, 100);
    EXPECT_TRUE(AgGetContext()->tracker.entries[1].driven);
    Send({41, 1});
    EXPECT_FALSE(AgGetContext()->tracker.entries[1].driven);
    const AgPosition shown = AgGetAgentPosition(1);
    const AgPosition server = Auth(1)->PositionAt(AuthNow());
    EXPECT_NEAR(shown.x, server.x, 0.01);
    EXPECT_NEAR(shown.y, server.y, 0.01);
}

TEST_F(AgMsg, DisplayCopiesFollowTheServersPath) {
    Create33(1, 1000, 1000);
    Create33(2, 1000, 3000);
    Send({42, 1, Bits(2000.0f), Bits(1000.0f), 0, 0});
    Send({42, 2, Bits(1000.0f), Bits(2000.0f), 0, 0});
    Run(150, 16);
    for (AgentId id : {1u, 2u}) {
        const AgPosition shown = AgGetAgentPosition(id);
        const AgPosition server = Auth(id)->PositionAt(AuthNow());
        EXPECT_NEAR(shown.x, server.x, 25) << id;
        EXPECT_NEAR(shown.y, server.y, 25) << id;
    }
    Run(700, 16);
    EXPECT_FALSE(Display(1)->IsMoving());
    EXPECT_EQ(AgGetAgentPoint(1).x, 2000.0f);
    EXPECT_EQ(AgGetAgentPoint(2).y, 2000.0f);
}

TEST_F(AgMsg, BrokenMessagesAreLoggedAndIgnored) {
    Create33(1, 1000, 1000);
    CTestLogLines log;
    const uint32_t nan = Bits(NAN), inf = Bits(INFINITY);
    const std::vector<std::vector<uint32_t>> broken = {
        {31, 0x80000000u},
        {34, 77},
        {38, 1, nan, 0, 1},
        {38, 1, Bits(1.0f), 0, 16},
        {40, 1, Bits(-1.0f)},
        {40, 1, inf},
        {42, 1, Bits(1e9f), Bits(0.0f), 0, 0},
        {42, 1, nan, Bits(0.0f), 0, 0},
        {44, 1, Bits(0.001f), 1},
        {44, 1, Bits(0.5f), 16},
        {45, 1, inf, inf, 0},
        {47, 1, Bits(4.0f), Bits(1.0f)},
        {47, 1, Bits(1.0f), Bits(0.0f)},
        {41, 9},
    };
    for (const auto & record : broken)
        Send(record);
    EXPECT_EQ(log.Lines().size(), broken.size());
    EXPECT_FALSE(Auth(1)->IsMoving());
    // A team radius above the radius is cut to it.
    Send({33, 2, 0, 1, 0, Bits(50.0f), Bits(50.0f), 0, Bits(1.0f), 0, 1, Bits(10.0f), Bits(1.0f), Bits(20.0f), 0,
          Bits(99.0f), 0, 0, 0, 0, 0, 0, inf, inf, 0, 0, inf, inf, 0});
    EXPECT_EQ(Auth(2)->teamRadius, 20.0f);
}

// A map wider than the grid reaches keeps the grid to its 255 cells a side: points inside the
// bounds but beyond the grid are refused like points outside the bounds.
TEST_F(AgMsg, PointsBeyondTheGridAreRefused) {
    AgSetWorldBounds(-300000, -300000, 300000, 300000);
    Create33(1, 1000, 1000);
    CTestLogLines log;
    Send({42, 1, Bits(280000.0f), Bits(1000.0f), 0, 0});
    Send({43, 1, Bits(1000.0f), Bits(-270000.0f), 0, 0, 0});
    Send({45, 1, Bits(-265000.0f), Bits(1000.0f), 0});
    Create33(2, 290000, 0);
    EXPECT_EQ(log.Lines().size(), 4u);
    EXPECT_FALSE(Auth(1)->IsMoving());
    EXPECT_EQ(AgIsAgentPresent(2), 0u);
    // The widest bounds the grid holds take every point inside them.
    AgSetLargestWorldBounds();
    Create33(2, 255000, -260000);
    Send({42, 2, Bits(-260000.0f), Bits(255000.0f), 0, 0});
    EXPECT_EQ(log.Lines().size(), 4u);
    EXPECT_TRUE(Auth(2)->IsMoving());
}

namespace {

// Random agent messages with the values that break the model's limits mixed in.
class CMessageMaker {
public:
    explicit CMessageMaker(uint32_t seed) : m_random(seed) {}

    std::vector<uint32_t> Next() {
        const uint32_t code = 31 + Pick(18);
        std::vector<uint32_t> r = {code};
        switch (code) {
        case 31: r.push_back(Pick(8) == 0 ? uint32_t(m_random()) : Pick(400)); break;
        case 32: r.push_back(Pick(4) == 0 ? uint32_t(m_random()) : Pick(100000)); break;
        case 33: {
            const bool moving = Pick(2) == 0;
            const uint32_t x = Coordinate(), y = Coordinate();
            r.insert(r.end(), {Id(), Pick(100), Pick(10), Pick(256), x, y, Pick(3), Float(), Float(), Pick(18), Speed(),
                               Fraction(), Bits(20.0f), Pick(4), Pick(8) ? Bits(10.0f) : Bits(40.0f),
                               moving ? Time() : 0, Pick(3) ? 0 : Time(), Time(), Pick(8), Float(), Float()});
            const uint32_t gx = Coordinate(), gy = Coordinate(), plane = Pick(2);
            r.insert(r.end(), {gx, gy, plane, Pick(3) ? 0 : Id(), Pick(2) ? gx : Coordinate(), gy, plane});
            break;
        }
        case 34: case 41: case 46: r.push_back(Id()); break;
        case 35: r.insert(r.end(), {Pick(20) == 0 ? 0 : Id(), Pick(9)}); break;
        case 36: case 37: case 48: r.insert(r.end(), {Id(), uint32_t(m_random())}); break;
        case 38: r.insert(r.end(), {Id(), Float(), Float(), Pick(18)}); break;
        case 39: r.insert(r.end(), {Id(), Pick(256)}); break;
        case 40: r.insert(r.end(), {Id(), Speed()}); break;
        case 42: r.insert(r.end(), {Id(), Coordinate(), Coordinate(), Pick(2), Pick(2)}); break;
        case 43: r.insert(r.end(), {Id(), Coordinate(), Coordinate(), Pick(2), Pick(2), Id()}); break;
        case 44: r.insert(r.end(), {Id(), Fraction(), Pick(18)}); break;
        case 45: r.insert(r.end(), {Id(), Coordinate(), Coordinate(), Pick(2)}); break;
        case 47: r.insert(r.end(), {Id(), Pick(4) ? Bits(Uniform(-4, 4)) : Float(), Speed()}); break;
        }
        return r;
    }

    uint32_t Pick(uint32_t n) { return uint32_t(m_random() % n); }

private:
    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(m_random); }
    uint32_t Special() {
        const float values[] = {NAN, INFINITY, -INFINITY, 0.0f, -0.0f, 1e30f, -1e30f, 1e-30f};
        return Bits(values[Pick(8)]);
    }
    uint32_t Id() {
        const uint32_t odd[] = {0, AG_AGENT_ID_LIMIT - 1, AG_AGENT_ID_LIMIT, 0xFFFFFFFF, 4000};
        return Pick(12) ? 1 + Pick(24) : odd[Pick(5)];
    }
    uint32_t Coordinate() { return Pick(12) ? Bits(Uniform(-2000, 12000)) : Special(); }
    uint32_t Float() { return Pick(10) ? Bits(Uniform(-1, 1)) : Special(); }
    uint32_t Speed() { return Pick(10) ? Bits(Uniform(0, 500)) : Special(); }
    uint32_t Fraction() { return Pick(6) ? Bits(Uniform(0.01f, 1)) : Pick(2) ? Bits(Uniform(-1, 2)) : Special(); }
    uint32_t Time() { return Pick(6) ? AgGetTime() + Pick(5000) : uint32_t(m_random()); }

    std::mt19937 m_random;
};

} // namespace

TEST_F(AgMsg, RandomMessagesKeepTheTablesAndTheGridWhole) {
    constexpr uint32_t SEED = 5917;
    std::printf("agent message mutation seed %u\n", SEED);
    CMessageMaker maker(SEED);
    CTestLogLines log;  // the refusals stay out of the run's output
    for (uint32_t i = 0; i < 100000; ++i) {
        // Now and then events wait when the clock set comes.
        if (maker.Pick(50) == 0) {
            for (AgentId id = 1; id <= 24; ++id) {
                if (AgIsAgentPresent(id) && Display(id)->IsPlaced()) {
                    AgStopAgent(id, 1);
                    break;
                }
            }
            Send({32, AuthNow()});
        }
        Send(maker.Next());
        if (maker.Pick(8) == 0)
            AgAdvanceTime(int32_t(maker.Pick(40)));
        if (HasFailure())
            break;
    }
    AgAdvanceTime(0);
    const AgContext * context = AgGetContext();
    for (uint32_t table = 0; table < 2; ++table) {
        const AgTable & agents = context->tables[table];
        for (AgentId id = 0; id < agents.agents.size(); ++id) {
            const CAgent * agent = agents.agents[id];
            EXPECT_EQ(agent != nullptr, AgTableGet(context->tables[table ^ 1], id) != nullptr) << id;
            const bool placed = agent && agent->IsPlaced() && !(agent->flags & AG_FLAG_REMOVED);
            bool listed = false;
            for (const auto & layer : agents.grid.layers) {
                for (const AgIdSet & cell : layer)
                    listed = listed || AgIdSetTest(cell, id);
            }
            EXPECT_EQ(listed, placed) << "table " << table << " agent " << id;
        }
    }
}
