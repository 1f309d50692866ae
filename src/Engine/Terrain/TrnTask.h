// Terrain task queues: five queues of small work items on per-type pools. Tasks run pass by pass
// (a pass is one order value), and within a pass type by type.
#pragma once
#include "Base/rtl/EdError.h"
#include "Base/rtl/MemPool.h"

#include <cstdint>

enum TrnTaskType : uint32_t {
    TRN_TASK_BUILD,
    TRN_TASK_PREDECIMATE,
    TRN_TASK_DECIMATE,
    TRN_TASK_LIGHT,
    TRN_TASK_TEXTURE,
    TRN_TASK_TYPES,
    TRN_TASK_NONE = TRN_TASK_TYPES,
};

enum TrnCostKind : uint32_t {
    TRN_COST_PREDECIMATE = 2,
    TRN_COST_DECIMATE_CHUNK = 3,
    TRN_COST_DECIMATE_EDGE = 4,
    TRN_COST_INDEX_LIST = 5,
    TRN_COST_LIGHT = 7,
};

namespace ITerrain {

struct Task {
    uint32_t order;
    Task *   prev;
    Task *   next;
};

struct ChunkTask : Task {
    int32_t x;
    int32_t y;
};

struct BuildTask : ChunkTask {
    uint32_t phase;
};

struct PredecimateTask : ChunkTask {};

struct DecimateTask : Task {
    uint32_t phase;
};

struct LightTask : ChunkTask {};

struct TextureTask : ChunkTask {
    uint32_t phase;
    uint32_t subStep;
};

} // namespace ITerrain

struct TrnTaskQueue {
    ITerrain::Task * head = nullptr;
    ITerrain::Task * tail = nullptr;
    uint32_t         count = 0;
    uint32_t         headOrder = 0;
};

struct TrnTaskQueues {
    TrnTaskQueue queues[TRN_TASK_TYPES];
    MemPool      pools[TRN_TASK_TYPES];
    uint32_t     order = 0;
    uint32_t     current = TRN_TASK_NONE;
    uint32_t     total = 0;
};

void     TrnTaskInit(TrnTaskQueues * q);
void     TrnTaskCreateChunk(TrnTaskQueues * q, uint32_t type, uint32_t order, int32_t x, int32_t y);
void     TrnTaskCreateDecimate(TrnTaskQueues * q, uint32_t type, uint32_t order);
// Picks a queue when none is current; the current order value.
uint32_t TrnTaskNext(TrnTaskQueues * q);
void     TrnTaskFinish(TrnTaskQueues * q, uint32_t type);
void     TrnTaskCancelChunk(TrnTaskQueues * q, uint32_t type, int32_t x, int32_t y);
void     TrnTaskClearAll(TrnTaskQueues * q);
// The head task of a queue; null when it is empty.
ITerrain::Task * TrnTaskHead(TrnTaskQueues * q, uint32_t type);
// The head task of a queue that is running one, as the queue's record type.
template <class T>
T * TrnTaskRunning(TrnTaskQueues * q, uint32_t type) {
    ITerrain::Task * head = TrnTaskHead(q, type);
    ASSERT(head);
    return static_cast<T *>(head);
}
// Takes the cost from the units when they cover it (a signed comparison); false, taking nothing, when not.
bool     TrnTaskPay(int64_t * units, int64_t cost);
// Units a step of that kind costs; `leaves` is the chunk's leaf count where the kind uses it.
int64_t  TrnTaskCost(uint32_t kind, uint32_t leaves);
