/*
 * Tests the thread, event and last-error wrappers against the real system. Waits with a timeout of
 * 0 only poll, so a test can check that something has not happened without blocking; infinite
 * waits are used only once a thread has been resumed.
 */
#include "Os/OsThread.h"

#include <gtest/gtest.h>

#include <atomic>

TEST(OsThread, SuspendedThreadRunsOnlyAfterResume) {
    // Static because a lambda passed as a plain function pointer cannot capture; it is reset below
    // in case the test is repeated in one process.
    static std::atomic<int> runs;
    runs = 0;
    uint32_t id = 0;
    OsHandle thread = OsThreadCreateSuspended([](void * param) -> uint32_t {
        ++runs;
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(param));
    }, reinterpret_cast<void *>(uintptr_t{7}), &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, OsThreadGetCurrentId());
    EXPECT_FALSE(OsThreadWait(thread, 0));
    EXPECT_EQ(runs, 0);
    OsThreadResume(thread);
    EXPECT_TRUE(OsThreadWait(thread, OS_WAIT_INFINITE));
    EXPECT_EQ(runs, 1);
    OsHandleClose(thread);
}

TEST(OsThread, EventsAutoAndManualReset) {
    OsHandle manual = OsEventCreate(true, true);
    OsHandle automatic = OsEventCreate(false, false);
    ASSERT_TRUE(manual && automatic);
    EXPECT_TRUE(OsEventWait(manual, 0));
    EXPECT_TRUE(OsEventWait(manual, 0));  // stays set
    OsEventReset(manual);
    EXPECT_FALSE(OsEventWait(manual, 0));

    EXPECT_FALSE(OsEventWait(automatic, 0));
    OsEventSet(automatic);
    EXPECT_TRUE(OsEventWait(automatic, 0));
    EXPECT_FALSE(OsEventWait(automatic, 0));  // a wait consumed it

    const OsHandle both[] = {manual, automatic};
    // The manual event was reset and the automatic one consumed by its wait, so neither is
    // signalled.
    EXPECT_EQ(OsWaitAny(both, 2, 0), OS_WAIT_TIMEOUT);
    OsEventSet(automatic);
    // The result is the index in the array, and this wait consumes the automatic event again.
    EXPECT_EQ(OsWaitAny(both, 2, 0), 1u);
    OsEventSet(manual);
    OsEventSet(automatic);
    EXPECT_EQ(OsWaitAny(both, 2, 0), 0u);  // the first signalled one wins
    EXPECT_EQ(OsWaitAny(both, 1, 0), 0u);
    OsHandleClose(manual);
    OsHandleClose(automatic);
}

TEST(OsThread, LastError) {
    OsSetLastError(1234);
    EXPECT_EQ(OsGetLastError(), 1234u);
    OsSetLastError(0);
}

TEST(OsThread, AboveNormalPriorityAndComScope) {
    OsHandle thread = OsThreadCreateSuspended([](void *) -> uint32_t {
        // COM is set up per thread, so the scope has to begin and end inside the thread function.
        const bool com = OsThreadComBegin();
        if (com)
            OsThreadComEnd();
        return com ? 1 : 0;
    }, nullptr, nullptr);
    ASSERT_NE(thread, nullptr);
    OsThreadSetPriorityAboveNormal(thread);
    EXPECT_EQ(OsThreadGetPriority(thread), 1);
    OsThreadResume(thread);
    EXPECT_TRUE(OsThreadWait(thread, OS_WAIT_INFINITE));
    OsHandleClose(thread);
}
