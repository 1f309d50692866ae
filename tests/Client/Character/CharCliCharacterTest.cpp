// The own character's record on the map stand-in: keyboard and click moves with their waypoints,
// speed factors, arrivals, the steer and sync ticks and the control flags.
#include "CharCliTestSupport.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Map/MapNav.h"

#include <cmath>

namespace {

// Drives the own character's record directly and compares it with its agent on the display clock
// and with the requests sent. A test sets the route that path finding will return, starts a move
// and then runs time by hand: AgAdvanceTime(0) delivers queued events, RunAuth runs the timers of
// the authoritative clock. Move tokens tie an arrival to its move, and infinite coordinates mark
// unused waypoints.
constexpr AgentId OWN = 10;

class CharCliRecord : public CharCliTest {
protected:
    CharCliRecord() {
        m_own = MakeOwn(1, OWN);
        // Creating the character posts and sends things of its own; both lists are emptied so a
        // test sees only its own.
        Take();
        Sent();
    }
    // The route is set outside the fixture, so it is cleared here or the next test would inherit
    // it.
    ~CharCliRecord() override { MapDevSetRoute(nullptr, 0); }

    void Route(std::initializer_list<MapPosition> points) { MapDevSetRoute(points.begin(), uint32_t(points.size())); }
    const CAgent * Display() const { return AgTableAgent(AG_CLOCK_DISPLAY, OWN); }
    // Starts from where the agent stands now; the route decides the path, so the two vectors
    // matter mainly for the speed.
    uint32_t Key(AgVector u, AgVector m, uint32_t mode) {
        return m_own->MoveByDirection(AgGetAgentPosition(OWN), u, m, mode);
    }
    void RunAuth(uint32_t ms) { AgTimerRun(AG_CLOCK_AUTH, ms); }

    CCharCliCharacter * m_own;
};

TEST_F(CharCliRecord, AKeyboardMoveSkipsNearPointsAndFailsWhenAllAreNear) {
    // The agent stands at (100, 100). The first point is 0.5 away and is skipped, 300 becomes the
    // goal and 400 the one waypoint left.
    Route({{100.5f, 100, 0, 0}, {300, 100, 0, 0}, {400, 100, 0, 0}});
    EXPECT_EQ(Key({1, 0}, {300, 0}, 1), 1u);
    EXPECT_EQ(Display()->goal.x, 300.0f);
    EXPECT_EQ(Display()->moveToken, m_own->moveToken);
    EXPECT_EQ(m_own->waypoints[0].x, 400.0f);
    EXPECT_TRUE(std::isinf(m_own->waypoints[1].x));
    EXPECT_EQ(m_own->legFacingMode, 0u);

    // No time has passed, so the agent has not moved and both points are within 0.5 of it.
    Route({{100.5f, 100, 0, 0}, {100, 100.5f, 0, 0}});
    EXPECT_EQ(Key({1, 0}, {1, 0}, 1), 0u);
}

TEST_F(CharCliRecord, SpeedFactorsByFacingModeAndAtRightAngles) {
    const struct {
        uint32_t mode;
        MapPosition point;
        float fraction;
    } cases[] = {
        {1, {300, 100, 0, 0}, 1.0f},   {4, {300, 100, 0, 0}, 0.66f}, {7, {300, 100, 0, 0}, 0.75f},
        {8, {300, 100, 0, 0}, 0.75f},  {1, {100, 400, 0, 0}, 0.33f}, {5, {100, 400, 0, 0}, 0.33f * 0.66f},
    };
    for (const auto & c : cases) {
        Route({c.point});
        ASSERT_EQ(Key({1, 0}, {200, 0}, c.mode), 1u);
        EXPECT_NEAR(Display()->speedFraction, c.fraction, 1e-5f) << "mode " << c.mode;
    }
}

TEST_F(CharCliRecord, ArrivalsFollowTheWaypointsOnlyForTheCurrentMove) {
    Route({{300, 100, 0, 0}, {300, 300, 0, 0}, {500, 300, 0, 0}});
    ASSERT_EQ(m_own->MoveToPoint({{500, 300, 0, 0}}), 1u);
    const uint32_t token = m_own->moveToken;
    // The arrival is queued by hand, so the agent need not walk the first leg.
    AgNotifyQueue(AG_EVENT_ARRIVED, OWN, 0, token);
    AgAdvanceTime(0);
    // Each leg gets its own token, which is what makes the old one stale below.
    EXPECT_EQ(m_own->moveToken, token + 1);
    EXPECT_EQ(Display()->goal.y, 300.0f);
    EXPECT_EQ(m_own->waypoints[0].x, 500.0f);
    // A stale token: a newer move was started since.
    AgNotifyQueue(AG_EVENT_ARRIVED, OWN, 0, token);
    AgAdvanceTime(0);
    // The stale arrival starts no new leg: it clears the waypoint at 500 and leaves the token
    // alone.
    EXPECT_TRUE(std::isinf(m_own->waypoints[0].x));
    EXPECT_EQ(m_own->moveToken, token + 1);
    EXPECT_TRUE(m_own->tickFlags & 1);
}

TEST_F(CharCliRecord, SteerTicksTurnTowardTheSteeringDirection) {
    const float pi = 3.14159265f;
    const struct {
        // The factor is the angle over 60 degrees, at most 1, and has no sign: -10 gives 10 / 60 =
        // 0.16667. At 5.9 degrees no turn is made.
        float degrees;
        float factor;  // 0: no turn
    } cases[] = {{90, 1.0f}, {60, 1.0f}, {-10, 0.16667f}, {5.9f, 0.0f}};
    m_own->SetAutoFace(true);
    // Lets a tick that is already due run out, so the 249 ms below are counted from a known point.
    RunAuth(300);
    Sent();
    for (const auto & c : cases) {
        const float angle = c.degrees * pi / 180.0f;
        m_own->SetSteerDirection({std::cos(angle), std::sin(angle)});
        // The tick comes every 250 ms: nothing after 249, the turn with the next one.
        RunAuth(249);
        EXPECT_EQ(Sent(), Lines{});
        RunAuth(1);
        const Lines sent = Sent();
        if (c.factor == 0.0f) {
            EXPECT_EQ(sent, Lines{}) << c.degrees;
        } else {
            ASSERT_EQ(sent.size(), 1u) << c.degrees;
            EXPECT_NEAR(m_own->lastTurnFactor, c.factor, 1e-4f) << c.degrees;
            EXPECT_NEAR(m_own->lastTurnAngle, angle, 1e-5f) << c.degrees;
            EXPECT_EQ(sent[0], "70 " + CharTestFloat(m_own->lastTurnAngle) + " " + CharTestFloat(m_own->lastTurnFactor));
        }
        // Ends the turn back at angle 0. Otherwise 60 degrees after 90 would be a turn of only 30
        // and give 0.5.
        AgEndTurn(OWN, 0);
        AgAdvanceTime(0);
    }
}

TEST_F(CharCliRecord, DeathStopsTurningAndLifeArmsTheSteerTick) {
    m_own->Steer(0.5f);
    EXPECT_EQ(m_own->steeringInput, 0.5f);
    // Steering by input has no target angle, so infinity is sent in its place.
    EXPECT_EQ(Sent(), (Lines{"70 " + CharTestFloat(INFINITY) + " " + CharTestFloat(0.5f)}));
    RunAuth(300);
    m_own->SetControlFlags(CHARCLI_CONTROL_DEAD);
    EXPECT_EQ(m_own->steeringInput, 0.0f);
    EXPECT_FALSE(m_own->tickFlags & 1);
    // While dead, input is neither stored nor sent.
    m_own->Steer(1.0f);
    EXPECT_EQ(m_own->steeringInput, 0.0f);
    EXPECT_EQ(Sent(), Lines{});
    m_own->SetControlFlags(0);
    EXPECT_TRUE(m_own->tickFlags & 1);
}

TEST_F(CharCliRecord, TheSyncTickStops2000MsAfterTheLastMove) {
    // The goal is far enough away that the agent is still walking after the 1000 ms below.
    ASSERT_EQ(m_own->MoveToPoint({{3000, 100, 0, 0}}), 1u);
    EXPECT_TRUE(m_own->tickFlags & 2);
    // Moving: each tick takes the velocity as the steering direction and keeps going.
    AgAdvanceTime(50);
    RunAuth(1000);
    EXPECT_TRUE(m_own->tickFlags & 2);
    m_own->Stop();
    AgAdvanceTime(0);
    // The time of the last movement, from which the 2000 ms count; standing still must not renew
    // it.
    const uint32_t stopped = m_own->velocityTime;
    RunAuth(1900);
    EXPECT_TRUE(m_own->tickFlags & 2);
    // 1900 + 200 = 2100 ms have passed since the stop, so the tick ends.
    RunAuth(200);
    EXPECT_FALSE(m_own->tickFlags & 2);
    EXPECT_EQ(m_own->velocityTime, stopped);
}

TEST_F(CharCliRecord, HeldOrBarredMovesOnlyClearTheTrack) {
    m_own->ApplyValue(8, 0, 1);
    EXPECT_TRUE(m_own->flags & CHARCLI_CHAR_HELD);
    Route({{300, 100, 0, 0}});
    // The move reports success although the agent stays where it is, so 1 does not mean that it
    // walks.
    EXPECT_EQ(Key({1, 0}, {200, 0}, 1), 1u);
    EXPECT_FALSE(Display()->IsMoving());
    // The hold is lifted first, so only the control flag can bar the second move.
    m_own->ApplyValue(8, 0, 0);
    m_own->SetControlFlags(CHARCLI_CONTROL_NO_MOVE);
    EXPECT_EQ(m_own->MoveToPoint({{300, 100, 0, 0}}), 1u);
    EXPECT_FALSE(Display()->IsMoving());
}

} // namespace
