// Fatal assertions and crash reports.
#pragma once
#include <cstddef>
#include <cstdint>

struct _EXCEPTION_POINTERS;
struct ExeThreadRec;

// Every module's assertion entry: writes the crash report and ends the process.
[[noreturn]] void EdAssertFail(const char expression[], const char file[], int line);

#define ASSERT(cond) \
    do { if (!(cond)) EdAssertFail("", __FILE_NAME__, __LINE__); } while (0)
#define ASSERTMSG(cond, text) \
    do { if (!(cond)) EdAssertFail((text), __FILE_NAME__, __LINE__); } while (0)
#define FATAL(text) EdAssertFail((text), __FILE_NAME__, __LINE__)

// Reports a processor exception; returns the exception filter's answer.
int EdReportException(_EXCEPTION_POINTERS * pointers);
// Runs once, on the faulting thread, as an exception's report begins (a breakpoint excepted):
// the event system deposits its sections and saves what it can there.
using EdExceptionHook = void (*)();
void EdSetExceptionHook(EdExceptionHook hook);
// Reports the states of the listed threads. With a deadlocked thread the process ends;
// without one (a routine check) the report only goes to the crash log and the call returns.
void EdReportDeadlock(ExeThreadRec * const threads[], size_t count, ExeThreadRec * deadlocked);

// Appends a titled section that every later crash report carries.
void EdWriteSection(const char title[], const char text[]);
// Replaces reporter text 0-9 (buttons and explanations of the report window).
void EdSetText(unsigned index, const char text[]);
const char * EdGetText(unsigned index);
// Marks the process as crashed (quiets the exit path).
void EdMarkCrashed();
bool EdIsCrashed();

#ifdef OV_DEV
// Test seam: when set, a failed assertion calls this instead of reporting.
// A test handler throws, so the failing call unwinds back into the test.
using EdAssertHandler = void (*)(const char expression[], const char file[], int line);
void EdSetAssertHandler(EdAssertHandler handler);
// Test seam: reports are written without the modal report window (so are they when the
// environment variable OV_CRASH_HEADLESS is set to 1).
void EdSetHeadless(bool headless);
#endif
