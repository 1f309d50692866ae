/*
 * Hands out fixed-size blocks from a free list threaded through the blocks themselves, and grows
 * by whole chunks when the list is empty. Chunks form a second list, used only to release them
 * together. A pool takes no lock, and its callers must pass the same block size each time.
 */
#include "Base/rtl/MemPool.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

#include <algorithm>

namespace IMemPool {

struct alignas(8) Chunk {
    Chunk * prev;
};
static_assert(sizeof(Chunk) == 8);

// Blocks are laid out at pointer alignment so that the free links are aligned.
size_t Stride(size_t blockSize) {
    // A free block must have room for its link, so a 1-byte block still takes a whole pointer.
    size_t size = std::max(blockSize, sizeof(void *));
    return (size + alignof(void *) - 1) & ~(alignof(void *) - 1);
}

} // namespace IMemPool

MemPool::~MemPool() {
    MemPoolDestroy(this);
}

void MemPoolGrow(MemPool * pool, size_t blockSize, const char file[]) {
    ASSERT(blockSize);
    size_t lowest = std::max<size_t>(256 / blockSize, 1);
    size_t highest = std::max<size_t>(32768 / blockSize, 512);
    // A new pool has count 0 and starts at the lower limit. For 16-byte blocks the limits are 16
    // and 2048, so chunks hold 16, 32, 64 and so on; for 1000-byte blocks they are 1 and 512.
    size_t count = std::clamp<size_t>(size_t(pool->count) * 2, lowest, highest);
    size_t stride = IMemPool::Stride(blockSize);
    // Dividing the limit avoids forming a product that could overflow.
    ASSERT(stride <= (MEM_MAX_REQUEST - sizeof(IMemPool::Chunk)) / count);

    auto * chunk = static_cast<IMemPool::Chunk *>(MemAlloc(sizeof(IMemPool::Chunk) + stride * count, 0, file, 0));
    chunk->prev = static_cast<IMemPool::Chunk *>(pool->chunks);
    pool->chunks = chunk;
    pool->count = uint32_t(count);

    auto * block = reinterpret_cast<uint8_t *>(chunk + 1);
    // Each block is pushed on the front, so the chunk's last block is handed out first.
    for (size_t i = 0; i < count; ++i, block += stride)
        MemPoolFree(pool, block);
}

void * MemPoolAlloc(MemPool * pool, size_t blockSize, const char file[]) {
    if (!pool->freeList)
        MemPoolGrow(pool, blockSize, file);
    void * block = pool->freeList;
    pool->freeList = *static_cast<void **>(block);
    return block;
}

// The link overwrites the block's first word. The block must come from this pool, which is not
// checked.
void MemPoolFree(MemPool * pool, void * block) {
    ASSERT(block);
    *static_cast<void **>(block) = pool->freeList;
    pool->freeList = block;
}

void MemPoolDestroy(MemPool * pool) {
    auto * chunk = static_cast<IMemPool::Chunk *>(pool->chunks);
    while (chunk) {
        // Read before the chunk holding it is freed.
        IMemPool::Chunk * prev = chunk->prev;
        FREE(chunk);
        chunk = prev;
    }
    // Blocks still in use die with their chunks. The reset lets the pool be used or destroyed
    // again.
    pool->freeList = nullptr;
    pool->chunks = nullptr;
    pool->count = 0;
}
