// Children for tools/crash_report_check.sh: each ends its process through the crash
// reporter; the script checks the files they leave in OV_TEST_DATA_FOLDER.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "EdTestSupport.h"

#include <cstdio>
#include <string>

namespace {
volatile uintptr_t g_nowhere = 0;
volatile int g_bottom = -1;  // never reached

void ReadNowhere() {
    LogPrintA(LOG_LEVEL_ERROR, "hook read %d", *reinterpret_cast<volatile int *>(g_nowhere));
}

// Each call keeps a page of its own on the stack until the stack is gone.
__attribute__((noinline)) int Recurse(int depth) {
    volatile char page[4096];
    page[depth % sizeof(page)] = char(depth);
    if (depth == g_bottom)
        return 0;
    return Recurse(depth + 1) + page[0];
}
} // namespace

TEST(EdChild, DISABLED_FailsAnAssertion) {
    EdTestDataFolder();
    EdSetHeadless(true);
    LogCapture * startup = LogCaptureOpen(false);
    // More than the capture keeps: the report shows the newest lines.
    std::string pad(500, '.');
    for (int i = 0; i < 6000; ++i)
        LogPrintA(LOG_LEVEL_INFO, "budget line %d %s", i, pad.c_str());
    LogPrintA(LOG_LEVEL_ERROR, "last words");
    EdWriteSection("Game Context", "child context");
    ASSERTMSG(startup == nullptr, "child assertion");
}

TEST(EdChild, DISABLED_ReadsAddressZero) {
    EdTestDataFolder();
    LogCapture * startup = LogCaptureOpen(false);
    LogPrintA(LOG_LEVEL_ERROR, "about to read address zero");
    int value = *reinterpret_cast<volatile int *>(g_nowhere);
    LogPrintA(LOG_LEVEL_ERROR, "read %d", value);
    LogCaptureClose(startup);
}

TEST(EdChild, DISABLED_ReportsADeadlock) {
    EdTestDataFolder();
    CBusyThread spinner(L"Spinner");
    ExeThreadRec * threads[] = {spinner.Record()};
    // The spinner is sent into the fault routine; its own report ends the process.
    EdReportDeadlock(threads, 1, spinner.Record());
}

TEST(EdChild, DISABLED_FaultsWhileReporting) {
    EdTestDataFolder();
    EdSetHeadless(true);
    // A record that cannot be read: the routine check faults half-way through its report.
    ExeThreadRec * threads[] = {reinterpret_cast<ExeThreadRec *>(g_nowhere)};
    EdReportDeadlock(threads, 1, nullptr);
}

TEST(EdChild, DISABLED_HookFaults) {
    EdTestDataFolder();
    EdSetExceptionHook(ReadNowhere);
    LogPrintA(LOG_LEVEL_ERROR, "about to fault with a faulting hook");
    LogPrintA(LOG_LEVEL_ERROR, "read %d", *reinterpret_cast<volatile int *>(g_nowhere));
}

TEST(EdChild, DISABLED_OverflowsTheStack) {
    EdTestDataFolder();
    volatile int marker = 0;
    // The script finds this address inside the dumped stack of the faulting thread.
    std::printf("stack marker %p\n", static_cast<void *>(const_cast<int *>(&marker)));
    std::fflush(stdout);
    marker = Recurse(0);
}
