// Agent records: legs, placing, stopping, facing modes and turns, flags and the checksum.
#include "AgTestKind.h"
#include "Support/TestAssert.h"
#include "Support/TestLog.h"

#include <bit>
#include <cstring>
#include <cmath>

namespace {

// Checks how an agent's record changes when it is told to move, turn, face, stop or be placed, and
// which events follow. The tests give orders through the Ag functions or directly on a copy,
// advance the clock, and compare positions, end times and recorded events with values worked out
// beforehand. An agent has a display copy and an authoritative copy, each on its own clock, so a
// test that uses both must run both clocks.
constexpr float PI = 3.14159265f;

class AgMove : public CAgTest {
protected:
    // The size matters to the tests: the long leg's goal at 31000 must lie inside the map and the
    // misuse test's 50000 outside it.
    AgMove() { OpenMap(40000); }

    CAgent * Display(AgentId id) { return AgTableAgent(AG_CLOCK_DISPLAY, id); }
    CAgent * Auth(AgentId id) { return AgTableAgent(AG_CLOCK_AUTH, id); }
    uint32_t DisplayNow() { return AgGetContext()->tables[AG_CLOCK_DISPLAY].clock.now; }

    // Notes the display clock at each event. Entry i belongs to event i only while m_times and the
    // event list are cleared together. The callback holds this fixture's address, so it must not
    // run after the fixture is gone.
    void RecordTimes() {
        m_times.clear();
        g_agTestOnEvent = [this](const AgEvent *) { m_times.push_back(DisplayNow()); };
    }

    std::vector<uint32_t> m_times;
};

// The result lies between -PI and PI whatever the vector's length, so a facing turned past PI
// reads as negative.
float Angle(AgVector v) {
    return std::atan2(v.y, v.x);
}

TEST_F(AgMove, AMoveWithinOneUnitArrivesAtOnceAndIsDueOneMsLater) {
    Create(AgTestPlaced(1, 1000, 1000));
    AgTestAdvance(100);
    AgTestEvents().clear();
    const uint32_t now = DisplayNow();
    // 0.6 on both axes is about 0.85 away, under one unit. The position changes at once, but the
    // arrival event waits for the timer 1 ms later.
    const AgPosition goal = {1000.6f, 1000.6f, 0, 0};
    AgMoveAgentToPoint(1, &goal, 1, 1, 77);
    const AgPosition at = AgGetAgentPosition(1);
    EXPECT_EQ(at.x, goal.x);
    EXPECT_EQ(at.y, goal.y);
    EXPECT_EQ(Display(1)->moveEnd, now + 1);
    EXPECT_EQ(Display(1)->Due(), now + 1);
    AgTestAdvance(1);
    const std::vector<AgTestEventLine> want = {{AG_EVENT_ARRIVED, 1, 1, 0, 0, 77, true}};
    EXPECT_EQ(AgTestEvents(), want);
    EXPECT_FALSE(Display(1)->IsMoving());
}

TEST_F(AgMove, FacingModes) {
    Create(AgTestPlaced(1, 1000, 1000));
    struct Case {
        uint32_t mode;
        AgVector given;
        AgVector want;
    };
    // c and s are the cosine and sine of atan(1/2), so mode 2 turns (1, 0) into about (0.894,
    // -0.447). With h on both axes, modes 5 and 6 turn it by 135 degrees, clockwise and
    // counter-clockwise.
    const float c = 2 / std::sqrt(5.0f), s = 1 / std::sqrt(5.0f);
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {1, {3, 4}, {3, 4}},
        {2, {1, 0}, {c, -s}},   // atan(1/2) clockwise
        {3, {1, 0}, {c, s}},    // and counter-clockwise
        {4, {3, 4}, {-3, -4}},  // reversed, not normalised
        {5, {1, 0}, {-h, -h}},
        {6, {1, 0}, {-h, h}},
        {7, {3, 4}, {4, -3}},
        {8, {3, 4}, {-4, 3}},
    };
    for (const Case & k : cases) {
        // Starts each case from a facing that no case expects, so a mode that did nothing would
        // show.
        AgSetAgentFacing(1, {0.6f, -0.8f}, 1);
        AgSetAgentFacing(1, k.given, k.mode);
        const AgVector got = AgGetAgentDirection(1);
        EXPECT_NEAR(got.x, k.want.x, 1e-6) << k.mode;
        EXPECT_NEAR(got.y, k.want.y, 1e-6) << k.mode;
    }
    EXPECT_NEAR(Angle(AgGetAgentDirection(1)), std::atan2(3.0f, -4.0f), 1e-6);
    // These modes are accepted but leave the last facing, (-4, 3), as it was. Mode 16 is fatal
    // instead, see MisuseIsFatal.
    for (uint32_t mode : {0u, 9u, 15u}) {
        AgSetAgentFacing(1, {1, 0}, mode);
        EXPECT_EQ(AgGetAgentDirection(1).x, -4.0f) << mode;
    }
}

TEST_F(AgMove, TurnsEndlessExactAndStopped) {
    Create(AgTestPlaced(1, 1000, 1000));
    RecordTimes();
    AgTestAdvance(10);
    AgTestEvents().clear();
    m_times.clear();

    // Pi at 2 rad/s ends 1570 ms after it starts, facing back.
    const uint32_t start = DisplayNow();
    AgTurnAgent(1, 5, PI, 2);
    // PI / 2 s is 1570.8 ms, cut to whole ms.
    EXPECT_EQ(Display(1)->turnEnd, start + 1570);
    AgTestAdvance(1569);
    EXPECT_TRUE(AgTestEvents().empty());
    AgTestAdvance(1);
    ASSERT_EQ(AgTestEvents().size(), 1u);
    EXPECT_EQ(AgTestEvents()[0].type, AgEventType(AG_EVENT_TURN_COMPLETED));
    EXPECT_EQ(AgTestEvents()[0].argument, 5u);
    EXPECT_EQ(m_times[0], start + 1570);
    // At 1570 ms the rate alone would give 3.14, so the end must set the exact angle to come
    // within 1e-6. The absolute value is taken because facing back may read as PI or -PI.
    EXPECT_NEAR(std::fabs(Angle(AgGetAgentDirection(1))), PI, 1e-6);

    // An endless turn keeps turning toward increasing angles; ending it leaves the facing.
    AgSetAgentFacing(1, {1, 0}, 1);
    AgTestEvents().clear();
    const uint32_t endless = DisplayNow();
    // An infinite angle asks for a turn without end; it still gets an end time, AG_ENDLESS_TURN
    // after the start.
    AgTurnAgent(1, 6, __builtin_inff(), 1);
    EXPECT_EQ(Display(1)->turnEnd, endless + AG_ENDLESS_TURN);
    AgTestAdvance(1000);
    EXPECT_NEAR(Angle(AgGetAgentDirection(1)), 1.0f, 1e-5);
    AgTestAdvance(3000);
    // After 4 s at 1 rad/s the angle is 4, which Angle reads as 4 - 2 * PI, about -2.28.
    EXPECT_NEAR(Angle(AgGetAgentDirection(1)), 4.0f - 2 * PI, 1e-5);
    // The 9 comes back as the event's argument, in place of the 6 the turn was started with.
    AgEndTurn(1, 9);
    const float stopped = Angle(AgGetAgentDirection(1));
    AgTestAdvance(5000);
    EXPECT_NEAR(Angle(AgGetAgentDirection(1)), stopped, 1e-6);
    const std::vector<AgTestEventLine> want = {{AG_EVENT_TURN_STOPPED, 1, 1, 0, 0, 9, true}};
    EXPECT_EQ(AgTestEvents(), want);
    EXPECT_FALSE(Display(1)->IsQueued());
}

TEST_F(AgMove, TurnRatesAreKeptWithinTheirRange) {
    Create(AgTestPlaced(1, 1000, 1000));
    // Rates outside the range are cut to its ends, 20 * PI and PI / 100. A rate of 0 is not cut
    // but fatal, see MisuseIsFatal.
    AgTurnAgent(1, 0, 1, 100);
    EXPECT_EQ(Display(1)->turnRate, 62.831856f);
    AgTurnAgent(1, 0, 1, 0.001f);
    EXPECT_EQ(Display(1)->turnRate, 0.03141593f);
}

TEST_F(AgMove, AStandingChecksumHoldsOnlyThePositionWords) {
    AgCreateInfo info = AgTestPlaced(1, 1234.5f, 678.25f);
    info.position.plane = 3;
    Create(info);
    // The checksum XORs the raw bits of x and y with the plane.
    const uint32_t words = std::bit_cast<uint32_t>(1234.5f) ^ std::bit_cast<uint32_t>(678.25f) ^ 3u;
    EXPECT_EQ(AgAgentPositionChecksum(Display(1)), words);
    // The goal keeps y, so the velocity is (100, 0). No time passes, so the position words stay
    // and the bits of 100.0f are all that is added.
    const AgPosition goal = {5000, 678.25f, 0, 0};
    AgMoveAgentToPoint(1, &goal, 1, 1, 0);
    EXPECT_EQ(AgAgentPositionChecksum(Display(1)), words ^ std::bit_cast<uint32_t>(100.0f));
}

TEST_F(AgMove, FlagsKeepTheModelBits) {
    Create(AgTestPlaced(1, 1000, 1000));
    CAgent * agent = Display(1);
    // Bits in AG_FLAGS_KEPT stay as the agent has them: this call cannot clear AG_FLAG_PLACED by
    // leaving it out, and the next cannot set the other kept bits by asking for them.
    agent->SetFlags(AG_FLAG_DETOUR);
    EXPECT_EQ(agent->flags, AG_FLAG_DETOUR | AG_FLAG_PLACED);
    agent->SetFlags(0xFFFFFFFF & ~AG_FLAG_PLACED);
    EXPECT_EQ(agent->flags, (0xFFFFFFFF & ~AG_FLAGS_KEPT) | AG_FLAG_PLACED);
    // Leaving layer 0 places the agent again: it leaves the cells of that layer.
    agent->SetFlags(AG_FLAG_SOLID);
    // An agent in cell 0 has the box {0, 0, 1, 1}, so only an end value tells it from an empty
    // box.
    EXPECT_NE(agent->boxes[0][2], 0);
    agent->SetFlags(AG_FLAG_SOLID | AG_FLAG_NO_LAYER0);
    const int8_t empty[4] = {};
    EXPECT_EQ(std::memcmp(agent->boxes[0], empty, 4), 0);
    EXPECT_NE(std::memcmp(agent->boxes[1], empty, 4), 0);
}

TEST_F(AgMove, ALongLegArrivesAtItsExactMsOnTheDisplayCopyOnly) {
    AgCreateInfo info = AgTestPlaced(1, 1000, 1000);
    info.speed = 300;
    Create(info);
    RecordTimes();
    // Moves the clock off 0, so that an end time counted from 0 instead of the start would fail.
    AgTestAdvance(7);
    AgTestEvents().clear();
    m_times.clear();
    const uint32_t start = DisplayNow();
    const AgPosition goal = {31000, 5000, 0, 0};
    const double length = std::hypot(30000.0, 4000.0);
    AgMoveAgentToPoint(1, &goal, 1, 1, 21);
    // The authoritative copy gets the same move separately. Its arrival must add no event, so the
    // list below holds just one.
    Auth(1)->MoveTo(goal, 0, 0xFFFFFFFF);
    // The length is about 30265.49, which at 300 per second takes 100884.97 ms, cut to 100884.
    const uint32_t end = start + uint32_t(std::floor(length * 1000 / 300));
    EXPECT_EQ(Display(1)->moveEnd, end);
    uint32_t crossings = 0, lastBox = Display(1)->boxes[1][0];
    // Taking differences from start keeps the loop right if the clock wraps. The extra 100 ms
    // would show a second arrival event.
    while (DisplayNow() - start < end - start + 100) {
        AgTestAdvance(16);
        AgTimerRun(AG_CLOCK_AUTH, 16);
        if (uint32_t(Display(1)->boxes[1][0]) != lastBox) {
            ++crossings;
            lastBox = Display(1)->boxes[1][0];
        }
        if (Display(1)->IsMoving()) {
            const AgPosition at = AgGetAgentPosition(1);
            const double travelled = std::hypot(at.x - 1000.0, at.y - 1000.0);
            // Checked in every frame of the move, so the many cell changes on the way must not add
            // up to a drift.
            EXPECT_NEAR(travelled, 0.3 * (DisplayNow() - start), 0.05);
        }
    }
    EXPECT_GE(crossings, 14u);
    const std::vector<AgTestEventLine> want = {{AG_EVENT_ARRIVED, 1, 1, 0, 0, 21, true}};
    EXPECT_EQ(AgTestEvents(), want);
    ASSERT_EQ(m_times.size(), 1u);
    // 100884 is no multiple of 16, so the arrival falls inside a frame. The callback must still
    // see the exact ms, not the frame's end.
    EXPECT_EQ(m_times[0], end);
    EXPECT_EQ(AgGetAgentPosition(1).x, goal.x);
    EXPECT_FALSE(Auth(1)->IsMoving());
    EXPECT_EQ(Auth(1)->position.x, goal.x);
}

TEST_F(AgMove, StopPlaceAndSpeed) {
    Create(AgTestPlaced(1, 1000, 1000));
    const AgPosition goal = {3000, 1000, 0, 0};
    AgMoveAgentToPoint(1, &goal, 1, 1, 4);
    AgTestAdvance(500);
    EXPECT_NEAR(AgGetAgentPoint(1).x, 1050, 0.01);
    // Doubling the speed restarts the move toward the same goal.
    Display(1)->SetSpeed(200);
    EXPECT_EQ(Display(1)->velocity[0], 200.0f);
    AgTestEvents().clear();
    // The event carries the stop's 8, not the 4 given with the move.
    AgStopAgent(1, 8);
    const std::vector<AgTestEventLine> want = {{AG_EVENT_MOVE_ENDED_SHORT, 1, 1, 0, 0, 8, true}};
    AgTestAdvance(0);
    EXPECT_EQ(AgTestEvents(), want);
    EXPECT_FALSE(Display(1)->IsMoving());
    EXPECT_FALSE(Display(1)->IsQueued());
    EXPECT_EQ(AgGetAgentVelocity(1).x, 0.0f);
    // Placing a moving agent stops it where it is placed, without an event.
    AgMoveAgentToPoint(1, &goal, 1, 1, 4);
    AgTestEvents().clear();
    Display(1)->Place({2000, 2000, 0, 0});
    // Long enough for a move that was still running to show, either as a changed position or as an
    // event.
    AgTestAdvance(5000);
    EXPECT_TRUE(AgTestEvents().empty());
    EXPECT_EQ(AgGetAgentPoint(1).x, 2000.0f);
}

TEST_F(AgMove, ServerValuesThatBreakTheModelAreHandled) {
    AgCreateInfo info = AgTestPlaced(1, 1000, 1000);
    // At speed 0 a leg would have no finite duration.
    info.speed = 0;
    Create(info);
    // A long leg at speed 0 is not started: the agent ends its move where it stands.
    AgTestAdvance(0);
    AgTestEvents().clear();
    const AgPosition goal = {3000, 1000, 0, 0};
    AgMoveAgentToPoint(1, &goal, 1, 1, 12);
    AgTestAdvance(0);
    const std::vector<AgTestEventLine> want = {{AG_EVENT_MOVE_ENDED_SHORT, 1, 1, 0, 0, 12, true}};
    EXPECT_EQ(AgTestEvents(), want);
    EXPECT_FALSE(Display(1)->IsMoving());
    EXPECT_EQ(AgGetAgentPoint(1).x, 1000.0f);

    // Speed parameters without a following move: the timer clears them, logged once.
    Display(1)->SetSpeed(100);
    AgMoveAgentToPoint(1, &goal, 1, 1, 0);
    // Must exist before the parameters are set, as it counts the lines logged while the time runs.
    CTestLogLines log;
    Display(1)->SetSpeedParams(0.5f, 2);
    AgTestAdvance(20000);
    EXPECT_EQ(Display(1)->flags & AG_FLAG_SPEED_SET, 0u);
    // 2000 units at 100 per second take exactly the 20000 ms, so the unused parameters did not
    // slow the move already under way.
    EXPECT_EQ(AgGetAgentPoint(1).x, 3000.0f);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(AgMove, CopyFromTakesOverTheMoveAndTheTurn) {
    Create(AgTestPlaced(1, 1000, 1000));
    CAgent * auth = Auth(1);
    // Both copies get the same flags, and the test expects the move and the turn to run side by
    // side.
    auth->SetFlags(AG_FLAG_SOLID | AG_FLAG_TURN_MOVE);
    Display(1)->SetFlags(AG_FLAG_SOLID | AG_FLAG_TURN_MOVE);
    auth->MoveTo({2000, 1000, 0, 0}, 0, 0xFFFFFFFF);
    auth->Turn(PI / 2, 1);
    // Both clocks run the same 400 ms, so an end time means the same moment on either. The display
    // copy has no orders yet; all it shows afterwards comes from the copy.
    AgTimerRun(AG_CLOCK_AUTH, 400);
    AgTestAdvance(400);
    Display(1)->CopyFrom(*auth, true);
    EXPECT_NEAR(AgGetAgentPoint(1).x, 1040, 0.01);
    EXPECT_EQ(Display(1)->moveEnd, auth->moveEnd);
    EXPECT_NEAR(Angle(AgGetAgentDirection(1)), 0.4f, 1e-5);
    AgTestAdvance(1000);
    EXPECT_NEAR(AgGetAgentPoint(1).x, 1140, 0.01);
    // 1.4 is still short of the PI / 2 ordered, so the turn is seen running on and not resting at
    // its end.
    EXPECT_NEAR(Angle(AgGetAgentDirection(1)), 1.4f, 1e-5);
}

TEST_F(AgMove, ACreationTakesOverAMoveOnADetourLegAndATurnEnd) {
    AgCreateInfo info = AgTestPlaced(1, 1000, 1000);
    info.stateTime = DisplayNow();
    info.moveEnd = DisplayNow() + 1000;
    info.velocity[1] = 100;
    // A leg end that differs from the goal is what marks the move as a detour leg. 1000 ms at 100
    // per second make the 100 units up to it.
    info.legEnd = {1000, 1100, 0, 0};
    info.goal = {1200, 1100, 0, 0};
    info.turnEnd = DisplayNow() + 300;
    info.facing[0] = 0;
    info.facing[1] = 1;
    Create(info);
    AgTestAdvance(0);
    EXPECT_EQ(Display(1)->flags & AG_FLAG_DETOUR_LEG, AG_FLAG_DETOUR_LEG);
    AgTestEvents().clear();
    // The turn without target or rate keeps the facing until its end, then faces angle 0.
    AgTestAdvance(299);
    EXPECT_NEAR(Angle(AgGetAgentDirection(1)), PI / 2, 1e-6);
    AgTestAdvance(1);
    EXPECT_NEAR(Angle(AgGetAgentDirection(1)), 0, 1e-6);
    // The detour leg ends, the next one goes on to the goal.
    AgTestAdvance(700);
    // 299 + 1 + 700 ms bring the clock exactly to the leg's end. The 200 units left to the goal
    // then take the 2000 ms below.
    EXPECT_EQ(AgGetAgentPoint(1).y, 1100.0f);
    EXPECT_EQ(Display(1)->flags & AG_FLAG_DETOUR_LEG, 0u);
    EXPECT_EQ(AgGetAgentVelocity(1).x, 100.0f);
    AgTestAdvance(2000);
    EXPECT_EQ(AgGetAgentPoint(1).x, 1200.0f);
    // The end of the detour leg sends no event; only reaching the goal does.
    const std::vector<AgTestEventLine> want = {
        {AG_EVENT_TURN_COMPLETED, 1, 1, 0, 0, 0, true},
        {AG_EVENT_ARRIVED, 1, 1, 0, 0, 0, true},
    };
    EXPECT_EQ(AgTestEvents(), want);
}

TEST_F(AgMove, MisuseIsFatal) {
    Create(AgTestPlaced(1, 1000, 1000));
    const AgPosition outside = {50000, 1000, 0, 0};
    // Bad values from the program itself assert. The same kinds of value in a server message are
    // logged and ignored instead, as the message tests check.
    EXPECT_ASSERTS(AgMoveAgentToPoint(1, &outside, 1, 1, 0));
    const AgPosition inside = {2000, 1000, 0, 0};
    EXPECT_ASSERTS(AgMoveAgentToPoint(1, &inside, 0.001f, 1, 0));
    // An angle of 4 is beyond PI, which the turn test above still uses.
    EXPECT_ASSERTS(AgTurnAgent(1, 0, 4, 1));
    EXPECT_ASSERTS(AgTurnAgent(1, 0, 1, 0));
    EXPECT_ASSERTS(AgSetAgentFacing(1, {1, 0}, 16));
    EXPECT_ASSERTS(AgGetAgentPosition(2));
}

} // namespace
