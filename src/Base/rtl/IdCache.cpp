/*
 * Keeps ids in a power-of-two table with linear probing. Single ids are never removed, so a probe
 * can stop at the first empty slot. IdCacheInsert leaves the count to its callers, and
 * IdCacheAddArray hands over to IdCacheReset when the table would get too full.
 */
#include "Base/rtl/IdCache.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

void IdCacheInit(IdCache * cache, size_t n) {
    if (cache->count)
        return;
    ASSERT(n >= 1 && n <= 0x40000000);
    size_t slots = 1;
    // n ids fill at most half the slots: n = 5 stops at 16 slots, mask 15.
    while (slots < 2 * n)
        slots *= 2;
    cache->mask = uint32_t(slots - 1);
    cache->slots.Resize(slots, slots);
    MemZero(cache->slots.Data(), slots * sizeof(uint32_t));
}

bool IdCacheInsert(IdCache * cache, uint32_t id) {
    ASSERT(id);
    ASSERT(!cache->slots.Empty());
    uint32_t home = id & cache->mask;
    uint32_t i = home;
    do {
        uint32_t & slot = cache->slots[i];
        if (slot == id)
            return false;
        if (!slot) {
            slot = id;
            return true;
        }
        i = (i + 1) & cache->mask;
    } while (i != home);
    FATAL("id cache full");
}

void IdCacheAddArray(IdCache * cache, size_t n, const uint32_t ids[]) {
    if (!n)
        return;
    // Repeated ids count too. With 16 slots a total of 10 passes (30 < 32) and 11 rebuilds, as
    // does a cache without slots.
    if ((uint64_t(cache->count) + n) * 3 < uint64_t(cache->slots.Count()) * 2) {
        for (size_t i = 0; i < n; ++i)
            cache->count += IdCacheInsert(cache, ids[i]);
        return;
    }
    // The held ids are copied out first because the reset zeroes the slots.
    TArray<uint32_t> all(64);
    for (uint32_t slot : cache->slots) {
        if (slot)
            all.Push(slot);
    }
    all.Append(ids, n);
    IdCacheReset(cache, all.Data(), all.Count());
}

void IdCacheReset(IdCache * cache, const uint32_t ids[], size_t n) {
    cache->count = 0;
    IdCacheInit(cache, n);
    for (size_t i = 0; i < n; ++i)
        cache->count += IdCacheInsert(cache, ids[i]);
}

bool IdCacheContains(const IdCache * cache, uint32_t id) {
    // Zero would match an empty slot; a zero count also covers a cache without slots.
    if (!cache->count || !id)
        return false;
    uint32_t home = id & cache->mask;
    uint32_t i = home;
    do {
        uint32_t slot = cache->slots[i];
        if (slot == id)
            return true;
        if (!slot)
            return false;
        i = (i + 1) & cache->mask;
    } while (i != home);
    return false;
}

void IdCacheClear(IdCache * cache) {
    cache->count = 0;
    if (!cache->slots.Empty())
        MemZero(cache->slots.Data(), cache->slots.Count() * sizeof(uint32_t));
}

void MemCopyDwords(uint32_t dst[], const uint32_t src[], size_t n) {
    if (n)
        MemMove(dst, src, n * sizeof(uint32_t));
}
