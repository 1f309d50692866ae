/*
 * Collects facts about the machine, such as processor count, memory and clock speed. The small
 * readers here stand beside probes defined elsewhere in one constant table, s_sources, which both
 * record functions hand to the shared fill code. OsMeasureCpuSpeed busy-waits for about 100 ms at
 * raised priority.
 */
#include "Exe/ExeTime.h"
#include "Os/OsSysInfo.h"
#include "Os/OsSysInfoProbe.h"

#include <windows.h>

#include <cpuid.h>
#include <x86intrin.h>

namespace IOsSysInfo {
uint32_t ProcessorCount() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

bool Cpuid(uint32_t leaf, uint32_t registers[4]) {
    // 0 when the ID bit of the flags cannot be toggled: no CPUID instruction.
    if (!__get_cpuid_max(0, nullptr))
        return false;
    // The leaf is not compared with the highest supported one, so true says only that CPUID ran.
    __cpuid(leaf, registers[0], registers[1], registers[2], registers[3]);
    return true;
}

uint64_t TotalMemory() {
    MEMORYSTATUS status{};
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    return status.dwTotalPhys;
}

void Adapter(uint32_t * vendor, uint32_t * device, uint32_t * build) {
    OsGetD3d8AdapterInfo(vendor, device, build);
}

// Filled by position, so the order must follow the fields of OsSysInfoSources.
constexpr OsSysInfoSources s_sources = {
    ProcessorCount, Cpuid,        OsMeasureCpuSpeed, OsGetNtVersion,      TotalMemory,    OsIsModemConnected,
    OsProbeDvdDrive, Adapter,     OsGetVideoMemory,  OsGetDirectXVersion, OsGetSoundInfo,
};
} // namespace IOsSysInfo

void OsGetSystemInfo(OsSystemInfoRecord * record) {
    OsFillSystemInfo(record, IOsSysInfo::s_sources);
}

void OsGetProcessorInfo(OsSystemInfoRecord * record) {
    OsFillProcessorInfo(record, IOsSysInfo::s_sources);
}

uint32_t OsMeasureCpuSpeed() {
    HANDLE thread = GetCurrentThread();
    HANDLE process = GetCurrentProcess();
    const int threadPriority = GetThreadPriority(thread);
    const DWORD processClass = GetPriorityClass(process);
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    SetPriorityClass(process, REALTIME_PRIORITY_CLASS);

    // Start on a tick of the millisecond clock.
    const uint32_t before = ExeTimeGetMs();
    uint32_t start;
    while ((start = ExeTimeGetMs()) == before) {
    }
    const uint64_t counterStart = __rdtsc();
    uint32_t elapsed;
    // Unsigned subtraction keeps the span right even when the millisecond clock wraps.
    while ((elapsed = ExeTimeGetMs() - start) < 100) {
    }
    const uint64_t counterEnd = __rdtsc();

    SetPriorityClass(process, processClass);
    SetThreadPriority(thread, threadPriority);
    // Cycles per millisecond divided by 1000 give MHz: 299,990,000 cycles in 100 ms plus 10,000,
    // divided by 100,000, is 3000.
    return uint32_t((counterEnd - counterStart + 100ull * elapsed) / (1000ull * elapsed));
}
