/*
 * Covers the network diagnostic from its report text up to running external commands. The cases
 * that need a real program start this same test executable again: Child builds a command line
 * selecting one DISABLED_ case, DiagExecCapture runs it, and the parent looks for the child's
 * output and exit code in a CDiagReport. Other cases use paths that do not exist or feed text in
 * directly. Host names, the domain and the command line are shared by the whole process, so the
 * cases that change them pass null afterwards to undo it.
 */
#include "App/Diag.h"
#include "App/DiagExec.h"
#include "App/DiagReport.h"
#include "App/DiagRun.h"
#include "App/MainDev.h"
#include "App/Param.h"
#include "Base/rtl/DnsName.h"
#include "Exe/ExeThreadList.h"
#include "Os/OsCmd.h"
#include "Os/OsPath.h"
#include "Os/OsThread.h"
#include "Support/TestAssert.h"

#include <cstdio>
#include <string>
#include <thread>

namespace {

// This program run as a child, for one of the disabled cases below.
std::string Child(const char test[]) {
    wchar_t own[OS_PATH_CHARS];
    PathGetExeFile(own, OS_PATH_CHARS);
    std::string command = "\"";
    // The quotes keep a path with spaces in one piece, and the filter alone would not run a
    // DISABLED_ case without the first option.
    command.append(DiagAnsi(own)).append("\" --gtest_also_run_disabled_tests --gtest_brief=1 --gtest_filter=DiagChild.");
    return command.append(test);
}

} // namespace

// DISABLED_ keeps this out of a normal run, where _Exit would end the whole test program.
TEST(DiagChild, DISABLED_PrintsWithoutFinalLineFeed) {
    std::printf("first line\nsecond part without end");
    // _Exit need not flush stdio, so without this the buffered text could be lost.
    std::fflush(stdout);
    std::fprintf(stderr, "to the error stream\n");
    std::_Exit(3);
}

// Sleeps forty times as long as CancelEndsTheProgram waits (60000 against 1500), so it cannot
// finish by itself first.
TEST(DiagChild, DISABLED_Sleeps) {
    std::printf("sleeping\n");
    std::fflush(stdout);
    OsSleep(60000);
}

TEST(DiagReport, HeadsAndLineEnds) {
    CDiagReport report;
    report.Printf("Test %s\n", "x");
    report.Head("Result");
    std::string rule(78, '=');
    EXPECT_EQ(report.Text(), "Test x\n\n" + rule + "\n= Result\n" + rule + "\n");
    // The length 8 is given because the text holds a NUL, where a plain literal would end. An
    // existing CR LF stays single, a lone LF gains its CR and the NUL is dropped.
    EXPECT_EQ(CDiagReport::ForFile(std::string("a\r\nb\n\0c\n", 8)), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(CDiagReport::ForFile(""), "");
}

TEST(DiagReport, ReadersAppendWholeLines) {
    CDiagReport report;
    std::string pending;
    // Only "one\n" is complete; "tw" waits in pending until the next call brings "o\n".
    DiagExecTakeLines(pending, "one\ntw", 6, 8192, &report);
    EXPECT_EQ(report.Text(), "one\n");
    DiagExecTakeLines(pending, "o\nthr", 5, 8192, &report);
    EXPECT_EQ(report.Text(), "one\ntwo\n");
    EXPECT_EQ(pending, "thr");
    // A full block goes in as it is.
    DiagExecTakeLines(pending, "ee and more", 11, 11, &report);
    // The 11 characters passed equal the block size of 11, so "thr" and the new text are written
    // without waiting for a line feed.
    EXPECT_EQ(report.Text(), "one\ntwo\nthree and more");
    EXPECT_EQ(pending, "");
}

TEST(Diag, TestNamesInTableOrder) {
    const char * names[] = {"Gathering adapter settings", "Detecting network connections",
                            "Discovering external address", "Checking server connectivity",
                            "Tracing network paths", "Running DirectX diagnostic"};
    for (unsigned i = 0; i < DIAG_TEST_COUNT; ++i)
        EXPECT_STREQ(DiagTestName(i), names[i]);
    // The count is the first index past the table, so it must assert.
    EXPECT_ASSERTS(DiagTestName(DIAG_TEST_COUNT));
    EXPECT_STREQ(DiagGetLogFileName(), L"NetworkDiag.log");
}

TEST(Diag, HostsAreSettings) {
    EXPECT_STREQ(DiagGetHost(DIAG_HOST_DIAG_SERVER), L"diag.example.invalid");
    // The file and auth hosts are put together from this domain, as File1 and auth1 show.
    DnsNameSetDomain(0, L"localhost");
    EXPECT_STREQ(DiagGetHost(DIAG_HOST_FILE_SERVER), L"File1.localhost");
    EXPECT_STREQ(DiagGetHost(DIAG_HOST_AUTH_SERVER), L"auth1.localhost");
    DnsNameSetDomain(0, nullptr);
    DiagSetHost(DIAG_HOST_TRACE, L"127.0.0.1");
    EXPECT_STREQ(DiagGetHost(DIAG_HOST_TRACE), L"127.0.0.1");
    DiagSetHost(DIAG_HOST_TRACE, nullptr);
    EXPECT_STREQ(DiagGetHost(DIAG_HOST_TRACE), L"trace.example.invalid");
}

TEST(Diag, DevelopmentOptionNamesTheHosts) {
    // The list goes by position, and an empty field keeps that host's default, as the diag server
    // shows below.
    OsCmdSetLineForTest(L"Ov.exe -diag -devdiaghosts a.localhost,,f.localhost,,,t.localhost");
    ParamTestReset();
    MainDevReset();
    ParamParse();
    MainDevParse();
    EXPECT_EQ(ParamGetFlag(PARAM_DIAG), 1u);
    EXPECT_STREQ(DiagGetHost(DIAG_HOST_ADDRESS_ECHO), L"a.localhost");
    EXPECT_STREQ(DiagGetHost(DIAG_HOST_DIAG_SERVER), L"diag.example.invalid");
    EXPECT_STREQ(DiagGetHost(DIAG_HOST_FILE_SERVER), L"f.localhost");
    EXPECT_STREQ(DiagGetHost(DIAG_HOST_TRACE), L"t.localhost");
    // The overrides outlast the parse, so each host is reset for later cases.
    for (uint32_t host = 0; host < DIAG_HOST_COUNT; ++host)
        DiagSetHost(DiagHost(host), nullptr);
    OsCmdSetLineForTest(nullptr);
    ParamTestReset();
    MainDevReset();
}

TEST(DiagExec, SystemCommandsByTheirFullPath) {
    std::string command = DiagSystemCommand("netstat", "-n");
    EXPECT_TRUE(command.ends_with("\\system32\\netstat.exe\" -n")) << command;
    EXPECT_EQ(command[0], '"');
    EXPECT_EQ(command[2], ':');  // a drive, never a bare name
}

TEST(DiagExec, CapturesBothStreamsAndTheExitCode) {
    CDiagReport report;
    OsHandle cancel = OsEventCreate(true, false);
    std::string command = Child("DISABLED_PrintsWithoutFinalLineFeed");
    DiagExecCapture(command.c_str(), &report, cancel);
    OsHandleClose(cancel);
    std::string text = report.Text();
    // Only the heading has a fixed place. The rest is searched for, since the child's test
    // framework may print too and the order of two streams is not certain.
    EXPECT_EQ(text.find("*--> " + command + " <--*\n"), 0u) << text;
    // The child writes text-mode line ends.
    EXPECT_NE(text.find("first line\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("second part without end"), std::string::npos) << text;
    EXPECT_NE(text.find("to the error stream\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("'" + command + "' exit code 3\n"), std::string::npos) << text;
}

TEST(DiagExec, CancelEndsTheProgram) {
    CDiagReport report;
    OsHandle cancel = OsEventCreate(true, false);
    // DiagExecCapture blocks this thread, so another one has to set the event.
    std::thread canceller([cancel] {
        OsSleep(1500);
        OsEventSet(cancel);
    });
    std::string command = Child("DISABLED_Sleeps");
    DiagExecCapture(command.c_str(), &report, cancel);
    // Joined before the handle is closed, so the thread cannot set a closed event.
    canceller.join();
    OsHandleClose(cancel);
    std::string text = report.Text();
    // A child that slept to its end would pass and exit with 0, so 1 shows it was ended early.
    EXPECT_NE(text.find("'" + command + "' exit code 1\n"), std::string::npos) << text;
}

TEST(DiagExec, AProgramThatCannotStartIsReported) {
    CDiagReport report;
    OsHandle cancel = OsEventCreate(true, false);
    DiagExecCapture("\"C:\\no\\such\\program.exe\" x", &report, cancel);
    OsHandleClose(cancel);
    std::string text = report.Text();
    EXPECT_EQ(text.find("*--> \"C:\\no\\such\\program.exe\" x <--*\nExec() failed "), 0u) << text;
}

TEST(DiagExec, ExecThreadsWriteTheirOwnReports) {
    CDiagReport first, second;
    OsHandle cancel = OsEventCreate(true, false);
    OsHandle a = DiagExecStart("\"C:\\no\\such\\a.exe\"", &first, cancel);
    OsHandle b = DiagExecStart("\"C:\\no\\such\\b.exe\"", &second, cancel);
    // Both threads must be finished before the reports are read and the event they were given is
    // closed.
    ExeThreadWaitClose(a);
    ExeThreadWaitClose(b);
    OsHandleClose(cancel);
    EXPECT_NE(first.Text().find("a.exe"), std::string::npos);
    EXPECT_EQ(first.Text().find("b.exe"), std::string::npos);
    EXPECT_NE(second.Text().find("b.exe"), std::string::npos);
}

TEST(DiagNet, AnUnresolvableHostGivesOneLine) {
    DiagRunState state{};
    state.cancelEvent = OsEventCreate(true, false);
    state.doneEvent = OsEventCreate(false, false);
    CDiagReport report;
    // The .invalid domain is reserved and never resolves, so the lookup fails on any network.
    DiagTestConnect(&state, &report, L"no-such-host.invalid");
    EXPECT_EQ(report.Text(), "no-such-host.invalid - address lookup failed\n");
    OsHandleClose(state.cancelEvent);
    OsHandleClose(state.doneEvent);
}
