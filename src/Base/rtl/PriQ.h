// Priority queues: a binary min-heap of object pointers whose nodes live inside the objects.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/List.h"

#include <algorithm>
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

// A growth step above any count the heap reaches: under it the arrays' rule doubles the capacity,
// where a smaller step would move a queue of many thousands dozens of times as it fills.
constexpr uint32_t PRIQ_HEAP_GROWTH = 1u << 31;

// The queue does not own its objects.
struct CPriQueue {
    TArray<CPriQEntry> heap{PRIQ_HEAP_GROWTH};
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

// Both comparisons are made and joined without branches: which child of a pair comes first is a
// coin toss to the branch predictor.
inline bool Before(bool unsignedTies, const CPriQEntry & a, const CPriQEntry & b) {
    const int32_t byPriority = int32_t(a.priority - b.priority);
    const bool bySequence = unsignedTies ? a.sequence < b.sequence : int32_t(a.sequence - b.sequence) < 0;
    return (byPriority < 0) | ((byPriority == 0) & bySequence);
}

inline bool Before(const CPriQueue * queue, const CPriQEntry & a, const CPriQEntry & b) {
    return Before(queue->tieOrder == PRIQ_TIE_UNSIGNED, a, b);
}

// The heap while one operation sifts it: the array, count and node offset held in locals, so
// that the writes to the objects' nodes do not make every step read them again. Positions
// below `count` are checked by the callers.
struct Sifter {
    CPriQEntry * entries;
    size_t       count;
    size_t       offset;
    bool         unsignedTies;

    explicit Sifter(CPriQueue * queue)
        : entries(queue->heap.Data()), count(queue->Count()), offset(queue->offset),
          unsignedTies(queue->tieOrder == PRIQ_TIE_UNSIGNED) {
        ASSERT(offset != PRIQ_OFFSET_UNSET);
    }

    // Moves an entry already in this queue to `position`.
    void Place(size_t position, const CPriQEntry & entry) const {
        entries[position] = entry;
        reinterpret_cast<CPriQNode *>(static_cast<uint8_t *>(entry.object) + offset)->position = position;
    }

    // The earlier of a parent's children (the first on a tie); `child` is the first, below count.
    size_t EarlierChild(size_t child) const {
        return child + (child + 1 < count && Before(unsignedTies, entries[child + 1], entries[child]));
    }

    // Moves the entry at `position` up while it comes before its parent; true when it moved.
    bool SiftUp(size_t position) const {
        const CPriQEntry entry = entries[position];
        const size_t start = position;
        while (position) {
            const size_t parent = (position - 1) / 2;
            if (!Before(unsignedTies, entry, entries[parent]))
                break;
            Place(position, entries[parent]);
            position = parent;
        }
        Place(position, entry);
        return position != start;
    }

    // Moves the entry at `position` down while a child comes before it.
    void SiftDown(size_t position) const {
        const CPriQEntry entry = entries[position];
        for (size_t child = 2 * position + 1; child < count; child = 2 * position + 1) {
            child = EarlierChild(child);
            if (!Before(unsignedTies, entries[child], entry))
                break;
            Place(position, entries[child]);
            position = child;
        }
        Place(position, entry);
    }

    // Fills the hole at `position` with its earlier child, level by level down to a leaf, and
    // answers the leaf's position. The entry that fills the hole then rises from there: it mostly
    // belongs near the bottom, so this takes about half the comparisons of a sift-down.
    size_t DescendHole(size_t position) const {
        for (size_t child = 2 * position + 1; child < count; child = 2 * position + 1) {
            // The four grandchildren (two cache lines at most) are asked for while this level
            // compares: in a large heap each level's entries would otherwise be a miss on the
            // path from one comparison to the next.
            const size_t grandchild = 2 * child + 1;
            if (grandchild < count) {
                __builtin_prefetch(entries + grandchild);
                __builtin_prefetch(entries + std::min(grandchild + 3, count - 1));
            }
            child = EarlierChild(child);
            Place(position, entries[child]);
            position = child;
        }
        return position;
    }
};

inline void Reposition(CPriQueue * queue, size_t position) {
    ASSERT(position < queue->Count());
    const Sifter heap(queue);
    if (!heap.SiftUp(position))
        heap.SiftDown(position);
}

} // namespace IPriQ

inline void PriQPush(CPriQueue * queue, void * object, uint32_t priority, uint32_t sequence) {
    ASSERT(object);
    CPriQNode * node = PriQNodeFromObject(queue, object);
    ASSERT(!node->queue);
    node->queue = queue;
    node->priority = priority;
    node->sequence = sequence;
    queue->heap.Push({object, priority, sequence});
    IPriQ::Sifter(queue).SiftUp(queue->Count() - 1);
}

// Takes the object at `position` out of the queue and returns it.
inline void * PriQRemoveAt(CPriQueue * queue, size_t position) {
    void * object = PriQAt(queue, position);
    CPriQNode * node = PriQNodeFromObject(queue, object);
    node->queue = nullptr;
    node->position = 0;
    const CPriQEntry last = queue->heap.Pop();
    if (position < queue->Count()) {
        const IPriQ::Sifter heap(queue);
        const size_t leaf = heap.DescendHole(position);
        heap.Place(leaf, last);
        heap.SiftUp(leaf);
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

// Empties the queue, every object's node unqueued.
inline void PriQClear(CPriQueue * queue) {
    for (const CPriQEntry & entry : queue->heap) {
        CPriQNode * node = PriQNodeFromObject(queue, entry.object);
        node->queue = nullptr;
        node->position = 0;
    }
    queue->heap.Truncate(0);
}

inline CPriQNode::~CPriQNode() {
    if (queue)
        PriQRemoveAt(queue, position);
}

inline CPriQueue::~CPriQueue() {
    PriQClear(this);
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
