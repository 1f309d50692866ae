// The chunk window and the per-frame update: half-chunk cells, the boost, the clamp, window
// moves, the detail factor, the budget modes, light tasks, refreshes and the draw list.
#include "Engine/Map/Map.h"
#include "Engine/Terrain/TrnIntensity.h"
#include "Engine/Terrain/TrnTestWindow.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using ITerrain::Chunk;
using ITerrain::CTerrain;

namespace {

void Drain(CTerrain * t) {
    while (t->tasks.total)
        TrnRunTasks(t, 5000);
}

uint32_t Queued(const CTerrain * t, uint32_t type) {
    return t->tasks.queues[type].count;
}

// The slots that hold a chunk are exactly the window's.
void ExpectWindowSlots(const CTerrain * t, const CellRect & window) {
    EXPECT_EQ(t->update.window, window);
    for (int32_t y = 0; y < t->chunks.h; ++y) {
        for (int32_t x = 0; x < t->chunks.w; ++x) {
            const bool inside = x >= window.x0 && x < window.x1 && y >= window.y0 && y < window.y1;
            ASSERT_EQ(TrnChunkAt(&t->chunks, x, y) != nullptr, inside) << x << "," << y;
        }
    }
}

struct DetailReset {
    ~DetailReset() { TrnSetDetailLevel(1); }
};

} // namespace

TEST(TrnUpdate, HalfChunkCellsDecideTheStamp) {
    TrnTestTerrain t = TrnTestMakeTerrain(30, 30);
    TrnTestView(t.get(), 15.1f, 15.1f, false);
    const CellRect window = t->update.window;
    EXPECT_EQ(window, (CellRect{7, 7, 24, 24}));
    const uint32_t stamp = t->update.stampCounter;
    t->update.flags &= ~TRN_VIEW_RECLASSIFY;

    TrnTestView(t.get(), 15.45f, 15.4f, false);
    EXPECT_EQ(t->update.stampCounter, stamp);
    EXPECT_EQ(t->update.flags & TRN_VIEW_RECLASSIFY, 0u);
    // The next half-chunk cell of the same chunk.
    TrnTestView(t.get(), 15.55f, 15.4f, false);
    EXPECT_EQ(t->update.stampCounter, stamp + 1);
    EXPECT_EQ(t->update.flags & TRN_VIEW_RECLASSIFY, TRN_VIEW_RECLASSIFY);
    EXPECT_EQ(t->update.window, window);
    EXPECT_EQ(t->update.halfCell.x, 31);
    EXPECT_EQ(t->update.halfCell.y, 30);
}

TEST(TrnUpdate, AJumpSpendsFiveMillionUnitsOnceThenTheBudget) {
    TrnTestTerrain t = TrnTestMakeTerrain(30, 30);
    TrnTestView(t.get(), 15.5f, 15.5f, true);
    Drain(t.get());
    // Light tasks of 1,000 units each for an empty slot: the units a call spends, counted.
    for (int i = 0; i < 9000; ++i)
        TrnTaskCreateChunk(&t->tasks, TRN_TASK_LIGHT, 0, 0, 0);
    TrnTestView(t.get(), 16.01f, 15.5f, true);
    EXPECT_EQ(Queued(t.get(), TRN_TASK_LIGHT), 4000u);
    EXPECT_EQ(t->update.boost, 3u);
    TrnRunTasks(t.get(), 0);
    EXPECT_EQ(Queued(t.get(), TRN_TASK_LIGHT), 1000u);
    // One call of one unit pays exactly one step.
    TrnRunTasks(t.get(), 1);
    EXPECT_EQ(Queued(t.get(), TRN_TASK_LIGHT), 999u);
}

TEST(TrnUpdate, BoostCandidatesAndHeldBoosts) {
    TrnTestTerrain t = TrnTestMakeTerrain(30, 30);
    // A low texture quality never makes a chunk wait for a near form, so only this test's own do.
    t->texSet.quality = 1;
    struct Step {
        float    fx, fy;
        bool     run;
        uint32_t boost;  // after the update and its run
    };
    const Step steps[] = {
        {15.5f, 15.5f, false, 5000},  // from the start position: a jump
        {15.6f, 15.5f, false, 5000},  // held: the larger of the old and the new
        {15.7f, 15.5f, false, 5000},
        {15.8f, 15.5f, true, 3},      // the held 5000 is spent by the run and falls back to 3
        {15.9f, 15.5f, true, 3},
        {15.9f, 15.0f, false, 3},     // exactly 1,536 units is no jump
        {15.9f, 14.49f, false, 5000},
        {15.95f, 14.49f, false, 5000},
    };
    for (const Step & s : steps) {
        SCOPED_TRACE(testing::Message() << s.fx << "," << s.fy);
        TrnTestView(t.get(), s.fx, s.fy, s.run);
        EXPECT_EQ(t->update.boost, s.boost);
        EXPECT_EQ(t->update.flags & TRN_VIEW_BOOST_HELD, s.run ? 0u : TRN_VIEW_BOOST_HELD);
    }

    // A chunk beside the viewer's quarter waiting for its near form raises the boost to 10.
    Drain(t.get());
    TrnTestView(t.get(), 15.2f, 15.2f, true);
    TrnChunkAt(&t->chunks, 14, 14)->flags |= TRN_CHUNK_NEAR_PENDING;
    TrnTestView(t.get(), 15.1f, 15.1f, false);
    EXPECT_EQ(t->update.flags & TRN_VIEW_NEAR_PENDING, TRN_VIEW_NEAR_PENDING);
    EXPECT_EQ(t->update.boost, 10u);
    t->update.flags &= ~TRN_VIEW_BOOST_HELD;
    TrnTestView(t.get(), 15.55f, 15.1f, false);  // the north-east quarter does not look at (14, 14)
    EXPECT_EQ(t->update.flags & TRN_VIEW_NEAR_PENDING, 0u);
    EXPECT_EQ(t->update.boost, 3u);
}

TEST(TrnUpdate, WindowsAreClampedToTheGrid) {
    struct Case {
        int32_t  w, h;
        float    distance;  // view distance in chunks
        float    fx, fy;
        CellRect window;
    };
    const Case cases[] = {
        {30, 30, 8, 0.5f, 0.5f, {0, 0, 9, 9}},          // north-west corner
        {30, 30, 8, 29.5f, 29.5f, {21, 21, 30, 30}},    // south-east corner
        {4, 30, 8, 2.5f, 15.5f, {0, 7, 4, 24}},         // narrower than the window
        {30, 30, 20, 15.5f, 15.5f, {3, 3, 28, 28}},     // never beyond 12 chunks a side
        {30, 30, 1, 15.5f, 15.5f, {12, 12, 19, 19}},    // at least 3
        {30, 30, 8, -3.5f, 15.5f, {0, 7, 5, 24}},       // west of the terrain
        {30, 30, 8, -20.5f, 15.5f, {0, 0, 0, 0}},       // far beyond it: nothing
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.fx << "," << c.fy);
        TrnTestTerrain t = TrnTestMakeTerrain(c.w, c.h);
        TrnSetViewDistance(t.get(), c.distance * TRN_CHUNK_SIZE);
        TrnTestView(t.get(), c.fx, c.fy, true);
        ExpectWindowSlots(t.get(), c.window);
    }
}

// A start position a server sends may be anything: far off the map it sees nothing, and the
// window comes back when the viewer is on the map again.
TEST(TrnUpdate, ViewersFarOffTheMapOrNoNumbersSeeAnEmptyWindow) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    const struct {
        Vec3 at;
        bool empty;
    } cases[] = {{{nan, 1000, 0}, true},      {{1000, nan, 0}, true},    {{inf, 1000, 0}, true},
                 {{-inf, -inf, 0}, true},     {{1e30f, -1e30f, 0}, true}, {{3.3e9f, 3.3e9f, 0}, true},
                 {{-3.3e9f, 1000, 0}, true},  {{47000, 47000, nan}, false}, {{47000, 47000, -1e30f}, false}};
    static const uint32_t view[3] = {};
    CTestAssertCatcher catcher;
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << "," << c.at.z);
        TrnTestTerrain t = TrnTestMakeTerrain(30, 30);
        try {
            TrnUpdateView(t.get(), c.at, view, true);
            Drain(t.get());
            EXPECT_EQ(CellRectIsEmpty(t->update.window), c.empty);
            TrnTestView(t.get(), 15.5f, 15.5f, true);
            Drain(t.get());
            ExpectWindowSlots(t.get(), {7, 7, 24, 24});
        } catch (const TestAssertion & a) {
            ADD_FAILURE() << "assertion at " << a.file << ":" << a.line;
        }
    }
}

TEST(TrnUpdate, MovesReleaseAndAddStrips) {
    DetailReset reset;
    TrnTestTerrain t = TrnTestMakeTerrain(30, 30);
    TrnTestView(t.get(), 15.5f, 15.5f, true);
    Drain(t.get());
    const uint32_t records = t->chunks.records;
    EXPECT_EQ(records, 17u * 17u);

    // Two chunks east: two columns go on the west, two come on the east, from the same records.
    TrnTestView(t.get(), 17.5f, 15.5f, false);
    ExpectWindowSlots(t.get(), {9, 7, 26, 24});
    EXPECT_EQ(t->chunks.records, records);
    EXPECT_EQ(t->chunks.freeHead, nullptr);
    for (int32_t y = 7; y < 24; ++y) {
        for (int32_t x = 9; x < 26; ++x) {
            const uint32_t flags = TrnChunkAt(&t->chunks, x, y)->flags;
            const bool added = x >= 24;
            EXPECT_EQ(flags & TRN_CHUNK_PRESENT, added ? 0u : TRN_CHUNK_PRESENT) << x << "," << y;
            EXPECT_EQ(flags & TRN_CHUNK_Q_BUILD, added ? TRN_CHUNK_Q_BUILD : 0u) << x << "," << y;
        }
    }
    EXPECT_EQ(Queued(t.get(), TRN_TASK_BUILD), 2u * 17u);
    Drain(t.get());

    // Twice the detail: radius 8 becomes 12 at the next move, with strips on all four sides.
    TrnSetDetailLevel(2);
    EXPECT_EQ(t->update.window, (CellRect{9, 7, 26, 24}));
    TrnTestView(t.get(), 16.5f, 15.5f, false);
    ExpectWindowSlots(t.get(), {4, 3, 29, 28});
    EXPECT_EQ(Queued(t.get(), TRN_TASK_BUILD), 25u * 25u - 17u * 17u);
    TrnSetDetailLevel(0);  // 0 is 1
    TrnTestView(t.get(), 17.5f, 15.5f, true);
    ExpectWindowSlots(t.get(), {9, 7, 26, 24});
}

TEST(TrnUpdate, BudgetModes) {
    TrnTestTerrain t = TrnTestMakeTerrain(4, 4);
    const uint32_t budgets[] = {3000, 5000, 5000000};
    for (uint32_t mode = 0; mode < 3; ++mode) {
        TrnSetBudgetMode(t.get(), mode);
        EXPECT_EQ(t->update.modeBudget, budgets[mode]);
    }
    EXPECT_ASSERTS(TrnSetBudgetMode(t.get(), 3));
    EXPECT_ASSERTS(TrnSetBudgetMode(nullptr, 0));
    // Mode 2's units do not wrap: 5,000 light tasks all run.
    for (int i = 0; i < 5000; ++i)
        TrnTaskCreateChunk(&t->tasks, TRN_TASK_LIGHT, 0, 3, 3);
    TrnRunTasks(t.get(), 0);
    EXPECT_EQ(t->tasks.total, 0u);
    EXPECT_EQ(t->update.stampCounter, 0u);

    // Streaming off: nothing runs, not even a pending run; ready-runs still do.
    TrnSetBudgetMode(t.get(), 0);
    TrnSetStreaming(t.get(), false);
    TrnTestView(t.get(), 1.5f, 1.5f, true);
    TrnRunPending(t.get());
    EXPECT_EQ(Queued(t.get(), TRN_TASK_BUILD), 16u);
    const Chunk * chunk = TrnChunkAt(&t->chunks, 1, 1);
    t->update.boost = 3;  // runs of the amount given, not the one large run after a jump
    TrnRunTasksUntilReady(t.get(), chunk, 1);
    EXPECT_EQ(chunk->flags & TRN_CHUNK_INCOMPLETE, 0u);
    EXPECT_EQ(t->update.flags & TRN_VIEW_PAUSED, TRN_VIEW_PAUSED);
    TrnSetStreaming(t.get(), true);
    Drain(t.get());
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            const Chunk * c = TrnChunkAt(&t->chunks, x, y);
            EXPECT_EQ(c->flags & (TRN_CHUNK_PRESENT | TRN_CHUNK_INCOMPLETE | TRN_CHUNK_TABLES_STALE |
                                  TRN_CHUNK_TEXTURING | TRN_CHUNK_Q_BUILD | TRN_CHUNK_Q_TEXTURE),
                      TRN_CHUNK_PRESENT);
            EXPECT_EQ(c->corners[0], -100.0f);
        }
    }
}

TEST(TrnUpdate, LightTasksRelightTheirChunkOnly) {
    TrnTestTerrain t = TrnTestMakeTerrain(6, 6);
    TrnSetViewDistance(t.get(), 3 * TRN_CHUNK_SIZE);
    TrnTestView(t.get(), 3.5f, 3.5f, true);
    Drain(t.get());
    const TrnMap & map = t->map;
    for (uint32_t y = 0; y <= map.height; ++y) {
        for (uint32_t x = 0; x <= map.width; ++x)
            *MapIterGridSample(&map.intensity, x, y) = 7;
    }
    TrnTaskCreateChunk(&t->tasks, TRN_TASK_LIGHT, 0, 2, 1);
    TrnRunTasks(t.get(), 1);
    uint32_t changed = 0;
    for (uint32_t y = 0; y <= map.height; ++y) {
        for (uint32_t x = 0; x <= map.width; ++x) {
            const bool inside = x >= 64 && x <= 96 && y >= 32 && y <= 64;
            const uint8_t v = *MapIterGridSample(&map.intensity, x, y);
            changed += inside;
            ASSERT_EQ(v != 7, inside) << x << "," << y;
        }
    }
    EXPECT_EQ(changed, 33u * 33u);

    // A new light angle: one light task per window chunk, each with a texture task.
    TrnTexSetLightAngle(t.get(), 0.5f);
    const CellRect & w = t->update.window;
    const uint32_t chunks = uint32_t((w.x1 - w.x0) * (w.y1 - w.y0));
    EXPECT_EQ(chunks, 36u);
    EXPECT_EQ(Queued(t.get(), TRN_TASK_LIGHT), chunks);
    EXPECT_EQ(Queued(t.get(), TRN_TASK_TEXTURE), chunks);
    std::set<std::pair<int32_t, int32_t>> lit;
    for (ITerrain::Task * task = t->tasks.queues[TRN_TASK_LIGHT].head; task; task = task->next) {
        const auto * light = static_cast<ITerrain::LightTask *>(task);
        lit.emplace(light->x, light->y);
    }
    EXPECT_EQ(lit.size(), chunks);
}

TEST(TrnUpdate, RefreshRebuildsTheRectangleAndRequeuesTheStripEastOfIt) {
    TrnTestTerrain t = TrnTestMakeTerrain(30, 30);
    TrnTestView(t.get(), 15.5f, 15.5f, true);
    Drain(t.get());
    TrnWindowRefresh(t.get(), {10, 10, 14, 12}, 0);
    EXPECT_EQ(Queued(t.get(), TRN_TASK_BUILD), 8u);
    EXPECT_EQ(Queued(t.get(), TRN_TASK_DECIMATE), 1u);
    // Far chunks of the two columns east of it get texture tasks.
    EXPECT_EQ(Queued(t.get(), TRN_TASK_TEXTURE), 8u + 4u);
    EXPECT_EQ(TrnChunkAt(&t->chunks, 15, 11)->flags & TRN_CHUNK_Q_TEXTURE, TRN_CHUNK_Q_TEXTURE);
    EXPECT_EQ(TrnChunkAt(&t->chunks, 16, 11)->flags & TRN_CHUNK_Q_TEXTURE, 0u);
    Drain(t.get());
}

TEST(TrnUpdate, DrawAppendsThePresentChunksTheGridSees) {
    TrnTestTerrain t = TrnTestMakeTerrain(30, 30);
    TrnTestView(t.get(), 15.5f, 15.5f, true);
    Drain(t.get());
    TrnTestView(t.get(), 16.5f, 15.5f, false);  // column 24 comes in, not present yet
    // The built chunks have committed their models.
    for (const Chunk * chunk : t->chunks.slots)
        ASSERT_TRUE(!chunk || !(chunk->flags & TRN_CHUNK_PRESENT) || chunk->model);
    Chunk * bordered = TrnChunkAt(&t->chunks, 15, 15);
    Chunk * modelless = TrnChunkAt(&t->chunks, 9, 20);  // present without a model yet
    HandleClose(modelless->model);
    modelless->model = nullptr;

    // Row r, bit k: chunk (16 + k - 12, 15 + r - 12).
    uint32_t masks[25] = {};
    const auto see = [&](int32_t x, int32_t y) { masks[y - 15 + 12] |= 1u << (x - 16 + 12); };
    see(24, 10);  // not present
    see(20, 10);
    see(9, 10);
    see(15, 15);
    see(9, 20);
    see(4, 15);   // outside the window
    MapDevSetVisMask(0, 4, masks, 25);
    std::vector<HandleRec *> out{nullptr};
    TrnDraw(t.get(), 0, &out);
    const std::vector<HandleRec *> expected{nullptr, TrnChunkAt(&t->chunks, 9, 10)->model,
                                            TrnChunkAt(&t->chunks, 20, 10)->model, bordered->model};
    EXPECT_EQ(out, expected);
    // With the debug display each drawn chunk's border model follows its model.
    TrnSetDebugDisplay(t.get(), true);
    out.clear();
    TrnDraw(t.get(), 0, &out);
    ASSERT_EQ(out.size(), 7u);  // the modelless chunk has its border
    EXPECT_EQ(out[4], bordered->model);
    EXPECT_EQ(out[5], bordered->border);
    EXPECT_TRUE(out[5]);
    EXPECT_EQ(out[6], modelless->border);
    TrnSetDebugDisplay(t.get(), false);
    EXPECT_GE(out.capacity(), 1 + 2u * 17u * 17u);

    // Grid 1 is its own; an empty window adds nothing.
    out.clear();
    TrnDraw(t.get(), 1, &out);
    EXPECT_EQ(out.size(), 17u * 17u - 17u - 1u);
    EXPECT_FALSE(bordered->border);
    MapVisMarkAllVisible();
    TrnTestTerrain empty = TrnTestMakeTerrain(4, 4);
    out.clear();
    TrnDraw(empty.get(), 0, &out);
    EXPECT_TRUE(out.empty());
    EXPECT_ASSERTS(TrnDraw(t.get(), 0, nullptr));
}
