// The altitude and normal queries on small shaped terrains: the stated edge cases, and points
// beside, on and at the corners of the extent.
#include "Engine/Terrain/TrnQuery.h"
#include "Engine/Terrain/TrnQueryTest.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Puts the same point to TrnQueryAltitude, TrnQueryAltitudeDrawn and TrnQueryNormal on terrains
// whose answers follow from their height functions. The point's z carries the radius of a disc,
// and the altitude is the least z in that disc, which is the highest ground because z grows
// downward. The two altitude queries must agree exactly, while the normal query goes by the centre
// and so differs once that leaves the extent. This NaN both fills outputs before a call and marks
// expectations to skip, so it has to be tested with std::isnan.
constexpr float NONE = std::numeric_limits<float>::quiet_NaN();
// 64 x 64 cells; vertex column c at x = 96 c, row r at y = 6144 - 96 r.
constexpr RectF EXTENT{0, 0, 6144, 6144};

float Level250(int32_t, int32_t) { return 250; }
float Level50(int32_t, int32_t) { return 50; }
float LevelMinus50(int32_t, int32_t) { return -50; }
// Higher ground (z = -200) from vertex column 32 (x = 3072) on.
float Step(int32_t col, int32_t) { return col >= 32 ? -200.0f : 0.0f; }
float Slope(int32_t col, int32_t) { return 48.0f * float(col); }  // z = x / 2
float Parabola(int32_t col, int32_t) { return 10.0f * float(col * col); }
// Only the bottom-right vertex of cell (10, 10) is raised.
float Corner(int32_t col, int32_t row) { return col == 11 && row == 11 ? -96.0f : 0.0f; }

Vec3 Unit(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    return {x / length, y / length, z / length};
}

// A component the query never wrote is still NaN where the caller filled it so, and EXPECT_NEAR
// fails on NaN.
void ExpectNear(const Vec3 & got, const Vec3 & want, const char * what) {
    EXPECT_NEAR(got.x, want.x, 5e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 5e-3f) << what;
    EXPECT_NEAR(got.z, want.z, 5e-3f) << what;
}

} // namespace

TEST(TrnQuery, StatedEdgeCases) {
    struct Case {
        const char * name;
        float (*height)(int32_t, int32_t);
        uint32_t flags;
        Vec3 point;  // x, y, radius
        bool touched;
        float altitude;       // NONE: not checked
        Vec3 altitudeNormal;  // x NONE: not checked
        Vec3 normal;          // TrnQueryNormal's
    };
    const Vec3 level{0, 0, -1};
    const Vec3 unchecked{NONE, 0, 0};
    // Where z rises by a per unit of x and b per unit of y, the upward normal is (a, b, -1) made
    // unit; here a = 1/2.
    const Vec3 plane = Unit(0.5f, 0, -1);
    // The cell before the step goes from 0 to -200 over 96 units, a slope of -200 / 96, scaled
    // here by 96.
    const Vec3 ramp = Unit(-200, 0, -96);
    // At x = 3067 a disc of 10 reaches past 3072 and finds -200, though its centre is still on the
    // ramp. On the slope a radius of 1 reaches x = 999, hence 499.5 and not 500. On the parabola
    // columns 9, 10 and 11 have z 810, 1000 and 1210: one triangle gives 210 over 96, while the
    // smoothed normal spans both neighbours, 400 over 192. In the corner cell the diagonal is dx +
    // dy = 96, so 90 + 5 falls in the level triangle and 90 + 7 in the raised one.
    const Case cases[] = {
        {"level, on a vertex", Level250, 0, {960, 960, 50}, true, 250, level, level},
        {"level, inside a cell", Level250, 0, {1000, 3001, 0}, true, 250, level, level},
        {"level, large disc", Level250, 0, {3000, 3000, 600}, true, 250, level, level},
        {"radius 10, 5 units before the step", Step, 0, {3067, 5136, 10}, true, -200, unchecked, ramp},
        {"radius 10, 5 units past the step", Step, 0, {3077, 5136, 10}, true, -200, unchecked, level},
        {"radius 0 is 1", Slope, 0, {1000, 3000, 0}, true, 499.5f, plane, plane},
        {"radius 1", Slope, 0, {1000, 3000, 1}, true, 499.5f, plane, plane},
        {"radius 0.5 is 1", Slope, 0, {1000, 3000, 0.5f}, true, 499.5f, plane, plane},
        {"floor over z = 50", Level50, TRN_FLAG_FLOOR, {1000, 3000, 20}, true, 0, level, level},
        {"floor over z = -50", LevelMinus50, TRN_FLAG_FLOOR, {1000, 3000, 20}, true, -50, level, level},
        {"no floor over z = 50", Level50, 0, {1000, 3000, 20}, true, 50, level, level},
        {"disc outside", Level250, 0, {-500, 3000, 100}, false, 0, {0, 0, 0}, level},
        {"disc outside over a floor", Level250, TRN_FLAG_FLOOR, {-500, 3000, 100}, false, 0, {0, 0, 0}, level},
        {"radius 95.9: one triangle", Parabola, 0, {960, 4224, 95.9f}, true, NONE, unchecked, Unit(210, 0, -96)},
        {"radius 96: smoothed", Parabola, 0, {960, 4224, 96}, true, NONE, unchecked, Unit(400, 0, -192)},
        {"dx 90, dy 5: upper-left", Corner, 0, {960 + 90, 5184 - 5, 50}, true, NONE, unchecked, level},
        {"dx 90, dy 7: lower-right", Corner, 0, {960 + 90, 5184 - 7, 50}, true, NONE, unchecked,
         Unit(-96, 96, -96)},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        TrnTerrainPtr t = TrnShapedTerrain(EXTENT, c.flags, c.height);
        float altitude = NONE, drawn = NONE;
        Vec3 normal{NONE, NONE, NONE}, smooth{NONE, NONE, NONE};
        EXPECT_EQ(TrnQueryAltitude(t.get(), c.point, &altitude, &normal), c.touched);
        EXPECT_EQ(TrnQueryAltitudeDrawn(t.get(), c.point, &drawn), c.touched);
        // Asked even when the disc touched nothing: the normal query then still gives straight up,
        // while the altitude's normal is zero.
        TrnQueryNormal(t.get(), c.point, &smooth);
        if (!std::isnan(c.altitude)) {
            EXPECT_NEAR(altitude, c.altitude, 1e-3f);
            EXPECT_NEAR(drawn, c.altitude, 1e-3f);
        }
        // Exact on purpose, and it also covers the cases with no stated altitude: NaN never equals
        // NaN, so outputs left unwritten would fail here.
        EXPECT_EQ(drawn, altitude);
        if (!std::isnan(c.altitudeNormal.x))
            ExpectNear(normal, c.altitudeNormal, "altitude normal");
        ExpectNear(smooth, c.normal, "normal");
    }
}

TEST(TrnQuery, PointsBesideOnAndAtTheCornersOfTheExtent) {
    // z = x / 2 + y / 4: every normal inside is the plane's.
    TrnTerrainPtr t = TrnShapedTerrain(EXTENT, 0, [](int32_t col, int32_t row) {
        return 48.0f * float(col) - 24.0f * float(row);
    });
    const Vec3 plane = Unit(0.5f, 0.25f, -1);
    const float nan = NONE;
    struct Case {
        float x, y;
        bool inside;  // on the extent or within it
    };
    const Case cases[] = {
        {0, 6144, true},  {6144, 6144, true}, {0, 0, true},     {6144, 0, true},  // corners
        {0, 3000, true},  {6144, 3000, true}, {3000, 0, true},  {3000, 6144, true},  // edges
        {-0.5f, 3000, false}, {6144.5f, 3000, false}, {3000, -0.5f, false}, {3000, 6144.5f, false},
        {-0.5f, -0.5f, false}, {6144.5f, 6144.5f, false}, {1e30f, 3000, false}, {-1e30f, -1e30f, false},
        {nan, 3000, false}, {3000, nan, false},
    };
    for (const Case & c : cases) {
        // 0 counts as 1, 95.9 and 96 lie on either side of the change to smoothed normals, and 600
        // spans many cells.
        for (float radius : {0.0f, 50.0f, 95.9f, 96.0f, 600.0f}) {
            SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") radius " << radius);
            const Vec3 point{c.x, c.y, radius};
            float altitude = NONE, drawn = NONE;
            Vec3 altitudeNormal{}, normal{};
            const bool touched = TrnQueryAltitude(t.get(), point, &altitude, &altitudeNormal);
            EXPECT_EQ(TrnQueryAltitudeDrawn(t.get(), point, &drawn), touched);
            EXPECT_EQ(drawn, altitude);
            TrnQueryNormal(t.get(), point, &normal);
            // A disc half a unit beside the extent still reaches into it.
            const bool reaches = c.inside || (std::isfinite(c.x) && std::isfinite(c.y) && std::fabs(c.x) < 1e6f &&
                                               std::fabs(c.y) < 1e6f);
            // Holds for radius 0 too, because it counts as 1: the points off a corner by half a
            // unit on both axes are about 0.71 away.
            EXPECT_EQ(touched, reaches);
            // A miss must write zeros, since the altitude was filled with NaN before the call.
            if (!reaches) {
                EXPECT_EQ(altitude, 0.0f);
                ExpectNear(altitudeNormal, {0, 0, 0}, "altitude normal");
            } else {
                // The plane's lowest z in the disc lies within the radius' climb of the centre's.
                const float x = std::clamp(c.x, 0.0f, 6144.0f), y = std::clamp(c.y, 0.0f, 6144.0f);
                // The height function again in world units, taken at the extent's point nearest to
                // the centre, which the disc contains whenever it touches.
                const float centre = x / 2 - (6144 - y) / 4;
                EXPECT_LE(altitude, centre + 1e-2f);
                // The plane climbs sqrt(0.5² + 0.25²) = sqrt(0.3125), about 0.559 per unit, so a
                // radius of 600 may lower the result by at most about 335.4.
                EXPECT_GE(altitude, centre - std::max(radius, 1.0f) * std::sqrt(0.3125f) - 1e-2f);
                ExpectNear(altitudeNormal, plane, "altitude normal");
            }
            // Off the extent the radius makes no difference here: half a unit outside, the
            // altitude query still reports the plane's normal while this one reports level ground.
            ExpectNear(normal, c.inside ? plane : Vec3{0, 0, -1}, "normal");
        }
    }
}

// Zero is raised to 1, but a radius below zero must assert in each of the three queries.
TEST(TrnQuery, NegativeRadiusIsAnAssertion) {
    TrnTerrainPtr t = TrnShapedTerrain(EXTENT, 0, Level250);
    const Vec3 point{1000, 1000, -1};
    float altitude = 0;
    Vec3 normal{};
    EXPECT_ASSERTS(TrnQueryAltitude(t.get(), point, &altitude, &normal));
    EXPECT_ASSERTS(TrnQueryAltitudeDrawn(t.get(), point, &altitude));
    EXPECT_ASSERTS(TrnQueryNormal(t.get(), point, &normal));
}
