/*
 * Reports memory totals and ends the calling thread or the process.
 */
#include "Os/OsMemory.h"

#include <windows.h>

void OsGetMemoryStatus(OsMemoryStatus * status) {
    MEMORYSTATUSEX ms{};
    // The call fails unless the size is set beforehand.
    ms.dwLength = sizeof(ms);
    GlobalMemoryStatusEx(&ms);
    status->totalPhys     = ms.ullTotalPhys;
    status->availPhys     = ms.ullAvailPhys;
    status->totalPageFile = ms.ullTotalPageFile;
    status->availPageFile = ms.ullAvailPageFile;
    status->totalVirtual  = ms.ullTotalVirtual;
    status->availVirtual  = ms.ullAvailVirtual;
    status->memoryLoad    = ms.dwMemoryLoad;
}

void OsExitThread(uint32_t code) {
    ExitThread(code);
}

void OsExitProcessNow(uint32_t code) {
    // Ends the process without running exit handlers or library detach code; ExitProcess is
    // reached only if this fails.
    TerminateProcess(GetCurrentProcess(), code);
    ExitProcess(code);
}
