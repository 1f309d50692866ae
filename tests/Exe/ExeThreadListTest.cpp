/*
 * Runs real threads through ExeThreadCreate and watches what the platform layer keeps about them:
 * their record, their place in the shared list, the counters and the shutdown report. Threads
 * either record what they see of themselves or block on g_release until the test lets them go.
 * Counter and monitor tests first stop the layer's own threads, because leftovers would change the
 * numbers. Walks of the list hold its lock.
 */
#include "Exe/ExeIo.h"
#include "Exe/ExeThreadList.h"
#include "ExeTestSupport.h"
#include "Support/TestAssert.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Filled by the new thread and read by the test only after ExeThreadWaitClose, so it needs no
// lock.
struct Seen {
    std::wstring name;
    uintptr_t param = 0;
    uint32_t id = 0;
    bool listed = false;
};

// Runs on the new thread and reaches its Seen through param. The name is copied as a string, so
// the test does not depend on the record once the thread has ended.
uint32_t RecordSelf(ExeThreadRec * thread) {
    auto seen = reinterpret_cast<Seen *>(thread->param);
    seen->name = thread->name;
    seen->param = thread->param;
    seen->id = thread->id;
    // Other threads may join or leave the list during the walk, so the lock is held until the
    // function returns.
    COsLock lock(ExeThreadListLock());
    for (ExeThreadRec * t = ExeThreadListGet().Head(); t; t = ExeThreadListGet().Next(t))
        seen->listed |= t == thread;
    return 0;
}

bool IsListed(const std::wstring & name) {
    COsLock lock(ExeThreadListLock());
    for (ExeThreadRec * t = ExeThreadListGet().Head(); t; t = ExeThreadListGet().Next(t)) {
        if (name == t->name)
            return true;
    }
    return false;
}

// Only one test uses it at a time: each creates it before its thread starts and closes it after
// that thread has been joined.
OsHandle g_release;

// Stops every thread the platform layer started, so counters change only by a test's own.
void StopPlatformThreads() {
    NotifyProc();
    ASSERT_EQ(ExeIoGetCounter(EXE_IO_THREADS_RUNNING), 0u);
}

uint32_t WaitForRelease(ExeThreadRec *) {
    OsEventWait(g_release, OS_WAIT_INFINITE);
    return 0;
}

} // namespace

TEST(ExeThread, NamesAreCutTo15Characters) {
    const struct { const wchar_t * name; const wchar_t * kept; } cases[] = {
        {L"W9xWorker", L"W9xWorker"},
        {L"", L""},
        {L"ABCDEFGHIJKLMNO", L"ABCDEFGHIJKLMNO"},
        {L"ABCDEFGHIJKLMNOP", L"ABCDEFGHIJKLMNO"},
        {L"ABCDEFGHIJKLMNOPQRSTUVWXYZ", L"ABCDEFGHIJKLMNO"},
    };
    for (const auto & c : cases) {
        Seen seen;
        // Waiting here is required: the thread writes into the local Seen, which goes away at the
        // end of this pass.
        ExeThreadWaitClose(ExeThreadCreate(RecordSelf, reinterpret_cast<uintptr_t>(&seen), c.name));
        EXPECT_EQ(seen.name, c.kept) << "name " << testing::PrintToString(std::wstring(c.name));
        EXPECT_EQ(seen.param, reinterpret_cast<uintptr_t>(&seen));
        // The id is already filled in when the thread's own function starts.
        EXPECT_NE(seen.id, UINT32_MAX);
        EXPECT_TRUE(seen.listed);
    }
}

TEST(ExeThread, CountersAndListFollowTheThread) {
    StopPlatformThreads();
    g_release = OsEventCreate(true, false);
    const uint32_t started = ExeIoGetCounter(EXE_IO_THREADS_STARTED);
    OsHandle thread = ExeThreadCreate(WaitForRelease, 0, L"TestWaiter");
    // The running count is polled because the new thread may not have been counted yet when
    // ExeThreadCreate returns.
    EXPECT_TRUE(ExeTestWaitFor([&] { return ExeIoGetCounter(EXE_IO_THREADS_RUNNING) == 1; }));
    EXPECT_EQ(ExeIoGetCounter(EXE_IO_THREADS_STARTED), started + 1);
    EXPECT_TRUE(IsListed(L"TestWaiter"));

    OsEventSet(g_release);
    ExeThreadWaitClose(thread);
    // Once the wait has returned, the count has dropped and the list entry is gone, so neither
    // needs polling. The started counter stays where it was.
    EXPECT_EQ(ExeIoGetCounter(EXE_IO_THREADS_RUNNING), 0u);
    EXPECT_EQ(ExeIoGetCounter(EXE_IO_THREADS_STARTED), started + 1);
    EXPECT_FALSE(IsListed(L"TestWaiter"));
    OsHandleClose(g_release);
}

TEST(ExeThread, CountersOutOfRangeAssert) {
    // The last valid index is one below EXE_IO_COUNTER_COUNT; the count itself already asserts.
    EXPECT_EQ(ExeIoGetCounter(EXE_IO_COUNTER_COUNT - 1), ExeIoGetCounter(16));
    EXPECT_ASSERTS(ExeIoGetCounter(EXE_IO_COUNTER_COUNT));
}

TEST(ExeThreadMonitor, StopReportsNamedThreadsThatNeverEnd) {
    // Everything the program started stops first, so only this test's thread is left.
    ExeThreadMonitorSetShutdownLimitForTest(30);
    StopPlatformThreads();
    {
        // A control run with no thread left over: the monitor must not report itself. The
        // collector clears the shared lines when built, so each block counts only its own.
        CExeLogCollector log;
        ExeThreadMonitorStart(EXE_MONITOR_KEY_REPORTS, 0);
        ExeThreadMonitorStop(EXE_WAIT_FOREVER);
        EXPECT_EQ(log.Count(L"Deadlock on shutdown"), 0u);
    }

    // The routine report goes to the crash log in the data folder.
    wchar_t folder[EXE_PATH_CHARS];
    ExeGetDataFolder(EXE_PATH_CHARS, folder);
    const std::filesystem::path crashLog = std::filesystem::path(folder) / "Tallomer.log";
    std::filesystem::create_directories(folder);
    // An old log could already hold the expected text, so it is removed before the run.
    std::filesystem::remove(crashLog);

    g_release = OsEventCreate(true, false);
    // Still blocked when the monitor stops, which makes it the one thread to be reported.
    OsHandle thread = ExeThreadCreate(WaitForRelease, 0, L"NeverEnds");
    {
        CExeLogCollector log;
        ExeThreadMonitorStart(EXE_MONITOR_KEY_REPORTS, 0);
        ExeThreadMonitorStop(EXE_WAIT_FOREVER);
        EXPECT_EQ(log.Count(L"Deadlock on shutdown"), 1u);
    }
    std::stringstream report;
    // Opened in binary so that the \r\n looked for below is not translated on reading.
    report << std::ifstream(crashLog, std::ios::binary).rdbuf();
    EXPECT_NE(report.str().find("Check Deadlock\r\n"), std::string::npos);
    EXPECT_NE(report.str().find("*--> NeverEndsThread 0x"), std::string::npos);
    // The routine report lists the thread but must not carry this marker.
    EXPECT_EQ(report.str().find("THIS ONE IS DEADLOCKED"), std::string::npos);
    std::filesystem::remove(crashLog);
    // Let go only after the report has been checked; the thread must end before its event is
    // closed.
    OsEventSet(g_release);
    ExeThreadWaitClose(thread);
    OsHandleClose(g_release);
    ExeThreadMonitorSetShutdownLimitForTest(10000);
}
