// Chunk records and the chunk grid: border links, recycling, edge-dirty bits, the handles a
// record owns, the scratch blocks and the quad index list.
#include "Engine/Terrain/TrnChunk.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using ITerrain::Chunk;

namespace {

// Covers the same 3 by 2 chunks as the grid of 3 * 32 by 2 * 32 cells in the first test.
const RectF EXTENT{0, 0, 3 * TRN_CHUNK_SIZE, 2 * TRN_CHUNK_SIZE};

// The rectangle is half-open, so x + 1 and y + 1 put the cursor on exactly the one slot (x, y).
TrnChunkCursor At(TrnChunkGrid * grid, int32_t x, int32_t y) {
    return TrnChunkCursorBegin(grid, CellRect{x, y, x + 1, y + 1});
}

// As a build's first phase makes a chunk live: placed, present, linked.
Chunk * Live(TrnChunkGrid * grid, int32_t x, int32_t y, TrnSide side = TRN_SIDE_WEST, uint16_t forced = 0) {
    Chunk * chunk = TrnChunkGetOrCreate(At(grid, x, y));
    TrnChunkPlace(chunk, x, y, EXTENT);
    // 0 stands for no entry. The list must be filled before the link below, because the edge-dirty
    // bits checked later depend on which side lists hold something.
    if (forced)
        chunk->sides[side].push_back(forced);
    chunk->flags |= TRN_CHUNK_PRESENT;
    TrnChunkLink(grid, x, y);
    return chunk;
}

// The caller owns the returned handle and has to close it; a chunk that is given it keeps a
// duplicate of its own.
HandleRec * NewHandle() {
    return HandleCreate(new CRefCounted, "TrnTest", HandleKey("trnt"), nullptr, nullptr);
}

} // namespace

TEST(TrnChunk, LinksRecyclingAndEdgeDirtyBits) {
    TrnChunkGrid grid;
    TrnChunkGridCreate(&grid, 3 * 32, 2 * 32);
    ASSERT_EQ(grid.w, 3);
    ASSERT_EQ(grid.h, 2);

    // Border chunks: null outside the grid and beside empty slots.
    Chunk * a = Live(&grid, 0, 0);
    Chunk * b = Live(&grid, 1, 0);
    // (2, 1) touches (1, 0) only at a corner, so b and c must not become neighbours.
    Chunk * c = Live(&grid, 2, 1);
    EXPECT_EQ(a->neighbours[TRN_SIDE_EAST], b);
    EXPECT_EQ(b->neighbours[TRN_SIDE_WEST], a);
    for (const auto & [chunk, side] : {std::pair{a, TRN_SIDE_WEST}, {a, TRN_SIDE_NORTH}, {a, TRN_SIDE_SOUTH},
                                       {b, TRN_SIDE_NORTH}, {b, TRN_SIDE_EAST}, {c, TRN_SIDE_EAST},
                                       {c, TRN_SIDE_SOUTH}, {c, TRN_SIDE_WEST}, {c, TRN_SIDE_NORTH}})
        EXPECT_EQ(chunk->neighbours[side], nullptr) << chunk->x << "," << chunk->y << " side " << side;
    EXPECT_EQ(c->westX, 2 * TRN_CHUNK_SIZE);
    EXPECT_EQ(c->northY, TRN_CHUNK_SIZE);

    // Edge-dirty: a neighbour's side list facing the new chunk, and the new chunk's own list.
    a->sides[TRN_SIDE_SOUTH].push_back(7);
    Chunk * d = Live(&grid, 0, 1);
    // a's south list now holds 7 and faces d, so d gets its north bit. The bits of a stay clear
    // since d's own lists are empty.
    EXPECT_EQ(d->edgeDirty, 1u << TRN_SIDE_NORTH);
    EXPECT_EQ(a->edgeDirty, 0u);
    Chunk * e = Live(&grid, 1, 1, TRN_SIDE_WEST, 3);
    // e arrives with a filled west list facing d, so linking it adds the east bit to d and keeps
    // the north bit.
    EXPECT_EQ(d->edgeDirty, (1u << TRN_SIDE_NORTH) | (1u << TRN_SIDE_EAST));
    EXPECT_EQ(e->neighbours[TRN_SIDE_NORTH], b);
    EXPECT_EQ(b->neighbours[TRN_SIDE_SOUTH], e);
    // Unlinking works on both ends: d and b lose their pointers to e, and d loses the east bit
    // that e caused. Its north bit stays, as a is still linked.
    TrnChunkUnlink(e);
    EXPECT_EQ(d->edgeDirty, 1u << TRN_SIDE_NORTH);
    EXPECT_EQ(d->neighbours[TRN_SIDE_EAST], nullptr);
    EXPECT_EQ(b->neighbours[TRN_SIDE_SOUTH], nullptr);

    // Released and created elsewhere: the same record, reset.
    e->textureLevel = 2;
    e->flags |= TRN_CHUNK_NEAR;
    TrnChunkRelease(At(&grid, 1, 1));
    // The record stays readable after its release because it waits on the grid's free list.
    EXPECT_EQ(e->flags & TRN_CHUNK_FREE, TRN_CHUNK_FREE);
    EXPECT_EQ(grid.freeHead, e);
    EXPECT_ASSERTS(TrnChunkPlace(e, 1, 1, EXTENT));
    EXPECT_ASSERTS(TrnChunkRelease(At(&grid, 1, 1)));
    Chunk * again = TrnChunkGetOrCreate(At(&grid, 2, 0));
    EXPECT_EQ(again, e);
    // The exact comparison also proves that PRESENT, NEAR and FREE are gone from the reused
    // record.
    EXPECT_EQ(again->flags, TRN_CHUNK_INCOMPLETE | TRN_CHUNK_TABLES_STALE);
    EXPECT_EQ(again->textureLevel, -1);
    EXPECT_EQ(again->previousTextureLevel, -1);
    EXPECT_TRUE(again->sides[TRN_SIDE_WEST].empty());
    EXPECT_EQ(again->active, &again->boxA);
    EXPECT_EQ(again->boxA.leafCount, 1u);
    EXPECT_EQ(again->boxA.map[0], 255);
    EXPECT_EQ(grid.freeHead, nullptr);
    // a, b, c, d and e make five; the creation at (2, 0) reused e and added none.
    EXPECT_EQ(grid.records, 5u);
    EXPECT_EQ(TrnChunkGetOrCreate(At(&grid, 2, 0)), again);

    EXPECT_ASSERTS(TrnChunkSlotIndex(&grid, 3, 0));
    EXPECT_ASSERTS(TrnChunkCursorBegin(&grid, CellRect{0, 0, 4, 1}));
    EXPECT_ASSERTS(TrnChunkCursorBegin(&grid, CellRect{2, 0, 1, 1}));
    TrnChunkGridDestroy(&grid);
}

TEST(TrnChunk, CursorWalksRowsWestToEast) {
    TrnChunkGrid grid;
    TrnChunkGridCreate(&grid, 3 * 32, 2 * 32);
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (TrnChunkCursor c = TrnChunkCursorBegin(&grid, {1, 0, 3, 2}); !TrnChunkCursorDone(c); TrnChunkCursorNext(&c))
        seen.emplace_back(c.x, c.y);
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {2, 0}, {1, 1}, {2, 1}}));
    // Left equals right: an empty rectangle is allowed and its cursor is done from the start,
    // unlike an inverted one, which asserts.
    EXPECT_TRUE(TrnChunkCursorDone(TrnChunkCursorBegin(&grid, {1, 0, 1, 2})));
    TrnChunkCursor end = TrnChunkCursorBegin(&grid, {0, 1, 1, 2});
    TrnChunkCursorNext(&end);
    EXPECT_ASSERTS(TrnChunkCursorNext(&end));
    TrnChunkGridDestroy(&grid);
}

TEST(TrnChunk, RecordsOwnDuplicatesOfTheirHandles) {
    const uint32_t open = HandleTestOpenCount();
    TrnChunkGrid grid;
    TrnChunkGridCreate(&grid, 32, 32);
    Chunk * chunk = TrnChunkGetOrCreate(At(&grid, 0, 0));
    HandleRec * geoset = NewHandle();
    HandleRec * material = NewHandle();
    // Each setter records NEAR as it stands at the call. The flag is on for the geoset and off for
    // the material and texture, so only GEO_NEAR may appear.
    chunk->flags |= TRN_CHUNK_NEAR;
    TrnChunkSetNewGeoset(chunk, geoset);
    chunk->flags &= ~TRN_CHUNK_NEAR;
    TrnChunkSetNewMaterial(chunk, material);
    TrnChunkSetTexture(chunk, material);
    EXPECT_EQ(chunk->flags & (TRN_CHUNK_GEO_NEAR | TRN_CHUNK_TEX_NEAR), TRN_CHUNK_GEO_NEAR);
    EXPECT_NE(chunk->newGeoset, geoset);
    EXPECT_EQ(chunk->newGeoset->object, geoset->object);
    // Replacing closes the previous duplicate.
    TrnChunkSetNewGeoset(chunk, geoset);
    HandleClose(geoset);
    HandleClose(material);
    // Three duplicates remain: new geoset, new material and texture. The test's own two handles
    // and the first geoset duplicate are closed.
    EXPECT_EQ(HandleTestOpenCount(), open + 3);
    TrnChunkRelease(At(&grid, 0, 0));
    EXPECT_EQ(HandleTestOpenCount(), open);
    EXPECT_ASSERTS(TrnChunkSetNewGeoset(chunk, nullptr));
    TrnChunkGridDestroy(&grid);
}

TEST(TrnChunk, ScratchBlocksAndQuadIndices) {
    void * block = TrnScratchAlloc(2);
    EXPECT_EQ(TrnScratchGet(2), block);
    EXPECT_ASSERTS(TrnScratchAlloc(2));
    EXPECT_ASSERTS(TrnScratchAlloc(4));
    EXPECT_ASSERTS(TrnScratchGet(3));
    TrnScratchFree(2);
    EXPECT_ASSERTS(TrnScratchFree(2));

    std::vector<uint16_t> indices(TRN_QUAD_INDICES);
    TrnQuadIndices(indices.data());
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 12),
              (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
    // 4092 = 4 * 1023, so this is the 1,024th quad, with the same two triangles as the first.
    EXPECT_EQ(std::vector<uint16_t>(indices.end() - 6, indices.end()),
              (std::vector<uint16_t>{4092, 4093, 4094, 4094, 4093, 4095}));
}

TEST(TrnChunk, ChainPoolRecyclesNodesAndKeepsNodeZero) {
    TrnChain pool;
    TrnChainInit(&pool);
    EXPECT_EQ(pool.nodes.Count(), 1u);
    // A chain of three nodes, linked by index.
    const uint16_t a = TrnChainAlloc(&pool), b = TrnChainAlloc(&pool), c = TrnChainAlloc(&pool);
    EXPECT_EQ(std::vector<uint16_t>({a, b, c}), std::vector<uint16_t>({1, 2, 3}));
    TrnChainAt(&pool, a)->next = b;
    TrnChainAt(&pool, b)->next = c;
    // Freeing the head returns the whole chain by following the next indices, while freeing index
    // 0 below has no effect.
    TrnChainFree(&pool, a);
    TrnChainFree(&pool, 0);
    // Freed nodes come back before the pool grows.
    std::set<uint16_t> again;
    for (int i = 0; i < 3; ++i)
        again.insert(TrnChainAlloc(&pool));
    // A set is compared because the order in which freed nodes come back is left open.
    EXPECT_EQ(again, (std::set<uint16_t>{1, 2, 3}));
    EXPECT_EQ(pool.nodes.Count(), 4u);
    EXPECT_EQ(TrnChainAlloc(&pool), 4u);
    // Node 0 counts as no node and cannot be looked up. With five nodes the valid indices are 1 to
    // 4, so 5 asserts too.
    EXPECT_ASSERTS(TrnChainAt(&pool, 0));
    EXPECT_ASSERTS(TrnChainAt(&pool, 5));
    // At most 65,535 nodes besides node 0.
    while (pool.nodes.Count() <= TRN_CHAIN_MAX_NODES)
        TrnChainAlloc(&pool);
    EXPECT_ASSERTS(TrnChainAlloc(&pool));
}
