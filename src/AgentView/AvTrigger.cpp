#include "AgentView/AvTrigger.h"
#include "AgentView/AvAgent.h"
#include "AgentView/AvManager.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/MemPool.h"

#include <bit>
#include <new>

namespace {

struct KindRow {
    uint32_t pendingBits;
    bool     firesOnFlush;
    uint32_t event;  // of the sequence, placing the trigger; AV_TRIGGER_NO_EVENT: none
};

constexpr uint32_t NONE = AV_TRIGGER_NO_EVENT;
// Kind 21, the delayed removal of attachments, fires on flush.
constexpr KindRow KINDS[AV_TRIGGER_KINDS] = {
    {0, false, 1},      {0, true, NONE},    {0, true, 19},      {64, true, NONE},   {256, true, NONE},
    {512, true, NONE},  {0, true, 1},       {0, true, 21},      {0, true, NONE},    {0, false, NONE},
    {128, false, NONE}, {0, false, NONE},   {0, false, NONE},   {0, true, NONE},    {0, true, NONE},
    {0, true, 1},       {0, true, 1},       {0, false, NONE},   {0, true, 18},      {0, true, NONE},
    {0, false, NONE},   {0, true, NONE},
};

MemPool              s_pool;
TPriQueue<AvTrigger> s_queue{&AvTrigger::node};
double               s_clock;
uint32_t             s_sequence;
size_t               s_live;

// Non-negative floats order as their bit patterns, and any two differ by less than 2^31 there,
// which is the queue's signed comparison.
uint32_t Priority(float due) {
    return std::bit_cast<uint32_t>(due);
}

AvTrigger * Make(uint32_t kind, AgentId agent, AvTriggerFn function, float delay, uint32_t param, uint32_t data) {
    ASSERT(kind < AV_TRIGGER_KINDS);
    if (!(delay > 0.0f))
        delay = 0.0f;
    auto * trigger = new (MemPoolAlloc(&s_pool, sizeof(AvTrigger), __FILE__)) AvTrigger;
    ++s_live;
    trigger->due = float(s_clock) + delay;
    trigger->agent = agent;
    trigger->kind = kind;
    trigger->function = function;
    trigger->param = param;
    trigger->data = data;
    PriQPush(&s_queue, trigger, Priority(trigger->due), s_sequence++);
    return trigger;
}

void Detach(AvTrigger * trigger) {
    if (trigger->node.queue)
        PriQRemove(&s_queue, trigger);
    ListUnlink(&trigger->ownerLink);
}

void Free(AvTrigger * trigger) {
    Detach(trigger);
    ListUnlinkAll(&trigger->records);
    trigger->~AvTrigger();
    MemPoolFree(&s_pool, trigger);
    --s_live;
}

// Fires and frees. A live trigger marked fired is one whose event runs now (perhaps further out
// on the stack): firing or cancelling it again only detaches it, and its own path frees it.
void Fire(AvTrigger * trigger) {
    trigger->fired = 1;
    if (trigger->agent) {
        if (CAgentView * view = AvManagerFindView(trigger->agent))
            view->OnEvent(trigger);
    } else if (trigger->function) {
        trigger->function(trigger);
    }
    Free(trigger);
}

} // namespace

uint32_t AvTriggerPendingBits(uint32_t kind) {
    return kind < AV_TRIGGER_KINDS ? KINDS[kind].pendingBits : 0;
}

bool AvTriggerFiresOnFlush(uint32_t kind) {
    return kind < AV_TRIGGER_KINDS && KINDS[kind].firesOnFlush;
}

uint32_t AvTriggerEvent(uint32_t kind) {
    return kind < AV_TRIGGER_KINDS ? KINDS[kind].event : AV_TRIGGER_NO_EVENT;
}

AvTrigger * AvTriggerAdd(uint32_t kind, AgentId agent, float delay, uint32_t param, uint32_t data) {
    return Make(kind, agent, nullptr, delay, param, data);
}

AvTrigger * AvTriggerAddCallback(uint32_t kind, AvTriggerFn function, float delay, uint32_t param, uint32_t data) {
    return Make(kind, 0, function, delay, param, data);
}

void AvTriggerFireNow(AvTrigger * trigger) {
    ASSERT(trigger);
    if (trigger->fired) {
        Detach(trigger);
        return;
    }
    Fire(trigger);
}

void AvTriggerCancel(AvTrigger * trigger) {
    ASSERT(trigger);
    if (trigger->fired) {
        Detach(trigger);
        return;
    }
    Free(trigger);
}

void AvTriggerFlush(CListHead * pending) {
    while (auto * trigger = static_cast<AvTrigger *>(ListNext(pending, nullptr))) {
        if (AvTriggerFiresOnFlush(trigger->kind))
            AvTriggerFireNow(trigger);
        else
            AvTriggerCancel(trigger);
    }
}

void AvTriggersReset() {
    s_clock = 0.0;
}

void AvTriggersUpdate(double elapsed) {
    if (elapsed > 0.0)
        s_clock += elapsed;
    // Triggers that firing adds wait for the next update: one that adds itself again at once (or
    // whose delay the float due time rounds away on a large clock) must not hold the frame.
    const uint32_t first = s_sequence;
    while (AvTrigger * head = s_queue.Head()) {
        if (!(double(head->due) <= s_clock) || int32_t(head->node.sequence - first) >= 0)
            break;
        Fire(head);
    }
}

void AvTriggersShutdown() {
    while (AvTrigger * trigger = s_queue.Head())
        Free(trigger);
    ASSERT(!s_live);
    MemPoolDestroy(&s_pool);
    s_queue.heap.Free();
}

double AvTriggersClock() {
    return s_clock;
}

size_t AvTriggersLive() {
    return s_live;
}
