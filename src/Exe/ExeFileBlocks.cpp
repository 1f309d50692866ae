// Memory of data objects: one block per object and its bytes, large blocks kept for reuse.
#include "Base/rtl/Mem.h"
#include "Exe/ExeFileInternal.h"
#include "Exe/ExeTime.h"

#include <algorithm>
#include <atomic>

namespace IExeFile {

// Large blocks are kept for reuse: fresh memory costs a page fault per page, which for whole
// files read or written one after another outweighs moving their bytes. The cache holds no
// more than was in use at once lately: a block not taken again within KEEP_MS is freed at the
// next allocation or release of any data object.
constexpr size_t CACHE_MIN_BYTES = 0x10000;
constexpr size_t CACHE_MAX_BYTES = sizeof(void *) == 8 ? 0x8000000 : 0x4000000;
constexpr size_t CACHE_MAX_BLOCKS = 64;
constexpr uint32_t KEEP_MS = 2000;
// Before each object: the capacity of its block.
constexpr size_t BLOCK_HEAD = 16;

struct CachedBlock {
    void * block;
    size_t capacity;
    uint32_t keptMs;
};

COsCritSect s_cacheLock;
CachedBlock s_cache[CACHE_MAX_BLOCKS];
size_t s_cached;
size_t s_cachedBytes;
// Read without the lock, so that objects come and go without it while nothing is kept.
std::atomic<bool> s_anyCached;

#ifdef OV_DEV
uint32_t (*s_clock)();
#endif

uint32_t NowMs() {
#ifdef OV_DEV
    if (s_clock)
        return s_clock();
#endif
    return ExeTimeGetMs();
}

// Under the cache lock. The others keep their order, the order they were kept in.
void DropAt(size_t i) {
    s_cachedBytes -= s_cache[i].capacity;
    std::copy(s_cache + i + 1, s_cache + s_cached, s_cache + i);
    --s_cached;
    s_anyCached = s_cached != 0;
}

void DropExpired() {
    if (!s_anyCached.load(std::memory_order_relaxed))
        return;
    COsLock hold(s_cacheLock);
    const uint32_t now = NowMs();
    for (size_t i = s_cached; i-- > 0;) {
        if (now - s_cache[i].keptMs > KEEP_MS) {
            FREE(s_cache[i].block);
            DropAt(i);
        }
    }
}

// The smallest kept block that fits without wasting more than half the request; of equal ones the
// last kept, whose bytes are likeliest still in the processor's caches: objects of one size made
// and dropped in turn then use one block instead of going round every block kept.
void * TakeCached(size_t bytes) {
    COsLock hold(s_cacheLock);
    size_t best = s_cached;
    for (size_t i = s_cached; i-- > 0;) {
        const size_t capacity = s_cache[i].capacity;
        if (capacity >= bytes && capacity - bytes <= bytes / 2 && (best == s_cached || capacity < s_cache[best].capacity))
            best = i;
    }
    if (best == s_cached)
        return nullptr;
    void * block = s_cache[best].block;
    DropAt(best);
    return block;
}

bool KeepCached(void * block, size_t capacity) {
    COsLock hold(s_cacheLock);
    if (s_cached == CACHE_MAX_BLOCKS || s_cachedBytes + capacity > CACHE_MAX_BYTES)
        return false;
    s_cache[s_cached++] = {block, capacity, NowMs()};
    s_cachedBytes += capacity;
    s_anyCached = true;
    return true;
}

#ifdef OV_DEV
void TestSetBlockClock(uint32_t (*clock)()) {
    s_clock = clock;
}

size_t TestKeptBytes() {
    COsLock hold(s_cacheLock);
    return s_cachedBytes;
}
#endif

} // namespace IExeFile

void * CExeFileData::operator new(size_t objectSize, uint32_t dataSize) {
    using namespace IExeFile;
    DropExpired();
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
    DropExpired();
    void * block = static_cast<uint8_t *>(object) - BLOCK_HEAD;
    const size_t capacity = *static_cast<size_t *>(block);
    if (capacity < CACHE_MIN_BYTES || !KeepCached(block, capacity))
        FREE(block);
}
