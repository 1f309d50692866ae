/*
 * Recycles scratch buffers through one process-wide State guarded by a single lock. Every buffer
 * has a Block that stays in the pointer table from allocation until its release to the heap, and
 * that is also in the priority queue while the buffer is free. SpaceAlloc pops the largest free
 * block and grows it if needed; SpaceFree finds the block by address and queues it, or destroys it
 * when it is above SPACE_MAX_KEPT.
 */
#include "Base/rtl/Space.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/PriQ.h"
#include "Os/OsCritSect.h"

#include <cstdint>

namespace ISpace {

struct Block {
    void *    buffer;
    CPriQNode node;  // queued while free
    // The capacity, which may exceed what the current user asked for.
    size_t    size;
    CHashLink link;  // keyed by the buffer pointer
};

// Hashes the address itself, not the bytes it points to.
uint32_t PointerHash(const void * buffer) {
    return HashBytes(&buffer, sizeof(buffer));
}

// The queue takes the smallest priority first; kept sizes are at most 64 KiB, so the negated
// size orders the largest first.
uint32_t SizePriority(size_t size) {
    // 65536 becomes 0xFFFF0000 and 256 becomes 0xFFFFFF00, so the larger buffer has the smaller
    // priority.
    return 0u - uint32_t(size);
}

struct State {
    COsCritSect        lock;
    TPriQueue<Block>   freeQueue{&Block::node};
    THashTable<Block>  byPointer{&Block::link, 8};

    State() { freeQueue.heap.SetGrowth(64); }
    ~State();

    Block * Find(const void * buffer) {
        return byPointer.Find(PointerHash(buffer), [&](const Block & b) { return b.buffer == buffer; });
    }

    // The block must already be off the queue, and the caller holds the lock.
    void Destroy(Block * block) {
        HashRemove(&byPointer, block);
        FREE(block->buffer);
        delete block;
    }

    // Gives every kept free buffer back to the heap.
    void Trim() {
        while (Block * block = freeQueue.Pop())
            Destroy(block);
    }
};

// At exit every buffer must have been given back.
State::~State() {
    for (Block * block = byPointer.Head(); block; block = byPointer.Next(block))
        ASSERTMSG(block->node.queue, "scratch buffer still in use");
    Trim();
}

State & Get() {
    static State state;
    return state;
}

Block * NewBlock(State & state, size_t size) {
    Block * block = new Block;
    block->buffer = ALLOC(size, 0);
    block->size = size;
    HashInsert(&state.byPointer, block, PointerHash(block->buffer));
    return block;
}

} // namespace ISpace

void * SpaceAlloc(size_t size, bool zero) {
    ASSERT(size);
    ISpace::State & state = ISpace::Get();
    void * buffer;
    {
        COsLock hold(state.lock);
        ISpace::Block * block = nullptr;
        // If the largest free buffer is too small, all are, so one pop decides. With 4096 and 1024
        // free, a request for 2000 takes the 4096 one as it is, and one for 8000 grows it.
        // Requests above the limit bypass the queue, so kept buffers never outgrow it.
        if (!state.freeQueue.Empty() && size <= SPACE_MAX_KEPT) {
            block = state.freeQueue.Pop();
            if (block->size < size) {
                // The table is keyed by address, so the entry leaves before the address can change
                // and returns under the new one.
                HashRemove(&state.byPointer, block);
                void * grown = REALLOC(block->buffer, size, MEM_FLAG_INPLACE);
                if (!grown) {
                    // Scratch contents need not survive, so the old buffer is freed first and
                    // nothing is copied.
                    FREE(block->buffer);
                    grown = ALLOC(size, 0);
                }
                block->buffer = grown;
                block->size = size;
                HashInsert(&state.byPointer, block, ISpace::PointerHash(grown));
            }
        } else {
            block = ISpace::NewBlock(state, size);
        }
        buffer = block->buffer;
    }
    // Done outside the lock, since the buffer already belongs to this caller alone.
    if (zero)
        MemZero(buffer, size);
    return buffer;
}

void SpaceFree(void * buffer) {
    ISpace::State & state = ISpace::Get();
    COsLock hold(state.lock);
    ISpace::Block * block = buffer ? state.Find(buffer) : nullptr;
    // A queued block is already free, so this also catches a second free of a kept buffer.
    ASSERTMSG(block && !block->node.queue, "not a scratch buffer in use");
    if (block->size <= SPACE_MAX_KEPT)
        PriQPush(&state.freeQueue, block, ISpace::SizePriority(block->size), 0);
    else
        state.Destroy(block);
}

#ifdef OV_DEV
size_t SpaceDevBufferSize(const void * buffer) {
    ISpace::State & state = ISpace::Get();
    COsLock hold(state.lock);
    ISpace::Block * block = state.Find(buffer);
    ASSERT(block && !block->node.queue);
    return block->size;
}

size_t SpaceDevFreeCount() {
    ISpace::State & state = ISpace::Get();
    COsLock hold(state.lock);
    return state.freeQueue.Count();
}

void SpaceDevTrim() {
    ISpace::State & state = ISpace::Get();
    COsLock hold(state.lock);
    state.Trim();
}
#endif
