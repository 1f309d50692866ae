// The decimate task on chosen selections: side lists, edge lists, index lists and the chain
// storage of leaf lists; and a terrain made and destroyed between two of its steps.
#include "Engine/Terrain/Mesh/TrnMeshCheck.h"
#include "Engine/Terrain/TrnLod.h"
#include "Engine/Terrain/TrnTestGenerated.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

// A flat terrain of w x h chunks, all present and unsplit (the viewer far west of it).
TrnTestTerrain AllPresent(int32_t w, int32_t h) {
    TrnTestTerrain t = TrnTestMakeTerrain(w, h);
    TrnTestView(t.get(), -2.5f, float(h) / 2, false);
    while (t->tasks.total)
        TrnRunTasks(t.get(), 5000);
    return t;
}

// Splits box A of chunk (x, y) at every node that `split` names, parents first, and lists it.
void Select(CTerrain * t, int32_t x, int32_t y, const std::function<bool(uint32_t node)> & split) {
    Chunk * chunk = TrnPresentChunk(t, x, y);
    ASSERT_TRUE(chunk);
    TrnChunkBoxClearSplits(&chunk->boxA);
    for (uint32_t c = 0; c < TRN_QUAD_NODES; ++c)
        if (split(c) && (c == 0 || TrnChunkBoxNibble(&chunk->boxA, (c - 1) / 4)))
            TrnChunkBoxMarkSplit(&chunk->boxA, c);
    chunk->flags |= TRN_CHUNK_IN_DECIMATE_LIST;
    t->update.decimateList.push_back({x, y});
}

// Runs a decimate task over the listed chunks, phase by phase; the edge list as phase 0 left it.
std::vector<TrnEdgeEntry> Decimate(CTerrain * t) {
    TrnTaskCreateDecimate(&t->tasks, TRN_TASK_DECIMATE, t->update.stampCounter);
    TrnTaskNext(&t->tasks);
    std::vector<TrnEdgeEntry> edges;
    for (bool first = true; TrnTaskHead(&t->tasks, TRN_TASK_DECIMATE); first = false) {
        int64_t units = 1 << 30;
        EXPECT_EQ(TrnStepDecimate(t, &units), 1);
        if (first)
            edges = t->update.edgeList;
    }
    return edges;
}

uint32_t SideEntries(const CTerrain * t) {
    uint32_t n = 0;
    for (const Chunk * chunk : t->chunks.slots)
        for (const auto & side : chunk->sides)
            n += uint32_t(side.size());
    return n;
}

// The vertices of a chunk's triangles on its own line x = column (chunk vertex coordinates).
std::set<int32_t> OnColumn(const Chunk * chunk, int32_t column) {
    std::set<int32_t> rows;
    for (const TrnMeshTri & tri : TrnMeshChunkTriangles(chunk))
        for (const TrnMeshPoint & p : tri)
            if (p.x == 2 * (32 * chunk->x + column))
                rows.insert(p.y / 2 - 32 * chunk->y);
    return rows;
}

std::set<int32_t> Every(int32_t step) {
    std::set<int32_t> out;
    for (int32_t v = 0; v <= 32; v += step)
        out.insert(v);
    return out;
}

} // namespace

TEST(TrnMeshDecimate, EdgeCases) {
    const uint8_t * sizes = TrnLod().quadSize;
    {
        SCOPED_TRACE("equal neighbours");
        TrnTestTerrain t = AllPresent(2, 1);
        for (int32_t x = 0; x < 2; ++x)
            Select(t.get(), x, 0, [&](uint32_t c) { return sizes[c] > 4; });
        EXPECT_TRUE(Decimate(t.get()).empty());
        EXPECT_EQ(SideEntries(t.get()), 0u);
        EXPECT_EQ(TrnMeshCheckConforming(t.get(), "equal"), 2u);
    }
    {
        SCOPED_TRACE("size-2 squares beside an unsplit neighbour");
        TrnTestTerrain t = AllPresent(2, 1);
        Select(t.get(), 0, 0, [&](uint32_t c) { return sizes[c] > 2; });
        Select(t.get(), 1, 0, [](uint32_t) { return false; });
        EXPECT_TRUE(Decimate(t.get()).empty());
        EXPECT_EQ(SideEntries(t.get()), 0u);
        const Chunk * coarse = TrnPresentChunk(t.get(), 1, 0);
        EXPECT_EQ(OnColumn(coarse, 0), Every(2));   // the shared edge down to the finer size
        EXPECT_EQ(OnColumn(coarse, 32), Every(32));  // its far edge keeps its corners only
        EXPECT_EQ(TrnMeshCheckConforming(t.get(), "size 2"), 2u);
    }
    {
        SCOPED_TRACE("a lone chunk records nothing outward");
        TrnTestTerrain t = AllPresent(1, 1);
        // Its north-west quarter at size 2: the coarse squares beside it are forced to every side.
        Select(t.get(), 0, 0, [&](uint32_t c) { return c == 0 || c == 1 || (c >= 5 && c <= 8) || (c >= 21 && c <= 36); });
        EXPECT_TRUE(Decimate(t.get()).empty());
        EXPECT_EQ(SideEntries(t.get()), 0u);
        EXPECT_EQ(TrnMeshCheckConforming(t.get(), "lone"), 1u);
    }
    {
        SCOPED_TRACE("the same chunk amid neighbours asks them for splits");
        TrnTestTerrain t = AllPresent(3, 3);
        Select(t.get(), 1, 1, [&](uint32_t c) { return c == 0 || c == 1 || (c >= 5 && c <= 8) || (c >= 21 && c <= 36); });
        // Listed as the selection lists them: the neighbours its new splits touch.
        Select(t.get(), 0, 1, [](uint32_t) { return false; });
        Select(t.get(), 1, 0, [](uint32_t) { return false; });
        const std::vector<TrnEdgeEntry> edges = Decimate(t.get());
        EXPECT_GT(SideEntries(t.get()), 0u);
        EXPECT_FALSE(edges.empty());
        EXPECT_EQ(TrnMeshCheckConforming(t.get(), "amid"), 9u);
    }
    {
        SCOPED_TRACE("full detail, near and not");
        TrnTestTerrain t = AllPresent(2, 1);
        for (int32_t x = 0; x < 2; ++x) {
            Chunk * chunk = TrnPresentChunk(t.get(), x, 0);
            chunk->flags |= TRN_CHUNK_FULL_DETAIL | (x ? TRN_CHUNK_NEAR : 0);
            TrnChunkBoxFullSplit(&chunk->boxA);
            chunk->flags |= TRN_CHUNK_IN_DECIMATE_LIST;
            t->update.decimateList.push_back({x, 0});
        }
        Decimate(t.get());
        const Chunk * full = TrnPresentChunk(t.get(), 0, 0);
        const Chunk * near = TrnPresentChunk(t.get(), 1, 0);
        // Not triangulated: the fully split bintree map stays as the selection left it.
        EXPECT_TRUE(std::all_of(full->boxA.map, full->boxA.map + TRN_BOX_MAP_BYTES, [](uint8_t b) { return b == 255; }));
        EXPECT_EQ(full->boxA.listed, 1024u);
        EXPECT_EQ(full->pending.count, 6 * 1024u);
        EXPECT_EQ(full->pending.highest, TRN_LOD_VERTICES);
        EXPECT_TRUE(full->pending.indices);
        EXPECT_EQ(near->pending.count, 4096u);
        EXPECT_FALSE(near->pending.indices);
        EXPECT_EQ(TrnMeshCheckConforming(t.get(), "full"), 2u);
    }
}

TEST(TrnMeshDecimate, LeafListsInlineThenChained) {
    TrnTestTerrain t = AllPresent(1, 1);
    Chunk * chunk = TrnPresentChunk(t.get(), 0, 0);
    const uint8_t * sizes = TrnLod().quadSize;
    for (uint32_t limit : {32u, 16u, 8u, 2u, 1u}) {
        SCOPED_TRACE(limit);
        TrnChunkBoxClearSplits(&chunk->boxA);
        if (limit == 1)
            TrnChunkBoxFullSplit(&chunk->boxA);
        for (uint32_t c = 0; c < TRN_QUAD_NODES && limit > 1; ++c)
            if (sizes[c] > limit)
                TrnChunkBoxMarkSplit(&chunk->boxA, c);
        const uint32_t before = t->chunks.chain.nodes.Count();
        TrnMeshListLeaves(&chunk->boxA);
        uint16_t want[1024], got[1024];
        const uint32_t n = TrnLodListLeaves(chunk->boxA.map, want);
        EXPECT_EQ(n, chunk->boxA.leafCount);
        EXPECT_EQ(TrnMeshLeaves(&chunk->boxA, got), n);
        EXPECT_TRUE(std::equal(want, want + n, got));
        EXPECT_EQ(chunk->boxA.inlineCount, std::min(n, 4u));
        // ceil((n - 4) / 16) pool nodes, taken back when the list is freed.
        const uint32_t nodes = n > 4 ? (n - 4 + 15) / 16 : 0;
        EXPECT_LE(t->chunks.chain.nodes.Count(), std::max(before, 1 + nodes));
        TrnChunkBoxFreeLeaves(&chunk->boxA);
        uint32_t free = 0;
        for (uint16_t i = t->chunks.chain.freeHead; i; i = TrnChainAt(&t->chunks.chain, i)->next)
            ++free;
        EXPECT_EQ(free, t->chunks.chain.nodes.Count() - 1);
    }
}

namespace {

CTerrain *               s_live;
std::vector<std::string> s_snapshots;

// Every chunk's pending index list and drawn triangles when a pass ends.
void Snapshot(uint32_t type, uint32_t, int64_t, int64_t, int32_t result) {
    const TrnUpdateState & u = s_live->update;
    if (type != TRN_TASK_DECIMATE || !result || !u.decimateList.empty() || !u.indexList.empty())
        return;
    std::string shot;
    for (const Chunk * chunk : s_live->chunks.slots) {
        if (!chunk || !(chunk->flags & TRN_CHUNK_PRESENT))
            continue;
        shot += std::to_string(chunk->x) + "," + std::to_string(chunk->y) + ":" + std::to_string(chunk->pending.count) + ";";
        if (chunk->pending.indices)
            shot.append(reinterpret_cast<const char *>(chunk->pending.indices), 2 * chunk->pending.count);
        for (const TrnMeshTri & tri : TrnMeshChunkTriangles(chunk))
            for (const TrnMeshPoint & p : tri)
                shot += std::to_string(p.x) + " " + std::to_string(p.y) + " ";
    }
    s_snapshots.push_back(shot);
}

// A terrain of its own through a short flight, destroyed again.
void Intrude(uint32_t seed) {
    std::mt19937 random(seed);
    TrnTestTerrain other = TrnTestGeneratedTerrain();
    ASSERT_TRUE(other);
    for (int i = 0; i < 6; ++i) {
        TrnTestView(other.get(), float(random() % 80) / 10, float(random() % 60) / 10, true);
        TrnRunTasks(other.get(), 1 + random() % 3);
    }
}

// A seeded flight over the generated map, a little budget at a time; with `intrude`, another
// terrain comes and goes between two decimation steps while a pass is half done.
std::vector<std::string> Flight(bool intrude, uint32_t * intrusions) {
    TrnTestTerrain t = TrnTestGeneratedTerrain();
    EXPECT_TRUE(t);
    if (!t)
        return {};
    s_live = t.get();
    s_snapshots.clear();
    std::mt19937 random(2201);
    for (int i = 0; i < 20; ++i) {
        TrnTestView(t.get(), float(random() % 90) / 10 - 0.5f, float(random() % 70) / 10 - 0.5f, false);
        // The first run re-classifies the window for the new place.
        for (bool first = true; first || t->tasks.total; first = false) {
            TrnDevSetStepHook(Snapshot);
            TrnRunTasks(t.get(), 1);
            TrnDevSetStepHook(nullptr);
            const TrnUpdateState & u = t->update;
            const bool halfDone = t->tasks.current == TRN_TASK_DECIMATE &&
                                  ((u.decimateProgress > 0 && u.decimateProgress < u.decimateList.size()) ||
                                   (u.indexProgress > 0 && u.indexProgress < u.indexList.size()));
            if (intrude && halfDone && *intrusions < 6) {
                Intrude(uint32_t(i));
                ++*intrusions;
            }
        }
    }
    return s_snapshots;
}

} // namespace

TEST(TrnMeshDecimate, ATerrainMadeAndDestroyedMidPassChangesNothing) {
    uint32_t intrusions = 0;
    const std::vector<std::string> undisturbed = Flight(false, &intrusions);
    const std::vector<std::string> disturbed = Flight(true, &intrusions);
    EXPECT_GT(intrusions, 3u);
    EXPECT_GT(undisturbed.size(), 8u);
    ASSERT_EQ(disturbed.size(), undisturbed.size());
    for (size_t i = 0; i < disturbed.size(); ++i)
        EXPECT_TRUE(disturbed[i] == undisturbed[i]) << "pass " << i << " differs";
}
