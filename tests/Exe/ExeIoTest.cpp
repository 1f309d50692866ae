/*
 * Pins down the small contracts of the ExeIo layer: how system error codes become result classes,
 * how fatal messages are formatted, and what the backend table answers. Failures meant to stop the
 * program are caught as test assertions, and their expression text is compared. The wait ban is
 * kept per thread, so the test that sets it also clears it.
 */
#include "Exe/ExeIo.h"
#include "ExeTestSupport.h"
#include "Os/OsIo.h"
#include "Os/OsThread.h"
#include "Support/TestAssert.h"

#include <string>

TEST(ExeIo, LastErrorsMapToResultClasses) {
    const struct { uint32_t error; uint32_t result; } cases[] = {
        {0, EXE_IO_OK},
        {2, EXE_IO_NOT_FOUND},                                         // file not found
        {3, EXE_IO_BAD_PATH},    {53, EXE_IO_BAD_PATH},   {67, EXE_IO_BAD_PATH},
        {123, EXE_IO_BAD_PATH},  {1231, EXE_IO_BAD_PATH}, {1232, EXE_IO_BAD_PATH},
        {1351, EXE_IO_BAD_PATH},
        {5, EXE_IO_ACCESS_DENIED}, {80, EXE_IO_ACCESS_DENIED}, {183, EXE_IO_ACCESS_DENIED},
        {32, EXE_IO_SHARING},
    };
    CExeLogCollector log;
    for (const auto & c : cases) {
        // The mapping takes no argument and reads the thread's last error, so the code must be set
        // right before each call.
        OsSetLastError(c.error);
        EXPECT_EQ(ExeIoMapLastError(), c.result) << "error " << c.error;
    }
    EXPECT_EQ(log.Count(L"Unexpected Win32 error"), 0u);

    // 0x4d2 is 1234, next to the listed 1231 and 1232 but not one of them: it still yields the
    // bad-path class, and also leaves one log line.
    OsSetLastError(0x4d2);
    EXPECT_EQ(ExeIoMapLastError(), EXE_IO_BAD_PATH);
    EXPECT_EQ(log.Count(L"Unexpected Win32 error [0x4d2]"), 1u);
}

TEST(ExeIo, FatalPrintfFormatsAtMost255Characters) {
    TestAssertion a = TestCatchAssert([] { ExeFatalPrintf("WSA version %#x", 0x202); });
    EXPECT_EQ(a.expression, "WSA version 0x202");
    // 400 characters go in and 255 come out, so a long message is cut rather than overrunning.
    TestAssertion b = TestCatchAssert([] { ExeFatalPrintf("%s", std::string(400, 'x').c_str()); });
    EXPECT_EQ(b.expression, std::string(255, 'x'));
}

TEST(ExeIo, TheTableIsFilledOnce) {
    // The table is already filled by the time the test runs, so even offering the same backend
    // again asserts.
    EXPECT_ASSERTS(ExeIoSetBackend(OsIoBackend()));
    const ExeIoBackend & table = OsIoBackend();
    EXPECT_EQ(TestCatchAssert([&] { table.notImplemented(); }).expression, "Not implemented");
    EXPECT_EQ(TestCatchAssert([&] { table.sockSetNotifyProc(); }).expression, "SocketSetNotifyProc");
    EXPECT_EQ(table.returnsOne(), 1);
    EXPECT_EQ(table.returnsZero(1, 2, 3), 0);
}

TEST(ExeIo, MissingFileFailsCleanly) {
    // Preset to success so that the not-found value can only come from the failed open.
    uint32_t result = EXE_IO_OK;
    EXPECT_EQ(ExeIoFileOpen(L"C:\\any.dat", nullptr, &result, EXE_IO_OPEN_EXISTING, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(result, EXE_IO_NOT_FOUND);
    EXPECT_EQ(ExeIoWaitRequest(0, 0), 1);
}

TEST(ExeIo, WaitingForbiddenIsPerThread) {
    EXPECT_FALSE(ExeIoIsWaitForbidden());
    ExeIoSetWaitForbidden(true);
    // Starts as true, so the false seen after the join must have been read by the other thread.
    bool otherThread = true;
    std::thread([&] { otherThread = ExeIoIsWaitForbidden(); }).join();
    EXPECT_FALSE(otherThread);
    EXPECT_EQ(TestCatchAssert([] { ExeIoAssertCanWait(); }).expression, "AssertCanWait");
    // The ban would otherwise stay on this thread for later tests; the call below must then pass
    // without an assertion.
    ExeIoSetWaitForbidden(false);
    ExeIoAssertCanWait();
}
