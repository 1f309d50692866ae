// Sets of non-zero 32-bit ids: open addressing from the id's low bits, filled, queried and
// cleared as a whole.
#pragma once
#include "Base/rtl/Array.h"

#include <cstddef>
#include <cstdint>

struct IdCache {
    uint32_t         count = 0;  // ids held
    uint32_t         mask = 0;   // slot count - 1
    TArray<uint32_t> slots;      // 0: empty
};

// Only when the cache holds no ids: 2n slots rounded up to a power of two, all empty (n >= 1).
void IdCacheInit(IdCache * cache, size_t n);
// True when the id was added, false when it was there; the caller counts added ids.
bool IdCacheInsert(IdCache * cache, uint32_t id);
// Adds ids while the load stays below two thirds, else rebuilds for all of them.
void IdCacheAddArray(IdCache * cache, size_t n, const uint32_t ids[]);
// Exactly these ids (duplicates count once).
void IdCacheReset(IdCache * cache, const uint32_t ids[], size_t n);
bool IdCacheContains(const IdCache * cache, uint32_t id);
// Empty, with the same slot count.
void IdCacheClear(IdCache * cache);

// Copies n 32-bit words between possibly overlapping arrays.
void MemCopyDwords(uint32_t dst[], const uint32_t src[], size_t n);
