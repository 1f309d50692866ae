/*
 * Keeps five doubly linked first-in, first-out queues, one per task type with its own record pool,
 * and decides which queue runs next. Creation appends at a tail, finishing takes off a head, and
 * cancelling unlinks matching chunk tasks wherever they stand. The current queue is the one with
 * the lowest head order; when it has no head of that order left, the turn passes to a later type
 * with the same order, or else a fresh pick is made. Payment and costs are arithmetic on the
 * caller's units and touch no queue.
 */
#include "Engine/Terrain/TrnTask.h"

#include "Base/rtl/EdError.h"

#include <algorithm>
#include <new>

using ITerrain::ChunkTask;
using ITerrain::Task;

namespace {

// Indexed by TrnTaskType, so the entries have to stay in the order of that enum.
constexpr size_t RECORD_SIZE[TRN_TASK_TYPES] = {sizeof(ITerrain::BuildTask), sizeof(ITerrain::PredecimateTask),
                                                sizeof(ITerrain::DecimateTask), sizeof(ITerrain::LightTask),
                                                sizeof(ITerrain::TextureTask)};

void Append(TrnTaskQueues * q, uint32_t type, Task * task) {
    TrnTaskQueue & queue = q->queues[type];
    task->next = nullptr;
    task->prev = queue.tail;
    if (queue.tail)
        queue.tail->next = task;
    else
        queue.head = task;
    queue.tail = task;
    // headOrder copies the head record's order, so an append sets it only when the count was zero
    // before this task.
    if (!queue.count++)
        queue.headOrder = task->order;
    ++q->total;
}

void Remove(TrnTaskQueues * q, uint32_t type, Task * task) {
    TrnTaskQueue & queue = q->queues[type];
    ASSERT(queue.count && q->total);
    (task->prev ? task->prev->next : queue.head) = task->next;
    (task->next ? task->next->prev : queue.tail) = task->prev;
    --queue.count;
    --q->total;
    // An emptied queue keeps its old headOrder, which is why the code that compares headOrder
    // checks the count first.
    if (queue.head)
        queue.headOrder = queue.head->order;
    MemPoolFree(&q->pools[type], task);
}

// The strict comparison gives ties to the lower type: head orders 5, 3 and 3 in types 0, 1 and 2
// select type 1 and make the order 3.
void Pick(TrnTaskQueues * q) {
    if (!q->total) {
        q->order = 0;
        return;
    }
    uint32_t best = TRN_TASK_NONE;
    for (uint32_t t = 0; t < TRN_TASK_TYPES; ++t) {
        const TrnTaskQueue & queue = q->queues[t];
        if (queue.count && (best == TRN_TASK_NONE || queue.headOrder < q->queues[best].headOrder))
            best = t;
    }
    ASSERT(best != TRN_TASK_NONE);
    q->current = best;
    q->order = q->queues[best].headOrder;
}

// Looks at later types only, so a pass runs through the types in ascending order. A task of the
// same order added meanwhile to an earlier type waits for the next Pick.
void Advance(TrnTaskQueues * q) {
    ASSERT(q->current < TRN_TASK_TYPES);
    for (uint32_t t = q->current + 1; t < TRN_TASK_TYPES; ++t) {
        if (q->queues[t].count && q->queues[t].headOrder == q->order) {
            q->current = t;
            return;
        }
    }
    q->current = TRN_TASK_NONE;
    Pick(q);
}

void AdvanceWhenDone(TrnTaskQueues * q, uint32_t type) {
    const TrnTaskQueue & queue = q->queues[type];
    if (type == q->current && (!queue.count || queue.headOrder != q->order))
        Advance(q);
}

} // namespace

void TrnTaskInit(TrnTaskQueues * q) {
    ASSERT(q);
    for (TrnTaskQueue & queue : q->queues)
        queue = {};
    q->order = 0;
    q->current = TRN_TASK_NONE;
    q->total = 0;
}

void TrnTaskCreateChunk(TrnTaskQueues * q, uint32_t type, uint32_t order, int32_t x, int32_t y) {
    ASSERT(q && type < TRN_TASK_TYPES && type != TRN_TASK_DECIMATE);
    void * block = MemPoolAlloc(&q->pools[type], RECORD_SIZE[type], __FILE_NAME__);
    ChunkTask * task = nullptr;
    if (type == TRN_TASK_BUILD)
        task = new (block) ITerrain::BuildTask{};
    else if (type == TRN_TASK_TEXTURE)
        task = new (block) ITerrain::TextureTask{};
    else if (type == TRN_TASK_PREDECIMATE)
        task = new (block) ITerrain::PredecimateTask{};
    else
        task = new (block) ITerrain::LightTask{};
    task->order = order;
    task->x = x;
    task->y = y;
    Append(q, type, task);
}

void TrnTaskCreateDecimate(TrnTaskQueues * q, uint32_t type, uint32_t order) {
    ASSERT(q && type == TRN_TASK_DECIMATE);
    auto * task = new (MemPoolAlloc(&q->pools[type], RECORD_SIZE[type], __FILE_NAME__)) ITerrain::DecimateTask{};
    task->order = order;
    Append(q, type, task);
}

uint32_t TrnTaskNext(TrnTaskQueues * q) {
    ASSERT(q);
    // A standing choice is kept even if a task of a lower order has been queued since.
    if (q->total && q->current == TRN_TASK_NONE)
        Pick(q);
    return q->order;
}

void TrnTaskFinish(TrnTaskQueues * q, uint32_t type) {
    ASSERT(q && type < TRN_TASK_TYPES);
    if (Task * head = q->queues[type].head)
        Remove(q, type, head);
    AdvanceWhenDone(q, type);
}

void TrnTaskCancelChunk(TrnTaskQueues * q, uint32_t type, int32_t x, int32_t y) {
    // Decimate records carry no coordinates, so that queue is refused: the cast to ChunkTask below
    // would be invalid for them.
    ASSERT(q && type < TRN_TASK_TYPES && type != TRN_TASK_DECIMATE);
    for (Task * task = q->queues[type].head; task;) {
        // Read first, because Remove gives the record back to its pool.
        Task * next = task->next;
        const auto * chunkTask = static_cast<const ChunkTask *>(task);
        if (chunkTask->x == x && chunkTask->y == y)
            Remove(q, type, task);
        task = next;
    }
    AdvanceWhenDone(q, type);
}

void TrnTaskClearAll(TrnTaskQueues * q) {
    ASSERT(q);
    for (uint32_t t = 0; t < TRN_TASK_TYPES; ++t) {
        while (q->queues[t].head)
            Remove(q, t, q->queues[t].head);
        MemPoolDestroy(&q->pools[t]);
    }
    q->current = TRN_TASK_NONE;
    q->order = 0;
}

Task * TrnTaskHead(TrnTaskQueues * q, uint32_t type) {
    ASSERT(q && type < TRN_TASK_TYPES);
    return q->queues[type].head;
}

bool TrnTaskPay(int64_t * units, int64_t cost) {
    if (*units < cost)
        return false;
    *units -= cost;
    return true;
}

int64_t TrnTaskCost(uint32_t kind, uint32_t leaves) {
    switch (kind) {
    case TRN_COST_PREDECIMATE:
        return 45;
    case TRN_COST_DECIMATE_CHUNK:
        // 100 leaves cost (143300 + 204800) >> 10 = 339 units; from 572 leaves on, the cap of 1000
        // applies. The product is 64-bit, so a large leaf count does not wrap.
        return std::min<int64_t>((1433 * int64_t(leaves) + 204800) >> 10, 1000);
    case TRN_COST_DECIMATE_EDGE:
        return 5;
    case TRN_COST_INDEX_LIST:
        return std::min<int64_t>(int64_t(leaves) + 100, 1000);
    case TRN_COST_LIGHT:
        return 1000;
    default:
        ASSERT(!"cost kind");
        return 0;
    }
}
