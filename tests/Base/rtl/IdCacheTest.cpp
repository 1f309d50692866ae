/*
 * Checks a set of nonzero 32-bit ids kept in a power-of-two array of slots, where a collision
 * moves on to the next slot. IdCacheInsert only places an id and reports whether it was new,
 * leaving the count to its caller. IdCacheAddArray counts and enlarges the array as needed, so it
 * is what the random comparison with std::set uses.
 */
#include "Base/rtl/IdCache.h"
#include "Support/TestAssert.h"

#include <random>
#include <set>

TEST(IdCache, SlotCounts) {
    // The slots are twice the requested ids, rounded up to a power of two: 5 gives 10 and then 16,
    // while 4 gives exactly 8.
    for (auto [n, slots] : {std::pair{5u, 16u}, std::pair{4u, 8u}, std::pair{1u, 2u}, std::pair{3u, 8u}}) {
        IdCache cache;
        IdCacheInit(&cache, n);
        EXPECT_EQ(cache.slots.Count(), slots) << n;
        EXPECT_EQ(cache.mask, slots - 1);
    }
    IdCache cache;
    EXPECT_EQ(TestCatchAssert([&] { IdCacheInit(&cache, 0); }).file, "IdCache.cpp");
}

TEST(IdCache, CollisionsProbeTheNextSlots) {
    IdCache cache;
    IdCacheInit(&cache, 5);
    EXPECT_TRUE(IdCacheInsert(&cache, 3));
    // With mask 15, id 19 also starts at slot 3, which is taken, and so lands in slot 4.
    EXPECT_TRUE(IdCacheInsert(&cache, 19));
    EXPECT_FALSE(IdCacheInsert(&cache, 19));
    EXPECT_EQ(cache.slots[3], 3u);
    EXPECT_EQ(cache.slots[4], 19u);
    // The caller counts; with the count still 0 nothing is found.
    EXPECT_FALSE(IdCacheContains(&cache, 3));
    cache.count = 2;
    EXPECT_TRUE(IdCacheContains(&cache, 3));
    EXPECT_TRUE(IdCacheContains(&cache, 19));
    // 35 starts at slot 3 too, passes 3 and 19, and stops at the empty slot 5.
    EXPECT_FALSE(IdCacheContains(&cache, 35));
    EXPECT_FALSE(IdCacheContains(&cache, 0));
    // Wrapping at the end of the slots.
    EXPECT_TRUE(IdCacheInsert(&cache, 15));
    // Id 31 starts at slot 15, which 15 already fills, and continues at slot 0.
    EXPECT_TRUE(IdCacheInsert(&cache, 31));
    EXPECT_EQ(cache.slots[0], 31u);
    // Holding ids, the cache ignores a new size.
    IdCacheInit(&cache, 100);
    EXPECT_EQ(cache.slots.Count(), 16u);
    EXPECT_ASSERTS(IdCacheInsert(&cache, 0));
}

TEST(IdCache, FullTableAsserts) {
    IdCache cache;
    IdCacheInit(&cache, 1);
    EXPECT_TRUE(IdCacheInsert(&cache, 1));
    EXPECT_TRUE(IdCacheInsert(&cache, 2));
    // Both slots are taken, yet a known id is still recognised. Only a new one, such as 4 below,
    // finds no place and asserts.
    EXPECT_FALSE(IdCacheInsert(&cache, 2));
    EXPECT_ASSERTS(IdCacheInsert(&cache, 4));
}

TEST(IdCache, AddArrayGrowsBelowTwoThirds) {
    IdCache cache;
    IdCacheInit(&cache, 4);  // 8 slots
    const uint32_t first[] = {1, 2, 3, 4, 5, 5};
    IdCacheAddArray(&cache, 5, first);  // 5 x 3 < 16: inserted in place
    EXPECT_EQ(cache.count, 5u);
    EXPECT_EQ(cache.slots.Count(), 8u);
    // The new size comes from the 6 possible ids: doubled to 12, then rounded up to 16.
    IdCacheAddArray(&cache, 1, first + 4);  // 6 x 3 >= 16: rebuilt, though the id is a duplicate
    EXPECT_EQ(cache.count, 5u);
    EXPECT_EQ(cache.slots.Count(), 16u);
    for (uint32_t id : first)
        EXPECT_TRUE(IdCacheContains(&cache, id));

    IdCacheClear(&cache);
    EXPECT_EQ(cache.count, 0u);
    EXPECT_EQ(cache.slots.Count(), 16u);
    EXPECT_FALSE(IdCacheContains(&cache, 1));
    const uint32_t dup[] = {9, 9, 25};
    // Replaces the content and sizes the slots for the 3 given ids, so the array can shrink. The
    // array comes before its length here, unlike in IdCacheAddArray.
    IdCacheReset(&cache, dup, 3);
    EXPECT_EQ(cache.count, 2u);
    EXPECT_EQ(cache.slots.Count(), 8u);

    // A cache never initialised is built by its first array.
    IdCache fresh;
    EXPECT_FALSE(IdCacheContains(&fresh, 7));
    // An empty batch allocates nothing.
    IdCacheAddArray(&fresh, 0, dup);
    EXPECT_TRUE(fresh.slots.Empty());
    IdCacheAddArray(&fresh, 3, dup);
    EXPECT_EQ(fresh.count, 2u);
    EXPECT_TRUE(IdCacheContains(&fresh, 25));
}

TEST(IdCache, AgreesWithASetUnderRandomBatches) {
    std::mt19937 rng(77);
    IdCache cache;
    std::set<uint32_t> model;
    for (int round = 0; round < 400; ++round) {
        if (rng() % 40 == 0) {
            IdCacheClear(&cache);
            model.clear();
        }
        std::vector<uint32_t> batch(rng() % 20);
        for (uint32_t & id : batch)
            id = 1 + rng() % ((rng() & 1) ? 64 : 100000);  // small ids collide in the low bits
        IdCacheAddArray(&cache, batch.size(), batch.data());
        model.insert(batch.begin(), batch.end());
        ASSERT_EQ(cache.count, model.size());
        // Staying below two thirds leaves empty slots, which is where the search for an absent id
        // ends.
        ASSERT_TRUE(!cache.count || uint64_t(cache.count) * 3 < uint64_t(cache.slots.Count()) * 2);
        for (int probe = 0; probe < 50; ++probe) {
            uint32_t id = 1 + rng() % 100000;
            ASSERT_EQ(IdCacheContains(&cache, id), model.count(id) == 1) << id;
        }
        for (uint32_t id : model)
            ASSERT_TRUE(IdCacheContains(&cache, id));
    }
}

TEST(IdCache, CopyDwordsOverlapping) {
    uint32_t words[6] = {1, 2, 3, 4, 5, 6};
    // The target lies above the source, so a plain copy from low to high would spread the first 1
    // over the rest. The second call overlaps the other way.
    MemCopyDwords(words + 1, words, 4);
    EXPECT_EQ(words[1], 1u);
    EXPECT_EQ(words[4], 4u);
    EXPECT_EQ(words[5], 6u);
    MemCopyDwords(words, words + 2, 3);
    EXPECT_EQ(words[0], 2u);
    EXPECT_EQ(words[2], 4u);
    MemCopyDwords(nullptr, nullptr, 0);
}
