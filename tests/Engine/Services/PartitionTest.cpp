#include "PartitionTestUtil.h"
#include "Support/TestAssert.h"

#include <cmath>
#include <map>
#include <vector>

TEST(Partition, GridOfCells) {
    CPartition partition;
    TestPartitionInit(&partition);
    EXPECT_FALSE(partition.initialised);
    PartitionSetGrid(&partition, {0, 0, 9600, 4800}, 2);
    EXPECT_TRUE(partition.initialised);
    EXPECT_EQ(partition.cellsAcross, 50);
    EXPECT_EQ(partition.cellsDown, 25);
    EXPECT_FLOAT_EQ(partition.scale, 1.0f / 192);
    // Row 0 is the top of the world.
    RectF top = PartitionGetCell(&partition, 0, 0)->rect;
    EXPECT_EQ(top.minX, 0.0f);
    EXPECT_EQ(top.maxX, 192.0f);
    EXPECT_EQ(top.maxY, 4800.0f);
    EXPECT_EQ(top.minY, 4608.0f);
    RectF last = PartitionGetCell(&partition, 49, 24)->rect;
    EXPECT_EQ(last.maxX, 9600.0f);
    EXPECT_EQ(last.minY, 0.0f);

    // Counts round to the nearest whole cell.
    PartitionSetGrid(&partition, {-100, -100, -100 + 3.4f * 384, -100 + 2.6f * 384}, 4);
    EXPECT_EQ(partition.cellsAcross, 3);
    EXPECT_EQ(partition.cellsDown, 3);
    PartitionSetGrid(&partition, {0, 0, 255 * 192, 192}, 2);
    EXPECT_EQ(partition.cellsAcross, 255);

    EXPECT_EQ(TestCatchAssert([&] { PartitionSetGrid(&partition, {0, 0, 9600, 4800}, 3); }).file, "Partition.cpp");
    EXPECT_ASSERTS(PartitionSetGrid(&partition, {0, 0, 9600, 4800}, 64));
    EXPECT_ASSERTS(PartitionSetGrid(&partition, {0, 0, 9600, 4800}, 1));
    EXPECT_ASSERTS(PartitionSetGrid(&partition, {0, 0, 256 * 192, 192}, 2));
}

TEST(Partition, ClampRect) {
    CPartition partition;
    TestPartitionInit(&partition);
    PartitionSetGrid(&partition, {0, 0, 9600, 4800}, 2);
    struct Case {
        RectF rect;
        CellRect cells;
    } cases[] = {
        {{10, 4700, 20, 4790}, {0, 0, 1, 1}},
        {{100, 100, 300, 200}, {0, 23, 2, 25}},       // rows count from the top
        {{-500, -500, 100000, 100000}, {0, 0, 50, 25}},
        {{192, 4608, 384, 4800}, {1, 0, 2, 1}},       // edges on cell boundaries
        {{192, 300, 192, 300}, {}},                   // a point on a boundary covers no cell
        {{10000, 10, 11000, 20}, {}},                 // beyond the right edge
        {{10, -50, 20, -10}, {}},                     // below the world
        {{NAN, 0, 10, 10}, {0, 24, 1, 25}},           // a non-number edge counts as the world's edge
    };
    for (const Case & c : cases)
        EXPECT_EQ(PartitionClampRect(&partition, c.rect), c.cells) << c.rect.minX << " " << c.rect.minY;
}

TEST(Partition, PlacingMovesOnlyTheTagsThatChange) {
    CPartition partition;
    TestPartitionInit(&partition);
    PartitionSetGrid(&partition, {0, 0, 9600, 4800}, 2);
    TestObject object;
    PartitionPlaceRect(&partition, &object, {200, 200, 500, 500});  // columns 1-2, rows 22-23
    EXPECT_EQ(TestEntryRect(object), (CellRect{1, 22, 3, 24}));
    EXPECT_EQ(TestTagCells(&partition, &object), TestRectCells({1, 22, 3, 24}));

    // Tags by cell; freed tags go back to the pool and may come out again for other cells.
    auto tagsByCell = [&] {
        std::map<std::pair<int, int>, void *> tags;
        for (void * n = ListNext(&object.entry.tags, nullptr); n; n = ListNext(&object.entry.tags, n)) {
            auto * tag = static_cast<IPartition::Tag *>(n);
            tags[{tag->column, tag->row}] = n;
        }
        return tags;
    };
    auto before = tagsByCell();
    PartitionPlaceRect(&partition, &object, {210, 210, 510, 490});  // the same cells
    EXPECT_EQ(tagsByCell(), before);

    // One cell to the right: column 1 leaves, column 3 joins; the tags of column 2 stay.
    PartitionPlaceRect(&partition, &object, {392, 200, 692, 500});
    EXPECT_EQ(TestEntryRect(object), (CellRect{2, 22, 4, 24}));
    EXPECT_EQ(TestTagCells(&partition, &object), TestRectCells({2, 22, 4, 24}));
    auto after = tagsByCell();
    for (int row = 22; row < 24; ++row)
        EXPECT_EQ(after[std::pair(2, row)], before[std::pair(2, row)]);
    EXPECT_TRUE(PartitionGetCell(&partition, 1, 23)->tags.Empty());

    // Outside the world: no tags, a zero rectangle and the untagged marks.
    object.entry.marks[0] = 5;
    PartitionPlaceRect(&partition, &object, {-900, -900, -800, -800});
    EXPECT_TRUE(object.entry.tags.Empty());
    EXPECT_EQ(TestEntryRect(object), (CellRect{}));
    EXPECT_EQ(object.entry.marks[0], -1);

    PartitionPlaceCircle(&partition, &object, {1000, 1000}, 100);  // 900..1100: columns 4-5, rows 19-20
    EXPECT_EQ(TestEntryRect(object), (CellRect{4, 19, 6, 21}));
    PartitionRemoveObject(&partition, &object);
    EXPECT_TRUE(object.entry.tags.Empty());
    EXPECT_EQ(TestEntryRect(object), (CellRect{}));
}

TEST(Partition, CollectClearAndRegrid) {
    CPartition partition;
    TestPartitionInit(&partition);
    TestObject a, b;
    EXPECT_ASSERTS(PartitionPlaceRect(&partition, &a, {0, 0, 1, 1}));  // no grid yet
    PartitionSetGrid(&partition, {0, 0, 960, 960}, 2);                  // 5 x 5 cells
    PartitionPlaceRect(&partition, &a, {10, 10, 20, 20});               // cell (0, 4)
    PartitionPlaceRect(&partition, &b, {400, 400, 600, 600});           // cells (2-3, 1-2)
    std::vector<std::pair<int, int>> found;
    for (PartitionCell * cell : PartitionCollectCells(&partition, {-3, -3, 99, 99}))
        found.emplace_back(int((cell->rect.minX) / 192), int((960 - cell->rect.maxY) / 192));
    EXPECT_EQ(found, (std::vector<std::pair<int, int>>{{2, 1}, {3, 1}, {2, 2}, {3, 2}, {0, 4}}));
    EXPECT_EQ(PartitionCollectCells(&partition, {0, 0, 2, 5}).Count(), 1u);
    EXPECT_EQ(PartitionCollectCells(&partition, {4, 0, 5, 5}).Count(), 0u);

    // Tagging and untagging by rectangle directly, clamped to the grid.
    PartitionTagCells(&partition, &a, &a.entry, {3, 3, 9, 9});
    EXPECT_EQ(TestTagCells(&partition, &a).size(), 5u);
    PartitionUntagRect(&partition, &a.entry, {0, 0, 5, 4});
    EXPECT_EQ(TestTagCells(&partition, &a), (CellSet{{0, 4}, {3, 4}, {4, 4}}));

    b.entry.marks[1] = 9;
    PartitionClear(&partition);
    EXPECT_TRUE(a.entry.tags.Empty());
    EXPECT_TRUE(b.entry.tags.Empty());
    EXPECT_EQ(TestEntryRect(b), (CellRect{}));
    EXPECT_EQ(b.entry.marks[1], -1);
    EXPECT_EQ(PartitionCollectCells(&partition, {0, 0, 5, 5}).Count(), 0u);

    // A new grid drops the old tags first.
    PartitionPlaceRect(&partition, &b, {400, 400, 600, 600});
    PartitionSetGrid(&partition, {0, 0, 1920, 1920}, 4);
    EXPECT_TRUE(b.entry.tags.Empty());
    PartitionPlaceRect(&partition, &b, {400, 400, 600, 600});
    EXPECT_EQ(TestEntryRect(b), (CellRect{1, 3, 2, 4}));
    PartitionInit(&partition, offsetof(TestObject, entry));  // back to empty: the tags go too
    EXPECT_TRUE(b.entry.tags.Empty());
}

TEST(Partition, CellRangeAtALevel) {
    // Level 4: shift 0, each coordinate c becomes c - origin + 12.
    EXPECT_EQ(PartitionCellRange({20, 30, 23, 35}, 15, 25, 4), (CellRect{17, 17, 20, 22}));
    // Level 2: shift 2, mask 3: c = 4 q + m becomes m + 4 (q - origin + 12).
    EXPECT_EQ(PartitionCellRange({9, 6, 12, 8}, 3, 1, 2), (CellRect{45, 50, 48, 52}));
    // A first corner pushed below 0 stops at 0; the end corner moves by the unclamped amount.
    EXPECT_EQ(PartitionCellRange({2, 2, 6, 6}, 20, 0, 4), (CellRect{0, 14, -2, 18}));
    EXPECT_EQ(PartitionCellRange({2, 2, 6, 6}, 15, 0, 4), (CellRect{0, 14, 3, 18}));
    EXPECT_ASSERTS(PartitionCellRange({0, 0, 1, 1}, 0, 0, 5));
}

TEST(Partition, GridByCellsAlongTheLongerSide) {
    CPartition partition;
    TestPartitionInit(&partition);
    struct Case { RectF world; uint32_t cells; int across, down; float size; } cases[] = {
        {{0, 0, 24576, 18432}, 16, 16, 12, 1536},        // a map of 8 x 6 chunks
        {{-3072, -3072, 3072, 9216}, 16, 8, 16, 768},
        {{0, 0, 1000, 1000}, 16, 11, 11, 96},             // cells of at least 96 units
        {{0, 0, 0, 0}, 16, 1, 1, 96},
        {{0, 0, 1000, 300}, 4, 4, 2, 250},
    };
    for (const Case & c : cases) {
        PartitionSetGridCells(&partition, c.world, c.cells);
        EXPECT_EQ(partition.cellsAcross, c.across) << c.world.maxX;
        EXPECT_EQ(partition.cellsDown, c.down) << c.world.maxX;
        EXPECT_FLOAT_EQ(partition.scale, 1.0f / c.size) << c.world.maxX;
        EXPECT_EQ(PartitionGetCell(&partition, 0, 0)->rect.maxY, c.world.maxY);
    }
}

TEST(Partition, QueriesFindEachObjectOnce) {
    CPartition partition;
    TestPartitionInit(&partition);
    PartitionSetGridCells(&partition, {0, 0, 1536, 1536}, 16);  // cells of 96
    TestObject wide, small, away;
    PartitionPlaceRect(&partition, &wide, {0, 0, 1000, 1000});
    PartitionPlaceRect(&partition, &small, {500, 500, 510, 510});
    PartitionPlaceRect(&partition, &away, {1400, 1400, 1500, 1500});
    std::vector<void *> found;
    PartitionQueryRect(&partition, {450, 450, 700, 700}, &found);
    EXPECT_EQ(found, (std::vector<void *>{&wide, &small}));
    PartitionQueryRect(&partition, {-500, -500, 5000, 5000}, &found);
    EXPECT_EQ(found.size(), 3u);
    PartitionQueryRect(&partition, {1100, 100, 1200, 200}, &found);
    EXPECT_TRUE(found.empty());
    // The counter wraps: stamps of the last round are cleared, not matched again.
    partition.queryStamp = 0xFFFFFFFF;
    PartitionQueryRect(&partition, {450, 450, 700, 700}, &found);
    EXPECT_EQ(found.size(), 2u);
    PartitionQueryRect(&partition, {450, 450, 700, 700}, &found);
    EXPECT_EQ(found.size(), 2u);
    EXPECT_EQ(partition.queryStamp, 2u);
    PartitionClear(&partition);
}
