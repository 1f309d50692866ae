// The ray and line queries on small shaped terrains: the stated edge cases, and lines over
// built windows (merging near a vertex, chunks outside the window).
#include "Engine/Terrain/Mesh/TrnMeshCheck.h"
#include "Engine/Terrain/TrnQueryRay.h"
#include "Engine/Terrain/TrnQueryTest.h"
#include "Engine/Terrain/TrnTestGenerated.h"
#include "Engine/Terrain/TrnTestWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Casts rays, segments and lines at terrains whose heights come from small functions, and compares
// the results with values that follow from the shape. z grows downward: ground at -200 is higher
// than ground at 0, and direction (0, 0, 1) falls. The ray cases need heights alone, so their
// terrains are never given a view. A line over such a terrain yields just its two ends at z 0, so
// the test over many chunks sets a view and runs the tasks to the end first. ExpectLine holds the
// rules shared by the lines that do find ground.
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
// 64 x 64 cells; vertex column c at x = 96 c, row r at y = 6144 - 96 r.
constexpr RectF SQUARE{0, 0, 6144, 6144};
// 544 x 32 cells: 52,224 units long, longer than a ray.
constexpr RectF LONG{0, 0, 96 * 544, 3072};

float Level250(int32_t, int32_t) { return 250; }
float Level500(int32_t, int32_t) { return 500; }
float Slope(int32_t col, int32_t) { return 48.0f * float(col); }  // z = x / 2
// Higher ground (z = -200) from vertex column 32 (x = 3072) on.
float Step(int32_t col, int32_t) { return col >= 32 ? -200.0f : 0.0f; }

Vec3 Unit(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    return {x / length, y / length, z / length};
}

} // namespace

TEST(TrnQueryRay, StatedEdgeCases) {
    struct Case {
        const char * name;
        RectF extent;
        float (*height)(int32_t, int32_t);
        uint32_t flags;
        Vec3 origin;
        Vec3 direction;  // made unit
        float distance;
        bool hit;
        float want;  // the distance after the query
    };
    // The ray from beside the extent starts at x = -1000, z = -750 and meets z = 250 at x = 1000:
    // 2000 across and 1000 down, about 2236.07 along.
    const float diagonal = std::sqrt(2000.0f * 2000 + 1000.0f * 1000);
    // The wanted distances follow from the heights. On the ramp x = 1000.5 gives z = 500.25, which
    // is 600.25 below a start at -100. The step's face falls from -200 at x = 3072 to 0 at x =
    // 2976, so a level ray at z = -100 meets it halfway, at x = 3024, 1024 from x = 2000. Run the
    // other way from x = 3100 the ray starts under the ground, and leaving it from underneath is
    // no hit.
    const Case cases[] = {
        {"down onto level ground", SQUARE, Level250, 0, {1000, 1000, -100}, {0, 0, 1}, 1000, true, 350},
        {"up from below: no hit from underneath", SQUARE, Level250, 0, {1000, 1000, 400}, {0, 0, -1}, 1000, false, 1000},
        {"up from below through the floor", SQUARE, Level250, TRN_FLAG_FLOOR, {1000, 1000, 400}, {0, 0, -1}, 1000, false,
         1000},
        {"the floor stops a ray over ground below it", SQUARE, Level500, TRN_FLAG_FLOOR, {1000, 1000, -100}, {0, 0, 1},
         1000, true, 100},
        {"the same ground without the floor", SQUARE, Level500, 0, {1000, 1000, -100}, {0, 0, 1}, 1000, true, 600},
        {"the floor is not hit beside the extent", SQUARE, Level500, TRN_FLAG_FLOOR, {7000, 1000, -100}, {0, 0, 1},
         1000, false, 1000},
        {"a hit beyond 40,000 is not found", LONG, Level250, 0, {100, 1536, -100}, Unit(45000, 0, 350), 50000, false,
         50000},
        {"a hit within 40,000 is", LONG, Level250, 0, {100, 1536, -100}, Unit(39000, 0, 350), 50000, true,
         std::sqrt(39000.0f * 39000 + 350 * 350)},
        {"too short to reach the ground", SQUARE, Level250, 0, {1000, 1000, -100}, {0, 0, 1}, 300, false, 300},
        {"vertical, inside a cell of a ramp", SQUARE, Slope, 0, {1000.5f, 3001.25f, -100}, {0, 0, 1}, 2000, true,
         600.25f},
        {"vertical, on a vertex", SQUARE, Slope, 0, {960, 960, 0}, {0, 0, 1}, 2000, true, 480},
        {"entering from beside the extent", SQUARE, Level250, 0, {-1000, 3000, -750}, Unit(2000, 0, 1000), 5000, true,
         diagonal},
        {"level, into a step's face", SQUARE, Step, 0, {2000, 3000, -100}, {1, 0, 0}, 3000, true, 1024},
        {"level, out of a step's face from under it", SQUARE, Step, 0, {3100, 3000, -100}, {-1, 0, 0}, 3000, false,
         3000},
        {"level above level ground", SQUARE, Level250, 0, {100, 100, 200}, {1, 0, 0}, 10000, false, 10000},
        {"beside the extent, missing it", SQUARE, Level250, TRN_FLAG_FLOOR, {-100, 3000, -100}, Unit(-1, 0, 1), 5000,
         false, 5000},
        {"from a point that is not a number", SQUARE, Level250, TRN_FLAG_FLOOR, {NAN_F, 3000, -100}, {0, 0, 1}, 5000,
         false, 5000},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        TrnTerrainPtr t = TrnShapedTerrain(c.extent, c.flags, c.height);
        // Goes in as the ray's greatest length and comes out as the distance to the hit. After a
        // miss it must still hold the length, which is why the cases without a hit want their own
        // distance back.
        float distance = c.distance;
        EXPECT_EQ(TrnIntersectRay(t.get(), c.origin, c.direction, &distance), c.hit);
        // The tolerance is 0.002 up to a distance of 1000 and grows in proportion beyond it, to
        // about 0.078 for the hit at 39,001.6, where floats are coarser.
        EXPECT_NEAR(distance, c.want, 2e-3f * std::max(1.0f, c.want / 1000));
        // The segment form of the same ray.
        const float length = std::min(c.distance, TRN_RAY_LIMIT);
        float fraction = -1;
        // Cutting the segment at the ray limit keeps both forms in agreement. The 50,000 long ray
        // that would land about 45,001 away ends at 40,000, where z is only about 211, still above
        // the ground at 250.
        const Vec3 end = Vec3Add(c.origin, Vec3MulScalar(c.direction, length));
        EXPECT_EQ(TrnIntersectRayEx(t.get(), c.origin, end, &fraction), c.hit);
        // The fraction is measured along the shortened segment, so the far hit wants 39,001.6 /
        // 40,000, about 0.975. After a miss its value is left unchecked.
        if (c.hit) {
            EXPECT_NEAR(fraction, c.want / length, 1e-4f);
        }
    }
}

namespace {

// The points lie in order along the segment, more than 0.1 apart on some axis.
void ExpectLine(const TArray<Vec3> & points, const Vec2 & start, const Vec2 & end) {
    // The start and end must differ, since the checks below divide by the squared length of this
    // vector.
    const Vec2 d = Vec2Sub(end, start);
    float last = -1;
    for (size_t i = 0; i < points.Count(); ++i) {
        const Vec2 at = Vec2Sub({points[i].x, points[i].y}, start);
        // 0 at the start and 1 at the end, whatever the segment's length.
        const float along = Vec2Dot(at, d) / Vec2Dot(d, d);
        // The cross product over the length is the distance sideways from the line, in world
        // units.
        EXPECT_NEAR(Vec2Cross(at, d) / std::sqrt(Vec2Dot(d, d)), 0, 0.01f) << "point " << i;
        EXPECT_GE(along, last) << "point " << i;
        last = along;
        if (i) {
            const Vec3 step = Vec3Sub(points[i], points[i - 1]);
            EXPECT_GT(std::max({std::fabs(step.x), std::fabs(step.y), std::fabs(step.z)}), 0.1f) << "point " << i;
        }
    }
}

} // namespace

TEST(TrnQueryLine, WithoutChunkRecordsOrBesideTheExtent) {
    // No view is set and no tasks are run here, so the line inside the extent has heights under it
    // but no built chunks.
    TrnTerrainPtr t = TrnShapedTerrain(SQUARE, 0, Level250);
    struct Case {
        const char * name;
        Vec2 start;
        Vec2 end;
        bool result;
    };
    const Case cases[] = {
        {"over chunks outside the window", {1000, 1000}, {5000, 5500}, true},
        {"beside the extent", {-1000, 1000}, {-10, 5500}, false},
        {"a point beside the extent", {-1000, 1000}, {-1000, 1000}, false},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        TArray<Vec3> points;
        // If the query appended instead of replacing, the count below would be 3.
        points.Push({1, 2, 3});  // the caller's old points go
        EXPECT_EQ(TrnIntersectLine(t.get(), c.start, c.end, &points), c.result);
        ASSERT_EQ(points.Count(), 2u);
        EXPECT_EQ(points[0].x, c.start.x);
        EXPECT_EQ(points[0].y, c.start.y);
        // The ground lies at 250, yet an end without a built chunk under it is given z 0.
        EXPECT_EQ(points[0].z, 0);
        EXPECT_EQ(points[1].x, c.end.x);
        EXPECT_EQ(points[1].y, c.end.y);
        EXPECT_EQ(points[1].z, 0);
    }
}

TEST(TrnQueryLine, LevelGroundAcrossChunks) {
    // 40 x 4 chunks at -100 with the viewer in chunk (2, 1): the window ends well before chunk 30.
    TrnTestTerrain t = TrnTestMakeTerrain(40, 4);
    TrnTestView(t.get(), 2.5f, 1.5f, false);
    // The chunks in the window are built by these tasks. A line asked for before they are done
    // could miss ground that the cases expect.
    while (t->tasks.total)
        TrnRunTasks(t.get(), 5000);
    const int32_t windowEnd = t->update.window.x1;
    // Keeps the second case meaningful: its end at chunk 30.2 has to lie outside the window.
    ASSERT_LT(windowEnd, 30);
    const Vec2 start{TrnTestAt(t.get(), 0.3f, 1.2f).x, TrnTestAt(t.get(), 0.3f, 1.2f).y};
    struct Case {
        const char * name;
        float endX;  // chunks
        float lastX;  // where the points stop
    };
    // A line that runs out of the window still succeeds, but its last point is on the window's
    // edge instead of at the asked end.
    const Case cases[] = {
        {"within the window", 5.7f, 5.7f},
        {"on past the window's edge", 30.2f, float(windowEnd)},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 e = TrnTestAt(t.get(), c.endX, 2.9f);
        const Vec2 end{e.x, e.y};
        TArray<Vec3> points;
        EXPECT_TRUE(TrnIntersectLine(t.get(), start, end, &points));
        // Even the shorter line crosses the chunk edges at 1 to 5, so there must be points between
        // its ends.
        ASSERT_GE(points.Count(), 3u);
        ExpectLine(points, start, end);
        EXPECT_EQ(points[0].x, start.x);
        EXPECT_EQ(points[0].y, start.y);
        for (const Vec3 & p : points)
            EXPECT_NEAR(p.z, -100, 1e-3f);
        EXPECT_NEAR(points[points.Count() - 1].x, TrnTestAt(t.get(), c.lastX, 0).x, 0.01f);
    }
}

TEST(TrnQueryLine, PointsCloserThanATenthMerge) {
    // Near chunks around the viewer: every cell drawn whole, so the vertex is every edge's corner.
    TrnTestTerrain t = TrnTestGeneratedFlownOver(4.5f, 3.5f, -600);
    ASSERT_TRUE(t);
    const ITerrain::Chunk * chunk = TrnChunkAt(&t->chunks, 4, 3);
    // A chunk drawn with merged cells might have no edges at the vertex chosen below, and the
    // counts would then mean nothing.
    ASSERT_TRUE(chunk && (chunk->flags & TRN_CHUNK_FULL_DETAIL));
    const Vec2 vertex{chunk->westX + 96 * 10, chunk->northY - 96 * 12};
    const Vec2 edge{vertex.x, vertex.y - 40};  // on the vertical edge below the vertex
    struct Case {
        const char * name;
        Vec2 start;
        Vec2 end;
        Vec2 probe;
        float within;
        size_t near;  // points within `within` of the probe on both axes
    };
    // The first and third lines have an end 0.05 from the crossing, under the tenth, so the two
    // become one point. With 3 units between them both stay, and the probe's square is widened to
    // 3.2 to take in the start. At the vertex several edges are crossed at one place, which must
    // also give one point.
    const Case cases[] = {
        {"starting 0.05 before an edge", {edge.x - 0.05f, edge.y}, {edge.x + 300, edge.y + 11}, edge, 0.2f, 1},
        {"starting 3 before it", {edge.x - 3, edge.y}, {edge.x + 300, edge.y + 11}, edge, 3.2f, 2},
        {"ending 0.05 past it", {edge.x - 300, edge.y - 11}, {edge.x + 0.05f, edge.y}, edge, 0.2f, 1},
        {"through a vertex", Vec2Add(vertex, {-150, -137}), Vec2Add(vertex, {150, 137}), vertex, 0.2f, 1},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        TArray<Vec3> points;
        EXPECT_TRUE(TrnIntersectLine(t.get(), c.start, c.end, &points));
        ExpectLine(points, c.start, c.end);
        size_t near = 0;
        // Each comparison adds 0 or 1, so this counts the points in a square around the probe.
        for (const Vec3 & p : points)
            near += std::fabs(p.x - c.probe.x) < c.within && std::fabs(p.y - c.probe.y) < c.within;
        EXPECT_EQ(near, c.near);
        // Compared exactly: when the last crossing merges with the end, it is the end's position
        // that must survive.
        EXPECT_EQ(points[points.Count() - 1].x, c.end.x);
        EXPECT_EQ(points[points.Count() - 1].y, c.end.y);
    }
}
