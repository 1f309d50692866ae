/*
 * Runs one background thread that reports the listed threads on a key chord, and checks at
 * shut-down that the named threads have ended. Starting changes the atomic mode bits and creates
 * the thread only if none is started. Stopping raises a flag, wakes the thread through the event
 * and joins it, then waits for the running-threads counter to reach zero.
 */
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Exe/ExeIo.h"
#include "Exe/ExeThreadList.h"
#include "Os/OsThread.h"

#include <atomic>

namespace IExeMonitor {
constexpr uint32_t WAKE_MS = 5000;
constexpr uint32_t SHUTDOWN_STEP_MS = 10;

std::atomic<uint32_t> s_mode;
std::atomic<bool> s_started;
std::atomic<bool> s_stop;
OsHandle s_event;
OsHandle s_thread;
uint32_t s_shutdownLimitMs = 10000;

uint32_t MonitorProc(void *) {
    for (;;) {
        // The chord is looked at only after a wake-up, so it must be held when the 5-second wait
        // runs out.
        const bool signalled = OsEventWait(s_event, WAKE_MS);
        if (s_stop)
            return 0;
        // The lock keeps threads from starting or ending during a report.
        COsLock lock(ExeThreadListLock());
        if (signalled || ((s_mode & EXE_MONITOR_KEY_REPORTS) && OsThreadDeadlockChordHeld()))
            ExeThreadListReport();
    }
}
} // namespace IExeMonitor

void ExeThreadMonitorStart(uint32_t setBits, uint32_t clearBits) {
    uint32_t mode = IExeMonitor::s_mode;
    // Clearing wins over setting: set 1 with clear 1 leaves bit 0 off. A failed exchange reloads
    // mode, so another thread's change is kept.
    while (!IExeMonitor::s_mode.compare_exchange_weak(mode, (mode | setBits) & ~clearBits)) {
    }
    if (!setBits || IExeMonitor::s_started.exchange(true))
        return;
    IExeMonitor::s_event = OsEventCreate(false, false);
    if (!IExeMonitor::s_event)
        ExeFatalPrintf("CreateEvent %#x", OsGetLastError());
    // Made without ExeThreadCreate, so the monitor is neither listed nor counted among the threads
    // the stop waits for.
    IExeMonitor::s_thread = OsThreadCreateSuspended(IExeMonitor::MonitorProc, nullptr, nullptr);
    if (!IExeMonitor::s_thread)
        ExeFatalPrintf("_beginthreadex %#x", OsGetLastError());
    OsThreadSetPriorityHighest(IExeMonitor::s_thread);
    OsThreadResume(IExeMonitor::s_thread);
}

void ExeThreadMonitorStop(uint32_t timeLimitMs) {
    bool ended = true;
    if (IExeMonitor::s_started) {
        // The flag goes first, so the thread woken by the event finds it set and leaves without
        // reporting.
        IExeMonitor::s_stop = true;
        OsEventSet(IExeMonitor::s_event);
        // A monitor still running after the time limit keeps its handles: it may use them yet.
        ended = OsThreadWait(IExeMonitor::s_thread, timeLimitMs);
        if (ended) {
            OsHandleClose(IExeMonitor::s_thread);
            IExeMonitor::s_thread = nullptr;
            IExeMonitor::s_stop = false;
            IExeMonitor::s_started = false;
        }
    }
    if (ended && IExeMonitor::s_event) {
        OsHandleClose(IExeMonitor::s_event);
        IExeMonitor::s_event = nullptr;
    }

    // At the default limit this makes at most 10000 / 10 = 1000 sleeps.
    for (uint32_t waited = 0; ExeIoGetCounter(EXE_IO_THREADS_RUNNING) != 0 && waited < IExeMonitor::s_shutdownLimitMs;
         waited += IExeMonitor::SHUTDOWN_STEP_MS)
        ExeIoSleep(IExeMonitor::SHUTDOWN_STEP_MS);

    COsLock lock(ExeThreadListLock());
    if (!ExeThreadListGet().Empty()) {
        LogPrintA(LOG_LEVEL_ERROR, "Deadlock on shutdown");
        ExeThreadListReport();
    }
}

#ifdef OV_DEV
void ExeThreadMonitorSetShutdownLimitForTest(uint32_t ms) {
    IExeMonitor::s_shutdownLimitMs = ms;
}
#endif
