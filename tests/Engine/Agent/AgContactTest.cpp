// The agent grid, contact distances and the contact checks of movers, on the navigation stand-in.
#include "AgTestKind.h"
#include "Engine/Agent/AgMap.h"

#include <cmath>
#include <cstring>

namespace {

// Checks which grid cells an agent takes up, how near two agents may come, and what a walking
// agent does when something stands in its way. The tests create agents on an open map, order moves
// on the display copy, let the test clock run, and then compare the recorded events and the final
// position. Creating an agent queues events too, so a test that compares events settles them
// before it gives its order.
class AgContact : public CAgTest {
protected:
    AgContact() { OpenMap(40000); }

    CAgent * Display(AgentId id) { return AgTableAgent(AG_CLOCK_DISPLAY, id); }
    AgTable & DisplayTable() { return AgGetContext()->tables[AG_CLOCK_DISPLAY]; }
    uint32_t DisplayNow() { return DisplayTable().clock.now; }

    // The zero advance sends out events still queued by creation. Clearing the list first would
    // let them turn up later among those a test compares.
    void Settle() {
        AgTestAdvance(0);
        AgTestEvents().clear();
    }

    std::vector<AgTestEventLine> Events(uint32_t type) {
        std::vector<AgTestEventLine> lines;
        for (const AgTestEventLine & line : AgTestEvents()) {
            if (line.type == type)
                lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(AgContact, CellBoxes) {
    struct Case {
        float  x, y, half;
        int8_t box[4];
    };
    // A box is {first x, first y, end x, end y} with exclusive ends. In the third case x spans
    // 1969 to 2125, which takes in cells 0 and 1, so the box runs from 0 to 2. In the last case
    // first and end meet at the limit, -1 in x and 21 in y, which leaves the box empty.
    const Case cases[] = {
        {100, 100, 78, {0, 0, 1, 1}},       // cell 0 only
        {0, 0, 78, {-1, -1, 1, 1}},         // cells -1 and 0
        {2047, 5000, 78, {0, 2, 2, 3}},
        {-5000, 90000, 78, {-1, 21, -1, 21}},  // kept within the grid's range
    };
    for (const Case & c : cases) {
        int8_t box[4];
        AgGridCellBox(DisplayTable(), c.x, c.y, c.half, box);
        EXPECT_EQ(std::memcmp(box, c.box, 4), 0) << c.x << "," << c.y << ": " << int(box[0]) << " " << int(box[1])
                                                 << " " << int(box[2]) << " " << int(box[3]);
    }
    // An agent's half size is half its kind's approach distance and its radius.
    AgCreateInfo info = AgTestPlaced(1, 100, 5000);
    // Agents of this kind keep 56 between them besides their radii, so the half size is 56 / 2 +
    // 50 = 78, as in the table above: y spans 4922 to 5078 and stays in cell 2.
    info.radius = 50;
    Create(info);
    const int8_t want[4] = {0, 2, 1, 3};
    EXPECT_EQ(std::memcmp(Display(1)->boxes[1], want, 4), 0);
    EXPECT_EQ(std::memcmp(Display(1)->boxes[0], want, 4), 0);
}

TEST_F(AgContact, ContactDistances) {
    Create(AgTestPlaced(1, 1000, 1000));
    Create(AgTestPlaced(2, 2000, 1000));
    AgCreateInfo other = AgTestPlaced(3, 3000, 1000);
    other.kind = 2;
    Create(other);
    CAgent & a = *Display(1);
    CAgent & b = *Display(2);
    a.radius = 20;
    b.radius = 30;
    a.team = 0x746D4141;
    b.team = 0x746D4142;
    // 20 + 30 for the radii plus 56 between two agents of this kind.
    EXPECT_EQ(AgContactDistance(a, b), 106.0f);
    b.team = 0x746D4141;
    a.teamRadius = 10;
    b.teamRadius = 12;
    // Sharing a team shrinks the distance below even the 22 that the two team radii add up to.
    EXPECT_EQ(AgContactDistance(a, b), 20.0f);
    // Targeting the team mate brings back the full distance, also when the agent holding the
    // target is the second argument.
    a.target = 2;
    EXPECT_EQ(AgContactDistance(b, a), 106.0f);
    // The target is cleared first, so that the differing team alone accounts for the next 106.
    a.target = 0;
    a.team = 0;
    EXPECT_EQ(AgContactDistance(a, b), 106.0f);
    // Agent 3 is of another kind: only the radii count, 20 + 20.
    EXPECT_EQ(AgContactDistance(a, *Display(3)), 40.0f);
}

TEST_F(AgContact, OnlyAgentsAheadAndClosingInGiveAContactTime) {
    struct Case {
        const char * name;
        float        bx;
        float        bGoal;  // B moves along y = 1000 toward this x
        float        bSpeed;
        bool         contact;
    };
    // A walks from x = 200 toward 9000 at 100 per second; all in cell 0.
    const Case cases[] = {
        {"head-on", 1500, 0, 100, true},
        {"standing ahead", 1500, 1500, 100, true},
        {"ahead and faster away", 1500, 20000, 200, false},
        {"behind and catching up", 100, 20000, 300, false},
    };
    for (const Case & c : cases) {
        Create(AgTestPlaced(1, 200, 1000));
        AgCreateInfo info = AgTestPlaced(2, c.bx, 1000);
        info.speed = c.bSpeed;
        Create(info);
        Display(1)->MoveTo({9000, 1000, 0, 0}, 0, 0xFFFFFFFF);
        // A goal equal to the start marks a standing agent, which gets no order.
        if (c.bGoal != c.bx)
            Display(2)->MoveTo({c.bGoal, 1000, 0, 0}, 0, 0xFFFFFFFF);
        const uint32_t now = DisplayNow();
        // Agent 1 alone is checked as the mover, so a faster agent behind it must leave its
        // contactTime at 0, meaning no contact.
        AgCheckContactsAsMover(*Display(1), now, true, false);
        EXPECT_EQ(Display(1)->contactTime != 0, c.contact) << c.name;
        if (c.contact) {
            // B adds its speed only when it walks toward A. Head-on, the gap of 1500 - 200 - 96 =
            // 1204 closes at 200 per second in 6.02 s; with B standing it takes 12.04 s.
            const double closing = 100 + (c.bGoal < c.bx ? c.bSpeed : 0);
            const double tau = (c.bx - 200 - 96) / closing;
            EXPECT_EQ(Display(1)->contactTime, now + uint32_t(std::ceil(tau * 1000))) << c.name;
        }
        AgRemoveAllAgents(1);
    }
}

TEST_F(AgContact, TheSeventhObstacleDetourIsNotTried) {
    MapDevAddObstacle(1500, 1000, 50);
    for (uint32_t before : {5u, 6u}) {
        // Already touching the disc (60 + 20 > 69) and walking into it.
        AgCreateInfo info = AgTestPlaced(1, 1431, 1000);
        info.flags = AG_FLAG_SOLID | AG_FLAG_DETOUR;
        info.stateTime = DisplayNow();
        info.moveEnd = DisplayNow() + 15000;
        info.velocity[0] = 100;
        info.goal = {3000, 1000, 0, 0};
        // The leg ends at the goal, so this is no detour leg yet and the flag checked below can
        // only come from a new detour.
        info.legEnd = info.goal;
        // From 5 the sixth detour is taken and counted. From 6 the count stays, and the agent
        // walks straight on with no obstacle time set.
        info.detours = before;
        AgAgentInit(AG_CLOCK_AUTH, &info);
        AgAgentInit(AG_CLOCK_DISPLAY, &info);
        AgTestAdvance(64);
        const CAgent & agent = *Display(1);
        EXPECT_EQ(agent.detours, 6u) << before;
        if (before == 5) {
            // The detour steps aside by the contact distance and 10.
            EXPECT_EQ(agent.flags & AG_FLAG_DETOUR_LEG, AG_FLAG_DETOUR_LEG);
            EXPECT_EQ(agent.velocity[0], 0.0f);
            EXPECT_EQ(agent.velocity[1], -100.0f);
            // 80 is 50 for the disc, 20 for the agent and the extra 10.
            EXPECT_NEAR(agent.legEnd.y, 1000 - 80, 0.01);
        } else {
            EXPECT_EQ(agent.flags & AG_FLAG_DETOUR_LEG, 0u);
            EXPECT_EQ(agent.velocity[0], 100.0f);
            EXPECT_EQ(agent.obstacleTime, 0u);
        }
        AgRemoveAllAgents(1);
    }
}

TEST_F(AgContact, AnObstacleNearTheGoalEndsTheMoveShort) {
    MapDevAddObstacle(2000, 1000, 50);
    Create(AgTestPlaced(1, 1000, 1000));
    Settle();
    // MoveTo takes no token, so it is set by hand; the event hands it back as its argument.
    Display(1)->moveToken = 31;
    // The goal is 40 from the disc's centre, inside the contact distance of 50 + 20 = 70, so the
    // agent can only end near x = 1930.
    Display(1)->MoveTo({2040, 1000, 0, 0}, 0, 0xFFFFFFFF);
    AgTestAdvance(20000);
    const std::vector<AgTestEventLine> want = {{AG_EVENT_MOVE_ENDED_SHORT, 1, 1, 0, 0, 31, true}};
    EXPECT_EQ(AgTestEvents(), want);
    EXPECT_NEAR(AgGetAgentPoint(1).x, 2000 - 70, 6.4);
}

TEST_F(AgContact, AnAgentOutOfLayerZeroBlocksNobodyButIsBlocked) {
    // A solid agent walks through one that left layer 0.
    AgCreateInfo apart = AgTestPlaced(2, 2000, 1000);
    apart.flags = AG_FLAG_SOLID | AG_FLAG_NO_LAYER0;
    Create(AgTestPlaced(1, 1000, 1000));
    Create(apart);
    Settle();
    // The goal lies 10 beyond the other agent's centre. Reaching it exactly means walking through
    // that agent, which would otherwise hold the mover near 1904.
    Display(1)->MoveTo({2010, 1000, 0, 0}, 0, 0xFFFFFFFF);
    AgTestAdvance(20000);
    EXPECT_EQ(Events(AG_EVENT_ARRIVED).size(), 1u);
    EXPECT_EQ(AgGetAgentPoint(1).x, 2010.0f);
    AgRemoveAllAgents(1);

    // The agent out of layer 0 is still stopped by others: short of the contact distance 96.
    apart = AgTestPlaced(1, 1000, 1000);
    apart.flags = AG_FLAG_SOLID | AG_FLAG_NO_LAYER0;
    Create(apart);
    Create(AgTestPlaced(2, 2000, 1000));
    // This also drops the first half's events, whose arrival would fail the check for no arrivals
    // below.
    Settle();
    Display(1)->MoveTo({2010, 1000, 0, 0}, 0, 0xFFFFFFFF);
    AgTestAdvance(20000);
    EXPECT_EQ(Events(AG_EVENT_MOVE_ENDED_SHORT).size(), 1u);
    EXPECT_TRUE(Events(AG_EVENT_ARRIVED).empty());
    EXPECT_NEAR(AgGetAgentPoint(1).x, 2000 - 96, 6.4);
}

TEST_F(AgContact, ReachingTheTargetAgentArrivesNamingIt) {
    Create(AgTestPlaced(1, 1000, 1000));
    Create(AgTestPlaced(2, 3000, 1000));
    Settle();
    Display(1)->moveToken = 44;
    // With agent 2 as the target, stopping 96 short of it counts as arriving; in the test before,
    // the same distance ended the move short.
    Display(1)->MoveTo({3000, 1000, 0, 0}, 2, 0xFFFFFFFF);
    AgTimerRun(AG_CLOCK_AUTH, 0);
    AgTestAdvance(30000);
    const std::vector<AgTestEventLine> want = {{AG_EVENT_ARRIVED, 1, 1, 0, 2, 44, true}};
    EXPECT_EQ(AgTestEvents(), want);
    EXPECT_NEAR(AgGetAgentPoint(1).x, 3000 - 96, 6.4);
    EXPECT_FALSE(Display(1)->IsMoving());
}

TEST_F(AgContact, AStandingAgentInTheWayIsWalkedRound) {
    Create(AgTestPlaced(1, 1000, 1000));
    Create(AgTestPlaced(2, 2000, 1000));
    Settle();
    Display(1)->MoveTo({3000, 1000, 0, 0}, 0, 0xFFFFFFFF);
    double closest = 1e9;
    // 2000 frames of 16 ms make 32 s: enough for 20 s of straight walking plus the detour, and a
    // bound should the agent keep moving.
    for (int frame = 0; frame < 2000 && Display(1)->IsMoving(); ++frame) {
        AgTestAdvance(16);
        const AgVector at = AgGetAgentPoint(1);
        closest = std::min(closest, std::hypot(at.x - 2000.0, at.y - 1000.0));
    }
    EXPECT_EQ(Events(AG_EVENT_ARRIVED).size(), 1u);
    EXPECT_EQ(AgGetAgentPoint(1).x, 3000.0f);
    // The 6.4 allows for 64 ms of walking at 100 per second.
    EXPECT_GT(closest, 96 - 6.4);
    EXPECT_GE(Display(1)->detours, 1u);
}

} // namespace
