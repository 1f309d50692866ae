// Task queues: the order of passes and types, cancelling at the head, the costs, and a
// predecimate task whose chunk has gone.
#include "Engine/Terrain/TrnTask.h"
#include "Engine/Terrain/TrnTestWindow.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Queues tasks in set orders and checks which one the queues hand out next, what a cancel does and
// what a step costs. RunAll drains a filled set of queues: TrnTaskNext returns the order value and
// leaves the chosen type in q.current, and TrnTaskFinish then removes that task. The cancel test
// works on the queues directly, while the last test runs a real step on a small terrain with a
// budget of units.
struct Queued {
    uint32_t type;
    uint32_t order;
    int32_t  x;
};

// The chunk is not recorded, so two builds with the same order value compare equal.
struct Ran {
    uint32_t type;
    uint32_t order;
    bool operator==(const Ran &) const = default;
};

std::vector<Ran> RunAll(const std::vector<Queued> & queued) {
    TrnTaskQueues q;
    TrnTaskInit(&q);
    for (const Queued & t : queued) {
        // Decimate tasks carry no chunk and have their own create call; the chunk version asserts
        // on this type.
        if (t.type == TRN_TASK_DECIMATE)
            TrnTaskCreateDecimate(&q, t.type, t.order);
        else
            TrnTaskCreateChunk(&q, t.type, t.order, t.x, 0);
    }
    std::vector<Ran> runs;
    while (q.total) {
        const uint32_t order = TrnTaskNext(&q);
        runs.push_back({q.current, order});
        TrnTaskFinish(&q, q.current);
    }
    // Next gives 0 for empty queues, but 0 is also a valid order value, so q.current is what tells
    // the two apart.
    EXPECT_EQ(q.current, TRN_TASK_NONE);
    EXPECT_EQ(TrnTaskNext(&q), 0u);
    TrnTaskClearAll(&q);
    return runs;
}

} // namespace

TEST(TrnTask, PassesRunByOrderValueThenType) {
    struct Case {
        const char *        name;
        std::vector<Queued> queued;
        std::vector<Ran>    runs;
    };
    // In the second case the decimate queue holds 2, then 1. Its head is 2, so both builds of 2 go
    // first as the lower type, and the 1 has to wait behind its own head.
    const Case cases[] = {
        {"ties go to the lower type, then the next type of that value before any larger one",
         {{TRN_TASK_TEXTURE, 5, 0}, {TRN_TASK_PREDECIMATE, 7, 0}, {TRN_TASK_BUILD, 5, 0}, {TRN_TASK_LIGHT, 5, 0},
          {TRN_TASK_BUILD, 6, 1}},
         {{TRN_TASK_BUILD, 5}, {TRN_TASK_LIGHT, 5}, {TRN_TASK_TEXTURE, 5}, {TRN_TASK_BUILD, 6},
          {TRN_TASK_PREDECIMATE, 7}}},
        {"a queue keeps its own order: only its head counts",
         {{TRN_TASK_DECIMATE, 2, 0}, {TRN_TASK_BUILD, 2, 0}, {TRN_TASK_BUILD, 2, 1}, {TRN_TASK_DECIMATE, 1, 0}},
         {{TRN_TASK_BUILD, 2}, {TRN_TASK_BUILD, 2}, {TRN_TASK_DECIMATE, 2}, {TRN_TASK_DECIMATE, 1}}},
        {"order values compare unsigned",
         {{TRN_TASK_BUILD, 0x80000000u, 0}, {TRN_TASK_TEXTURE, 3, 0}},
         {{TRN_TASK_TEXTURE, 3}, {TRN_TASK_BUILD, 0x80000000u}}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunAll(c.queued), c.runs);
    }
}

TEST(TrnTask, CancelAtTheHeadMovesThePassOn) {
    TrnTaskQueues q;
    TrnTaskInit(&q);
    TrnTaskCreateChunk(&q, TRN_TASK_BUILD, 5, 1, 1);
    TrnTaskCreateChunk(&q, TRN_TASK_BUILD, 6, 2, 1);
    // Queuing a chunk twice makes two tasks. One cancel removes both, which takes the total from 4
    // to 2.
    TrnTaskCreateChunk(&q, TRN_TASK_BUILD, 5, 1, 1);
    TrnTaskCreateChunk(&q, TRN_TASK_TEXTURE, 5, 3, 1);
    EXPECT_EQ(TrnTaskNext(&q), 5u);
    EXPECT_EQ(q.current, uint32_t(TRN_TASK_BUILD));
    // Both tasks of chunk (1, 1) go; the head's order value is now 6, so textures of 5 follow.
    TrnTaskCancelChunk(&q, TRN_TASK_BUILD, 1, 1);
    EXPECT_EQ(q.total, 2u);
    EXPECT_EQ(q.current, uint32_t(TRN_TASK_TEXTURE));
    EXPECT_EQ(TrnTaskNext(&q), 5u);
    // Cancelling in another queue leaves the current one alone.
    TrnTaskCancelChunk(&q, TRN_TASK_BUILD, 9, 9);
    EXPECT_EQ(q.current, uint32_t(TRN_TASK_TEXTURE));
    // This empties the texture queue, and the cancel itself moves on to the build of 6 without
    // another call to TrnTaskNext.
    TrnTaskCancelChunk(&q, TRN_TASK_TEXTURE, 3, 1);
    EXPECT_EQ(q.current, uint32_t(TRN_TASK_BUILD));
    EXPECT_EQ(q.order, 6u);
    EXPECT_EQ(q.queues[TRN_TASK_BUILD].count, 1u);

    EXPECT_ASSERTS(TrnTaskCreateChunk(&q, TRN_TASK_DECIMATE, 1, 0, 0));
    EXPECT_ASSERTS(TrnTaskCreateChunk(&q, 5, 1, 0, 0));
    EXPECT_ASSERTS(TrnTaskCreateDecimate(&q, TRN_TASK_LIGHT, 1));
    TrnTaskClearAll(&q);
    EXPECT_EQ(q.total, 0u);
}

TEST(TrnTask, Costs) {
    struct Case {
        uint32_t kind, leaves;
        int64_t  cost;
    };
    // The chunk rows fit 200 plus 1.4 per leaf, cut to a whole number and capped at 1000: 571
    // leaves give 999.4, so 999, and 1024 leaves reach the cap. Index lists fit 100 plus one per
    // leaf under the same cap.
    const Case cases[] = {
        {TRN_COST_PREDECIMATE, 0, 45},       {TRN_COST_DECIMATE_CHUNK, 1024, 1000},
        {TRN_COST_DECIMATE_CHUNK, 1, 201},   {TRN_COST_DECIMATE_CHUNK, 571, 999},
        {TRN_COST_DECIMATE_EDGE, 0, 5},      {TRN_COST_INDEX_LIST, 1, 101},
        {TRN_COST_INDEX_LIST, 1024, 1000},   {TRN_COST_LIGHT, 0, 1000},
    };
    for (const Case & c : cases)
        EXPECT_EQ(TrnTaskCost(c.kind, c.leaves), c.cost) << c.kind << " " << c.leaves;
    for (uint32_t kind : {0u, 1u, 6u, 8u})
        EXPECT_ASSERTS(TrnTaskCost(kind, 1));
}

TEST(TrnTask, PredecimateOfAReleasedChunkFinishesWithoutWork) {
    TrnTestTerrain t = TrnTestMakeTerrain(4, 4);
    TrnTaskCreateChunk(&t->tasks, TRN_TASK_PREDECIMATE, 0, 2, 2);
    TrnTaskNext(&t->tasks);
    // One unit short of the cost of 45: the step returns 0, spends nothing and keeps the task.
    // With 45 it takes the whole budget and removes the task, although chunk (2, 2) gives it
    // nothing to add to the decimate list.
    int64_t units = 44;
    EXPECT_EQ(TrnStepPredecimate(t.get(), &units), 0);
    EXPECT_EQ(units, 44);
    EXPECT_EQ(t->tasks.total, 1u);
    units = 45;
    EXPECT_EQ(TrnStepPredecimate(t.get(), &units), 1);
    EXPECT_EQ(units, 0);
    EXPECT_EQ(t->tasks.total, 0u);
    EXPECT_TRUE(t->update.decimateList.empty());
}
