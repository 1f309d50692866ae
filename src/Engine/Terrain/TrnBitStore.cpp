// MSB-first bit reader over a byte range.
#include "Engine/Terrain/TrnBitStore.h"
#include "Base/rtl/EdError.h"

namespace {

// Up to 4 bytes big-endian, zeros after the end of the range.
uint32_t LoadWord(TrnBitStore * store, uint32_t * bits) {
    size_t left = size_t(store->end - store->next);
    uint32_t count = left < 4 ? uint32_t(left) : 4;
    uint32_t word = 0;
    for (uint32_t i = 0; i < count; ++i)
        word |= uint32_t(store->next[i]) << (24 - 8 * i);
    store->next += count;
    *bits = count * 8;
    return word;
}

} // namespace

void TrnBitStoreInit(TrnBitStore * store, const uint8_t * begin, const uint8_t * end) {
    ASSERT(store && begin <= end);
    store->next = begin;
    store->begin = begin;
    store->end = end;
    store->window = LoadWord(store, &store->avail);
    store->lookAhead = LoadWord(store, &store->lookAheadBits);
}

uint32_t TrnBitStorePeek(const TrnBitStore * store, uint32_t n) {
    ASSERT(n >= 1 && n <= 31);
    return store->window >> (32 - n);
}

void TrnBitRead(TrnBitStore * store, uint32_t n) {
    ASSERT(n >= 1 && n < 32);
    // The look-ahead holds bits only while the window is full of real ones.
    store->window = store->window << n | store->lookAhead >> (32 - n);
    uint32_t taken = n < store->lookAheadBits ? n : store->lookAheadBits;
    store->avail = (store->avail > n ? store->avail - n : 0) + taken;
    store->lookAhead <<= n;
    store->lookAheadBits -= taken;
    if (store->lookAheadBits || store->next == store->end)
        return;
    uint32_t freshBits;
    uint32_t fresh = LoadWord(store, &freshBits);
    if (uint32_t missing = n - taken) {
        // The bottom `missing` bits of the window came from past the look-ahead's real bits.
        store->window |= fresh >> (32 - missing);
        uint32_t filled = missing < freshBits ? missing : freshBits;
        store->avail += filled;
        fresh <<= missing;
        freshBits -= filled;
    }
    store->lookAhead = fresh;
    store->lookAheadBits = freshBits;
}

uint32_t TrnBitStoreRead(TrnBitStore * store, uint32_t n) {
    uint32_t value = TrnBitStorePeek(store, n);
    TrnBitRead(store, n);
    return value;
}

void TrnBitStoreAlign(TrnBitStore * store) {
    if (uint32_t skip = (store->avail + store->lookAheadBits) % 8)
        TrnBitRead(store, skip);
}

size_t TrnBitStoreConsumed(const TrnBitStore * store) {
    size_t loaded = size_t(store->next - store->begin) * 8;
    return (loaded - store->avail - store->lookAheadBits + 7) / 8;
}
