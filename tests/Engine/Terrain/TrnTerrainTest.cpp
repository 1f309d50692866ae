// The terrain object and its map: creation sizes, the queries' edge cases, the packed grids.
#include "Engine/Terrain/Terrain.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Creates terrains over chosen rectangles and checks their sizes, queries and starting contents,
// then the sample grid underneath. Create hands the terrain to a TerrainPtr, so it is destroyed
// even when a failed ASSERT leaves the test early. A cell is 96 units and a chunk 32 cells, or
// 3072 units; cell rows count down from extent.maxY, so world y falls as the row grows. Grids hold
// one sample column and row more than there are cells, and the last tests build such grids
// directly and free them by hand.
struct TerrainDeleter {
    void operator()(ITerrain::CTerrain * t) const { TrnDestroyTerrain(t); }
};
using TerrainPtr = std::unique_ptr<ITerrain::CTerrain, TerrainDeleter>;

TerrainPtr Create(float x0, float y0, float x1, float y1) {
    return TerrainPtr(TrnCreateTerrain(RectF{x0, y0, x1, y1}, 0));
}

} // namespace

TEST(TrnTerrain, CreationRoundsTheExtentToChunksFromItsTopLeftCorner) {
    struct Case {
        float w, h;
        uint32_t width, height;
    };
    const Case cases[] = {
        {0, 0, 64, 64},        // nothing: 6,144 units a side
        {9600, 96, 128, 32},   // 100 cells round up to 128; one cell to 32
        {96, 40, 32, 64},      // 40 / 96 rounds to 0
        {3072, 6144, 32, 64},  // whole chunks stay
    };
    for (const Case & c : cases) {
        TerrainPtr t = Create(1000, 500, 1000 + c.w, 500 + c.h);
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(t->width, c.width);
        EXPECT_EQ(t->height, c.height);
        EXPECT_EQ(t->chunksX, int32_t(c.width / 32));
        // The minX and maxY corner stays where it was asked for and the opposite one moves. For
        // 9600 x 96, maxX becomes 1000 + 12288 = 13288 and minY becomes 596 - 3072 = -2476.
        EXPECT_EQ(t->extent.minX, 1000.0f);
        EXPECT_EQ(t->extent.maxY, 500 + c.h);
        EXPECT_EQ(t->extent.maxX, 1000.0f + 96.0f * float(c.width));
        EXPECT_EQ(t->extent.minY, 500 + c.h - 96.0f * float(c.height));
        EXPECT_EQ(TrnGetChunkExtent(t.get()), (CellRect{0, 0, int32_t(c.width + 1), int32_t(c.height + 1)}));
    }
}

TEST(TrnTerrain, QueryEdgeCases) {
    TerrainPtr t = Create(0, -6144, 6144, 0);  // 64 x 64 cells, x0 = 0, y1 = 0
    struct PointCase {
        Vec2 point;
        bool accepted;
        int32_t i, j;
    };
    // A point snaps to the nearest cell corner, so up to half a cell, 48 units, outside the extent
    // is still accepted. 6144 + 47 is 64.49 cells and gives 64; 6144 + 49 is 64.51 and is refused.
    const PointCase points[] = {
        {{-47.9f, 0}, true, 0, 0},
        {{-48.1f, 0}, false, 0, 0},
        {{6144 + 47, -96}, true, 64, 1},
        {{6144 + 49, -96}, false, 0, 0},
        {{100, 47.9f}, true, 1, 0},
        {{100, -6144 - 48.1f}, false, 0, 0},
    };
    for (const PointCase & c : points) {
        int32_t i = -1, j = -1;
        EXPECT_EQ(TrnPointToCell(t.get(), c.point, &i, &j), c.accepted) << c.point.x << ", " << c.point.y;
        if (c.accepted) {
            EXPECT_EQ(i, c.i);
            EXPECT_EQ(j, c.j);
        }
    }

    EXPECT_EQ(TrnGetCellSize(0).x, 3072.0f);
    EXPECT_EQ(TrnGetCellSize(1).y, 96.0f);
    EXPECT_ASSERTS(TrnGetCellSize(2));

    CellRect r{};
    int32_t centre[2] = {}, counts[2] = {};
    // One rectangle for each side: right, left, above and below the terrain.
    for (RectF outside : {RectF{7000, -500, 7500, -100}, RectF{-900, -500, -300, -100},
                          RectF{100, 200, 500, 600}, RectF{100, -9000, 500, -7000}})
        EXPECT_FALSE(TrnQueryCellRect(t.get(), outside, 1, &r, nullptr, nullptr));
    // 100 / 96 rounds down to 1 and 500 / 96 rounds up to 6, which makes 5 cells. With a step of 4
    // below, the same range widens to 0 and 8.
    ASSERT_TRUE(TrnQueryCellRect(t.get(), RectF{100, -500, 500, -100}, 1, &r, centre, counts));
    EXPECT_EQ(r, (CellRect{1, 1, 6, 6}));
    EXPECT_EQ(centre[0], 3);
    EXPECT_EQ(centre[1], 3);
    EXPECT_EQ(counts[0], 5);
    ASSERT_TRUE(TrnQueryCellRect(t.get(), RectF{100, -500, 500, -100}, 4, &r, nullptr, nullptr));
    EXPECT_EQ(r, (CellRect{0, 0, 8, 8}));
    // 5800 / 96 is 60.4, which aligns down to 56. 6200 / 96 is 64.6, which would align up to 72
    // but is held at 64.
    ASSERT_TRUE(TrnQueryCellRect(t.get(), RectF{5800, -6144, 6200, -5800}, 8, &r, nullptr, nullptr));
    EXPECT_EQ(r, (CellRect{56, 56, 64, 64}));  // aligned ends stop at the size
}

TEST(TrnTerrain, CreatedTerrainIsFlatAtMinus100WithGroundType0AndFullLight) {
    TerrainPtr t = Create(0, 0, 9216, 6144);  // 3 x 2 chunks
    uint32_t count = 0;
    const uint32_t * types = TrnMapGetGrid(t.get(), &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(types[0], 0u);
    for (uint32_t y = 0; y < t->height; ++y) {
        for (uint32_t x = 0; x < t->width; ++x) {
            ASSERT_EQ(*TrnMapHeight(t->map, x, y), -100.0f);
            ASSERT_EQ(TrnMapGetCellType(t.get(), int32_t(x), int32_t(y)), 0u);
            ASSERT_EQ(*MapIterGridSample(&t->map.intensity, x, y), 255);
        }
    }
    // The packed last column and row keep their zero fill.
    EXPECT_EQ(*TrnMapHeight(t->map, t->width, 5), 0.0f);
    EXPECT_EQ(*TrnMapHeight(t->map, 7, t->height), 0.0f);
    // A chunk's range also takes in the first sample column and row of its neighbours. Ranges run
    // row by row, three to a row: 0 has only -100 around it, 2 touches the zero column on the
    // right and 4, chunk (1, 1), the zero row at the bottom.
    for (const TrnChunkRange & range : t->map.chunkRanges)
        EXPECT_EQ(range.minimum, -100.0f);
    EXPECT_EQ(t->map.chunkRanges[0].maximum, -100.0f);
    EXPECT_EQ(t->map.chunkRanges[2].maximum, 0.0f);  // the last column's chunks reach the zero border
    EXPECT_EQ(t->map.chunkRanges[4].maximum, 0.0f);
    // Chunk row 1 starts 3072 units below maxY, so its box spans y from 3072 down to 0.
    const TrnBox box = TrnMapGetChunkBounds(&t->map, t->extent, 1, 1);
    EXPECT_EQ(box.minimum.x, 3072.0f);
    EXPECT_EQ(box.maximum.y, 6144.0f - 3072.0f);
    EXPECT_EQ(box.minimum.y, 0.0f);
    EXPECT_EQ(box.minimum.z, -100.0f);
    for (const TrnShadowRecord & s : t->map.shadows) {
        EXPECT_EQ(s.coded, t->map.shadows[0].coded);
        EXPECT_EQ(s.size, 2u * 272);
    }
}

TEST(TrnTerrain, TextureIndexBeyondTheTablesIsGroundType0) {
    TerrainPtr t = Create(0, 0, 3072, 3072);
    // With 9 in the table's single entry, a result of 0 can only come from the fallback for an
    // index out of range, as the neighbouring cell shows by giving 9.
    t->map.groundTypes[0] = 9;
    *MapIterGridSample(&t->map.textureIndices, 3, 4) = 7;
    EXPECT_EQ(TrnMapGetCellType(t.get(), 3, 4), 0u);
    EXPECT_EQ(TrnMapGetCellType(t.get(), 4, 4), 9u);
}

TEST(TrnTerrain, IteratorsCheckTheirRectangle) {
    TerrainPtr t = Create(0, 0, 3072, 3072);
    // The rectangle's upper ends are exclusive and 33 samples a side exist. A run stops at a tile
    // edge, so columns 30 to 32 come as a run of 2 and a run of 1.
    MapIter it = TrnMapIterCells(t.get(), CellRect{30, 32, 33, 33});
    EXPECT_EQ(it.runLength, 2);
    EXPECT_EQ(it.cell, MapIterGridSample(&t->map.textureIndices, 30, 32));
    MapIterNext(&it);
    EXPECT_EQ(it.runLength, 1);  // the last column's tile
    EXPECT_EQ(it.cell, MapIterGridSample(&t->map.textureIndices, 32, 32));
    // 34 is one past the border column; the next rectangle has its ends the wrong way round.
    EXPECT_ASSERTS(TrnMapIterHeights(t.get(), CellRect{0, 0, 34, 1}));
    EXPECT_ASSERTS(TrnMapIterHeights(t.get(), CellRect{5, 0, 4, 1}));
}

// The grid's packed last tile column and row: where each sample lives and that no two samples
// share storage.
TEST(TrnTerrain, GridPacksTheLastColumnAndRowIntoZeroFilledSharedBlocks) {
    struct Case {
        uint32_t cellsX, cellsY, sampleSize;
    };
    // The last two shapes have more than 32 border tiles along one side, so that side needs a
    // second shared block.
    for (Case c : {Case{32, 32, 1}, Case{64, 32, 4}, Case{32 * 33, 64, 1}, Case{64, 32 * 34, 4}}) {
        SCOPED_TRACE(testing::Message() << c.cellsX << " x " << c.cellsY << " of " << c.sampleSize);
        MapIterGrid grid;
        MapIterGridCreate(&grid, c.cellsX, c.cellsY, c.sampleSize);
        const uint32_t across = c.cellsX / 32 + 1, down = c.cellsY / 32 + 1;
        EXPECT_EQ(grid.tilesAcross, across);
        ASSERT_EQ(grid.tiles.Count(), size_t(across) * down);
        const size_t interior = size_t(across - 1) * (down - 1) * 1024 * c.sampleSize;
        // A border tile needs 32 samples, so one block of 1024 samples serves 32 of them. The
        // column has down - 1 tiles and the row has across tiles, corner included. For 1056 x 64
        // cells that is 1 block for the 2 column tiles and 2 for the 34 row tiles.
        const size_t blocks = (down - 1 + 31) / 32 + (across + 31) / 32;
        EXPECT_EQ(grid.storage.Count(), interior + blocks * 1024 * c.sampleSize);
        for (size_t b = interior; b < grid.storage.Count(); ++b)
            ASSERT_EQ(grid.storage[b], 0) << b;
        // Every sample, interior and border, gets a distinct place inside the storage.
        std::vector<uint8_t> seen(grid.storage.Count());
        for (uint32_t y = 0; y <= c.cellsY; ++y) {
            for (uint32_t x = 0; x <= c.cellsX; ++x) {
                const uint8_t * p = MapIterGridSample(&grid, x, y);
                // Checked before the subtraction, which would turn a pointer below the storage
                // into a huge offset.
                ASSERT_GE(p, grid.storage.Data());
                const size_t at = size_t(p - grid.storage.Data());
                ASSERT_LE(at + c.sampleSize, grid.storage.Count());
                // Because places are multiples of the sample size, marking the first byte is
                // enough to prove that no two samples overlap.
                ASSERT_EQ(at % c.sampleSize, 0u);
                ASSERT_FALSE(seen[at]) << x << ", " << y;
                seen[at] = 1;
            }
        }
        // The cursor reaches the border samples through the same tiles.
        MapIter it;
        MapIterInit(&it, &grid, int32_t(c.cellsX) - 1, int32_t(c.cellsX) + 1, int32_t(c.cellsY));
        EXPECT_EQ(it.cell, MapIterGridSample(&grid, c.cellsX - 1, c.cellsY));
        MapIterNext(&it);
        EXPECT_EQ(it.cell, MapIterGridSample(&grid, c.cellsX, c.cellsY));
        MapIterGridFree(&grid);
    }
}

TEST(TrnTerrain, DuplicatedEdgesRepeatTheColumnAndRowBefore) {
    MapIterGrid grid;
    MapIterGridCreate(&grid, 64, 32, 1);
    std::vector<uint8_t> tiles(64 * 32);
    // Steps of 7 repeat only after 256 bytes, so neighbouring samples and rows differ and a copy
    // from the wrong place shows up.
    for (size_t i = 0; i < tiles.size(); ++i)
        tiles[i] = uint8_t(i * 7 + 1);
    TrnMapFillTiles(&grid, 64, 32, tiles.data());
    // Has to follow the fill, since it copies from the samples the fill has written.
    TrnMapDuplicateEdges(&grid, 64, 32);
    // The source is laid out tile by tile, 1024 samples each: sample (33, 2) is column 1 of row 2
    // in tile 1, index 1024 + 64 + 1 = 1089.
    EXPECT_EQ(*MapIterGridSample(&grid, 33, 2), tiles[1024 + 2 * 32 + 1]);  // second tile
    for (uint32_t y = 0; y < 32; ++y)
        EXPECT_EQ(*MapIterGridSample(&grid, 64, y), *MapIterGridSample(&grid, 63, y));
    // Running to 64 includes the corner, which must match (64, 31), itself a copy of (63, 31).
    for (uint32_t x = 0; x <= 64; ++x)
        EXPECT_EQ(*MapIterGridSample(&grid, x, 32), *MapIterGridSample(&grid, x, 31));
    MapIterGridFree(&grid);
}
