/*
 * Exercises process-level helpers: the filter for stray breakpoints, the stack guard that follows
 * an overflow, rings of linked records and the process lock. The filter and the guard are first
 * driven through tables of made-up addresses with worked answers, then run once for real, on a
 * live breakpoint and on a new thread's stack. The ring and lock cases build their structures
 * locally and read the fields directly after each call.
 */
#include "Os/OsException.h"
#include "Os/OsLock.h"
#include "Os/OsRingList.h"
#include "Support/TestAssert.h"

#include <thread>

namespace {
constexpr uint32_t BREAKPOINT = 0x80000003, ACCESS_VIOLATION = 0xC0000005, STACK_OVERFLOW = 0xC00000FD;
constexpr int EXECUTE_HANDLER = 1, CONTINUE_EXECUTION = -1;

// Volatile keeps both stores around the breakpoint, so a final 2 proves that execution resumed
// after it, while 1 would mean it stopped there.
volatile int g_after = 0;
void StrayBreakpoint() {
    g_after = 1;
    __asm__ __volatile__("int3");
    g_after = 2;
}
} // namespace

TEST(OsException, BreakpointFilter) {
    const uint8_t padding[] = {0xCC, 0xC3};
    const uint8_t padding2[] = {0xCC, 0xCC};
    const uint8_t inCode[] = {0x90, 0xCC, 0x90};
    struct Case {
        uint32_t code;
        const void * address;
        int answer;
        uintptr_t ip;
    };
    const auto at = [](const void * p, int by) { return reinterpret_cast<uintptr_t>(p) + by; };
    // The byte after 0xCC decides the answer: followed by 0xC3 or another 0xCC it goes to the
    // handler with ip left on the breakpoint, followed by 0x90 it continues one byte further. An
    // address that can't be read is stepped over too, 16 becoming 17.
    const Case cases[] = {
        {ACCESS_VIOLATION, inCode + 1, EXECUTE_HANDLER, at(inCode, 1)},
        {BREAKPOINT, padding, EXECUTE_HANDLER, at(padding, 0)},
        {BREAKPOINT, padding2, EXECUTE_HANDLER, at(padding2, 0)},
        {BREAKPOINT, inCode + 1, CONTINUE_EXECUTION, at(inCode, 2)},
        {BREAKPOINT, reinterpret_cast<const void *>(16), CONTINUE_EXECUTION, 17},  // unreadable
    };
    for (const Case & c : cases) {
        // Starting from 0 shows that the filter also writes ip for the EXECUTE_HANDLER rows, where
        // the address stays as it was.
        uintptr_t ip = 0;
        EXPECT_EQ(OsBreakpointFilterForTest(c.code, c.address, &ip), c.answer) << c.address;
        EXPECT_EQ(ip, c.ip) << c.address;
    }
    // A real stray breakpoint in the middle of code is stepped over.
    OsRunWithBreakpointFilterForTest(StrayBreakpoint);
    EXPECT_EQ(g_after, 2);
}

TEST(OsException, StackGuardBlock) {
    constexpr size_t PAGE = 4096;
    struct Case {
        uintptr_t position, base;
        size_t guarantee;
        bool ok;
        uintptr_t start;
        size_t size;
    };
    // The position is rounded down to its page, 0x100800 to 0x100000, and the block ends there. A
    // guarantee of 3 * PAGE + 1 rounds up to four pages, plus one makes five, so the block starts
    // at 0xFB000. With base 0xFD000 the block at 0xFE000 leaves the bottom page free; with base
    // 0xFE000 it would start on the base and is refused.
    const Case cases[] = {
        {0x100800, 0x0, 0, true, 0x100000 - 2 * PAGE, 2 * PAGE},            // at least two pages
        {0x100800, 0x0, 1, true, 0x100000 - 2 * PAGE, 2 * PAGE},            // one page plus one
        {0x100800, 0x0, 3 * PAGE + 1, true, 0x100000 - 5 * PAGE, 5 * PAGE},  // four pages plus one
        {0x100800, 0x100000 - 3 * PAGE, 0, true, 0x100000 - 2 * PAGE, 2 * PAGE},
        {0x100800, 0x100000 - 2 * PAGE, 0, false, 0, 0},  // would reach the bottom page
        {0x1000, 0x0, 0, false, 0, 0},
    };
    for (const Case & c : cases) {
        uintptr_t start = 0;
        size_t size = 0;
        EXPECT_EQ(OsStackGuardBlock(c.position, c.base, PAGE, c.guarantee, &start, &size), c.ok) << c.position;
        if (c.ok) {
            EXPECT_EQ(start, c.start);
            EXPECT_EQ(size, c.size);
        }
    }
    EXPECT_FALSE(OsResetStackGuard(ACCESS_VIOLATION));
    // On a thread's stack with room below: the block is committed and guarded.
    bool reset = false;
    // The lambda writes reset from the other thread, so join() has to come before the value is
    // read.
    std::thread([&] { reset = OsResetStackGuard(STACK_OVERFLOW); }).join();
    EXPECT_TRUE(reset);
}

TEST(OsRingList, ClearAndSetOwner) {
    RingLink head, a, b;
    head = {&b, &a, nullptr};
    a = {&head, &b, nullptr};
    b = {&a, &head, nullptr};
    int owner = 0;
    RingListSetOwner(&head, &owner);
    EXPECT_EQ(head.owner, &owner);
    EXPECT_EQ(a.owner, &owner);
    EXPECT_EQ(b.owner, &owner);
    RingListClear(&head);
    for (RingLink * link : {&head, &a, &b}) {
        EXPECT_EQ(link->next, link);
        EXPECT_EQ(link->prev, link);
        EXPECT_EQ(link->owner, nullptr);
    }
    // Clearing made each link its own neighbour, so a walk from head no longer reaches a, whose
    // owner stays null.
    RingListSetOwner(&head, &owner);  // an empty ring: only the head
    EXPECT_EQ(head.owner, &owner);
    EXPECT_EQ(a.owner, nullptr);
}

TEST(OsLock, InitAndDestroy) {
    OsLock lock;
    OsLockInit(&lock);
    EXPECT_EQ(lock.waiters, 0u);
    EXPECT_NE(lock.semaphore, nullptr);
    EXPECT_NE(lock.event, nullptr);
    // The waiter is only a number set by hand to provoke the assert; it goes back to 0 so that the
    // real destroy can follow.
    lock.waiters = 1;
    EXPECT_ASSERTS(OsLockDestroy(&lock));
    lock.waiters = 0;
    OsLockDestroy(&lock);
    EXPECT_EQ(lock.semaphore, nullptr);
}

TEST(OsLock, ProcessLockLivesWithItsScope) {
    EXPECT_EQ(OsGetProcessLock(), nullptr);
    {
        COsProcessLock scope;
        OsLock * lock = OsGetProcessLock();
        ASSERT_NE(lock, nullptr);
        EXPECT_NE(lock->semaphore, nullptr);
        EXPECT_NE(lock->event, nullptr);
        EXPECT_ASSERTS(COsProcessLock second);  // one per process
    }
    EXPECT_EQ(OsGetProcessLock(), nullptr);
}
