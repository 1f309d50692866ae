#include "Base/rtl/EdError.h"
#include "Base/rtl/EdReport.h"
#include "Base/rtl/Mem.h"
#include "Exe/ExeThread.h"
#include "Os/OsMemory.h"

#include <atomic>
#include <cstdio>

namespace IEd {

std::atomic<bool> s_crashed{false};
std::atomic<EdExceptionHook> s_exceptionHook{nullptr};
#ifdef OV_DEV
EdAssertHandler s_handler = nullptr;
#endif

constexpr size_t FRESH_STACK_BYTES = 64 * 1024;
constexpr uint32_t DEADLOCK_WAIT_MS = 60000;
// Threads a deadlock report covers, in list order.
constexpr size_t MAX_REPORTED_THREADS = 64;
// Room for the line that names a reported event.
constexpr size_t EVENT_CHARS = 192;

// A fault or assertion while this thread writes a report ends up here: the report so far
// still goes to the crash log, and the standard error stream says what cut it short.
[[noreturn]] void ReportInterrupted(EdReport * report, const char event[]) {
    const char * outcome = "";
    if (report && report->written) {
        outcome = " after the report went to";
    } else if (report) {
        EdReportHeader(report, "Report Interrupted");
        EdReportPrintf(report, "%s\r\n", event);
        EdReportAppendFile(report);
        outcome = "; the report so far is in";
    }
    char what[EVENT_CHARS + 64];
    std::snprintf(what, sizeof(what), "Crash reporter interrupted by %s%s", event, outcome);
    EdNotice(what, report);
    OsExitProcessNow(1);
}

// One report at a time: waits for its turn, then holds the report being written until it
// goes out of scope. A failure inside a report ends the process with what the report holds
// so far; another thread waits until the report is over (only a routine deadlock check returns).
class CReportGuard {
public:
    // `event` names what is reported, in case it interrupts a report of this thread.
    explicit CReportGuard(const char event[]) {
        uint32_t self = OsCrashCurrentThreadId();
        for (;;) {
            uint32_t owner = 0;
            if (s_owner.compare_exchange_strong(owner, self))
                break;
            // Taken once only: a failure while the interruption is written just ends the process.
            if (owner == self)
                ReportInterrupted(s_report.exchange(nullptr), event);
            OsCrashSleep(10);
        }
        m_report = EdReportBegin();
        s_report = m_report;
    }
    ~CReportGuard() {
        s_report = nullptr;
        EdReportEnd(m_report);
        s_owner = 0;
    }
    CReportGuard(const CReportGuard &) = delete;
    CReportGuard & operator=(const CReportGuard &) = delete;
    EdReport * Report() const { return m_report; }
private:
    EdReport * m_report;
    static inline std::atomic<uint32_t> s_owner{0};
    static inline std::atomic<EdReport *> s_report{nullptr};
};

[[noreturn]] void AssertReport(const OsCrashContext * context, const char expression[], const char file[], int line) {
    char event[EVENT_CHARS];
    std::snprintf(event, sizeof(event), "assertion \"%s\" %s(%d)", expression, file, line);
    CReportGuard guard(event);  // held until the process is gone
    EdReport * report = guard.Report();
    ExeThreadMonitorStamp();
    EdReportAssertion(report, expression, file, line);
    EdReportEcho(report);
    OsCrashSymbols * symbols = OsCrashSymInitialize();
    EdReportSystem(report);
    EdReportThread(report, symbols, OsCrashCurrentThread(), L"", context, true);
    EdReportErrorLogs(report);
    EdReportExtraSections(report);
    EdShowReport(report, nullptr, "Assertion", file, line);
    OsCrashSymCleanup(symbols);
    EdMarkCrashed();
    OsExitProcessNow(1);
}

struct CrashCall {
    _EXCEPTION_POINTERS * pointers;
    OsCrashException exception;
    OsCrashContext context;
};

void ReportCrash(void * argument) {
    auto * call = static_cast<CrashCall *>(argument);
    const OsCrashException & exception = call->exception;
    OsCrashRegisters registers;
    OsCrashGetRegisters(&call->context, &registers);
    char event[EVENT_CHARS];
    std::snprintf(event, sizeof(event), "exception %08x at %p", exception.code, reinterpret_cast<void *>(registers.ip));
    CReportGuard guard(event);
    // Taken before it runs: a fault inside the hook interrupts this report instead of calling
    // the hook again and again until the stack is gone.
    if (EdExceptionHook hook = s_exceptionHook.exchange(nullptr))
        hook();
    EdReport * report = guard.Report();
    bool overflow = exception.code == OS_CRASH_STACK_OVERFLOW;
    ExeThreadMonitorStamp();
    EdReportHeader(report, "Crash");
    EdReportPrintf(report, "%s: %08x %s\r\n", "Exception", exception.code, "");
    if (exception.code == OS_CRASH_ACCESS_VIOLATION)
        EdReportPrintf(report, "Memory at address %08llx could not be %s\r\n",
                       static_cast<unsigned long long>(exception.accessAddress),
                       exception.accessWrite ? "written" : "read");
    EdReportEcho(report);
    OsCrashSymbols * symbols = OsCrashSymInitialize();
    EdReportSystem(report);
    EdReportThread(report, symbols, OsCrashCurrentThread(), L"", &call->context, !overflow);
    EdReportErrorLogs(report);
    EdReportExtraSections(report);
    EdShowReport(report, call->pointers, "Exception", ED_SOURCE_FILE, ED_EXCEPTION_LINE);
    OsCrashSymCleanup(symbols);
    EdMarkCrashed();
}

void ReportException(void * pointers) {
    CrashCall call{static_cast<_EXCEPTION_POINTERS *>(pointers), {}, {}};
    OsCrashGetException(call.pointers, &call.exception, &call.context);
    ReportCrash(&call);
}

} // namespace IEd

void EdAssertFail(const char expression[], const char file[], int line) {
    if (!file)
        file = ED_SOURCE_FILE;
    if (!expression)
        expression = "";
#ifdef OV_DEV
    if (IEd::s_handler)
        IEd::s_handler(expression, file, line);
#endif
    OsCrashContext context;
    OsCrashCaptureCallerContext(&context);
    IEd::AssertReport(&context, expression, file, line);
}

int EdReportException(_EXCEPTION_POINTERS * pointers) {
    const uint32_t code = OsCrashGetCode(pointers);
    if (code == OS_CRASH_BREAKPOINT) {
        OsCrashSkipBreakpoint(pointers);
        return OS_CRASH_CONTINUE_EXECUTION;
    }
    // An exhausted stack has no room for the report's copies: they are made on the fresh one.
    if (code == OS_CRASH_STACK_OVERFLOW)
        OsCrashRunOnFreshStack(IEd::FRESH_STACK_BYTES, IEd::ReportException, pointers);
    else
        IEd::ReportException(pointers);
    return OS_CRASH_EXECUTE_HANDLER;
}

void EdReportDeadlock(ExeThreadRec * const threads[], size_t count, ExeThreadRec * deadlocked) {
    {
        IEd::CReportGuard guard(deadlocked ? "a deadlock report" : "a deadlock check");
        EdReport * report = guard.Report();
        EdReportHeader(report, "Crash");
        EdReportPrintf(report, "%s\r\n", deadlocked ? "Deadlock" : "Check Deadlock");
        if (deadlocked)
            EdReportEcho(report);
        OsCrashSymbols * symbols = OsCrashSymInitialize(true);
        EdReportSystem(report);
        // A listed thread may be the reporting one; it cannot stop itself.
        uint32_t self = OsCrashCurrentThreadId();
        if (count > IEd::MAX_REPORTED_THREADS)
            count = IEd::MAX_REPORTED_THREADS;
        bool suspended[IEd::MAX_REPORTED_THREADS];
        for (size_t i = 0; i < count; ++i)
            suspended[i] = threads[i]->id != self && OsCrashSuspendThread(threads[i]->handle);
        for (size_t i = 0; i < count; ++i) {
            if (!suspended[i])
                continue;
            OsCrashContext context;
            if (!OsCrashGetThreadContext(threads[i]->handle, &context))
                continue;
            if (threads[i] == deadlocked)
                EdReportHeader(report, "THIS ONE IS DEADLOCKED");
            EdReportThread(report, symbols, threads[i]->handle, threads[i]->name, &context, true);
        }
        for (size_t i = 0; i < count; ++i)
            if (suspended[i])
                OsCrashResumeThread(threads[i]->handle);
        if (!deadlocked) {
            EdReportAppendFile(report);
            OsCrashSymCleanup(symbols);
            return;
        }
        EdShowReport(report, nullptr, "Deadlock", ED_SOURCE_FILE, ED_DEADLOCK_LINE);
        OsCrashRedirectToFault(deadlocked->handle);
        EdMarkCrashed();
        OsCrashSymCleanup(symbols);
    }
    // The redirected thread reports its own state and ends the process; this is the backstop.
    OsCrashSleep(IEd::DEADLOCK_WAIT_MS);
    OsExitProcessNow(1);
}

void EdSetExceptionHook(EdExceptionHook hook) {
    IEd::s_exceptionHook = hook;
}

void EdMarkCrashed() {
    MemSuppressLeakReport();
    IEd::s_crashed = true;
}

bool EdIsCrashed() {
    return IEd::s_crashed;
}

#ifdef OV_DEV
void EdSetAssertHandler(EdAssertHandler handler) {
    IEd::s_handler = handler;
}
#endif
