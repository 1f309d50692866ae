#include "Base/rtl/GridWalk.h"
#include "Support/TestAssert.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

using Cells = std::vector<std::pair<int, int>>;

Cells Visit(GridWalk * walk, bool started) {
    Cells cells;
    if (!started)
        return cells;
    do
        cells.emplace_back(walk->column, walk->row);
    while (GridWalkNext(walk));
    return cells;
}

// Ten cells of 10 x 10 units across and down, over (0, 0)-(100, 100); row 0 is at the top.
GridWalk MakeWalk() {
    GridWalk walk;
    GridWalkInit(&walk, {0, 0, 100, 100}, 10, 10);
    return walk;
}

} // namespace

TEST(GridWalk, SegmentBetweenNeighbourCentres) {
    GridWalk walk = MakeWalk();
    EXPECT_EQ(Visit(&walk, GridWalkSegment(&walk, {15, 95}, {25, 95})), (Cells{{1, 0}, {2, 0}}));
    EXPECT_EQ(Visit(&walk, GridWalkSegment(&walk, {25, 95}, {15, 95})), (Cells{{2, 0}, {1, 0}}));
    EXPECT_EQ(Visit(&walk, GridWalkSegment(&walk, {15, 95}, {15, 75})), (Cells{{1, 0}, {1, 1}, {1, 2}}));
    EXPECT_EQ(Visit(&walk, GridWalkSegment(&walk, {15, 95}, {15, 95})), (Cells{{1, 0}}));
    RectF cell = GridWalkGetCellRect(&walk);
    EXPECT_EQ(cell.minX, 10.0f);
    EXPECT_EQ(cell.maxX, 20.0f);
    EXPECT_EQ(cell.minY, 90.0f);
    EXPECT_EQ(cell.maxY, 100.0f);
}

TEST(GridWalk, CornersPassThroughTheCellAboveOrBelow) {
    GridWalk walk = MakeWalk();
    // Up and to the right through the corners (20, 20) and (30, 30).
    EXPECT_EQ(Visit(&walk, GridWalkSegment(&walk, {15, 15}, {35, 35})),
              (Cells{{1, 8}, {1, 7}, {2, 7}, {2, 6}, {3, 6}}));
    // Down and to the left.
    EXPECT_EQ(Visit(&walk, GridWalkSegment(&walk, {35, 35}, {15, 15})),
              (Cells{{3, 6}, {3, 7}, {2, 7}, {2, 8}, {1, 8}}));
}

TEST(GridWalk, StartsOutsideTheGrid) {
    GridWalk walk = MakeWalk();
    EXPECT_EQ(Visit(&walk, GridWalkSegment(&walk, {-20, 55}, {12, 55})), (Cells{{0, 4}, {1, 4}}));
    EXPECT_FLOAT_EQ(walk.remaining, 2.0f);
    // Pointing away, or stopping short of the grid.
    EXPECT_FALSE(GridWalkSegment(&walk, {-20, 55}, {-40, 55}));
    EXPECT_FALSE(GridWalkSegment(&walk, {-20, 55}, {-5, 55}));
    EXPECT_FALSE(GridWalkRay(&walk, {150, 50}, {1, 0.1f}, {0, 0, 100, 100}));
    EXPECT_FALSE(GridWalkSegment(&walk, {-20, 55}, {-20, 55}));
    // Non-numbers walk nowhere.
    EXPECT_FALSE(GridWalkSegment(&walk, {NAN, 55}, {12, 55}));
    EXPECT_FALSE(GridWalkSegment(&walk, {5, 55}, {12, INFINITY}));
    EXPECT_FALSE(GridWalkRay(&walk, {5, 55}, {NAN, 1}, {0, 0, 100, 100}));
    // A point on the far edges lies in the last cells.
    EXPECT_EQ(Visit(&walk, GridWalkSegment(&walk, {100, 0}, {100, 0})), (Cells{{9, 9}}));
}

TEST(GridWalk, RaysStayInsideTheirLimit) {
    GridWalk walk = MakeWalk();
    // Limit cells: columns 2-5 (x 25..55 rounded out), rows 3-6 (y 65..35 from the top).
    RectF limit = {25, 35, 55, 65};
    EXPECT_EQ(Visit(&walk, GridWalkRay(&walk, {41, 52}, {1, 0}, limit)), (Cells{{4, 4}, {5, 4}}));
    EXPECT_EQ(Visit(&walk, GridWalkRay(&walk, {41, 52}, {-1, 0}, limit)), (Cells{{4, 4}, {3, 4}, {2, 4}}));
    EXPECT_EQ(Visit(&walk, GridWalkRay(&walk, {41, 52}, {0, -3}, limit)), (Cells{{4, 4}, {4, 5}, {4, 6}}));
    EXPECT_FALSE(GridWalkRay(&walk, {5, 52}, {1, 0}, limit));  // starts outside the limit
    // A limit larger than the grid ends at the grid's edge.
    EXPECT_EQ(Visit(&walk, GridWalkRay(&walk, {85, 5}, {1, 0}, {-500, -500, 500, 500})), (Cells{{8, 9}, {9, 9}}));
    // From outside, the ray enters the grid where it crosses the edge.
    EXPECT_EQ(Visit(&walk, GridWalkRay(&walk, {-50, 52}, {1, 0}, limit)), (Cells{}));
    EXPECT_EQ(Visit(&walk, GridWalkRay(&walk, {-50, 52}, {1, 0}, {0, 50, 30, 60})), (Cells{{0, 4}, {1, 4}, {2, 4}}));
}
