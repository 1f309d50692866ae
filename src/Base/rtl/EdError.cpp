#include "Base/rtl/EdError.h"
#include "Base/rtl/EdReport.h"
#include "Base/rtl/Mem.h"
#include "Exe/ExeThread.h"
#include "Os/OsMemory.h"

#include <atomic>

namespace IEd {

std::atomic<bool> s_crashed{false};
#ifdef OV_DEV
EdAssertHandler s_handler = nullptr;
#endif

constexpr size_t FRESH_STACK_BYTES = 64 * 1024;
constexpr uint32_t DEADLOCK_WAIT_MS = 60000;
// Threads a deadlock report covers, in list order.
constexpr size_t MAX_REPORTED_THREADS = 64;

// One report at a time. A failure inside a report ends the process at once; another
// thread waits until the report is over (only a routine deadlock check returns).
class CReportGuard {
public:
    CReportGuard() {
        uint32_t self = OsCrashCurrentThreadId();
        for (;;) {
            uint32_t owner = 0;
            if (s_owner.compare_exchange_strong(owner, self))
                return;
            if (owner == self)
                OsExitProcessNow(1);
            OsCrashSleep(10);
        }
    }
    ~CReportGuard() { s_owner = 0; }
    CReportGuard(const CReportGuard &) = delete;
    CReportGuard & operator=(const CReportGuard &) = delete;
private:
    static inline std::atomic<uint32_t> s_owner{0};
};

[[noreturn]] void AssertReport(const OsCrashContext * context, const char expression[], const char file[], int line) {
    CReportGuard guard;  // held until the process is gone
    EdReport * report = EdReportBegin();
    ExeThreadMonitorStamp();
    EdReportAssertion(report, expression, file, line);
    OsCrashSymbols * symbols = OsCrashSymInitialize();
    EdReportSystem(report);
    EdReportThread(report, symbols, OsCrashCurrentThread(), L"", context, true);
    EdReportErrorLogs(report);
    EdReportExtraSections(report);
    EdShowReport(report, nullptr, "Assertion", file, line);
    OsCrashSymCleanup(symbols);
    EdReportEnd(report);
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
    CReportGuard guard;
    bool overflow = exception.code == OS_CRASH_STACK_OVERFLOW;
    ExeThreadMonitorStamp();
    EdReport * report = EdReportBegin();
    EdReportHeader(report, "Crash");
    EdReportPrintf(report, "%s: %08x %s\r\n", "Exception", exception.code, "");
    if (exception.code == OS_CRASH_ACCESS_VIOLATION)
        EdReportPrintf(report, "Memory at address %08llx could not be %s\r\n",
                       static_cast<unsigned long long>(exception.accessAddress),
                       exception.accessWrite ? "written" : "read");
    OsCrashSymbols * symbols = OsCrashSymInitialize();
    EdReportSystem(report);
    EdReportThread(report, symbols, OsCrashCurrentThread(), L"", &call->context, !overflow);
    EdReportErrorLogs(report);
    EdReportExtraSections(report);
    EdShowReport(report, call->pointers, "Exception", ED_SOURCE_FILE, ED_EXCEPTION_LINE);
    OsCrashSymCleanup(symbols);
    EdReportEnd(report);
    EdMarkCrashed();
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
    IEd::CrashCall call{pointers, {}, {}};
    OsCrashGetException(pointers, &call.exception, &call.context);
    if (call.exception.code == OS_CRASH_BREAKPOINT) {
        OsCrashSkipBreakpoint(pointers);
        return OS_CRASH_CONTINUE_EXECUTION;
    }
    if (call.exception.code == OS_CRASH_STACK_OVERFLOW)
        OsCrashRunOnFreshStack(IEd::FRESH_STACK_BYTES, IEd::ReportCrash, &call);
    else
        IEd::ReportCrash(&call);
    return OS_CRASH_EXECUTE_HANDLER;
}

void EdReportDeadlock(ExeThreadRec * const threads[], size_t count, ExeThreadRec * deadlocked) {
    {
        IEd::CReportGuard guard;
        EdReport * report = EdReportBegin();
        EdReportHeader(report, "Crash");
        EdReportPrintf(report, "%s\r\n", deadlocked ? "Deadlock" : "Check Deadlock");
        OsCrashSymbols * symbols = OsCrashSymInitialize();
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
            OsCrashAppendFile(report->logPath, report->text, report->length);
            EdReportEnd(report);
            OsCrashSymCleanup(symbols);
            return;
        }
        EdShowReport(report, nullptr, "Deadlock", ED_SOURCE_FILE, ED_DEADLOCK_LINE);
        OsCrashRedirectToFault(deadlocked->handle);
        EdMarkCrashed();
        EdReportEnd(report);
        OsCrashSymCleanup(symbols);
    }
    // The redirected thread reports its own state and ends the process; this is the backstop.
    OsCrashSleep(IEd::DEADLOCK_WAIT_MS);
    OsExitProcessNow(1);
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
