// Named threads: every long-lived thread starts here and stays listed for
// crash and deadlock reports while it runs.
#pragma once
#include "Base/rtl/List.h"
#include "Exe/ExeThread.h"
#include "Os/OsCritSect.h"
#include "Os/OsThread.h"

#include <cstddef>
#include <cstdint>

// Starts a listed thread; the name is cut to 15 characters. Returns its handle,
// which the caller closes (ExeThreadWaitClose).
OsHandle ExeThreadCreate(ExeThreadProc proc, uintptr_t param, const wchar_t name[]);
// Start routine of every named thread: runs the procedure, then unlists the record.
uint32_t ExeThreadStart(ExeThreadRec * thread);
// Waits for the thread without limit and closes its handle.
void     ExeThreadWaitClose(OsHandle thread);

// The listed threads, for reports: walk them only while holding the lock.
COsCritSect &         ExeThreadListLock();
TList<ExeThreadRec> & ExeThreadListGet();
// Under the lock: reports the listed threads as a routine deadlock check.
void                  ExeThreadListReport();

// Thread monitor. Mode bit 0: the key chord D+L+Alt+Shift+Control writes a report.
enum : uint32_t { EXE_MONITOR_KEY_REPORTS = 1 };
// mode = (mode | set) & ~clear; the first call with set bits starts the monitor thread.
void ExeThreadMonitorStart(uint32_t setBits, uint32_t clearBits);
// Stops the monitor, then waits up to 10 s for named threads to end; threads still
// listed after that are logged and reported as a deadlock on shut-down.
void ExeThreadMonitorStop(uint32_t timeLimitMs);

#ifdef OV_DEV
// Test seam: how long ExeThreadMonitorStop waits for named threads (10,000 ms).
void ExeThreadMonitorSetShutdownLimitForTest(uint32_t ms);
#endif
