/*
 * Runs the diagnostic tests one after another on the test thread, collects their output in one
 * local report and writes it to the log file. The dialog hears about each test before and after it
 * runs. Cancelling works in two ways: the flag is read between tests and between hosts, while the
 * event is handed to the network waits and the started programs. The log is written before the
 * final message is posted, and also after a cancel.
 */
#include "App/Diag.h"
#include "App/DiagExec.h"
#include "App/DiagRun.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Path.h"
#include "Exe/ExeThread.h"
#include "Exe/ExeThreadList.h"
#include "Os/OsDialog.h"
#include "Os/OsExec.h"
#include "Os/OsFileRead.h"
#include "Os/OsFileSave.h"
#include "Os/OsPath.h"
#include "Os/OsTime.h"
#include "Os/OsVersion.h"

#include <memory>
#include <string>
#include <vector>

namespace IDiagTests {

constexpr uint32_t MSG_STATUS = 0x8001;
constexpr uint32_t MSG_STATE = 0x8002;
constexpr uint32_t STATE_FINISHED = 2;
constexpr size_t DXDIAG_MAX_BYTES = 16 * 1024 * 1024;

enum Kind { COMMAND, WEB_PAGE, CONNECT, TRACE, DIRECTX };

struct Test {
    // Must equal the row's position in TESTS: DiagTestName asserts it, and the dialog gets this
    // number with each status.
    unsigned index;
    const char * name;
    Kind kind;
    // Run reads program and arguments for COMMAND rows alone; the other kinds leave them null.
    const char * program;
    const char * arguments;
};

const Test TESTS[DIAG_TEST_COUNT] = {
    {0, "Gathering adapter settings", COMMAND, "ipconfig", "/all"},
    {1, "Detecting network connections", COMMAND, "netstat", "-n"},
    {2, "Discovering external address", WEB_PAGE, nullptr, nullptr},
    {3, "Checking server connectivity", CONNECT, nullptr, nullptr},
    {4, "Tracing network paths", TRACE, nullptr, nullptr},
    {5, "Running DirectX diagnostic", DIRECTX, nullptr, nullptr},
};

const DiagHost CONNECT_HOSTS[] = {DIAG_HOST_DIAG_SERVER, DIAG_HOST_FILE_SERVER, DIAG_HOST_AUTH_SERVER,
                                  DIAG_HOST_PORTAL_GATEWAY};

bool Cancelled(const DiagRunState * state) {
    return state->cancelled.load() != 0;
}

// The trace program and its options for the system.
std::string TraceCommand() {
    OsVersionInfo version{};
    OsGetVersionInfo(&version);
    // Windows 9x and NT 4 get tracert, version 5.0 gets pathping without "-4", and later ones get
    // it with "-4", which forces IPv4. Version 5.1, for example, fails both tests and reaches the
    // last line.
    if (version.platform == OS_PLATFORM_WINDOWS || (version.platform == OS_PLATFORM_NT && version.major < 5))
        return DiagSystemCommand("tracert", "-w 500");
    if (version.platform == OS_PLATFORM_NT && version.major == 5 && version.minor == 0)
        return DiagSystemCommand("pathping", "-w 500 -q 3");
    return DiagSystemCommand("pathping", "-w 500 -q 3 -4");
}

void RunTrace(DiagRunState * state, CDiagReport * report) {
    std::vector<NetAddress> addresses = DiagResolve(state, report, DiagGetHost(DIAG_HOST_TRACE), 80);
    if (addresses.empty())
        return;
    std::string command = TraceCommand();
    // One report per address keeps the parallel outputs apart, and they are joined in address
    // order whichever trace ends first. The threads hold plain pointers to the reports, so each is
    // allocated on its own: growing the vector then does not move it.
    std::vector<std::unique_ptr<CDiagReport>> outputs;
    std::vector<OsHandle> threads;
    for (const NetAddress & address : addresses) {
        wchar_t text[32];
        ExeAddrToString(&address, text, 32, EXE_ADDR_FORMAT_IP);
        outputs.push_back(std::make_unique<CDiagReport>());
        threads.push_back(DiagExecStart((command + " " + DiagAnsi(text)).c_str(), outputs.back().get(),
                                        state->cancelEvent));
    }
    // Every thread must have ended before its output is read below, and before the reports are
    // freed on return.
    for (OsHandle thread : threads)
        ExeThreadWaitClose(thread);
    for (auto & output : outputs)
        report->Append(output->Text());
}

void RunDirectX(DiagRunState * state, CDiagReport * report) {
    wchar_t folder[OS_PATH_CHARS];
    wchar_t file[OS_PATH_CHARS];
    PathGetTempDir(folder, OS_PATH_CHARS);
    if (!OsGetTempFileName(folder, L"OVT", file, OS_PATH_CHARS)) {
        // Taken at once, since the calls that build the message could replace the system's last
        // error.
        uint32_t error = OsGetLastError();
        report->Printf("%s() failed %u\n%s\n", "GetTempFileName", unsigned(error), DiagErrorText(error).c_str());
        return;
    }
    std::string arguments = "/whql:off /t " + DiagAnsi(file);
    DiagExecCapture(DiagSystemCommand("dxdiag", arguments.c_str()).c_str(), report, state->cancelEvent);
    std::vector<uint8_t> bytes;
    if (OsReadWholeFile(file, DXDIAG_MAX_BYTES, &bytes))
        report->Append(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    else
        report->Printf("Error %u: unable to read file %s\n", unsigned(OsGetLastError()), DiagAnsi(file).c_str());
    // Removed whether or not it could be read, and only after the read error has gone into the
    // report.
    OsDeleteFile(file);
}

void Run(DiagRunState * state, CDiagReport * report, const Test & test) {
    switch (test.kind) {
    case COMMAND:
        // One empty argument after the program's own, as "%s %s" makes it.
        DiagExecCapture((DiagSystemCommand(test.program, test.arguments) + " ").c_str(), report, state->cancelEvent);
        break;
    case WEB_PAGE:
        DiagTestWebPage(state, report, DiagGetHost(DIAG_HOST_ADDRESS_ECHO));
        break;
    case CONNECT:
        // Each host starts a lookup and a round of connects of its own. Without the check in the
        // loop, a cancel during the first host would still start a lookup for each of the other
        // three.
        for (DiagHost host : CONNECT_HOSTS) {
            if (Cancelled(state))
                break;
            DiagTestConnect(state, report, DiagGetHost(host));
        }
        break;
    case TRACE:
        RunTrace(state, report);
        break;
    case DIRECTX:
        RunDirectX(state, report);
        break;
    }
}

void WriteLog(const wchar_t path[], const std::string & text) {
    std::string bytes = CDiagReport::ForFile(text);
    // The piece only points into bytes, which must therefore live until the save returns.
    OsFilePiece piece{bytes.data(), bytes.size()};
    OsSaveFile(path, &piece, 1);
}

} // namespace IDiagTests

const char * DiagTestName(unsigned index) {
    ASSERT(index < DIAG_TEST_COUNT && IDiagTests::TESTS[index].index == index);
    return IDiagTests::TESTS[index].name;
}

const char * DiagPostStatus(OsWindow dialog, unsigned index, bool done) {
    const char * name = DiagTestName(index);
    OsDialogPost(dialog, IDiagTests::MSG_STATUS, index, done ? 1 : 0);
    return name;
}

void DiagPostDone(OsWindow dialog, bool cancelled) {
    if (cancelled)
        OsDialogPost(dialog, OS_DIALOG_MSG_APP, 0, 0);
    else
        OsDialogPost(dialog, IDiagTests::MSG_STATE, IDiagTests::STATE_FINISHED, 0);
}

uint32_t DiagTestThread(ExeThreadRec * thread) {
    using namespace IDiagTests;
    // The state belongs to the starter of the thread and must stay valid until DiagPostDone below
    // has read the dialog handle from it.
    auto * state = reinterpret_cast<DiagRunState *>(thread->param);
    CDiagReport report;
    report.Printf("Tallomer diagnostic utility [%u]\n\n", unsigned(AppGetBuild()));
    OsVersionInfo version{};
    OsGetVersionInfo(&version);
    report.Printf("Windows version: %u.%u\nBuild %u\n%s\n\n", unsigned(version.major), unsigned(version.minor),
                  unsigned(version.build), version.servicePack);
    for (const Test & test : TESTS) {
        // Looked at only before a test starts, so a test that is cut short still gets its time
        // line and its second status post.
        if (Cancelled(state))
            break;
        const char * name = DiagPostStatus(state->dialog, test.index, false);
        report.Head(name);
        uint64_t start = OsTimeGetTicks();
        Run(state, &report, test);
        // A test of 1534 ms is written as "1.53".
        report.Printf("Completed in %3.2f seconds\n\n", double(OsTimeTicksToMs(OsTimeGetTicks() - start)) * 0.001);
        DiagPostStatus(state->dialog, test.index, true);
    }
    // Read once, so that the log's result line and the message to the dialog agree even if a
    // cancel arrives between them. A cancel during the last test counts here too, although the
    // loop ended by itself.
    bool cancelled = Cancelled(state);
    report.Head("Result");
    report.Printf("Test %s\n<EOF>\n", cancelled ? "canceled" : "complete");
    WriteLog(state->logPath, report.Text());
    DiagPostDone(state->dialog, cancelled);
    return 0;
}
