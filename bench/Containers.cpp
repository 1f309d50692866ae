// Containers against their standard-library counterparts: hash insert+find, priority queue
// push+pop, block pool alloc+free.
#include "BenchUtil.h"

#include "Base/rtl/Hash.h"
#include "Base/rtl/MemPool.h"
#include "Base/rtl/PriQ.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <queue>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// Results are stored here because a volatile write must be carried out, which keeps the compiler
// from dropping the lookups and pops whose results nothing else uses.
volatile uintptr_t g_sink;

// The link sits inside the entry, and the table is told where through a member pointer.
struct HashEntry {
    uint32_t  id;
    CHashLink link;
};

void BenchHash(const char name[], size_t count, uint32_t growthLimit) {
    std::vector<HashEntry> entries(count);
    // A fixed seed gives the same ids on every run.
    std::mt19937 random(1);
    for (HashEntry & e : entries)
        e.id = uint32_t(random());

    double ours = BenchMedianSeconds(7, [&] {
        // A new table in every repeat, so its construction, growth and destruction are part of the
        // time, as they are for the map below.
        THashTable<HashEntry> table(&HashEntry::link);
        table.growthLimit = growthLimit;
        for (HashEntry & e : entries)
            HashInsert(&table, &e, HashKey32(e.id));
        uintptr_t sum = 0;
        for (const HashEntry & e : entries)
            sum += reinterpret_cast<uintptr_t>(HashFindKey4(&table, e.id, &HashEntry::id));
        g_sink = sum;
    });
    double ref = BenchMedianSeconds(7, [&] {
        std::unordered_map<uint32_t, HashEntry *> table;
        for (HashEntry & e : entries)
            table.emplace(e.id, &e);
        uintptr_t sum = 0;
        // Every id was inserted above, so find never returns end. If an id repeats, emplace keeps
        // the first entry and the lookup still succeeds.
        for (const HashEntry & e : entries)
            sum += reinterpret_cast<uintptr_t>(table.find(e.id)->second);
        g_sink = sum;
    });
    BenchPrintTimes(name, ours, ref);
}

struct QueueItem {
    CPriQNode node;
};

struct RefItem {
    uint32_t    priority;
    uint32_t    sequence;
    QueueItem * item;
};

// std::priority_queue keeps its greatest element on top, so ordering by "later" brings out the
// lowest priority first and, among equals, the lowest sequence. The signed difference follows
// wraparound: 2 against 0xFFFFFFFF differs by 3, so 2 counts as later.
struct RefLater {
    bool operator()(const RefItem & a, const RefItem & b) const {
        int32_t byPriority = int32_t(a.priority - b.priority);
        return byPriority > 0 || (byPriority == 0 && int32_t(a.sequence - b.sequence) > 0);
    }
};

void BenchPriQ(size_t count) {
    std::vector<QueueItem> items(count);
    std::vector<uint32_t> priorities(count);
    std::mt19937 random(2);
    // 100,000 draws from as many possible values repeat often, so the order among equal priorities
    // is exercised too.
    for (uint32_t & p : priorities)
        p = random() % 100000;

    // The two take turns, so that a change in the machine's load touches both alike.
    const std::vector<BenchSide> sides = BenchInterleaved(
        {[&] {
             TPriQueue<QueueItem> queue(&QueueItem::node);
             for (size_t i = 0; i < count; ++i)
                 PriQPush(&queue, &items[i], priorities[i], uint32_t(i));
             uintptr_t sum = 0;
             // A null item ends the loop.
             while (QueueItem * item = queue.Pop())
                 sum += reinterpret_cast<uintptr_t>(item);
             g_sink = sum;
         },
         [&] {
             std::priority_queue<RefItem, std::vector<RefItem>, RefLater> queue;
             for (size_t i = 0; i < count; ++i)
                 queue.push({priorities[i], uint32_t(i), &items[i]});
             uintptr_t sum = 0;
             while (!queue.empty()) {
                 // The item is read first because pop returns nothing.
                 sum += reinterpret_cast<uintptr_t>(queue.top().item);
                 queue.pop();
             }
             g_sink = sum;
         }});
    BenchPrintBestTimes("priq_push_pop_100k", sides[0], sides[1]);
}

void BenchPool(size_t count, size_t blockSize) {
    std::vector<void *> blocks(count);
    // Declared outside the timed function, so one pool serves all the repeats, and blocks freed in
    // one are back in it before the next.
    MemPool pool;
    double ours = BenchMedianSeconds(7, [&] {
        // All blocks are live at once before the first is freed, 3.2 MB for 100,000 blocks of 32
        // bytes, and they are freed in the order they were allocated.
        for (void *& block : blocks)
            block = MemPoolAlloc(&pool, blockSize, __FILE__);
        for (void * block : blocks)
            MemPoolFree(&pool, block);
    });
    double ref = BenchMedianSeconds(7, [&] {
        for (void *& block : blocks)
            block = std::malloc(blockSize);
        for (void * block : blocks)
            std::free(block);
    });
    // The printed name fixes the size and count, so it has to change together with the arguments
    // in main.
    BenchPrintTimes("pool_alloc_free_32b_100k", ours, ref);
}

} // namespace

int main() {
    // The default growth limit of 1,024 buckets suits tables of a few thousand entries.
    BenchHash("hash_insert_find_4k", 4096, HASH_DEFAULT_GROWTH_LIMIT);
    // With 1,024 buckets, 100,000 entries would average about 98 to a bucket. The limit of 131,072
    // lets the table grow past one bucket per entry.
    BenchHash("hash_insert_find_100k_limit128k", 100000, 1u << 17);
    BenchPriQ(100000);
    BenchPool(100000, 32);
    return 0;
}
