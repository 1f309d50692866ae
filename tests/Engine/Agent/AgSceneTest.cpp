// Random scenes (fixed seeds, printed): many agents moving among obstacles keep the grid and the
// contact checks' candidates exact, and predicted contact times match an independent solver.
#include "AgTestKind.h"
#include "Engine/Agent/AgMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

namespace {

// CompareWithScan is passed on as a plain function with no object of its own, so its results are
// kept at file scope, where the tests read them after the run.
uint32_t g_collectMismatches;
uint32_t g_collectCalls;

// Boxes are first x, first y, end x, end y with the ends left out, so boxes that only meet at an
// edge share no cell: {0, 0, 1, 1} and {1, 0, 2, 1} give max 1 < min 1, false.
bool Overlap(const int8_t a[4], const int8_t b[4]) {
    return std::max(a[0], b[0]) < std::min(a[2], b[2]) && std::max(a[1], b[1]) < std::min(a[3], b[3]);
}

// Every agent whose box of the layer shares a cell with the searched box, found by looking at all.
void CompareWithScan(const AgTable * table, uint32_t layer, const int8_t box[4], const AgIdSet * set) {
    // Counted so that the test can demand that the hook ran at all; no mismatches over no calls
    // would prove nothing.
    ++g_collectCalls;
    AgIdSet scan;
    for (const CAgent * agent : table->agents) {
        if (agent && Overlap(agent->boxes[layer], box))
            scan.push_back(agent->Id());
    }
    // The comparison is exact, order included. The scan filters on the box alone, so the agent
    // that asked has to be in the set too when its own box of this layer overlaps.
    if (*set != scan)
        ++g_collectMismatches;
}

class AgScene : public CAgTest {
protected:
    // The counters outlive the fixture, so they start from zero for each test.
    AgScene() {
        g_collectMismatches = 0;
        g_collectCalls = 0;
    }
    // The hook is model-wide state; left set, it would go on calling CompareWithScan in whatever
    // test runs next.
    ~AgScene() override { AgDevSetCollectHook(nullptr); }

    CAgent * Display(AgentId id) { return AgTableAgent(AG_CLOCK_DISPLAY, id); }

    // Each agent is in exactly the cells of its two boxes.
    void ExpectGridMatchesBoxes() {
        const AgTable & table = AgGetContext()->tables[AG_CLOCK_DISPLAY];
        const AgGrid & grid = table.grid;
        // Cells are stored row by row and the range may start below zero. With 5 columns and a
        // range starting at -2, -2, index 7 is x = 7 % 5 - 2 = 0 and y = 7 / 5 - 2 = -1.
        const int32_t columns = grid.range[2] - grid.range[0];
        for (uint32_t layer = 0; layer < 2; ++layer) {
            for (size_t index = 0; index < grid.layers[layer].size(); ++index) {
                const int32_t x = int32_t(index % columns) + grid.range[0], y = int32_t(index / columns) + grid.range[1];
                const AgIdSet & cell = grid.layers[layer][index];
                // greater_equal finds a neighbour pair that does not strictly rise, so a doubled
                // id such as 4, 4 is caught as well as a wrong order. back() is the highest id
                // only once the order has held, so it is tested second. An id past the table's end
                // would be missed by the loop below.
                if (std::adjacent_find(cell.begin(), cell.end(), std::greater_equal<AgentId>()) != cell.end() ||
                    (!cell.empty() && cell.back() >= table.agents.size())) {
                    ADD_FAILURE() << "layer " << layer << " cell " << x << "," << y << ": ids out of order or stray";
                    return;
                }
                // Goes through every id of the table, not just those listed, so that an agent
                // missing from a cell is found as well as one left behind in it.
                for (AgentId id = 0; id < table.agents.size(); ++id) {
                    const bool listed = AgIdSetTest(grid.layers[layer][index], id);
                    const CAgent * agent = AgTableGet(table, id);
                    // An id without an agent has no box and so must be in no cell.
                    const int8_t * box = agent ? agent->boxes[layer] : nullptr;
                    const bool inBox = box && x >= box[0] && x < box[2] && y >= box[1] && y < box[3];
                    if (listed != inBox) {
                        ADD_FAILURE() << "agent " << id << " layer " << layer << " cell " << x << "," << y;
                        return;
                    }
                }
            }
        }
    }
};

TEST_F(AgScene, TwoHundredAgentsAmongObstaclesForSixtySeconds) {
    const uint32_t seed = 0x3C5A1D07;
    std::printf("agent scene seed 0x%08x\n", seed);
    std::mt19937 random(seed);
    // All draws come from the one generator: a draw added, removed or moved changes the whole
    // scene after it, and the counts at the end with it.
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    constexpr float SIZE = 12288;
    OpenMap(SIZE);
    for (int i = 0; i < 40; ++i)
        MapDevAddObstacle(uniform(0, SIZE), uniform(0, SIZE), uniform(20, 120));
    constexpr AgentId COUNT = 200;
    const uint32_t teams[] = {0, 0x41414141, 0x42424242};
    for (AgentId id = 1; id <= COUNT; ++id) {
        AgCreateInfo info = AgTestPlaced(id, uniform(0, SIZE), uniform(0, SIZE));
        info.kind = 1 + random() % 2;
        info.radius = uniform(8, 40);
        // Between a fifth of the radius and the whole of it, so the team radius does not exceed
        // the radius.
        info.teamRadius = info.radius * uniform(0.2f, 1.0f);
        info.team = teams[random() % 3];
        info.speed = uniform(50, 600);
        // One draw picks at most one extra flag: about a tenth of the agents get each of the
        // three, and the remaining seven tenths are just solid.
        const uint32_t extra = random() % 10;
        info.flags = AG_FLAG_SOLID | (extra == 0 ? AG_FLAG_NO_LAYER0 : 0) | (extra == 1 ? AG_FLAG_DETOUR : 0) |
                     (extra == 2 ? AG_FLAG_TURN_MOVE : 0);
        Create(info);
    }
    // Set after the agents are created, so that the sets counted and compared come from the moving
    // scene.
    AgDevSetCollectHook(CompareWithScan);
    uint32_t moves = 0;
    // 60000 / 16 is 3750 frames.
    for (uint32_t frame = 0; frame < 60000 / 16; ++frame) {
        for (AgentId id = 1; id <= COUNT; ++id) {
            // An agent under way keeps its order. The random number is drawn only for a standing
            // one, which then sets off with a chance of 1 in 40 a frame, after some 640 ms on
            // average.
            if (Display(id)->IsMoving() || random() % 40 != 0)
                continue;
            const AgPosition at = Display(id)->position;
            // Clamped to the map: from x = 300 a draw of -1500 would give -1200 and becomes 0.
            const AgPosition goal = {std::clamp(at.x + uniform(-1500, 1500), 0.0f, SIZE),
                                     std::clamp(at.y + uniform(-1500, 1500), 0.0f, SIZE), 0, 0};
            AgMoveAgentToPoint(id, &goal, uniform(0.2f, 1.0f), 1 + random() % 8, id);
            ++moves;
            if (random() % 8 == 0)
                AgTurnAgent(id, id, uniform(-3, 3), uniform(0.5f, 10));
        }
        AgTestAdvance(16);
        ExpectGridMatchesBoxes();
        // The grid would most likely stay wrong in later frames, so the first bad frame ends the
        // run.
        if (HasFailure())
            break;
    }
    // These lower bounds keep the test from passing on a scene in which little moved or no
    // candidates were collected.
    EXPECT_GT(moves, 1000u);
    EXPECT_GT(g_collectCalls, 10000u);
    EXPECT_EQ(g_collectMismatches, 0u);
    uint32_t arrived = 0, short_ = 0;
    for (const AgTestEventLine & line : AgTestEvents()) {
        arrived += line.type == AG_EVENT_ARRIVED;
        short_ += line.type == AG_EVENT_MOVE_ENDED_SHORT;
    }
    std::printf("%u moves, %u arrived, %u ended short, %u candidate sets\n", moves, arrived, short_, g_collectCalls);
    EXPECT_GT(arrived, 100u);
    EXPECT_GT(short_, 0u);
}

TEST_F(AgScene, PredictedContactTimesMatchAnIndependentSolver) {
    const uint32_t seed = 0x0DDC0FFE;
    std::printf("agent contact pairs seed 0x%08x\n", seed);
    std::mt19937 random(seed);
    auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    OpenMap(40000);
    Create(AgTestPlaced(1, 3000, 3000));
    Create(AgTestPlaced(2, 3100, 3000));
    CAgent & a = *Display(1);
    CAgent & b = *Display(2);
    // Read once: the loop never advances the clock, so the same time holds for all pairs, and the
    // two agents are placed anew for each.
    const uint32_t now = AgGetContext()->tables[AG_CLOCK_DISPLAY].clock.now;
    uint32_t predicted = 0, pairs = 0;
    while (pairs < 10000) {
        // Both inside cell 1 on each axis, so that each is the other's candidate.
        const AgPosition p = {float(uniform(2150, 3990)), float(uniform(2150, 3990)), 0, 0};
        const AgPosition q = {float(uniform(2150, 3990)), float(uniform(2150, 3990)), 0, 0};
        a.radius = float(uniform(5, 40));
        b.radius = float(uniform(5, 40));
        // The distance between centres at which the two touch; radii of 10 and 20 give 86.
        const double d = 56.0 + a.radius + b.radius;
        // Pairs already touching, or within a unit of it, are drawn again and not counted. The
        // rest start apart, which makes qc below positive and the smaller root the first touch.
        if (std::hypot(double(q.x) - p.x, double(q.y) - p.y) <= d + 1)
            continue;
        ++pairs;
        a.Place(p);
        b.Place(q);
        // A's speed starts at 20, not 0, because the cosine below divides by the length of its
        // velocity. B may be all but standing.
        a.speed = float(uniform(20, 500));
        b.speed = float(uniform(0, 500));
        // B mostly toward A too, so that many pairs close in.
        const double back = std::atan2(double(p.y) - q.y, double(p.x) - q.x) + uniform(-2.0, 2.0);
        // The goal is 3000 units off, more than the widest gap in the square, 1840 * 1.414 or
        // about 2602. B is set moving before the check on A, which needs both velocities.
        b.MoveTo({float(q.x + 3000 * std::cos(back)), float(q.y + 3000 * std::sin(back)), 0, 0}, 0, 0xFFFFFFFF);
        // Mostly toward B, within 80 degrees either side.
        const double heading = std::atan2(double(q.y) - p.y, double(q.x) - p.x) + uniform(-1.4, 1.4);
        a.MoveTo({float(p.x + 3000 * std::cos(heading)), float(p.y + 3000 * std::sin(heading)), 0, 0}, 0,
                 0xFFFFFFFF);
        AgCheckContactsAsMover(a, now, true, false);

        // Seen from A, B starts at o and moves by w = vB - vA; they touch when the length of o + w
        // * t comes down to d.
        const double ox = double(q.x) - p.x, oy = double(q.y) - p.y;
        const double wx = double(b.velocity[0]) - a.velocity[0], wy = double(b.velocity[1]) - a.velocity[1];
        const double vx = a.velocity[0], vy = a.velocity[1];
        // Taken from A's own velocity, not the relative one: B must lie within 60 degrees of A's
        // heading, even if B is the one closing in.
        const double cosine = (vx * ox + vy * oy) / (std::hypot(vx, vy) * std::hypot(ox, oy));
        double tau = -1;
        if (wx * ox + wy * oy <= 0 && cosine > 0.5) {
            // With o = (500, 0), w = (-100, 0) and d = 100: qa = 10000, qb = -100000, qc = 240000,
            // the discriminant is 4e8 and tau = (100000 - 20000) / 20000 = 4 s, when the gap is
            // 500 - 400 = 100.
            const double qa = wx * wx + wy * wy, qb = 2 * (ox * wx + oy * wy), qc = ox * ox + oy * oy - d * d;
            const double discriminant = qb * qb - 4 * qa * qc;
            // qa is 0 when both move alike and the gap never changes; a negative discriminant
            // means they pass without touching.
            if (qa > 0 && discriminant >= 0)
                tau = (-qb - std::sqrt(discriminant)) / (2 * qa);
        }
        if (tau < 0) {
            EXPECT_EQ(a.contactTime, 0u) << "pair " << pairs;
            continue;
        }
        ++predicted;
        const double ms = std::min(tau * 1000, 60000.0);
        // Rounded up to a whole ms, at least 1 and at most 60000 after now: 12.34 ms becomes 13,
        // and a touch 75 s away becomes 60000.
        const uint32_t want = now + uint32_t(std::max(1.0, std::ceil(ms)));
        // Near a whole ms, float and double may round to different sides, as 4000.0004 gives 4001
        // or 4000, so one ms either way is accepted there and nowhere else.
        const bool nearInteger = std::fabs(ms - std::round(ms)) < 1e-3;
        const int32_t off = int32_t(a.contactTime - want);
        EXPECT_TRUE(off == 0 || (nearInteger && (off == 1 || off == -1)))
            << "pair " << pairs << ": " << a.contactTime << " for " << want << " (tau " << tau << ")";
        // A capped time is not a moment of touching, so there is no gap to measure.
        if (ms >= 60000)
            continue;
        // Stepped around the prediction: apart a ms before it, touching at it.
        auto gap = [&](uint32_t t) {
            const AgPosition pa = a.PositionAt(t), pb = b.PositionAt(t);
            return std::hypot(double(pb.x) - pa.x, double(pb.y) - pa.y);
        };
        // One ms of relative movement plus 0.01 for rounding: at 800 units a second, 0.81.
        const double slack = std::hypot(wx, wy) * 0.001 + 0.01;
        // The prediction extends the velocities without end, but an agent stops at its goal, so
        // the gap is measured only if both moves outlast the contact or B stands. Signed
        // differences keep the order right when the clock wraps.
        const bool running = int32_t(a.moveEnd - a.contactTime) > 0 &&
                             (!b.IsMoving() || int32_t(b.moveEnd - a.contactTime) > 0);
        if (!nearInteger && running) {
            EXPECT_GT(gap(a.contactTime - 1), d - 0.01) << "pair " << pairs;
            EXPECT_LE(gap(a.contactTime), d + slack) << "pair " << pairs;
        }
    }
    std::printf("%u of %u pairs predicted to touch\n", predicted, pairs);
    EXPECT_GT(predicted, 800u);
}

} // namespace
