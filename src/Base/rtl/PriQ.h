// Priority queues: a binary min-heap of object pointers whose nodes live inside the objects.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/List.h"

#include <cstddef>
#include <cstdint>

constexpr size_t PRIQ_OFFSET_UNSET = 0xDDDDDDDD;

struct CPriQueue;

// Order: the smaller priority first, taken as a signed 32-bit difference so that millisecond
// times order correctly across their wrap-around; on equal priorities the smaller sequence
// number first, compared the same way (a running counter) or as unsigned numbers (a fixed key
// such as an id, which may differ by more than half the range).
enum PriQTieOrder : uint32_t {
    PRIQ_TIE_WRAPPING = 0,
    PRIQ_TIE_UNSIGNED = 1,
};

struct CPriQNode {
    CPriQueue * queue = nullptr;  // null while not queued
    size_t      position = 0;
    uint32_t    priority = 0;
    uint32_t    sequence = 0;

    CPriQNode() = default;
    ~CPriQNode();  // leaves its queue
    CPriQNode(const CPriQNode &) = delete;
    CPriQNode & operator=(const CPriQNode &) = delete;
};

// The queue does not own its objects.
struct CPriQueue {
    TArray<void *> heap;
    size_t         offset = PRIQ_OFFSET_UNSET;
    PriQTieOrder   tieOrder = PRIQ_TIE_WRAPPING;

    CPriQueue() = default;
    explicit CPriQueue(size_t nodeOffset, PriQTieOrder ties = PRIQ_TIE_WRAPPING) : offset(nodeOffset), tieOrder(ties) {}
    ~CPriQueue();
    CPriQueue(const CPriQueue &) = delete;
    CPriQueue & operator=(const CPriQueue &) = delete;

    size_t Count() const { return heap.Count(); }
    bool   Empty() const { return heap.Empty(); }
};

inline void PriQSetLinkOffset(CPriQueue * queue, size_t offset) {
    ASSERT(queue->Empty());
    queue->offset = offset;
}

inline CPriQNode * PriQNodeFromObject(const CPriQueue * queue, const void * object) {
    ASSERT(queue->offset != PRIQ_OFFSET_UNSET);
    return reinterpret_cast<CPriQNode *>(const_cast<uint8_t *>(static_cast<const uint8_t *>(object)) + queue->offset);
}

inline void * PriQAt(const CPriQueue * queue, size_t position) {
    return queue->heap[position];
}

inline CPriQNode * PriQNodeAt(const CPriQueue * queue, size_t position) {
    return PriQNodeFromObject(queue, PriQAt(queue, position));
}

namespace IPriQ {

inline bool Before(const CPriQueue * queue, const CPriQNode * a, const CPriQNode * b) {
    int32_t byPriority = int32_t(a->priority - b->priority);
    if (byPriority != 0)
        return byPriority < 0;
    if (queue->tieOrder == PRIQ_TIE_UNSIGNED)
        return a->sequence < b->sequence;
    return int32_t(a->sequence - b->sequence) < 0;
}

inline void Place(CPriQueue * queue, size_t position, void * object) {
    queue->heap[position] = object;
    CPriQNode * node = PriQNodeFromObject(queue, object);
    node->queue = queue;
    node->position = position;
}

// Moves the object at `position` up while it comes before its parent; true when it moved.
inline bool SiftUp(CPriQueue * queue, size_t position) {
    void * object = queue->heap[position];
    const CPriQNode * node = PriQNodeFromObject(queue, object);
    size_t start = position;
    while (position) {
        size_t parent = (position - 1) / 2;
        if (!Before(queue, node, PriQNodeAt(queue, parent)))
            break;
        Place(queue, position, queue->heap[parent]);
        position = parent;
    }
    Place(queue, position, object);
    return position != start;
}

// Moves the object at `position` down while a child comes before it (the earlier child; the
// first on a tie).
inline void SiftDown(CPriQueue * queue, size_t position) {
    void * object = queue->heap[position];
    const CPriQNode * node = PriQNodeFromObject(queue, object);
    size_t count = queue->Count();
    for (;;) {
        size_t child = 2 * position + 1;
        if (child >= count)
            break;
        if (child + 1 < count && Before(queue, PriQNodeAt(queue, child + 1), PriQNodeAt(queue, child)))
            ++child;
        if (!Before(queue, PriQNodeAt(queue, child), node))
            break;
        Place(queue, position, queue->heap[child]);
        position = child;
    }
    Place(queue, position, object);
}

inline void Reposition(CPriQueue * queue, size_t position) {
    if (!SiftUp(queue, position))
        SiftDown(queue, position);
}

} // namespace IPriQ

inline void PriQPush(CPriQueue * queue, void * object, uint32_t priority, uint32_t sequence) {
    ASSERT(object);
    CPriQNode * node = PriQNodeFromObject(queue, object);
    ASSERT(!node->queue);
    node->priority = priority;
    node->sequence = sequence;
    queue->heap.Push(object);
    IPriQ::SiftUp(queue, queue->Count() - 1);
}

// Takes the object at `position` out of the queue and returns it.
inline void * PriQRemoveAt(CPriQueue * queue, size_t position) {
    void * object = PriQAt(queue, position);
    CPriQNode * node = PriQNodeFromObject(queue, object);
    node->queue = nullptr;
    node->position = 0;
    void * last = queue->heap.Pop();
    if (position < queue->Count()) {
        IPriQ::Place(queue, position, last);
        IPriQ::Reposition(queue, position);
    }
    return object;
}

inline void PriQRemove(CPriQueue * queue, void * object) {
    CPriQNode * node = PriQNodeFromObject(queue, object);
    ASSERT(node->queue == queue);
    PriQRemoveAt(queue, node->position);
}

// Gives a queued object a new priority and sequence number and restores the order.
inline void PriQUpdateNode(CPriQueue * queue, void * object, uint32_t priority, uint32_t sequence) {
    CPriQNode * node = PriQNodeFromObject(queue, object);
    ASSERT(node->queue == queue);
    node->priority = priority;
    node->sequence = sequence;
    IPriQ::Reposition(queue, node->position);
}

// The first object, or null when the queue is empty.
inline void * PriQHead(const CPriQueue * queue) {
    return queue->Empty() ? nullptr : PriQAt(queue, 0);
}

// Takes the first object out, or returns null when the queue is empty.
inline void * PriQPop(CPriQueue * queue) {
    return queue->Empty() ? nullptr : PriQRemoveAt(queue, 0);
}

inline CPriQNode::~CPriQNode() {
    if (queue)
        PriQRemoveAt(queue, position);
}

inline CPriQueue::~CPriQueue() {
    for (void * object : heap) {
        CPriQNode * node = PriQNodeFromObject(this, object);
        node->queue = nullptr;
        node->position = 0;
    }
}

// A queue of T whose objects carry their node in the given member.
template <class T>
class TPriQueue : public CPriQueue {
public:
    TPriQueue() = default;
    explicit TPriQueue(CPriQNode T::* node, PriQTieOrder ties = PRIQ_TIE_WRAPPING)
        : CPriQueue(ListMemberOffset(node), ties) {}

    T * Head() const { return static_cast<T *>(PriQHead(this)); }
    T * Pop() { return static_cast<T *>(PriQPop(this)); }
    T * At(size_t position) const { return static_cast<T *>(PriQAt(this, position)); }
};
