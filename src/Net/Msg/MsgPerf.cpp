/*
 * Estimates traffic per direction from a ring of running totals, one slot for each 512 ms bucket
 * that saw traffic. MsgPerfAddAt opens a slot when the bucket changes and adds to the current one;
 * MsgPerfGetRateAt subtracts an older total from the current one and divides by the time between.
 * The lock covers turning the ring and reading a rate, while plain additions rely on the atomics.
 */
#include "Base/rtl/Array.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Prop.h"
#include "Exe/ExeTime.h"
#include "Net/Msg/MsgPerf.h"
#include "Os/OsCritSect.h"

#include <atomic>

namespace IMsgPerf {

constexpr uint32_t SLOTS = 8;
constexpr uint32_t BUCKET_MASK = ~uint32_t(511);
// Buckets lie 512 ms apart, so 4097 admits a distance of 4096, eight buckets, and nothing beyond.
constexpr uint32_t WINDOW_MS = 4097;

// Readers look at the buckets without the lock.
struct Slot {
    std::atomic<uint32_t> bucket{0};
    std::atomic<uint32_t> total{0};
};

// A new slot starts with the total of the one before, so two slots differ by the traffic between.
struct Direction {
    std::atomic<uint32_t> current{0};
    Slot slots[SLOTS];
};

COsCritSect s_lock;
Direction s_stats[2];

// Buckets compare by signed distance: the millisecond clock wraps.
bool Within(uint32_t bucket, uint32_t now) {
    // Unsigned subtraction carries over the wrap: bucket 0xFFFFFE00 seen from 0x200 is 1024 ms
    // old.
    return uint32_t(now - bucket) < WINDOW_MS;
}

// The per-thread table of message connections (nothing fills it yet).
constexpr unsigned PROP_SLOT = 9;
using ConnTable = TArray<CMsgConn *>;

void * CreateTable() {
    return new ConnTable(64);
}

void DestroyTable(void * value) {
    delete static_cast<ConnTable *>(value);
}

// The initialiser is there for its side effect. It runs among the static initialisers, so the two
// register functions must work that early.
const bool s_registered = [] {
    PropRegisterSlotCreate(PROP_SLOT, CreateTable);
    PropRegisterSlotDestroy(PROP_SLOT, DestroyTable);
    return true;
}();

} // namespace IMsgPerf

void MsgPerfAddAt(uint32_t direction, uint32_t bytes, uint32_t nowMs) {
    using namespace IMsgPerf;
    ASSERT(direction < 2);
    Direction & d = s_stats[direction];
    const uint32_t bucket = nowMs & BUCKET_MASK;
    if (d.slots[d.current].bucket != bucket) {
        COsLock hold(s_lock);
        const uint32_t c = d.current;
        const uint32_t next = (c + 1) % SLOTS;
        // Checked again under the lock, since another thread may have opened the bucket meanwhile.
        // current moves last, when the new slot has its total and bucket.
        if (d.slots[c].bucket != bucket) {
            d.slots[next].total = d.slots[c].total.load();
            d.slots[next].bucket = bucket;
            d.current = next;
        }
    }
    d.slots[d.current].total += bytes;
}

uint32_t MsgPerfGetRateAt(uint32_t direction, uint32_t nowMs) {
    using namespace IMsgPerf;
    ASSERT(direction < 2);
    Direction & d = s_stats[direction];
    const uint32_t now = nowMs & BUCKET_MASK;
    COsLock hold(s_lock);
    const uint32_t c = d.current;
    // Starts at the slot after the current one, the oldest in the ring, so the first hit gives the
    // longest span. The current slot is left out.
    for (uint32_t k = 1; k < SLOTS; ++k) {
        const Slot & found = d.slots[(c + k) % SLOTS];
        if (!Within(found.bucket, now))
            continue;
        // Keeps the division below from a zero span.
        if (found.bucket == now)
            return 0;
        // The 32-bit difference survives a wrapped total, and 64 bits hold the product: 6000 bytes
        // over 1536 ms give 3906.
        const uint64_t bytes = d.slots[c].total - found.total;
        return uint32_t(bytes * 1000 / (now - found.bucket));
    }
    return 0;
}

void MsgPerfAdd(uint32_t direction, uint32_t bytes) {
    MsgPerfAddAt(direction, bytes, ExeTimeGetMs());
}

uint32_t MsgPerfGetRate(uint32_t direction) {
    return MsgPerfGetRateAt(direction, ExeTimeGetMs());
}

void MsgPropClear(CMsgConn * conn, uint32_t index) {
    auto * table = static_cast<IMsgPerf::ConnTable *>(PropGetSlot(IMsgPerf::PROP_SLOT));
    ASSERT(table);
    ASSERT(index < table->Count());
    ASSERT((*table)[index] == conn);
    (*table)[index] = nullptr;
}
