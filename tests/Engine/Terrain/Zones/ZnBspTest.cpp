// The zone BSP's point, circle and segment tests and the coverage grids made from them.
#include "Engine/Terrain/Zones/ZnBsp.h"
#include "Engine/Terrain/Zones/ZnCoverage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Clockwise with y up: the inside on the right of each edge.
const std::vector<Vec2> TRIANGLE{{0, 0}, {300, 600}, {600, 0}};
const std::vector<Vec2> SQUARE{{0, 0}, {0, 100}, {100, 100}, {100, 0}};
// An L: the square 0-200 without its upper right quarter.
const std::vector<Vec2> ELL{{0, 0}, {0, 200}, {100, 200}, {100, 100}, {200, 100}, {200, 0}};

struct Tree {
    TArray<ZnBspNode> nodes{64};
    int32_t root;
    explicit Tree(const std::vector<Vec2> & polygon)
        : root(ZnBspBuild(polygon.data(), uint32_t(polygon.size()), &nodes)) {}
    bool Point(float x, float y) const { return ZnBspContainsPoint(nodes.Data(), root, {x, y}); }
    bool Circle(float x, float y, float r) const { return ZnBspContainsCircle(nodes.Data(), root, {x, y}, r); }
    ZnSegmentClass Segment(Vec2 a, Vec2 b) const { return ZnBspClassifySegment(nodes.Data(), root, a, b); }
};

uint32_t CodeAt(const std::vector<uint8_t> & blob, const ZnCoverageGrid & g, int32_t x, int32_t y) {
    const size_t row = size_t(g.cells.x1 - g.cells.x0) / 4;
    const size_t i = size_t(x - g.cells.x0);
    return blob[g.offset + size_t(y - g.cells.y0) * row + i / 4] >> (6 - 2 * (i % 4)) & 3;
}

} // namespace

TEST(ZnBsp, TriangleHasANodePerEdgeAndHoldsItsCentroid) {
    const Tree t(TRIANGLE);
    EXPECT_GE(t.nodes.Count(), 3u);
    EXPECT_EQ(t.root, 0);
    EXPECT_TRUE(t.Point(300, 200));  // the centroid
    for (Vec2 p : {Vec2{-1, 0}, Vec2{300, 601}, Vec2{300, -1}, Vec2{100, 500}, Vec2{601, 0}})
        EXPECT_FALSE(t.Point(p.x, p.y)) << p.x << " " << p.y;
}

TEST(ZnBsp, PointsOfAConcavePolygon) {
    const Tree t(ELL);
    struct Case { float x, y; bool inside; } cases[] = {
        {50, 50, true}, {50, 150, true}, {150, 50, true}, {150, 150, false}, {101, 101, false},
        {99, 101, true}, {250, 50, false}, {-5, 50, false}, {50, 205, false},
    };
    for (const Case & c : cases)
        EXPECT_EQ(t.Point(c.x, c.y), c.inside) << c.x << " " << c.y;
}

TEST(ZnBsp, CirclesAreInsideOnlyClearOfEveryEdgeLine) {
    const Tree square(SQUARE);
    // Touching the bottom edge from inside: the line passes closer than r and the node has a
    // leaf behind it.
    struct Case { float x, y, r; bool inside; } cases[] = {
        {50, 10, 9.9f, true}, {50, 10, 10.01f, false}, {50, 50, 49.9f, true}, {50, 50, 50.1f, false},
        {50, 50, 0, true}, {150, 50, 10, false}, {-20, 50, 5, false},
    };
    for (const Case & c : cases)
        EXPECT_EQ(square.Circle(c.x, c.y, c.r), c.inside) << c.x << " " << c.y << " " << c.r;
    // In the L's lower arm, right of x = 100: clear of every edge, though the lines of the notch
    // pass near; near the notch's corner the test is conservative.
    const Tree ell(ELL);
    EXPECT_TRUE(ell.Circle(150, 50, 20));
    EXPECT_FALSE(ell.Circle(150, 50, 51));
}

TEST(ZnBsp, SegmentsAreInsideOutsideOrMixed) {
    const Tree t(SQUARE);
    struct Case { Vec2 a, b; ZnSegmentClass k; } cases[] = {
        {{10, 10}, {90, 90}, ZN_SEGMENT_INSIDE},   {{110, 10}, {190, 90}, ZN_SEGMENT_OUTSIDE},
        {{50, 50}, {150, 50}, ZN_SEGMENT_MIXED},   {{-50, 50}, {150, 50}, ZN_SEGMENT_MIXED},
        {{-10, -10}, {-10, 110}, ZN_SEGMENT_OUTSIDE}, {{90, 10}, {10, 90}, ZN_SEGMENT_INSIDE},
    };
    for (const Case & c : cases)
        EXPECT_EQ(t.Segment(c.a, c.b), c.k) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
    // The L's notch: a segment across it leaves and enters again.
    EXPECT_EQ(Tree(ELL).Segment({50, 150}, {150, 50}), ZN_SEGMENT_MIXED);
}

TEST(ZnCoverage, GridIsClippedToTheMapAndWidenedToFourCells) {
    const std::vector<Vec2> zone{{-500, -500}, {-500, 1000}, {1000, 1000}, {1000, -500}};
    const Tree t(zone);
    TArray<uint8_t> blob{64};
    blob.Append(3);  // an earlier grid
    const ZnCoverageGrid g = ZnCoverageBuild(t.nodes.Data(), t.root, {-500, -500, 1000, 1000}, {0, 0, 3072, 3072}, &blob);
    EXPECT_EQ(g.offset, 3u);
    EXPECT_EQ(g.cells.x0, 0);
    EXPECT_EQ(g.cells.y0, 0);
    EXPECT_EQ(g.cells.x1, 8);  // 6 cells reach 1,000, widened to 8
    EXPECT_EQ(g.cells.y1, 6);
    EXPECT_EQ(blob.Count(), 3u + 2 * 6);
    EXPECT_TRUE(ZnCoverageFits(g, blob.Count()));
    const std::vector<uint8_t> bytes(blob.begin(), blob.end());
    EXPECT_EQ(CodeAt(bytes, g, 0, 0), ZN_COVERAGE_INSIDE);
    EXPECT_EQ(CodeAt(bytes, g, 4, 4), ZN_COVERAGE_INSIDE);
    EXPECT_EQ(CodeAt(bytes, g, 5, 2), ZN_COVERAGE_PARTLY);  // 960-1152 holds the edge at 1,000
    EXPECT_EQ(CodeAt(bytes, g, 6, 2), ZN_COVERAGE_OUTSIDE);
    EXPECT_EQ(CodeAt(bytes, g, 7, 5), ZN_COVERAGE_OUTSIDE);
    // A zone that misses the map has an empty grid.
    const ZnCoverageGrid none = ZnCoverageBuild(t.nodes.Data(), t.root, {-500, -500, 1000, 1000},
                                                {2000, 2000, 3072, 3072}, &blob);
    EXPECT_EQ(none.cells.x1 - none.cells.x0, 0);
    EXPECT_EQ(blob.Count(), 15u);
}

TEST(ZnCoverage, QueriesOfEveryLevel) {
    // A square of 1,150 units from (200, 200): coverage cells 1-6 partly and fully inside.
    const std::vector<Vec2> zone{{200, 200}, {200, 1350}, {1350, 1350}, {1350, 200}};
    const Tree t(zone);
    TArray<uint8_t> blob{64};
    const ZnCoverageGrid g = ZnCoverageBuild(t.nodes.Data(), t.root, {200, 200, 1350, 1350}, {0, 0, 6144, 6144}, &blob);
    ASSERT_EQ(g.cells.x0, 1);
    ASSERT_EQ(g.cells.x1, 9);
    const uint8_t * b = blob.Data();
    struct Case { uint32_t level; int32_t x, y; uint32_t code; } cases[] = {
        {0, 6, 6, ZN_COVERAGE_INSIDE},   // coverage cell (3, 3)
        {0, 7, 7, ZN_COVERAGE_INSIDE},
        {0, 2, 6, ZN_COVERAGE_PARTLY},   // coverage cell (1, 3) holds the left edge
        {0, 0, 0, ZN_COVERAGE_OUTSIDE},  // left of the grid
        {1, 3, 3, ZN_COVERAGE_INSIDE},   {1, 1, 3, ZN_COVERAGE_PARTLY},   {1, 20, 3, ZN_COVERAGE_OUTSIDE},
        {2, 1, 1, ZN_COVERAGE_INSIDE},   {2, 0, 0, ZN_COVERAGE_PARTLY},  // the latter clipped to cell 1
        {3, 0, 0, ZN_COVERAGE_PARTLY},   {4, 0, 0, ZN_COVERAGE_PARTLY},  // the whole zone: partly, never fully
        {4, 1, 0, ZN_COVERAGE_OUTSIDE},
    };
    for (const Case & c : cases)
        EXPECT_EQ(ZnCoverageQuery(b, g, c.level, c.x, c.y), c.code) << c.level << ": " << c.x << " " << c.y;
}

TEST(ZnCoverage, NegativeCellsRoundDown) {
    // Coverage cells -2 and -1 hold the zone; cell 0 lies right of it.
    const std::vector<Vec2> zone{{-300, -300}, {-300, -10}, {-10, -10}, {-10, -300}};
    const Tree t(zone);
    TArray<uint8_t> blob{64};
    const ZnCoverageGrid g = ZnCoverageBuild(t.nodes.Data(), t.root, {-300, -300, -10, -10}, {-3072, -3072, 3072, 3072},
                                             &blob);
    EXPECT_EQ(g.cells.x0, -2);
    EXPECT_EQ(g.cells.y0, -2);
    EXPECT_EQ(g.cells.y1, 0);
    EXPECT_EQ(ZnCoverageQuery(blob.Data(), g, 0, -1, -1), ZN_COVERAGE_PARTLY);  // level-0 cell -1 is coverage cell -1
    EXPECT_EQ(ZnCoverageQuery(blob.Data(), g, 0, 0, 0), ZN_COVERAGE_OUTSIDE);
    EXPECT_EQ(ZnCoverageQuery(blob.Data(), g, 1, -2, -2), ZN_COVERAGE_PARTLY);
}

TEST(ZnCoverage, StoredGridsMustFitTheBlob) {
    struct Case { uint32_t offset; CellRect cells; size_t blob; bool fits; } cases[] = {
        {0, {0, 0, 4, 3}, 3, true},      {1, {0, 0, 4, 3}, 3, false},   {0, {0, 0, 0, 0}, 0, true},
        {0, {4, 0, 0, 3}, 3, false},     {0, {0, 3, 4, 0}, 3, false},   {0, {0, 0, 6, 1}, 8, false},
        {0, {-8, -2, 0, 2}, 8, true},    {0xFFFFFFFF, {0, 0, 4, 1}, 8, false},
        {0, {-2147483647 - 1, 0, 2147483644, 1}, 8, false},
    };
    for (const Case & c : cases)
        EXPECT_EQ(ZnCoverageFits({c.offset, c.cells}, c.blob), c.fits) << c.offset << " " << c.cells.x0;
}
