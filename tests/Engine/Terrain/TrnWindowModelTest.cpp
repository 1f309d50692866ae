// Seeded viewer paths against a model of the window: after every update the chunk records,
// links, free list, queues and work lists agree with the model, records come from their free
// lists once warm, and every run takes its steps in pass order within its units.
#include "Engine/Terrain/TrnTestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

using ITerrain::Chunk;
using ITerrain::CTerrain;

namespace {

// Wider than the widest window, 2 * 12 + 1 = 25 chunks, so paths meet both whole windows and ones
// cut off at the grid's edge.
constexpr int32_t SIDE = 30;

struct Step {
    uint32_t type;
    uint32_t order;
    int64_t  before;
    int64_t  after;
    int32_t  result;
    bool     emptied;  // the step finished the last task: order values start again
};
// The step hook carries no context pointer, so Record reaches the list and the terrain through
// these globals. CheckSteps empties the list after judging it.
std::vector<Step> g_steps;
const CTerrain *  g_terrain;

void Record(uint32_t type, uint32_t order, int64_t before, int64_t after, int32_t result) {
    g_steps.push_back({type, order, before, after, result, g_terrain->tasks.total == 0});
}

// The window as the viewer's movements make it, worked out apart from the terrain's own code.
struct Model {
    // No viewer cell of the paths has this value, so the first View gets past both early returns.
    int32_t  halfX = INT32_MIN, halfY = INT32_MIN;
    int32_t  centreX = INT32_MIN, centreY = INT32_MIN;
    uint32_t radius = 8;
    uint32_t detail = 1;
    CellRect window{};

    void View(double px, double py) {  // in chunks east and south of the north-west corner
        // Floor, not a plain cast: -0.3 chunks gives half cell -1, where truncation would give 0
        // and merge the cells on both sides of the edge.
        const auto hx = int32_t(std::floor(px * 2)), hy = int32_t(std::floor(py * 2));
        if (hx == halfX && hy == halfY)
            return;
        halfX = hx;
        halfY = hy;
        const auto cx = int32_t(std::floor(px)), cy = int32_t(std::floor(py));
        // A changed radius or detail therefore shows only once the viewer enters another chunk;
        // until then the old window stands.
        if (cx == centreX && cy == centreY)
            return;
        centreX = cx;
        centreY = cy;
        // The limit applies after the product: radius 8 at detail 2 gives 16, cut to 12.
        const int32_t r = int32_t(std::min<uint32_t>(radius * detail, 12));
        // The upper edges are exclusive, hence the + 1. With r = 8, cx = 15 gives columns 7 to 23
        // (x1 = 24), and cx = 28 gives x0 = 20 and x1 = 37, clamped to 30.
        window = {std::clamp(cx - r, 0, SIDE), std::clamp(cy - r, 0, SIDE), std::clamp(cx + r + 1, 0, SIDE),
                  std::clamp(cy + r + 1, 0, SIDE)};
        // Off the grid one axis can collapse while the other keeps its extent, such as {0, 7, 0,
        // 24}. CheckRecords compares whole rectangles, so every empty window takes the one
        // all-zero form.
        if (CellRectIsEmpty(window))
            window = {};
    }
};

bool Inside(const CellRect & r, int32_t x, int32_t y) {
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

void CheckRecords(const CTerrain * t, const Model & model) {
    const TrnChunkGrid & grid = t->chunks;
    ASSERT_EQ(t->update.window, model.window);
    // Opposite sides sit in pairs, 0 with 1 and 2 with 3, so s ^ 1 below names the side that must
    // link back. Reordering the rows breaks that.
    static const int32_t step[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    uint32_t live = 0;
    for (int32_t y = 0; y < SIDE; ++y) {
        for (int32_t x = 0; x < SIDE; ++x) {
            const Chunk * chunk = TrnChunkAt(&grid, x, y);
            ASSERT_EQ(chunk != nullptr, Inside(model.window, x, y)) << x << "," << y;
            if (!chunk)
                continue;
            ++live;
            ASSERT_EQ(chunk->flags & TRN_CHUNK_FREE, 0u);
            const bool present = chunk->flags & TRN_CHUNK_PRESENT;
            if (present) {
                ASSERT_EQ(chunk->x, x);
                ASSERT_EQ(chunk->y, y);
            }
            for (uint32_t s = 0; s < 4; ++s) {
                const Chunk * other = TrnChunkAt(&grid, x + step[s][0], y + step[s][1]);
                const bool linked = present && other && (other->flags & TRN_CHUNK_PRESENT);
                ASSERT_EQ(chunk->neighbours[s], linked ? other : nullptr) << x << "," << y << " side " << s;
                if (linked) {
                    ASSERT_EQ(other->neighbours[s ^ 1], chunk);
                }
            }
        }
    }
    uint32_t free = 0;
    for (const Chunk * chunk = grid.freeHead; chunk; chunk = chunk->freeNext) {
        ASSERT_EQ(chunk->flags & TRN_CHUNK_FREE, TRN_CHUNK_FREE);
        // The bound also ends the walk if the free list has become a loop.
        ASSERT_LE(++free, grid.records);
    }
    // A record is either in a window slot or on the free list; one lost from both, or counted in
    // both, upsets this sum.
    ASSERT_EQ(live + free, grid.records);
}

void CheckQueues(const CTerrain * t) {
    const CellRect & w = t->update.window;
    uint32_t total = 0;
    for (uint32_t type = 0; type < TRN_TASK_TYPES; ++type) {
        const TrnTaskQueue & queue = t->tasks.queues[type];
        uint32_t count = 0;
        for (const ITerrain::Task * task = queue.head; task; task = task->next) {
            ++count;
            // Decimate tasks are counted but not cast to ChunkTask, so no position is checked for
            // them.
            if (type == TRN_TASK_DECIMATE)
                continue;
            const auto * chunkTask = static_cast<const ITerrain::ChunkTask *>(task);
            ASSERT_TRUE(Inside(w, chunkTask->x, chunkTask->y)) << "type " << type;
        }
        ASSERT_EQ(count, queue.count);
        total += count;
    }
    ASSERT_EQ(total, t->tasks.total);
    // Entries before a list's progress counter are done and have lost their flag.
    const auto listed = [&](const std::vector<TrnChunkPos> & list, uint32_t done, uint32_t flag) {
        for (size_t i = 0; i < list.size(); ++i) {
            const Chunk * chunk = TrnPresentChunk(t, list[i].x, list[i].y);
            ASSERT_TRUE(chunk && (i < done || (chunk->flags & flag))) << flag << " " << list[i].x << "," << list[i].y;
        }
    };
    const TrnUpdateState & u = t->update;
    // No progress counter goes with this list, so 0 is passed and every entry must still carry its
    // flag.
    listed(u.commitList, 0, TRN_CHUNK_IN_COMMIT_LIST);
    listed(u.decimateList, u.decimateProgress, TRN_CHUNK_IN_DECIMATE_LIST);
    listed(u.indexList, u.indexProgress, TRN_CHUNK_IN_INDEX_LIST);
}

// Steps in pass order (order value, then type), none paid beyond the units, and a run ends
// only at a step it cannot pay, with its units spent, or with nothing queued.
void CheckSteps(const CTerrain * t, std::tuple<uint32_t, uint32_t> * last) {
    for (const Step & s : g_steps) {
        // Tuples compare by order first: (5, 1), (5, 2), (6, 0) passes, while (5, 2) followed by
        // (5, 1) fails. The caller keeps the last value between calls, because a pass may stretch
        // over several runs.
        const std::tuple<uint32_t, uint32_t> now{s.order, s.type};
        ASSERT_GE(now, *last) << "order " << s.order << " type " << s.type;
        *last = now;
        ASSERT_GE(s.after, 0);
        ASSERT_LE(s.after, s.before);
        if (s.emptied)
            *last = {0, 0};
    }
    if (!g_steps.empty()) {
        const Step & end = g_steps.back();
        ASSERT_TRUE(end.result == 0 || end.after == 0 || t->tasks.total == 0);
    }
    // Covers queues that are empty although no recorded step emptied them, as when no step ran at
    // all.
    if (!t->tasks.total)
        *last = {0, 0};
    g_steps.clear();
}

struct Pools {
    uint32_t records;
    uint32_t taskBlocks[TRN_TASK_TYPES];
    bool operator==(const Pools &) const = default;
};

Pools Counters(const CTerrain * t) {
    Pools p{t->chunks.records, {}};
    for (uint32_t type = 0; type < TRN_TASK_TYPES; ++type)
        p.taskBlocks[type] = t->tasks.pools[type].count;
    return p;
}

} // namespace

// One terrain serves all paths, so its state carries over from path to path; the seed repeats a
// path's choices, not the state it starts from. Being disabled, the test runs only when GoogleTest
// is told to include disabled tests.
TEST(TrnWindowModel, DISABLED_SeededViewerPaths) {
    TrnTestTerrain t = TrnTestMakeTerrain(SIDE, SIDE);
    // Must be set before the hook is installed, since Record dereferences it.
    g_terrain = t.get();
    TrnDevSetStepHook(Record);
    Model model;
    std::tuple<uint32_t, uint32_t> last{0, 0};
    Pools warm{};
    bool paused = false;
    constexpr uint32_t PATHS = 2000, WARM = 200;
    for (uint32_t path = 0; path < PATHS; ++path) {
        SCOPED_TRACE(testing::Message() << "path " << path);
        std::mt19937 random(path);
        const auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
        // Never on a half-chunk line: odd multiples of 1/128 chunk.
        const auto coordinate = [&](double from, double to) {
            // From -2 to 32 there are 34 * 64 = 2176 steps, and step 0 gives -2 + 1/128. The gap
            // keeps rounding in the float position from putting terrain and model in different
            // cells.
            const auto steps = uint32_t((to - from) * 64);
            return from + (pick(steps) + 0.5) / 64;
        };
        double px = coordinate(-2, SIDE + 2), py = coordinate(-2, SIDE + 2);
        for (uint32_t update = 0; update < 12; ++update) {
            switch (pick(10)) {
            case 0:
                px = coordinate(-2, SIDE + 2);
                py = coordinate(-2, SIDE + 2);
                break;
            case 1: {
                const uint32_t chunks = pick(16);
                TrnSetViewDistance(t.get(), float(chunks) * TRN_CHUNK_SIZE);
                // Only the lower limit is kept here; View applies the upper one after multiplying
                // by the detail.
                model.radius = std::max<uint32_t>(chunks, 3);
                break;
            }
            case 2: {
                const uint32_t factor = pick(3);
                TrnSetDetailLevel(factor);
                model.detail = factor ? factor : 1;
                break;
            }
            case 3:
                paused = !paused && pick(2);
                TrnSetStreaming(t.get(), !paused);
                break;
            case 4:
                TrnSetBudgetMode(t.get(), pick(3));
                break;
            default:
                // Moves are whole 64ths, at most 48/64 = 0.75 chunk on an axis, so the coordinate
                // stays an odd multiple of 1/128.
                px += (int32_t(pick(97)) - 48) / 64.0;
                py += (int32_t(pick(97)) - 48) / 64.0;
                break;
            }
            const bool run = pick(4) != 0;
            const uint32_t view[3] = {path, update, 0};
            TrnUpdateView(t.get(), TrnTestAt(t.get(), float(px), float(py)), view, run);
            model.View(px, py);
            if (pick(5) == 0)
                TrnRunTasks(t.get(), pick(8));
            // A failed ASSERT leaves only the helper it is in; the wrapper is what ends the test.
            ASSERT_NO_FATAL_FAILURE(CheckRecords(t.get(), model));
            ASSERT_NO_FATAL_FAILURE(CheckQueues(t.get()));
            ASSERT_NO_FATAL_FAILURE(CheckSteps(t.get(), &last));
        }
        // Now and then the window settles: every chunk of it built.
        if (path % 50 == 49) {
            TrnSetStreaming(t.get(), true);
            paused = false;
            while (t->tasks.total)
                TrnRunTasks(t.get(), 5000);
            ASSERT_NO_FATAL_FAILURE(CheckSteps(t.get(), &last));
            for (const Chunk * chunk : t->chunks.slots) {
                if (chunk) {
                    ASSERT_EQ(chunk->flags & (TRN_CHUNK_PRESENT | TRN_CHUNK_INCOMPLETE), TRN_CHUNK_PRESENT);
                }
            }
        }
        // Path 199 has just settled, as has the last path, 1999, so both sets of counters are
        // taken with empty queues.
        if (path + 1 == WARM)
            warm = Counters(t.get());
    }
    EXPECT_EQ(Counters(t.get()), warm);
    EXPECT_LE(t->chunks.records, 25u * 25u);
    // The chain pool grows with the detail of the leaf lists, and every node not on the free
    // list belongs to one.
    TrnChain & chain = t->chunks.chain;
    size_t free = 0, held = 0;
    for (uint16_t i = chain.freeHead; i; i = TrnChainAt(&chain, i)->next)
        ++free;
    for (const Chunk * chunk : t->chunks.slots) {
        if (!chunk)
            continue;
        for (const TrnChunkBox * box : {&chunk->boxA, &chunk->boxB}) {
            // Four entries need no node and each node takes 16 more, rounded up: 5 and 20 listed
            // need one node, 21 need two.
            if (box->listed > 4)
                held += (box->listed - 4 + 15) / 16;
        }
    }
    // The extra 1 is node 0, which is never handed out because index 0 ends the free list.
    EXPECT_EQ(held + free + 1, chain.nodes.Count());
    // The hook reads the terrain through g_terrain, which dangles once this test's terrain is
    // gone.
    TrnDevSetStepHook(nullptr);
    // The detail level is set without a terrain, so it would carry over into later tests.
    TrnSetDetailLevel(1);
}
