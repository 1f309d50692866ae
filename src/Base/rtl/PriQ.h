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

// One place of the heap: the object with a copy of its node's order, so that sifting compares
// inside the heap's own array instead of reaching into every object.
struct CPriQEntry {
    void *   object;
    uint32_t priority;
    uint32_t sequence;
};

// The queue does not own its objects.
struct CPriQueue {
    TArray<CPriQEntry> heap;
    size_t             offset = PRIQ_OFFSET_UNSET;
    PriQTieOrder       tieOrder = PRIQ_TIE_WRAPPING;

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
    return queue->heap[position].object;
}

inline CPriQNode * PriQNodeAt(const CPriQueue * queue, size_t position) {
    return PriQNodeFromObject(queue, PriQAt(queue, position));
}

namespace IPriQ {

inline bool Before(const CPriQueue * queue, const CPriQEntry & a, const CPriQEntry & b) {
    int32_t byPriority = int32_t(a.priority - b.priority);
    if (byPriority != 0)
        return byPriority < 0;
    if (queue->tieOrder == PRIQ_TIE_UNSIGNED)
        return a.sequence < b.sequence;
    return int32_t(a.sequence - b.sequence) < 0;
}

inline void Place(CPriQueue * queue, size_t position, const CPriQEntry & entry) {
    queue->heap[position] = entry;
    CPriQNode * node = PriQNodeFromObject(queue, entry.object);
    node->queue = queue;
    node->position = position;
}

// Moves the entry at `position` up while it comes before its parent; true when it moved.
inline bool SiftUp(CPriQueue * queue, size_t position) {
    const CPriQEntry entry = queue->heap[position];
    size_t start = position;
    while (position) {
        size_t parent = (position - 1) / 2;
        if (!Before(queue, entry, queue->heap[parent]))
            break;
        Place(queue, position, queue->heap[parent]);
        position = parent;
    }
    Place(queue, position, entry);
    return position != start;
}

// Moves the entry at `position` down while a child comes before it (the earlier child; the
// first on a tie).
inline void SiftDown(CPriQueue * queue, size_t position) {
    const CPriQEntry entry = queue->heap[position];
    size_t count = queue->Count();
    for (;;) {
        size_t child = 2 * position + 1;
        if (child >= count)
            break;
        if (child + 1 < count && Before(queue, queue->heap[child + 1], queue->heap[child]))
            ++child;
        if (!Before(queue, queue->heap[child], entry))
            break;
        Place(queue, position, queue->heap[child]);
        position = child;
    }
    Place(queue, position, entry);
}

// Fills the hole at `position` with its earlier child, level by level down to a leaf, and
// answers the leaf's position. The entry that fills the hole then rises from there: it mostly
// belongs near the bottom, so this takes about half the comparisons of a sift-down.
inline size_t DescendHole(CPriQueue * queue, size_t position) {
    size_t count = queue->Count();
    for (;;) {
        size_t child = 2 * position + 1;
        if (child >= count)
            return position;
        if (child + 1 < count && Before(queue, queue->heap[child + 1], queue->heap[child]))
            ++child;
        Place(queue, position, queue->heap[child]);
        position = child;
    }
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
    queue->heap.Push({object, priority, sequence});
    IPriQ::SiftUp(queue, queue->Count() - 1);
}

// Takes the object at `position` out of the queue and returns it.
inline void * PriQRemoveAt(CPriQueue * queue, size_t position) {
    void * object = PriQAt(queue, position);
    CPriQNode * node = PriQNodeFromObject(queue, object);
    node->queue = nullptr;
    node->position = 0;
    const CPriQEntry last = queue->heap.Pop();
    if (position < queue->Count()) {
        size_t leaf = IPriQ::DescendHole(queue, position);
        IPriQ::Place(queue, leaf, last);
        IPriQ::SiftUp(queue, leaf);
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
    queue->heap[node->position] = {object, priority, sequence};
    IPriQ::Reposition(queue, node->position);
}

// Adds `shift` to every priority: differences stay, and so does the order.
inline void PriQShiftPriorities(CPriQueue * queue, uint32_t shift) {
    for (CPriQEntry & entry : queue->heap) {
        entry.priority += shift;
        PriQNodeFromObject(queue, entry.object)->priority = entry.priority;
    }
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
    for (const CPriQEntry & entry : heap) {
        CPriQNode * node = PriQNodeFromObject(this, entry.object);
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
