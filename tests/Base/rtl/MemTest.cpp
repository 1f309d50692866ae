#include "Base/rtl/Mem.h"
#include "Support/TestAssert.h"

#include <cstring>
#include <vector>

TEST(Mem, SizeLimit) {
    // The largest allowed request passes the limit to the run-time heap: it gets the memory, or
    // the heap refuses and the out-of-memory path names the caller.
    {
        CTestAssertCatcher catcher;
        try {
            MemFree(MemAlloc(MEM_MAX_REQUEST, 0, "caller.cpp", 7));
        } catch (const TestAssertion & assertion) {
            EXPECT_EQ(assertion.expression, "Out of memory");
            EXPECT_EQ(assertion.file, "caller.cpp");
        }
    }
    // One byte more is the layer's own assertion.
    auto assertion = TestCatchAssert([&] { MemAlloc(MEM_MAX_REQUEST + 1, 0, "caller.cpp", 7); });
    EXPECT_EQ(assertion.file, "Mem.cpp");
    void * small = ALLOC(16, 0);
    EXPECT_ASSERTS(MemRealloc(small, MEM_MAX_REQUEST + 1, 0, __FILE__, __LINE__));
    MemFree(small);
}

// A request the heap refuses is never answered with null: the assertion names the caller.
TEST(Mem, RefusedRequestsEndInOutOfMemoryAtTheCaller) {
    const struct {
        const char * name;
        bool realloc;
        uint32_t flags;
    } cases[] = {{"alloc", false, 0}, {"zeroed alloc", false, MEM_FLAG_ZERO}, {"realloc", true, 0}};
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        void * block = c.realloc ? ALLOC(16, 0) : nullptr;  // gone with a refused move: left alone
        MemDevFailNextRequest();
        TestAssertion assertion = TestCatchAssert([&] {
            if (block)
                MemRealloc(block, 4096, c.flags, "caller.cpp", 41);
            else
                MemAlloc(64, c.flags, "caller.cpp", 41);
        });
        EXPECT_EQ(assertion.expression, "Out of memory");
        EXPECT_EQ(assertion.file, "caller.cpp");
        EXPECT_EQ(assertion.line, 41);
    }
}

TEST(Mem, ZeroSizedBlocksAreValid) {
    void * a = ALLOC(0, 0);
    ASSERT_NE(a, nullptr);
    void * b = REALLOC(a, 0, 0);
    ASSERT_NE(b, nullptr);
    b = REALLOC(b, 64, 0);
    std::memset(b, 0x5a, 64);
    MemFree(b);
}

TEST(Mem, ReallocOfNullIsZeroFilledAlloc) {
    auto * p = static_cast<unsigned char *>(REALLOC(nullptr, 4096, MEM_FLAG_ZERO));
    ASSERT_GE(MemSize(p), 4096u);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(p[i], 0) << i;
    MemFree(p);
}

TEST(Mem, InPlaceGrowthFailureKeepsBlock) {
    // Fill the heap around a small block so that it cannot grow in place.
    std::vector<void *> neighbours;
    auto * block = static_cast<unsigned char *>(ALLOC(32, 0));
    for (int i = 0; i < 32; ++i)
        block[i] = uint8_t(i);
    for (int i = 0; i < 64; ++i)
        neighbours.push_back(ALLOC(32, 0));
    void * grown = REALLOC(block, 1 << 24, MEM_FLAG_INPLACE);
    EXPECT_EQ(grown, nullptr);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(block[i], i);
    EXPECT_GE(MemSize(block), 32u);
    MemFree(block);
    for (void * n : neighbours)
        MemFree(n);
}

TEST(Mem, ByteHelpers) {
    unsigned char a[8] = {1, 2, 3, 4, 5, 6, 7, 0x01};
    unsigned char b[8] = {1, 2, 3, 4, 5, 6, 7, 0xff};
    EXPECT_EQ(MemCompare(a, b, 7), 0);
    EXPECT_EQ(MemCompare(a, b, 8), -1);
    EXPECT_EQ(MemCompare(b, a, 8), 1);
    unsigned char c[8];
    EXPECT_EQ(MemCopy(c, a, 8), 8u);
    EXPECT_EQ(std::memcmp(a, c, 8), 0);
    MemMove(c + 1, c, 7);
    EXPECT_EQ(c[1], 1);
    EXPECT_EQ(c[7], 7);
    MemSet(c, 0x1ab, 8);
    EXPECT_EQ(c[5], 0xab);
    MemZero(c, 8);
    EXPECT_EQ(c[7], 0);
    MemFree(nullptr);
}

TEST(Mem, DupAndNewRouteThroughHeap) {
    const char text[] = "heap";
    char * copy = static_cast<char *>(MEMDUP(text, sizeof(text), 0));
    EXPECT_STREQ(copy, "heap");
    MemFree(copy);
    auto * n = new std::vector<int>(100, 7);
    EXPECT_GE(MemSize(n), sizeof(*n));
    delete n;
    // Over-aligned objects too: counted as live blocks while they exist, and aligned.
    struct alignas(64) Line {
        uint8_t bytes[100];
    };
    const int64_t before = MemDevLiveBlocks();
    auto * one = new Line;
    auto * many = new Line[3];
    EXPECT_EQ(MemDevLiveBlocks(), before + 2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(one) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(many) % 64, 0u);
    std::memset(many, 0xAB, 3 * sizeof(Line));
    delete one;
    delete[] many;
    EXPECT_EQ(MemDevLiveBlocks(), before);
}

TEST(Mem, SystemStatus) {
    MemSystemStatus status{};
    MemGetSystemStatus(&status);
    EXPECT_GT(status.totalPhysMb, 0u);
    EXPECT_LE(status.availPhysMb, status.totalPhysMb);
    EXPECT_LE(status.memoryLoadPercent, 100u);
}
