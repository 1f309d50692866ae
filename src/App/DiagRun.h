// What the dialog and the test thread of one diagnostic run share.
#pragma once
#include "App/DiagReport.h"
#include "Os/OsStr.h"
#include "Os/OsStrFile.h"
#include "Os/OsThread.h"

#include "Exe/ExeAddr.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct ExeThreadRec;

constexpr unsigned DIAG_TEST_COUNT = 6;
constexpr uint32_t DIAG_WAIT_MS = 10000;       // a network step's limit
constexpr uint32_t DIAG_WAIT_STEP_MS = 1000;   // then, waiting for the cancelled step's end

struct DiagRunState {
    OsWindow dialog;
    OsHandle cancelEvent;   // manual reset
    OsHandle doneEvent;     // automatic: a network step has ended
    std::atomic<uint32_t> cancelled;
    wchar_t logPath[OS_PATH_CHARS];
};

// The test thread "Diag": runs the tests, writes the log and tells the dialog.
uint32_t DiagTestThread(ExeThreadRec * thread);
// The tests' names in table order; a test index that does not match its row is a programming error.
const char * DiagTestName(unsigned index);

// Posts the status of a test to the dialog ("Testing..." or "Complete"); returns its name.
const char * DiagPostStatus(OsWindow dialog, unsigned index, bool done);
// Closes the dialog when cancelled, else shows "&View results".
void DiagPostDone(OsWindow dialog, bool cancelled);

// Waits for the step's end; after DIAG_WAIT_MS or a cancel, calls cancelStep and waits on.
void DiagWaitStep(DiagRunState * state, void (*cancelStep)(void * context), void * context);

// The network tests, each writing into the report.
void DiagTestConnect(DiagRunState * state, CDiagReport * report, const wchar_t host[]);
void DiagTestWebPage(DiagRunState * state, CDiagReport * report, const wchar_t host[]);
// Resolves the host on the port; the addresses, none (and a report line) on failure or cancel.
std::vector<NetAddress> DiagResolve(DiagRunState * state, CDiagReport * report, const wchar_t host[],
                                    uint32_t port);
