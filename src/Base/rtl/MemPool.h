// Pools of fixed-size blocks carved from chunks that double in size as the pool grows.
#pragma once
#include <cstddef>
#include <cstdint>

// A chunk is an 8-byte header (the previous chunk) followed by `count` blocks, each rounded up
// to pointer alignment; a free block's first word links to the next free block. The pool does
// not store its block size: every call names it.
struct MemPool {
    void *   freeList = nullptr;
    void *   chunks = nullptr;
    uint32_t count = 0;  // blocks in the newest chunk

    MemPool() = default;
    ~MemPool();
    MemPool(const MemPool &) = delete;
    MemPool & operator=(const MemPool &) = delete;
};

// `file` names the owner in the out-of-memory report.
void * MemPoolAlloc(MemPool * pool, size_t blockSize, const char file[]);
void   MemPoolFree(MemPool * pool, void * block);
// Adds one chunk of twice the previous block count, within the limits set by the block size.
void   MemPoolGrow(MemPool * pool, size_t blockSize, const char file[]);
// Frees every chunk; the pool is empty again.
void   MemPoolDestroy(MemPool * pool);
