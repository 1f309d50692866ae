// Chunk classification, the split states and the level-of-detail selection of one chunk.
#include "Engine/Terrain/TrnLod.h"
#include "TrnTestGenerated.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>
#include <set>

using ITerrain::Chunk;

namespace {

// The two ring radii are built from their bit patterns so that the boundary cases hit the exact
// float. They come to about 1535.69 and 3071.69 units, so a gap of 2000 lies outside the low ring
// but inside the high one.
const float RING_LOW = std::bit_cast<float>(0x44BFF62Cu);
const float RING_HIGH = std::bit_cast<float>(0x453FFB16u);
// The mask picks out the flags that classification is checked on. Comparing through it ignores the
// present flag, which LoneChunk sets and which stays set throughout.
constexpr uint32_t NEAR_BITS = TRN_CHUNK_NEAR | TRN_CHUNK_FULL_DETAIL | TRN_CHUNK_NEAR_PENDING;

// The middle chunk of a 3 x 3-chunk terrain, present and complete, on a grid of its own.
struct LoneChunk {
    // The terrain supplies the extent, quality and viewer that classification reads. The chunk
    // under test hangs on the separate grid, which the destructor frees by hand before the terrain
    // member goes.
    TrnTestTerrain terrain = TrnTestMakeTerrain(3, 3);
    TrnChunkGrid   grid;
    Chunk *        chunk;

    LoneChunk() {
        TrnChunkGridCreate(&grid, 3 * 32, 3 * 32);
        // The rectangle is half open, so {1, 1, 2, 2} covers the single chunk (1, 1).
        chunk = TrnChunkGetOrCreate(TrnChunkCursorBegin(&grid, CellRect{1, 1, 2, 2}));
        // Placing the chunk has to come before any call to Viewer, which works from the chunk's
        // westX and northY.
        TrnChunkPlace(chunk, 1, 1, terrain->extent);
        chunk->flags = TRN_CHUNK_PRESENT;
    }
    ~LoneChunk() { TrnChunkGridDestroy(&grid); }

    // East of the chunk's east edge by `gap` (0: the chunk's centre), at height 0.
    Vec3 Viewer(float gap) const {
        // North is the larger y, so half a chunk is subtracted to reach the middle row. The viewer
        // keeps this y for any gap, which leaves the distance to the chunk purely east-west.
        const float y = chunk->northY - TRN_CHUNK_SIZE / 2;
        return gap ? Vec3{chunk->westX + TRN_CHUNK_SIZE + gap, y, 0} : Vec3{chunk->westX + TRN_CHUNK_SIZE / 2, y, 0};
    }
};

} // namespace

// Both ring limits are inclusive: a gap equal to the ring is still level 0, and one chunk further
// is still level 1. With the low ring, 1535.69 gives 0, 1536.69 gives 1, and one unit past ring
// plus chunk gives 2.
TEST(TrnLodSelect, TextureLevelByGapAndQuality) {
    // Qualities 0 and 2 stand on either side of the switch between the low and the high ring.
    for (uint32_t quality : {0u, 2u}) {
        const float ring = quality < 2 ? RING_LOW : RING_HIGH;
        const struct {
            float   gap;
            int32_t level;
        } cases[] = {{0, 0}, {ring, 0}, {ring + 1, 1}, {ring + TRN_CHUNK_SIZE, 1}, {ring + TRN_CHUNK_SIZE + 1, 2},
                     {ring + 10000, 3}, {1e9f, 3}};
        for (const auto & c : cases)
            EXPECT_EQ(TrnTextureLevel(c.gap, quality), c.level) << "quality " << quality << " gap " << c.gap;
    }
}

// The change result is 1 when geometry must be rebuilt and 2 when only the texture is out of date.
// It depends on the flags and level the chunk already holds, so the rows must run in order on one
// chunk; moving a row changes what the next one expects.
TEST(TrnLodSelect, ClassificationRingsAndChangeBits) {
    LoneChunk lone;
    // One chunk through a sequence of viewers: each row starts from the flags the row before left.
    const struct {
        uint32_t quality;
        float    gap;  // east of the chunk; 0 inside
        int32_t  level;
        uint32_t flags;
        uint32_t change;
    } rows[] = {
        {2, 0, 0, NEAR_BITS, 1},       // becomes near: a rebuild, and the near form is awaited
        {2, 0, 0, NEAR_BITS, 0},       // still near: nothing
        {2, 4000, 1, 0, 1},            // leaves full detail: a rebuild
        {2, 7000, 2, 0, 2},            // a coarser texture only
        {2, 7000, 2, 0, 0},
        {0, 0, 0, TRN_CHUNK_FULL_DETAIL, 2},  // low quality: full detail, never near
        {0, 0, 0, TRN_CHUNK_FULL_DETAIL, 0},
        {0, 2000, 1, 0, 2},            // beyond the low ring; low quality asks no rebuild
        {2, 2000, 0, NEAR_BITS, 1},    // inside the high ring
    };
    for (const auto & r : rows) {
        SCOPED_TRACE(testing::Message() << "quality " << r.quality << " gap " << r.gap);
        // Quality and viewer are written straight into the terrain state, so classification is the
        // only step that reacts to them.
        lone.terrain->texSet.quality = r.quality;
        lone.terrain->update.viewer = lone.Viewer(r.gap);
        EXPECT_EQ(TrnChunkClassify(lone.terrain.get(), lone.chunk), r.change);
        EXPECT_EQ(lone.chunk->textureLevel, r.level);
        // A gap of 2000 shows why quality matters here: at quality 0 it is past the ring and
        // clears these bits, while at quality 2 it is within the ring and sets all three.
        EXPECT_EQ(lone.chunk->flags & NEAR_BITS, r.flags);
        EXPECT_FLOAT_EQ(lone.chunk->gap, r.gap);
    }
}

// A scale of 0.05 is raised to 0.1, so its reciprocal is 10 and not 20. The 200-unit gap is then
// stored as 2000, which passes the low ring of about 1535.69 and gives level 1.
TEST(TrnLodSelect, ScaleBelowATenthIsATenth) {
    LoneChunk lone;
    TrnSetLodScale(lone.terrain.get(), 0.05f);
    EXPECT_FLOAT_EQ(TrnLodRecipScale(), 10.0f);
    EXPECT_TRUE(lone.terrain->update.flags & TRN_VIEW_RECLASSIFY);
    // The gap is seen ten times as large: 200 units out is beyond the low ring.
    lone.terrain->texSet.quality = 0;
    lone.terrain->update.viewer = lone.Viewer(200);
    TrnChunkClassify(lone.terrain.get(), lone.chunk);
    EXPECT_FLOAT_EQ(lone.chunk->gap, 2000.0f);
    EXPECT_EQ(lone.chunk->textureLevel, 1);
    // The reciprocal scale is read without a terrain and so outlives this test's one. It is put
    // back to 1 here, or later tests would see their gaps multiplied by ten.
    TrnSetLodScale(nullptr, 1.0f);
    EXPECT_FLOAT_EQ(TrnLodRecipScale(), 1.0f);
}

// Splitting a node swaps one leaf for four, so a box has 1 + 3 x splits leaves: 4 for the root
// alone, 7 for the root and one child. An error of 41 splits even at a distance of a million
// units, while 40 does not. Close up, a node 7 rougher than its children splits and one 6 rougher
// does not.
TEST(TrnLodSelect, SelectionEdgeCases) {
    const struct {
        const char * name;
        float        gap;     // viewer east of the chunk; 0 at its centre
        uint32_t     rough[2][2];  // {node, error}; the other nodes are smooth
        uint32_t     leaves;
        bool         changed;
    } cases[] = {
        {"far viewer", 1e6f, {{1, 30}, {2, 30}}, 1, false},
        {"all errors 0, viewer inside", 0, {{0, 0}, {0, 0}}, 1, false},
        {"error 41 at the root", 1e6f, {{0, 41}, {340, 0}}, 4, true},
        {"error 40 at the root", 1e6f, {{0, 40}, {340, 0}}, 1, false},
        {"a rough child splits its parent, then itself", 0, {{2, 41}, {340, 0}}, 7, true},
        {"a node rougher by 7 than its children splits, and so does its parent", 0, {{0, 0}, {3, 7}}, 7, true},
        {"rougher by 6 is smooth enough, near or not", 0, {{0, 6}, {3, 6}}, 1, false},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        // A new chunk for each case keeps the errors, splits and list flag of one case out of the
        // next.
        LoneChunk lone;
        for (const auto & r : c.rough)
            lone.chunk->errors[r[0]] = uint8_t(r[1]);
        std::vector<TrnChunkPos> list;
        TrnChunkLodSelect(lone.chunk, lone.Viewer(c.gap), &list);
        const TrnChunkBox & a = lone.chunk->boxA;
        EXPECT_EQ(a.leafCount, c.leaves);
        // A hash of 0 belongs to the unsplit box, which is why one leaf and a zero hash must go
        // together.
        EXPECT_EQ(a.hash == 0, c.leaves == 1);
        EXPECT_EQ(list.size(), c.changed ? 1u : 0u);
        // A changed selection makes B the active box until the decimation has handled the chunk,
        // while A already holds the new splits.
        EXPECT_EQ(lone.chunk->active, c.changed ? &lone.chunk->boxB : &lone.chunk->boxA);
    }
}

// Selecting again from the same viewer must give the same splits, report no change and leave A's
// finished leaf list alone. Only the force flag makes an unchanged selection count as changed.
TEST(TrnLodSelect, RepeatedSelectionKeepsTheLeafList) {
    LoneChunk lone;
    lone.chunk->errors[0] = 41;
    std::vector<TrnChunkPos> list;
    const Vec3 viewer = lone.Viewer(1e6f);
    TrnChunkLodSelect(lone.chunk, viewer, &list);
    ASSERT_EQ(list.size(), 1u);
    // As the decimation leaves it: A active, its leaves listed, B's list given back.
    Chunk * chunk = lone.chunk;
    // These steps stand in for the decimation. Without them B would still be active and the list
    // flag still set, and the second selection would not start from a settled chunk.
    chunk->active = &chunk->boxA;
    chunk->flags &= ~TRN_CHUNK_IN_DECIMATE_LIST;
    TrnChunkBoxFreeLeaves(&chunk->boxB);
    // With only the root split, the leaves are its four children, nodes 1 to 4.
    const uint16_t leaves[4] = {1, 2, 3, 4};
    std::copy_n(leaves, 4, chunk->boxA.inlineLeaves);
    chunk->boxA.inlineCount = chunk->boxA.listed = 4;
    list.clear();

    TrnChunkLodSelect(chunk, viewer, &list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(chunk->active, &chunk->boxA);
    EXPECT_EQ(chunk->boxA.inlineCount, 4);
    EXPECT_EQ(chunk->boxA.listed, 4);
    EXPECT_TRUE(std::equal(leaves, leaves + 4, chunk->boxA.inlineLeaves));
    EXPECT_EQ(chunk->boxB.inlineCount, 0);
    EXPECT_EQ(chunk->boxA.leafCount, 4u);

    // The force flag reports a change all the same, and lists the chunk once.
    chunk->flags |= TRN_CHUNK_FORCE_CHANGED;
    // The first call consumes the force flag and lists the chunk. The second finds the chunk
    // already listed and nothing changed, so the list stays at one entry.
    TrnChunkLodSelect(chunk, viewer, &list);
    TrnChunkLodSelect(chunk, viewer, &list);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_FALSE(chunk->flags & TRN_CHUNK_FORCE_CHANGED);
}

TEST(TrnLodSelect, BoxSplitsHashesAndLeafContaining) {
    LoneChunk lone;
    TrnChunkBox & a = lone.chunk->boxA;
    TrnChunkBoxMarkSplit(&a, 0);
    TrnChunkBoxMarkSplit(&a, 3);
    TrnChunkBoxMarkSplit(&a, 14);
    EXPECT_EQ(a.leafCount, 10u);
    // Each term comes to 4 in the low half with the node number in the high half. Nodes 0, 3 and
    // 14 therefore add up to 12 + (17 << 16), or 0x0011000C.
    EXPECT_EQ(a.hash, (0u ^ 4u) + ((3u ^ 7u) | (3u << 16)) + ((14u ^ 10u) | (14u << 16)));
    const struct {
        uint32_t node, leaf;
    } cases[] = {{0, 0}, {2, 2}, {9, 2}, {14, 14}, {58, 58}, {53, 13}, {4 * 58 + 1, 58}};
    // The search climbs from a node to its parent, (c - 1) / 4, until it meets the leaf covering
    // it. Node 53 has parent 13, a leaf under split node 3, so the answer is 13. A split node such
    // as 14 answers with itself.
    for (const auto & c : cases)
        EXPECT_EQ(TrnChunkBoxLeafContaining(&a, c.node), c.leaf) << c.node;

    TrnChunkBoxFullSplit(&lone.chunk->boxB);
    // Five full levels hold 1 + 4 + 16 + 64 + 256 = 341 split nodes, and 1 + 3 x 341 = 1024
    // leaves. The fully split box carries the hash ~0 in place of a sum.
    EXPECT_EQ(lone.chunk->boxB.leafCount, 1024u);
    EXPECT_EQ(lone.chunk->boxB.hash, ~0u);
    TrnChunkBoxCopyFrom(&lone.chunk->boxB, &a);
    EXPECT_EQ(lone.chunk->boxB.leafCount, 10u);
    EXPECT_EQ(lone.chunk->boxB.hash, a.hash);
    EXPECT_EQ(std::memcmp(lone.chunk->boxB.map, a.map, TRN_BOX_MAP_BYTES), 0);
}

namespace {

// Split nodes of a box, each checked to have a split parent.
uint32_t SplitNodes(const TrnChunkBox & box) {
    uint32_t split = 0;
    for (uint32_t c = 0; c < TRN_QUAD_NODES; ++c) {
        // A nonzero nibble marks a split node. The parent check then demands that splits form a
        // tree from the root: node 14, for example, needs node 3 split, which needs node 0.
        if (!TrnChunkBoxNibble(&box, c))
            continue;
        ++split;
        EXPECT_TRUE(c == 0 || TrnChunkBoxNibble(&box, (c - 1) / 4)) << "node " << c << " split under a leaf";
    }
    return split;
}

} // namespace

TEST(TrnLodSelect, SeededViewerPathsOverOneChunk) {
    std::mt19937 random(2190);
    for (int path = 0; path < 20; ++path) {
        LoneChunk lone;
        Chunk * chunk = lone.chunk;
        // Even paths keep errors at 12 or less, so no node passes the 40 that splits at any
        // distance. Odd paths go up to 60 and mix in such nodes.
        std::uniform_int_distribution<int> rough(0, path % 2 ? 60 : 12);
        for (uint32_t c = 0; c < TRN_QUAD_NODES; ++c)
            chunk->errors[c] = uint8_t(rough(random));
        std::uniform_real_distribution<float> step(-900.0f, 900.0f), height(-500.0f, 3000.0f);
        Vec3 viewer = lone.Viewer(0);
        for (int i = 0; i < 60; ++i) {
            SCOPED_TRACE(testing::Message() << "path " << path << " step " << i);
            viewer = {viewer.x + step(random), viewer.y + step(random), height(random)};
            const bool forced = i % 7 == 3;
            if (forced)
                chunk->flags |= TRN_CHUNK_FORCE_CHANGED;
            // Leaf count and hash are saved before the selection because it overwrites box A.
            // Comparing both catches a change that moves a split without altering the number of
            // leaves.
            const uint32_t leaves = chunk->boxA.leafCount, hash = chunk->boxA.hash;
            std::vector<TrnChunkPos> list;
            TrnChunkLodSelect(chunk, viewer, &list);
            const TrnChunkBox & a = chunk->boxA;
            EXPECT_EQ(a.leafCount, 1 + 3 * SplitNodes(a));
            const bool changed = a.leafCount != leaves || a.hash != hash || forced;
            EXPECT_EQ(list.size(), changed ? 1u : 0u);
            // The decimation takes the chunk off the list and makes A current again.
            chunk->flags &= ~TRN_CHUNK_IN_DECIMATE_LIST;
            chunk->active = &chunk->boxA;
        }
    }
}

TEST(TrnLodSelect, SeededWindowPathsListEachChunkOnce) {
    TrnTestTerrain t = TrnTestMakeTerrain(12, 12);
    std::mt19937 random(219);
    std::uniform_real_distribution<float> step(-0.6f, 0.6f);
    float fx = 6, fy = 6;
    for (int i = 0; i < 80; ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        fx = std::clamp(fx + step(random), 0.5f, 11.5f);
        fy = std::clamp(fy + step(random), 0.5f, 11.5f);
        TrnTestView(t.get(), fx, fy, i % 3 != 0);
        // A set of coordinates finds duplicates, since inserting a pair a second time reports
        // false.
        std::set<std::pair<int32_t, int32_t>> listed;
        for (const TrnChunkPos & p : t->update.decimateList)
            EXPECT_TRUE(listed.insert({p.x, p.y}).second) << "chunk " << p.x << "," << p.y << " listed twice";
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 12; ++x) {
                if (const Chunk * chunk = TrnPresentChunk(t.get(), x, y)) {
                    EXPECT_EQ(chunk->boxA.leafCount, 1 + 3 * SplitNodes(chunk->boxA));
                }
            }
    }
}

TEST(TrnLodSelect, ReclassificationQueuesARebuildOrATextureOnly) {
    TrnTestTerrain t = TrnTestMakeTerrain(12, 12);
    TrnTestView(t.get(), 6.5f, 6.5f, true);
    // The queues are emptied first, so that the queue flags checked below come from the
    // reclassification and not from the first view.
    while (t->tasks.total)
        TrnRunTasks(t.get(), 5000);
    Chunk * full = TrnPresentChunk(t.get(), 7, 6);  // half a chunk from the viewer: full detail
    Chunk * far = TrnPresentChunk(t.get(), 3, 6);   // two and a half chunks away: level 2
    ASSERT_TRUE(full && far);
    ASSERT_TRUE(full->flags & TRN_CHUNK_FULL_DETAIL);
    ASSERT_EQ(far->textureLevel, 2);
    // A chunk west: the full-detail chunk drops to level 1 (bit 1), the far one rises to level 1 (bit 2).
    t->update.viewer = TrnTestAt(t.get(), 5.5f, 6.5f);
    // Both chunks end one and a half chunks from the viewer, between the high ring and one chunk
    // beyond it, hence level 1 for both. Only the one losing full detail needs new geometry.
    TrnWindowReclassify(t.get());
    EXPECT_EQ(full->textureLevel, 1);
    EXPECT_EQ(far->textureLevel, 1);
    EXPECT_TRUE(full->flags & TRN_CHUNK_Q_BUILD);
    EXPECT_FALSE(far->flags & TRN_CHUNK_Q_BUILD);
    EXPECT_TRUE(far->flags & TRN_CHUNK_Q_TEXTURE);
}

namespace {

// The step hook takes no context argument, so the terrain it inspects is handed over here. It must
// be set before the hook is installed.
ITerrain::CTerrain * s_passTerrain;

// The part of the decimate list the pass has still to handle names each chunk once, and each
// with its list flag: a chunk is listed again only after its entry was handled.
void CheckPassList(uint32_t type, uint32_t, int64_t, int64_t, int32_t) {
    const TrnUpdateState & u = s_passTerrain->update;
    std::set<std::pair<int32_t, int32_t>> waiting;
    // Entries before decimateProgress are already handled, and their chunks may rightly appear
    // again further on. Starting at zero would report those as duplicates.
    for (size_t i = u.decimateProgress; i < u.decimateList.size(); ++i) {
        const TrnChunkPos & p = u.decimateList[i];
        EXPECT_TRUE(waiting.insert({p.x, p.y}).second) << "chunk " << p.x << "," << p.y << " listed twice (step type " << type << ")";
        const Chunk * chunk = TrnPresentChunk(s_passTerrain, p.x, p.y);
        EXPECT_TRUE(chunk && (chunk->flags & TRN_CHUNK_IN_DECIMATE_LIST));
    }
}

} // namespace

// The selection is called directly on the map's present chunks, with a list belonging to the test,
// so its rules are checked on real height errors without the update pass running in between.
TEST(TrnLodSelect, SeededViewerPathsOverTheGeneratedMap) {
    TrnTestTerrain t = TrnTestGeneratedTerrain();
    ASSERT_TRUE(t);
    const int32_t w = t->chunks.w, h = t->chunks.h;
    TrnTestView(t.get(), float(w) / 2, float(h) / 2, false);
    while (t->tasks.total)
        TrnRunTasks(t.get(), 5000);
    std::mt19937 random(2191);
    std::uniform_real_distribution<float> fx(0, float(w)), fy(0, float(h)), height(-3000.0f, 500.0f);
    std::uniform_real_distribution<float> step(-700.0f, 700.0f);
    std::bernoulli_distribution force(0.1);
    for (int path = 0; path < 12; ++path) {
        Vec3 viewer = TrnTestAt(t.get(), fx(random), fy(random));
        for (int i = 0; i < 25; ++i) {
            SCOPED_TRACE(testing::Message() << "path " << path << " step " << i);
            viewer = {viewer.x + step(random), viewer.y + step(random), height(random)};
            std::vector<TrnChunkPos> list;
            for (Chunk * chunk : t->chunks.slots) {
                // Slots can be empty or hold a chunk that is not present; neither takes part in
                // the selection.
                if (!chunk || !(chunk->flags & TRN_CHUNK_PRESENT))
                    continue;
                const bool forced = force(random);
                if (forced)
                    chunk->flags |= TRN_CHUNK_FORCE_CHANGED;
                const uint32_t leaves = chunk->boxA.leafCount, hash = chunk->boxA.hash;
                TrnChunkLodSelect(chunk, viewer, &list);
                const TrnChunkBox & a = chunk->boxA;
                EXPECT_EQ(a.leafCount, 1 + 3 * SplitNodes(a));
                const bool changed = a.leafCount != leaves || a.hash != hash || forced;
                // This holds in both directions only because the loop below makes A active again
                // after each step; a B left over from the step before would look like a change.
                EXPECT_EQ(chunk->active == &chunk->boxB, changed) << "chunk " << chunk->x << "," << chunk->y;
                if (changed) {
                    EXPECT_TRUE(chunk->flags & TRN_CHUNK_IN_DECIMATE_LIST);
                }
            }
            std::set<std::pair<int32_t, int32_t>> listed;
            for (const TrnChunkPos & p : list)
                EXPECT_TRUE(listed.insert({p.x, p.y}).second) << "chunk " << p.x << "," << p.y << " listed twice";
            // As the decimation leaves the listed chunks.
            for (const TrnChunkPos & p : list) {
                Chunk * chunk = TrnPresentChunk(t.get(), p.x, p.y);
                ASSERT_TRUE(chunk);
                chunk->flags &= ~TRN_CHUNK_IN_DECIMATE_LIST;
                chunk->active = &chunk->boxA;
                // B's leaf list is given back as the chunk settles, ready for the next change to
                // use B again.
                TrnChunkBoxFreeLeaves(&chunk->boxB);
            }
        }
    }
}

TEST(TrnLodSelect, GeneratedMapPassesListEachChunkOnce) {
    TrnTestTerrain t = TrnTestGeneratedTerrain();
    ASSERT_TRUE(t);
    s_passTerrain = t.get();
    TrnDevSetStepHook(CheckPassList);
    std::mt19937 random(2192);
    std::uniform_real_distribution<float> step(-0.7f, 0.7f);
    float fx = float(t->chunks.w) / 2, fy = float(t->chunks.h) / 2;
    // The hook's expectations fail without stopping the test, so the loop ends at the first
    // failure to avoid repeating it for many steps.
    for (int i = 0; i < 120 && !HasFailure(); ++i) {
        fx = std::clamp(fx + step(random), 0.1f, float(t->chunks.w) - 0.1f);
        fy = std::clamp(fy + step(random), 0.1f, float(t->chunks.h) - 0.1f);
        TrnTestView(t.get(), fx, fy, i % 4 != 0);
    }
    // The hook stays installed while the remaining tasks run, so passes still unfinished after the
    // last view are checked too.
    while (t->tasks.total)
        TrnRunTasks(t.get(), 5000);
    // The hook is removed while the terrain still exists. Left in place, it would read a destroyed
    // terrain through s_passTerrain when a later test runs its tasks.
    TrnDevSetStepHook(nullptr);
}
