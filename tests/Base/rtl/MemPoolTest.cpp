/*
 * Checks how a pool grows, in what order it hands out blocks, and that live blocks are aligned and
 * never overlap. Each test works on a pool of its own and passes the same block size in every call
 * on it. Growth is read from the pool's count and chunk fields, reuse from the addresses that
 * MemPoolAlloc returns after a MemPoolFree.
 */
#include "Base/rtl/MemPool.h"
#include "Support/TestAssert.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {
// Block counts of the chunks so far, newest first.
std::vector<uint32_t> ChunkSeries(MemPool * pool, size_t blockSize, int chunks) {
    std::vector<uint32_t> series;
    for (int i = 0; i < chunks; ++i) {
        MemPoolGrow(pool, blockSize, __FILE__);
        // The count is that of the chunk just added, not a total: two grows at 24 bytes give 10
        // and 20, not 10 and 30.
        series.push_back(pool->count);
    }
    return series;
}
} // namespace

TEST(MemPool, ChunkSeries) {
    MemPool pool;
    // At 24 bytes the doubling stops at 1365 blocks, since 1365 * 24 = 32760 is the most that fits
    // in 32768 bytes.
    EXPECT_EQ(ChunkSeries(&pool, 24, 11),
              (std::vector<uint32_t>{10, 20, 40, 80, 160, 320, 640, 1280, 1365, 1365, 1365}));
    MemPoolDestroy(&pool);
    EXPECT_EQ(pool.count, 0u);
    EXPECT_EQ(pool.chunks, nullptr);
    EXPECT_EQ(pool.freeList, nullptr);

    struct Case {
        size_t                blockSize;
        std::vector<uint32_t> series;
    };
    // The series start at 256 / blockSize, but at least 1, and double up to the larger of 32768 /
    // blockSize and 512. Size 8 runs from 32 to 4096; size 300 would start at 0 and stop at 109,
    // so both lower limits apply.
    const Case cases[] = {
        {8, {32, 64, 128, 256, 512, 1024, 2048, 4096, 4096}},
        {1, {256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 32768}},
        {300, {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 512}},  // at least 512 blocks a chunk allowed
        {20000, {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 512}},
    };
    for (const Case & c : cases) {
        MemPool sized;
        EXPECT_EQ(ChunkSeries(&sized, c.blockSize, int(c.series.size())), c.series) << c.blockSize;
    }
}

TEST(MemPool, AllocationOrderAndReuse) {
    MemPool pool;
    auto * first = static_cast<uint8_t *>(MemPoolAlloc(&pool, 24, __FILE__));
    // The last block of a chunk is handed out first; the chunk's header lies 8 bytes before block 0.
    EXPECT_EQ(first, static_cast<uint8_t *>(pool.chunks) + 8 + 24 * 9);
    auto * second = static_cast<uint8_t *>(MemPoolAlloc(&pool, 24, __FILE__));
    EXPECT_EQ(second, first - 24);
    // The block freed last is the next one handed out.
    MemPoolFree(&pool, first);
    EXPECT_EQ(MemPoolAlloc(&pool, 24, __FILE__), first);
    // Two blocks are live here, so eight more use up the ten of the first chunk without a grow.
    for (int i = 0; i < 8; ++i)
        MemPoolAlloc(&pool, 24, __FILE__);
    EXPECT_EQ(pool.count, 10u);
    MemPoolAlloc(&pool, 24, __FILE__);  // the eleventh block needs a second chunk
    EXPECT_EQ(pool.count, 20u);
    EXPECT_EQ(TestCatchAssert([&] { MemPoolFree(&pool, nullptr); }).file, "MemPool.cpp");
}

TEST(MemPool, OddBlockSizesStayAligned) {
    MemPool pool;
    // Three is no multiple of the pointer alignment, so this holds only if the pool spaces blocks
    // wider than asked.
    for (int i = 0; i < 100; ++i) {
        void * block = MemPoolAlloc(&pool, 3, __FILE__);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(void *), 0u);
    }
}

// Random allocations and frees: live blocks never overlap and keep their contents.
TEST(MemPool, RandomBlocksStayDistinct) {
    const unsigned seed = 0x3E3F0001;
    std::printf("MemPool random seed %#x\n", seed);
    std::mt19937 random(seed);
    constexpr size_t kBlock = 40;
    MemPool pool;
    std::map<uint8_t *, uint8_t> live;  // block -> fill byte
    for (int step = 0; step < 50000; ++step) {
        // Two steps in three allocate, so the live set keeps growing and the blocks spread over
        // many chunks.
        if (live.empty() || random() % 3) {
            auto * block = static_cast<uint8_t *>(MemPoolAlloc(&pool, kBlock, __FILE__));
            // The live blocks are already disjoint and sorted by address, so checking the two
            // neighbours is enough. A block handed out twice fails the first check, because
            // next->first is then the block itself.
            auto next = live.lower_bound(block);
            ASSERT_TRUE(next == live.end() || next->first >= block + kBlock) << "step " << step;
            ASSERT_TRUE(next == live.begin() || std::prev(next)->first + kBlock <= block) << "step " << step;
            uint8_t fill = uint8_t(random());
            std::memset(block, fill, kBlock);
            live[block] = fill;
        } else {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            // The bytes must be compared before the free, after which they belong to the pool
            // again.
            for (size_t i = 0; i < kBlock; ++i)
                ASSERT_EQ(it->first[i], it->second) << "step " << step;
            MemPoolFree(&pool, it->first);
            live.erase(it);
        }
    }
}
