// Memory and process-exit services of the operating system.
#pragma once
#include <cstddef>
#include <cstdint>

struct OsMemoryStatus {
    uint64_t totalPhys;
    uint64_t availPhys;
    uint64_t totalPageFile;
    uint64_t availPageFile;
    uint64_t totalVirtual;
    uint64_t availVirtual;
    uint32_t memoryLoad;
};

void OsGetMemoryStatus(OsMemoryStatus * status);
[[noreturn]] void OsExitThread(uint32_t code);
// Ends the process at once, without exit handlers.
[[noreturn]] void OsExitProcessNow(uint32_t code);
