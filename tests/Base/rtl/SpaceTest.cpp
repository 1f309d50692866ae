/*
 * Exercises an allocator that keeps freed buffers for reuse and sends requests above
 * SPACE_MAX_KEPT to the heap. The fixture trims the kept buffers around each test, so the free
 * counts and pointer comparisons start from a known state. Most tests allocate, free and allocate
 * again, then compare the pointer, the recorded size and the free count to tell reuse from a new
 * allocation. The last test runs four threads against the same pool.
 */
#include "Base/rtl/Mem.h"
#include "Base/rtl/Space.h"
#include "Support/TestAssert.h"

#include <cstring>
#include <thread>
#include <vector>

namespace {

// Every test starts without kept buffers.
class Space : public testing::Test {
protected:
    void SetUp() override { SpaceDevTrim(); }
    void TearDown() override { SpaceDevTrim(); }
};

} // namespace

TEST_F(Space, ReusesAFreedBufferKeepingItsSize) {
    void * buffer = SpaceAlloc(1000, false);
    EXPECT_EQ(SpaceDevBufferSize(buffer), 1000u);
    SpaceFree(buffer);
    EXPECT_EQ(SpaceDevFreeCount(), 1u);
    // Asking for 500 bytes takes the kept 1000-byte buffer whole. The recorded size stays 1000, so
    // a later request up to that size needs no growth.
    void * again = SpaceAlloc(500, false);
    EXPECT_EQ(again, buffer);
    EXPECT_EQ(SpaceDevBufferSize(again), 1000u);
    EXPECT_EQ(SpaceDevFreeCount(), 0u);
    SpaceFree(again);

    // Too small: grown or replaced, and recorded with the new size.
    void * grown = SpaceAlloc(2000, false);
    EXPECT_EQ(SpaceDevBufferSize(grown), 2000u);
    EXPECT_GE(MemSize(grown), 2000u);
    // Writing all 2000 bytes would run past the block if only the recorded size had been raised.
    std::memset(grown, 0x5A, 2000);
    SpaceFree(grown);
    EXPECT_EQ(SpaceDevFreeCount(), 1u);
}

TEST_F(Space, HandsOutTheLargestFreeBufferFirst) {
    void * small = SpaceAlloc(100, false);
    void * large = SpaceAlloc(3000, false);
    void * middle = SpaceAlloc(700, false);
    // The freeing order is chosen so that neither first-in nor last-in reuse would give the
    // sequence expected below: 3000, then 700, then 100.
    for (void * b : {small, large, middle})
        SpaceFree(b);
    EXPECT_EQ(SpaceAlloc(10, false), large);
    EXPECT_EQ(SpaceAlloc(10, false), middle);
    EXPECT_EQ(SpaceAlloc(10, false), small);
    for (void * b : {small, large, middle})
        SpaceFree(b);
}

TEST_F(Space, LargeBuffersGoStraightToTheHeap) {
    void * kept = SpaceAlloc(1000, false);
    SpaceFree(kept);
    // The second round would show a big buffer kept by the first one, either as a missing heap
    // allocation or as a free count of 2.
    for (int round = 0; round < 2; ++round) {
        uint64_t before = MemDevAllocCount();
        void * big = SpaceAlloc(100000, false);
        EXPECT_GT(MemDevAllocCount(), before);  // a new buffer every time
        EXPECT_NE(big, kept);                   // the kept buffer is not touched
        EXPECT_EQ(SpaceDevBufferSize(big), 100000u);
        SpaceFree(big);
        EXPECT_EQ(SpaceDevFreeCount(), 1u);
    }
    // Exactly 64 KiB is served from the kept buffer (grown) and kept again.
    void * edge = SpaceAlloc(SPACE_MAX_KEPT, false);
    EXPECT_EQ(SpaceDevFreeCount(), 0u);
    EXPECT_EQ(SpaceDevBufferSize(edge), SPACE_MAX_KEPT);
    SpaceFree(edge);
    EXPECT_EQ(SpaceDevFreeCount(), 1u);
}

TEST_F(Space, ZeroesOnRequest) {
    void * buffer = SpaceAlloc(4096, false);
    std::memset(buffer, 0xCC, 4096);
    SpaceFree(buffer);
    auto * zeroed = static_cast<uint8_t *>(SpaceAlloc(3000, true));
    // This has to be the same buffer, because the check at index 3000 relies on the 0xCC bytes
    // written earlier.
    ASSERT_EQ(zeroed, buffer);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(zeroed[i], 0) << i;
    EXPECT_EQ(zeroed[3000], 0xCC);  // beyond the request the old bytes stay
    SpaceFree(zeroed);
}

TEST_F(Space, Assertions) {
    int local = 0;
    // The address never came from SpaceAlloc. Checking the file name proves that this module
    // rejects it before the heap does.
    EXPECT_EQ(TestCatchAssert([&] { SpaceFree(&local); }).file, "Space.cpp");
    EXPECT_ASSERTS(SpaceAlloc(0, false));
    EXPECT_ASSERTS(SpaceFree(nullptr));
    void * buffer = SpaceAlloc(64, false);
    SpaceFree(buffer);
    EXPECT_ASSERTS(SpaceFree(buffer));  // already free
    // The module stays usable after a caught assertion.
    EXPECT_EQ(SpaceAlloc(8, false), buffer);
    SpaceFree(buffer);
}

TEST_F(Space, ThreadsNeverShareABuffer) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 3000; ++i) {
                // Sizes run from 1 to 5000, far below the limit for kept buffers, so the threads
                // compete for the same pool.
                size_t size = size_t(1 + (i * 37 + t * 101) % 5000);
                auto * bytes = static_cast<uint8_t *>(SpaceAlloc(size, false));
                std::memset(bytes, t + 1, size);
                // Yielding between the fill and the check gives another thread the chance to
                // overwrite a buffer that was handed out twice.
                std::this_thread::yield();
                for (size_t k = 0; k < size; k += 97) {
                    if (bytes[k] != t + 1) {
                        ADD_FAILURE() << "buffer shared between threads";
                        break;
                    }
                }
                SpaceFree(bytes);
            }
        });
    }
    for (std::thread & thread : threads)
        thread.join();
    // Each thread holds one buffer at a time, so four threads never need more than four.
    EXPECT_LE(SpaceDevFreeCount(), 4u);
}
