// The reduction's priority queue of edges, inline in every file that costs, collapses or takes
// edges, as it is on all their hot paths.
#pragma once
#include "Base/rtl/EdError.h"
#include "Engine/Gr/MeshReduceState.h"

#include <algorithm>
#include <cstdint>

namespace IMeshReduce {

// A binary min-heap on cost (kept beside each entry for locality); an entry moves up only past
// strictly greater costs. One more entry past the last holds an infinite cost, so the last parent
// picks between its children without a bounds test and the choice needs no branch.
inline void State::Place(uint32_t pos, HeapEntry entry) {
    heap[pos] = entry;
    edges[entry.edge].heapPos = pos;
}

inline void State::SiftUp(uint32_t pos) {
    const HeapEntry entry = heap[pos];
    while (pos > 0) {
        const uint32_t parent = (pos - 1) / 2;
        if (!(heap[parent].cost > entry.cost))
            break;
        Place(pos, heap[parent]);
        pos = parent;
    }
    Place(pos, entry);
}

inline void State::SiftDown(uint32_t pos) {
    const HeapEntry entry = heap[pos];
    const uint32_t size = HeapSize();
    for (;;) {
        uint32_t child = pos * 2 + 1;
        if (child >= size)
            break;
        // The children of both children sit side by side, and their children in the two lines
        // after: fetched before this level is decided, so a deep sift waits less at each level.
        __builtin_prefetch(&heap[std::min(child * 2 + 1, size)]);
        __builtin_prefetch(&heap[std::min(child * 4 + 3, size)]);
        __builtin_prefetch(&heap[std::min(child * 4 + 10, size)]);
        child += uint32_t(heap[child + 1].cost < heap[child].cost);
        if (!(heap[child].cost < entry.cost))
            break;
        Place(pos, heap[child]);
        pos = child;
    }
    Place(pos, entry);
}

// The entry at `pos` had the cost `old` there. The parent costs at most `old` and the children at
// least that, so a dearer entry can only move down and a cheaper one only up.
inline void State::Resift(uint32_t pos, float old) {
    if (heap[pos].cost > old)
        SiftDown(pos);
    else if (heap[pos].cost < old)
        SiftUp(pos);
    else
        Place(pos, heap[pos]);
}

// Room for `capacity` entries and the infinite one, the entries kept.
inline void State::HeapReserve(uint32_t capacity) {
    std::vector<HeapEntry> store(capacity + 1 + 8);
    const auto address = reinterpret_cast<uintptr_t>(store.data() + 1);
    HeapEntry * placed = store.data() + (64 - address % 64) % 64 / sizeof(HeapEntry);
    if (heap)
        std::copy(heap, heap + heapSize, placed);
    placed[heapSize] = {INF, NONE};
    heapStore.swap(store);
    heap = placed;
    heapCapacity = capacity;
}

inline void State::HeapPush(uint32_t edge, float cost) {
    if (heapSize == heapCapacity)
        HeapReserve(heapCapacity * 2);
    heap[heapSize] = {cost, edge};
    heap[++heapSize] = {INF, NONE};
    SiftUp(heapSize - 1);
}

inline void State::HeapRemove(uint32_t edge) {
    const uint32_t pos = edges[edge].heapPos;
    ASSERTMSG(pos < HeapSize() && heap[pos].edge == edge, "MeshReduce");
    edges[edge].heapPos = NONE;
    const HeapEntry last = heap[--heapSize];
    heap[heapSize] = {INF, NONE};
    if (pos == HeapSize())
        return;
    // The last entry fills the gap with the cost it has; its edge record is only written.
    const float old = heap[pos].cost;
    heap[pos] = last;
    Resift(pos, old);
}

inline void State::HeapUpdate(uint32_t edge, float cost) {
    const uint32_t pos = edges[edge].heapPos;
    const float old = heap[pos].cost;
    heap[pos].cost = cost;
    Resift(pos, old);
}

} // namespace IMeshReduce
