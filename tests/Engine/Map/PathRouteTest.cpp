// The route search and the funnel walk on small hand-made path maps: one table of routes, each
// with the way points it must give.
#include "Engine/Map/PathData.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Services/MsProgress.h"
#include "MapTestImages.h"
#include "PathTestBodies.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace PathTest;

namespace {

// Trapezoids in slabs from the bottom up (each slab's left to right), found by a chain of vertex
// nodes at the slab boundaries and, in each slab, segment nodes on the trapezoids' sides.
MapPlan Slabs(std::vector<Trap> traps, const std::vector<std::vector<uint32_t>> & slabs) {
    MapPlan m;
    m.trapezoids = std::move(traps);
    std::vector<uint32_t> slabRoot;
    for (const std::vector<uint32_t> & slab : slabs) {
        slabRoot.push_back(uint32_t(m.segments.size()));
        for (size_t k = 0; k < slab.size(); ++k) {
            const Trap & t = m.trapezoids[slab[k]];
            const uint32_t p = uint32_t(m.points.size()), s = uint32_t(m.segments.size());
            m.points.insert(m.points.end(), {{t.bottomXLeft, t.bottomY}, {t.topXLeft, t.topY},
                                             {t.bottomXRight, t.bottomY}, {t.topXRight, t.topY}});
            m.leaves.push_back(slab[k]);
            const uint32_t leaf = LEAF | uint32_t(m.leaves.size() - 1);
            // Right of the left side: on to the right side; left of that: the trapezoid.
            m.segments.push_back({p, p + 1, s + 1, NONE});
            m.segments.push_back({p + 2, p + 3, k + 1 < slab.size() ? s + 2 : NONE, leaf});
        }
    }
    const uint32_t n = uint32_t(slabs.size());
    m.rootKind = n > 1 ? 1 : 0;
    for (uint32_t k = 0; k + 1 < n; ++k) {
        m.points.push_back({-1e6f, m.trapezoids[slabs[k][0]].topY});
        m.vertices.push_back({uint32_t(m.points.size() - 1), k + 2 < n ? VERTEX | (k + 1) : slabRoot[k + 1],
                              slabRoot[k]});
    }
    return m;
}

MapPlan Stack(std::vector<Trap> traps) {
    std::vector<std::vector<uint32_t>> slabs;
    for (uint32_t i = 0; i < traps.size(); ++i)
        slabs.push_back({i});
    return Slabs(std::move(traps), slabs);
}

Trap Box(float x0, float x1, float y0, float y1) {
    return {{NONE, NONE}, {NONE, NONE}, WALL, WALL, y1, y0, x0, x1, x0, x1};
}

// Two boxes stacked: 0..100 by 0..50 and 0..100 by 50..100.
MapPlan Tower(float x0 = 0.0f) {
    Trap lower = Box(x0, x0 + 100, 0, 50), upper = Box(x0, x0 + 100, 50, 100);
    lower.above[0] = 1;
    upper.below[0] = 0;
    return Stack({lower, upper});
}

// An L: the box 0..100 by 0..50 with the box 0..30 by 50..100 above its left end.
MapPlan Ell() {
    Trap lower = Box(0, 100, 0, 50), upper = Box(0, 30, 50, 100);
    lower.above[0] = 1;
    upper.below[0] = 0;
    return Stack({lower, upper});
}

// A pillar over -10..10 by 30..70 in the box -50..50 by 0..100: below it trapezoid 0, beside it
// 1 (left) and 2 (right), above it 3. The two ways round are mirror images, equal to the bit.
MapPlan Pillar() {
    Trap bottom = Box(-50, 50, 0, 30), left = Box(-50, -10, 30, 70), right = Box(10, 50, 30, 70);
    Trap top = Box(-50, 50, 70, 100);
    bottom.above[0] = 1, bottom.above[1] = 2;
    left.below[0] = 0, left.above[0] = 3;
    right.below[0] = 0, right.above[0] = 3;
    top.below[0] = 1, top.below[1] = 2;
    return Slabs({bottom, left, right, top}, {{0}, {1, 2}, {3}});
}

// A ground and a deck joined by a portal pair on the ground's right side and the deck's left
// side, the deck's portal flags given.
Plan Joined(MapPlan ground, MapPlan deck, uint8_t deckFlags) {
    Plan s;
    ground.trapezoids[0].right = 0;
    ground.list = {0};
    ground.portals = {{1, 0, 1, 5, 0}};
    deck.trapezoids[0].left = 0;
    deck.list = {0};
    deck.portals = {{1, 0, 0, 5, deckFlags}};
    s.maps = {ground, deck};
    s.props = {0, 3};
    return s;
}

// The ground tower and a deck over its lower half that no portal reaches.
Plan Overpass() {
    Plan s;
    s.maps = {Tower(), Stack({Box(0, 100, 0, 50)})};
    s.props = {0, 3};
    return s;
}

struct Loaded {
    IPath::PathObject * object;
    explicit Loaded(const Plan & plan) {
        const Bytes body = Body(plan);
        const uint32_t guid[4] = {};
        object = PathLoad(guid, body.size(), body.data(), nullptr);
    }
    ~Loaded() {
        if (object)
            PathDestroy(object);
    }
};

Plan One(MapPlan m) {
    Plan s;
    s.maps = {std::move(m)};
    return s;
}

struct Way {
    float    x, y;
    uint32_t plane;
};

} // namespace

TEST(PathRoute, Routes) {
    struct Case {
        const char *      what;
        Plan              plan;
        PathPoint         start, goal;
        float             limit;
        uint32_t          max;
        std::vector<Way>  way;
        std::function<void(IPath::PathObject *)> prepare = nullptr;
    };
    const Case cases[] = {
        {"same trapezoid: the goal without a search", One(Tower()), {50, 10, 0, 0}, {60, 20, 0, 0}, 1000, 8,
         {{60, 20, 0}}},
        {"same trapezoid, the goal moved onto it", One(Tower()), {50, 10, 0, 0}, {130, 20, 0, 0}, 1000, 8,
         {{99.99f, 20, 0}}},
        {"the start off the trapezoids but within the buffer, not moved", One(Tower()), {-20, 10, 0, 0},
         {20, 10, 0, 0}, 1000, 8, {{20, 10, 0}}},
        {"straight stack: the goal only", One(Tower()), {50, 10, 0, 0}, {20, 90, 0, 0}, 1000, 8, {{20, 90, 0}}},
        {"one corner: the corner, then the goal", One(Ell()), {90, 10, 0, 0}, {10, 90, 0, 0}, 1000, 8,
         {{30, 50, 0}, {10, 90, 0}}},
        {"max points 1: the first way point only", One(Ell()), {90, 10, 0, 0}, {10, 90, 0, 0}, 1000, 1,
         {{30, 50, 0}}},
        {"ties update: the later of two equal ways", One(Pillar()), {0, 10, 0, 0}, {0, 90, 0, 0}, 1000, 8,
         {{10, 30, 0}, {10, 70, 0}, {0, 90, 0}}},
        {"portal: the crossing point with the deck's plane", Joined(Tower(), Tower(200), 0), {50, 10, 0, 0},
         {250, 10, 1, 0}, 1000, 8, {{200, 10, 1}, {250, 10, 1}}},
        {"a goal on the portal: the equal points collapse", Joined(Tower(), Tower(200), 0), {50, 10, 0, 0},
         {200, 10, 1, 0}, 1000, 8, {{200, 10, 1}}},
        {"NO_ROUTE portal never crossed", Joined(Tower(), Tower(200), PORTAL_FLAG_NO_ROUTE), {250, 10, 1, 0},
         {50, 10, 0, 0}, 1000, 8, {}},
        {"disabled path map never entered", Joined(Tower(), Tower(200), 0), {50, 10, 0, 0}, {250, 10, 1, 0}, 1000,
         8, {}, [](IPath::PathObject * o) { PathDisablePathMap(o, 1); }},
        {"unreachable goal: no trapezoid within the buffer", One(Tower()), {50, 10, 0, 0}, {500, 500, 0, 0}, 1000,
         8, {}},
        {"cost limit below the first crossing", One(Tower()), {50, 10, 0, 0}, {50, 90, 0, 0}, 10, 8, {}},
        {"deck goal out of reach above ground: the ground under it", Overpass(), {50, 90, 0, 0}, {20, 10, 1, 0},
         1000, 8, {{20, 10, 0}}},
        {"deck goal above the start, cost limit tiny: the ground under it", Overpass(), {50, 10, 0, 0},
         {20, 20, 1, 0}, 1, 8, {{20, 20, 0}}},
        {"start on no trapezoid", One(Tower()), {500, 10, 0, 0}, {50, 50, 0, 0}, 1000, 8, {}},
    };
    for (const Case & c : cases) {
        Loaded loaded(c.plan);
        ASSERT_NE(loaded.object, nullptr) << c.what;
        if (c.prepare)
            c.prepare(loaded.object);
        for (int run = 0; run < 2; ++run) {  // the scratch is clean for the next search
            PathPoint points[8] = {};
            uint32_t count = 99;
            PathFindRoute(loaded.object, c.start, c.goal, c.limit, c.max, &count, points);
            ASSERT_EQ(count, c.way.size()) << c.what;
            for (uint32_t i = 0; i < count; ++i) {
                EXPECT_NEAR(points[i].x, c.way[i].x, 1e-3) << c.what << " " << i;
                EXPECT_NEAR(points[i].y, c.way[i].y, 1e-3) << c.what << " " << i;
                EXPECT_EQ(points[i].plane, c.way[i].plane) << c.what << " " << i;
                const IPath::Trapezoid * t = PathTrapezoidOf(loaded.object, points[i]);
                ASSERT_NE(t, nullptr) << c.what << " " << i;
                EXPECT_LT(PathTrapezoidDistanceSquared(*t, {points[i].x, points[i].y}), 1e-6f) << c.what << " " << i;
            }
            EXPECT_EQ(loaded.object->usedNodes, 0u) << c.what;
            EXPECT_TRUE(loaded.object->open.Empty()) << c.what;
            for (const IPath::PathNode * node : loaded.object->nodeOfTrapezoid)
                EXPECT_EQ(node, nullptr) << c.what;
        }
    }
}

// The map's path questions on a loaded map with a ground and a deck, no test double set: routes
// and distances from the route search; coordinates that are not finite get no way before any
// search.
TEST(PathRoute, MapQuestionsAnswerFromTheSearch) {
    MapDevReset();
    const Bytes image = Container(3, {{Data(MAP_SECTION_HEADER), ::Header()},
                                      {Data(MAP_SECTION_PARAMS), Params()},
                                      {Data(MAP_SECTION_PATH), Body(Joined(Ell(), Tower(200), 0))}});
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    MapObject * map = MapDataLoad(MAP_KIND_CLIENT, L"deck.map", image.size(), image.data(), &progress);
    ASSERT_NE(map, nullptr);
    MapSetCurrent(map);
    const MapPosition start = {90, 10, 0, 0}, corner = {10, 90, 0, 0}, deck = {250, 10, 1, 0};
    MapPosition points[4];
    uint32_t count = 0;
    MapFindPath(&start, &corner, 1000, 4, &count, points);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(points[0].x, 30.0f);
    EXPECT_EQ(points[0].y, 50.0f);
    MapFindPath(&start, &deck, 1000, 4, &count, points);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(points[0].plane, 1u);
    EXPECT_EQ(points[1].x, 250.0f);
    // Round the corner: 20 + 40 to it (the fast square root's error aside), then 80 + 20 on.
    const float around = std::hypot(60.0f, 40.0f) + std::hypot(20.0f, 40.0f);
    EXPECT_NEAR(MapGetPathDistance(&start, &corner, 1000, 0), around, 0.01f * around);
    EXPECT_EQ(MapGetPathDistance(&start, &corner, 1000, 0), MapGetPathDistance(&corner, &start, 1000, 0));
    EXPECT_EQ(MapGetPathDistance(&start, &corner, 50, 0), 51.0f);  // longer than the limit
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        const MapPosition broken[] = {{bad, 10, 0, 0}, {10, bad, 0, 0}};
        for (const MapPosition & b : broken) {
            count = 9;
            MapFindPath(&start, &b, 1000, 4, &count, points);
            EXPECT_EQ(count, 0u);
            MapFindPath(&b, &start, 1000, 4, &count, points);
            EXPECT_EQ(count, 0u);
            EXPECT_EQ(MapGetPathDistance(&start, &b, 1000, 0), 1001.0f);
            EXPECT_EQ(MapGetPathDistance(&b, &start, 1000, 1), 1001.0f);
        }
    }
    MapSetCurrent(nullptr);
}

// A chain that the search never makes, two trapezoids leading to each other, ends at the walk's
// guard with its log line naming the two points by their bits.
TEST(PathRoute, WalkGuard) {
    Loaded loaded(One(Stack({Box(0, 100, 0, 50), Box(0, 100, 50, 100), Box(0, 100, 100, 200)})));
    ASSERT_NE(loaded.object, nullptr);
    IPath::PathObject * o = loaded.object;
    o->set.pathMaps[0].trapezoids[0].above[0] = 1;
    o->set.pathMaps[0].trapezoids[1].below[0] = 0;
    IPath::PathNode * a = &o->pool[0], * b = &o->pool[1];
    a->trapezoid = &o->set.pathMaps[0].trapezoids[0];
    b->trapezoid = &o->set.pathMaps[0].trapezoids[1];
    a->parent = b;
    b->parent = a;
    o->nodeOfTrapezoid[0] = a;
    o->nodeOfTrapezoid[1] = b;
    CTestLogLines log(true);
    PathPoint points[8];
    uint32_t count = 99;
    PathWalk(o, {50, 10, 0, 1}, {50, 150, 0, 3}, 8, &count, points);
    EXPECT_LE(count, 8u);
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"1 PathFind: map=0 (0x42480000,0x41200000,0) (0x42480000,0x43160000,0)"}));
    o->nodeOfTrapezoid[0] = o->nodeOfTrapezoid[1] = nullptr;
}
