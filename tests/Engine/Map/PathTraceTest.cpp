// The directional walk on small hand-made path maps, one table of moves with the way points each
// must give; the obstacle grid's build, point test and sweep on a table of circles.
#include "Engine/Map/PathData.h"
#include "Engine/Map/MapNav.h"
#include "Engine/Terrain/Zones/Zones.h"
#include "PathTestBodies.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace PathTest;

namespace {

// An L: the box 0..100 by 0..50 with the box 0..30 by 50..100 above its left end; a shelf: the
// box -100..200 by 50..100 on it instead.
MapPlan Ell() { return OnTop(0, 100, 0, 30); }
MapPlan Shelf() { return OnTop(0, 100, -100, 200); }

// The ground 0..100 and a deck 100..200, both 0..100 high, joined by portals on the side they share.
Plan Deck() {
    Plan s;
    s.maps = {Stack({Box(0, 100, 0, 100)}), Stack({Box(100, 200, 0, 100)})};
    s.maps[0].trapezoids[0].right = 0;
    s.maps[0].list = {0};
    s.maps[0].portals = {{1, 0, 1, 5, 0}};
    s.maps[1].trapezoids[0].left = 0;
    s.maps[1].list = {0};
    s.maps[1].portals = {{1, 0, 0, 5, 0}};
    s.props = {0, 3};
    return s;
}

Vec2 Unit(float x, float y) {
    const float length = std::hypot(x, y);
    return {x / length, y / length};
}

} // namespace

TEST(PathTrace, Moves) {
    struct Case {
        const char *     what;
        Plan             plan;
        PathPoint        start;
        Vec2             direction;
        float            distance;
        bool             singleStep;
        std::vector<Way> way;
        uint32_t         max = 8;
        bool             smallRect = false;  // the map 0..100 a side
    };
    const Case cases[] = {
        {"an axis move keeps a thousandth sideways", One(Stack({Box(0, 1000, 0, 100)})), {10, 50, 0, 0}, {1, 0}, 50,
         true, {{59.99995f, 50.05f, 0}}},
        {"a move down the y axis the same way", One(Stack({Box(0, 1000, 0, 100)})), {50, 50, 0, 0}, {0, -1}, 20, true,
         {{50.02f, 30.00002f, 0}}},
        {"single step into a wall: the wall point", One(Stack({Box(0, 100, 0, 100)})), {50, 50, 0, 0}, {1, 0}, 100,
         true, {{100, 50.05f, 0}}},
        {"sliding: on along the wall for the rest of the distance", One(Stack({Box(0, 1000, 0, 100)})),
         {50, 50, 0, 0}, Unit(0.6f, 0.8f), 100, false, {{87.5f, 100, 0}, {125, 100, 0}}},
        {"sliding into a corner whose next wall runs back: the corner, then stop", One(Stack({Box(0, 100, 0, 100)})),
         {50, 50, 0, 0}, Unit(0.6f, 0.8f), 100, false, {{87.5f, 100, 0}, {100, 100, 0}}},
        {"sliding to an opening: off the wall and on through it", One(Ell()), {90, 10, 0, 0}, Unit(-0.6f, 0.8f), 100,
         false, {{60, 50, 0}, {30, 50, 0}, {18, 66, 0}}},
        {"the output full: the first points only", One(Ell()), {90, 10, 0, 0}, Unit(-0.6f, 0.8f), 100, false,
         {{60, 50, 0}, {30, 50, 0}}, 2},
        {"a ray through a corner leaves by the edge best aligned with it", One(Shelf()), {92.5f, 40, 0, 0},
         Unit(0.6f, 0.8f), 30, true, {{110.5f, 64, 0}}},
        {"a portal: onto the deck with its plane", Deck(), {50, 50, 0, 0}, {1, 0}, 100, true,
         {{100, 50.05f, 1}, {150, 50.1f, 1}}},
        {"two blocked runs in one trapezoid stop the walk: the deck's corner at its portal", Deck(),
         {150, 50, 1, 0}, Unit(-0.6f, 0.8f), 200, false, {{112.5f, 100, 1}, {100, 100, 1}}},
        {"an end within the map grown by 1,024 is emitted", One(Stack({Box(0, 3000, 0, 100)})), {10, 50, 0, 0},
         {1, 0}, 1000, true, {{1009.999f, 51, 0}}, 8, true},
        {"an end beyond it is not", One(Stack({Box(0, 3000, 0, 100)})), {10, 50, 0, 0}, {1, 0}, 1200, true, {}, 8,
         true},
        {"a start on no trapezoid: nothing", One(Stack({Box(0, 100, 0, 100)})), {500, 500, 0, 0}, {1, 0}, 10, false,
         {}},
    };
    for (const Case & c : cases) {
        LoadedPlan loaded(c.plan);
        ASSERT_NE(loaded.object, nullptr) << c.what;
        MapDevReset();
        if (c.smallRect)
            MapDevSetRect(0, 0, 100, 100);
        PathPoint points[8] = {};
        uint32_t count = 99;
        PathTraceMove(loaded.object, c.start, c.direction, c.distance, c.singleStep, c.max, &count, points);
        MapDevReset();
        ExpectWay(loaded.object, points, count, c.way, c.what);
    }
}

namespace {

constexpr RectF MAP_RECT = {0, 0, 4096, 4096};
constexpr float FREE = std::numeric_limits<float>::infinity();

ZnExportRecord Cover(float x, float y, float radius) {
    return {L"stone", {x, y, 0}, {1, 0, 0}, {0, 0, -1}, radius, 1};
}

// A path object without path maps holding the grid of the circles.
struct Circles {
    IPath::PathObject * object;
    explicit Circles(const std::vector<ZnExportRecord> & cover) {
        const uint32_t guid[4] = {};
        object = PathCreateEmpty(guid, 0, nullptr);
        PathObstacleBuild(MAP_RECT, cover.size(), cover.data(), &object->set.obstacles);
    }
    ~Circles() { PathDestroy(object); }
};

} // namespace

TEST(PathObstacles, BuildAndPointTest) {
    // Outside the grid, no radius, a radius below 0: nothing; the circle at 1,000 reaches past the
    // cell border at 1,024 with its margin and is in both columns.
    const Circles c({Cover(500, 500, 50), Cover(1000, 3500, 10), Cover(-300, 500, 50), Cover(700, 700, 0),
                     Cover(800, 800, -5), Cover(0, 2000, 40)});
    const IPath::ObstacleGrid & grid = c.object->set.obstacles;
    ASSERT_EQ(grid.columns, 4);
    ASSERT_EQ(grid.rows, 4);
    EXPECT_EQ(grid.entries.size(), 5u);
    EXPECT_EQ(grid.cellCounts[3 * 4 + 0], 1);  // (500, 500): row 3 from the top, column 0
    EXPECT_EQ(grid.cellCounts[0 * 4 + 0], 1);
    EXPECT_EQ(grid.cellCounts[0 * 4 + 1], 1);
    EXPECT_EQ(grid.cellCounts[1 * 4 + 0], 1);  // (0, 2000) with its margin reaches rows 1 and 2
    EXPECT_EQ(grid.cellCounts[2 * 4 + 0], 1);
    const struct {
        const char * what;
        float        x, y;
        bool         inside;
    } points[] = {
        {"inside", 520, 500, true},
        {"on the rim", 550, 500, false},
        {"on the map's edge, in a circle", 0, 2000, false},
        {"just inside the edge", 1, 2000, true},
        {"outside the map", -300, 500, false},
    };
    for (const auto & p : points)
        EXPECT_EQ(PathObstacleContains(grid, MAP_RECT, p.x, p.y), p.inside) << p.what;
    TArray<uint8_t> out;
    PathObstacleWrite(grid, &out);
    ASSERT_EQ(out.Count(), 6 + 16 * 3 + 5 * 12u);
    uint16_t head[3];
    std::memcpy(head, out.Data(), 6);
    EXPECT_EQ(head[0], 4);
    EXPECT_EQ(head[1], 4);
    EXPECT_EQ(head[2], 5);
}

// More circles than a cell holds: the first 255 stay, logged once.
TEST(PathObstacles, FullCellKeepsTheFirst) {
    std::vector<ZnExportRecord> cover;
    for (int i = 0; i < 300; ++i)
        cover.push_back(Cover(500 + float(i), 500, 10));
    CTestLogLines log(true);
    const Circles c(cover);
    EXPECT_EQ(c.object->set.obstacles.cellCounts[3 * 4], 255);
    EXPECT_EQ(c.object->set.obstacles.entries[254].x, 754.0f);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(PathObstacles, Sweeps) {
    // P in the start's cell and the next; Q, nearer along the ray for a mover of radius 300, only
    // in the next cell: the first cell with a contact answers.
    const Circles c({Cover(500, 500, 50), Cover(1100, 3800, 10), Cover(1300, 3500, 20)});
    const struct {
        const char * what;
        Vec2         start, delta;
        float        radius;
        float        fraction;
        Vec2         centre;
        float        hit;
    } cases[] = {
        {"contact ahead", {300, 500}, {100, 0}, 10, 1.4f, {500, 500}, 50},
        {"overlapping and moving in: 0", {520, 500}, {-1, 0}, 10, 0, {500, 500}, 50},
        {"overlapping and moving away: ignored", {520, 500}, {1, 0}, 10, FREE, {FREE, FREE}, 0},
        {"sideways: ignored", {500, 540}, {1, 0}, 10, FREE, {FREE, FREE}, 0},
        {"no move", {300, 500}, {0, 0}, 10, FREE, {FREE, FREE}, 0},
        {"passing by", {300, 700}, {100, 0}, 10, FREE, {FREE, FREE}, 0},
        {"the first cell's contact, not the nearest", {100, 3500}, {100, 0}, 300, 9.21897f, {1100, 3800}, 10},
        {"a ray that enters no cell", {-100, 500}, {-100, 0}, 10, FREE, {FREE, FREE}, 0},
    };
    for (const auto & k : cases) {
        Vec2 centre = {1, 2};
        float hit = 3;
        const float fraction =
            PathSweepObstacles(c.object, MAP_RECT, k.start, k.delta, k.radius, MAP_RECT, &centre, &hit);
        if (k.fraction == FREE)
            EXPECT_EQ(fraction, FREE) << k.what;
        else
            EXPECT_NEAR(fraction, k.fraction, 1e-4) << k.what;
        EXPECT_EQ(centre.x, k.centre.x) << k.what;
        EXPECT_EQ(centre.y, k.centre.y) << k.what;
        EXPECT_EQ(hit, k.hit) << k.what;
    }
}
