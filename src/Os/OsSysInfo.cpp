/*
 * Assembles the machine record by calling the source table's functions in turn and narrowing each
 * answer to its field. The processor facts come before the clock, because the time-stamp bit among
 * them decides whether the clock is measured at all. A probe that cannot run sets its own failure
 * bit, and the rest of the record is still filled.
 */
#include "Base/rtl/Mem.h"
#include "Os/OsSysInfo.h"
#include "Os/OsSysInfoProbe.h"

#include <algorithm>

// Bit 19 is the half megabyte: 1.5 MiB gives 1 + 1 = 2.
uint16_t OsSysInfoMegabytes(uint64_t bytes) {
    // (bytes + 0x80000) >> 20, without overflowing near the top.
    return uint16_t(std::min<uint64_t>((bytes >> 20) + ((bytes >> 19) & 1), 0xFFFF));
}

void OsFillSystemInfo(OsSystemInfoRecord * record, const OsSysInfoSources & sources) {
    MemZero(record, sizeof(*record));
    record->version = OS_SYSTEM_INFO_VERSION;
    record->size = OS_SYSTEM_INFO_SIZE;
    OsFillProcessorInfo(record, sources);
    if (record->features & OS_CPU_TSC)
        record->clockMhz = uint16_t(std::min<uint32_t>(sources.cpuSpeedMhz(), 0xFFFF));
    sources.osVersion(&record->osMajor, &record->osMinor);
    record->memoryMb = OsSysInfoMegabytes(sources.totalMemory());

    uint32_t found = 0;
    if (!sources.modem(&found))
        record->probes |= OS_PROBE_MODEM_FAILED;
    else if (found)
        record->probes |= OS_PROBE_MODEM;
    // Cleared again because a modem answer would otherwise still be there when the DVD probe
    // starts.
    found = 0;
    if (!sources.dvd(&found))
        record->probes |= OS_PROBE_DVD_FAILED;
    else if (found)
        record->probes |= OS_PROBE_DVD;

    sources.adapter(&record->adapterVendor, &record->adapterDevice, &record->driverBuild);
    record->videoMemoryMb = OsSysInfoMegabytes(sources.videoMemory());
    record->direct3d = uint16_t(sources.directXVersion());

    const OsSoundInfo * sound = sources.sound();
    MemCopy(record->soundDevice, sound->device, sizeof(record->soundDevice));
    MemCopy(record->soundVendor, sound->vendor, sizeof(record->soundVendor));
    record->soundCaps = sound->caps;
}
