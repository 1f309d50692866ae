// Children for tools/crash_report_check.sh: each ends its process through the crash
// reporter; the script checks the files they leave in OV_TEST_DATA_FOLDER.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "EdTestSupport.h"

#include <string>

namespace {
volatile uintptr_t g_nowhere = 0;
}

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
