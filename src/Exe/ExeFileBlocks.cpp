// Memory of data objects: one block per object and its bytes, large blocks kept for reuse.
#include "Base/rtl/Mem.h"
#include "Exe/ExeFileInternal.h"

namespace IExeFile {

// Large blocks are kept for reuse: fresh memory costs a page fault per page, which for whole
// files read one after another outweighs reading them.
constexpr size_t CACHE_MIN_BYTES = 0x10000;
constexpr size_t CACHE_MAX_BYTES = 0x2000000;
constexpr size_t CACHE_MAX_BLOCKS = 16;
// Before each object: the capacity of its block.
constexpr size_t BLOCK_HEAD = 16;

struct CachedBlock {
    void * block;
    size_t capacity;
};

COsCritSect s_cacheLock;
CachedBlock s_cache[CACHE_MAX_BLOCKS];
size_t s_cached;
size_t s_cachedBytes;

void * TakeCached(size_t bytes) {
    COsLock hold(s_cacheLock);
    size_t best = s_cached;
    for (size_t i = 0; i < s_cached; ++i) {
        const size_t capacity = s_cache[i].capacity;
        if (capacity >= bytes && capacity - bytes <= bytes / 2 && (best == s_cached || capacity < s_cache[best].capacity))
            best = i;
    }
    if (best == s_cached)
        return nullptr;
    void * block = s_cache[best].block;
    s_cachedBytes -= s_cache[best].capacity;
    s_cache[best] = s_cache[--s_cached];
    return block;
}

bool KeepCached(void * block, size_t capacity) {
    COsLock hold(s_cacheLock);
    if (s_cached == CACHE_MAX_BLOCKS || s_cachedBytes + capacity > CACHE_MAX_BYTES)
        return false;
    s_cache[s_cached++] = {block, capacity};
    s_cachedBytes += capacity;
    return true;
}

} // namespace IExeFile

void * CExeFileData::operator new(size_t objectSize, uint32_t dataSize) {
    using namespace IExeFile;
    size_t capacity = BLOCK_HEAD + objectSize + dataSize + 2;
    void * block = nullptr;
    if (capacity >= CACHE_MIN_BYTES) {
        block = TakeCached(capacity);
        if (block)
            capacity = *static_cast<size_t *>(block);
        else
            capacity = (capacity + CACHE_MIN_BYTES - 1) & ~(CACHE_MIN_BYTES - 1);
    }
    if (!block) {
        block = ALLOC(capacity, 0);
        *static_cast<size_t *>(block) = capacity;
    }
    return static_cast<uint8_t *>(block) + BLOCK_HEAD;
}

void CExeFileData::operator delete(void * object) {
    using namespace IExeFile;
    void * block = static_cast<uint8_t *>(object) - BLOCK_HEAD;
    const size_t capacity = *static_cast<size_t *>(block);
    if (capacity < CACHE_MIN_BYTES || !KeepCached(block, capacity))
        FREE(block);
}
