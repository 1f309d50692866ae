// The navigation stand-in: sweeps against obstacle discs worked by hand, the walkable surface,
// its second plane, traces and straight paths.
#include "Engine/Map/MapNav.h"

#include <gtest/gtest.h>

namespace {

// Sets up a small map of obstacle discs, a blocked rectangle and a second plane through the MapDev
// calls, then compares sweeps, point tests, traces and paths with hand-worked results. The map
// state is shared by all callers rather than owned by the fixture, so it is reset before and after
// each test to keep obstacles from leaking into the next one.
class MapNav : public testing::Test {
protected:
    MapNav() {
        MapDevReset();
        MapDevSetRect(0, 0, 4096, 4096);
    }
    ~MapNav() override { MapDevReset(); }
};

TEST_F(MapNav, SweepsAgainstDiscs) {
    const int8_t cells[4] = {0, 0, 2, 2};
    struct Case {
        const char * name;
        float        disc[3];  // x, y, radius
        float        from[2];
        float        velocity[2];
        float        seconds;  // MAP_SWEEP_NONE: a miss
    };
    // A circle of radius 10 touches a disc of radius 50 at 60 between centres.
    const Case cases[] = {
        {"miss", {1500, 1100, 50}, {1000, 1000}, {100, 0}, MAP_SWEEP_NONE},
        {"graze", {1500, 1060, 50}, {1000, 1000}, {100, 0}, 5.0f},
        {"hit", {1500, 1000, 50}, {1000, 1000}, {100, 0}, 4.4f},
        {"diagonal hit", {1300, 1400, 50}, {1000, 1000}, {60, 80}, 4.4f},
        {"start inside, moving in", {1030, 1000, 50}, {1000, 1000}, {100, 0}, 0.0f},
        {"start inside, moving out", {1030, 1000, 50}, {1000, 1000}, {-100, 0}, MAP_SWEEP_NONE},
        {"standing", {1500, 1000, 50}, {1000, 1000}, {0, 0}, MAP_SWEEP_NONE},
        {"behind", {500, 1000, 50}, {1000, 1000}, {100, 0}, MAP_SWEEP_NONE},
        {"outside the cells", {5000, 1000, 50}, {1000, 1000}, {100, 0}, MAP_SWEEP_NONE},
    };
    // A head-on hit comes when the centres are 60 apart: (500 - 60) / 100 = 4.4 s. The diagonal
    // case has the same numbers, as 300 and 400 give a distance of 500 and 60 and 80 a speed of
    // 100.
    for (const Case & c : cases) {
        MapDevReset();
        // Wider than the fixture's rectangle so that the disc at x = 5000 lies on the map. It is
        // straight ahead, so only the cell range makes it a miss.
        MapDevSetRect(0, 0, 8192, 8192);
        MapDevAddObstacle(c.disc[0], c.disc[1], c.disc[2]);
        const MapPosition from = {c.from[0], c.from[1], 0, 0};
        MapPosition contact = {};
        float radius = 0;
        const float seconds = MapSweepObstacles(&from, c.velocity, 10, cells, &contact, &radius);
        EXPECT_NEAR(seconds, c.seconds, 1e-5) << c.name;
        // The contact is the disc's centre, not the point where the circles touch, and is compared
        // only after a hit.
        if (c.seconds != MAP_SWEEP_NONE) {
            EXPECT_EQ(contact.x, c.disc[0]) << c.name;
            EXPECT_EQ(contact.y, c.disc[1]) << c.name;
            EXPECT_EQ(radius, c.disc[2]) << c.name;
        }
    }
}

TEST_F(MapNav, TheNearestDiscIsHit) {
    // The farther disc is added first, so taking the first one found would give (1000 - 30) / 200
    // = 4.85 s instead of (600 - 50) / 200 = 2.75 s.
    MapDevAddObstacle(2000, 1000, 20);
    MapDevAddObstacle(1600, 1000, 40);
    const int8_t cells[4] = {0, 0, 2, 2};
    const MapPosition from = {1000, 1000, 0, 0};
    const float velocity[2] = {200, 0};
    MapPosition contact;
    float radius;
    EXPECT_NEAR(MapSweepObstacles(&from, velocity, 10, cells, &contact, &radius), 2.75f, 1e-5);
    EXPECT_EQ(radius, 40.0f);
    const int8_t none[4] = {};
    EXPECT_EQ(MapSweepObstacles(&from, velocity, 10, none, &contact, &radius), MAP_SWEEP_NONE);
}

TEST_F(MapNav, SurfacePlanesTracesAndPaths) {
    MapDevAddBlocked(1000, 1000, 2000, 2000);
    MapDevSetSecondPlane(3000, 0, 4096, 4096);
    const MapPosition open = {500, 500, 0, 0}, blocked = {1500, 1500, 0, 0}, outside = {5000, 500, 0, 0};
    const MapPosition upper = {3500, 500, 1, 0}, upperAsLower = {3500, 500, 0, 0};
    EXPECT_TRUE(MapIsPointInsidePath(&open));
    EXPECT_FALSE(MapIsPointInsidePath(&blocked));
    EXPECT_FALSE(MapIsPointInsidePath(&outside));
    EXPECT_TRUE(MapIsPointInsidePath(&upper));
    EXPECT_FALSE(MapIsPointInsidePath(&upperAsLower));
    // The same point fails the inside test above because its plane is 0 where the second plane
    // lies, yet it still counts as on the path.
    EXPECT_TRUE(MapIsPointOnPath(&upperAsLower));

    // A trace stops at the blocked area; one into the second plane ends on it.
    const float intoBlock[2] = {1000, 1000};
    MapPosition points[4];
    uint32_t count = 0;
    // The full move would end at (1500, 1500), inside the blocked area, so it is cut at the corner
    // (1000, 1000).
    MapTraceMove(&open, intoBlock, 0, 4, &count, points);
    ASSERT_EQ(count, 1u);
    EXPECT_NEAR(points[0].x, 1000, 1e-3);
    EXPECT_NEAR(points[0].y, 1000, 1e-3);
    const float upward[2] = {3000, 0};
    MapTraceMove(&open, upward, 0, 4, &count, points);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(points[0].x, 3500.0f);
    EXPECT_EQ(points[0].plane, 1u);

    const MapPosition beyond = {2500, 2500, 0, 0}, side = {500, 2500, 0, 0};
    // The straight line crosses the blocked area, and having no path is reported as the distance
    // limit plus one.
    EXPECT_EQ(MapGetPathDistance(&open, &beyond, 10000, 0), 10001.0f);
    // Route legs are measured with the fast square root (good to about 0.2 %).
    EXPECT_NEAR(MapGetPathDistance(&open, &side, 10000, 0), 2000.0f, 5.0f);
    MapFindPath(&open, &side, 10000, 8, &count, points);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(points[0].y, 2500.0f);
    MapFindPath(&open, &beyond, 10000, 8, &count, points);
    EXPECT_EQ(count, 0u);

    EXPECT_EQ(MapGetRect().maxX, 4096.0f);
    const float point[2] = {1, 2};
    EXPECT_EQ(MapGetAltitude(point, 1.0f), 0.0f);
}

} // namespace
