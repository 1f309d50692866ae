/*
 * Derives the record's processor fields from CPUID, whose leaf 0 tells how far the later questions
 * may go. Feature bits are only ever added, so the caller must hand over a zeroed record.
 */
#include "Base/rtl/Mem.h"
#include "Os/OsSysInfoProbe.h"

namespace IOsSysInfoCpu {
enum Register { EAX, EBX, ECX, EDX };

struct Feature {
    uint16_t bit;
    Register reg;  // of leaf 1
    unsigned index;
};

constexpr Feature FEATURES[] = {
    {OS_CPU_CMOV, EDX, 15}, {OS_CPU_EST, ECX, 7},   {OS_CPU_HT, EDX, 28},   {OS_CPU_MMX, EDX, 23},
    {OS_CPU_PSN, EDX, 18},  {OS_CPU_SSE, EDX, 25},  {OS_CPU_SSE2, EDX, 26}, {OS_CPU_SSE3, ECX, 0},
    {OS_CPU_TSC, EDX, 4},
};

// Leaf 0x80000000 reports the highest extended leaf, so 0x80000001 is asked only where it exists;
// bit 31 of its EDX is the flag.
bool Has3dNow(const OsSysInfoSources & sources) {
    uint32_t r[4];
    return sources.cpuid(0x80000000, r) && r[EAX] >= 0x80000001 && sources.cpuid(0x80000001, r) &&
           (r[EDX] >> 31) != 0;
}
} // namespace IOsSysInfoCpu

void OsFillProcessorInfo(OsSystemInfoRecord * record, const OsSysInfoSources & sources) {
    using namespace IOsSysInfoCpu;
    record->processors = uint8_t(sources.processorCount());
    uint32_t r[4];
    if (!sources.cpuid(0, r))
        return;  // no CPUID instruction: nothing is known
    const uint32_t maxLeaf = r[EAX];
    // CPUID spells the vendor in the order EBX, EDX, ECX.
    MemCopy(record->vendor, &r[EBX], 4);
    MemCopy(record->vendor + 4, &r[EDX], 4);
    MemCopy(record->vendor + 8, &r[ECX], 4);
    if (MemCompare(record->vendor, "AuthenticAMD", 12) == 0 && Has3dNow(sources))
        record->features |= OS_CPU_3DNOW;
    if (maxLeaf < 1 || !sources.cpuid(1, r))
        return;
    // Drops the extended family and model: 0x306A9 is stored as 0x6A9.
    record->signature = uint16_t(r[EAX] & 0xFFF);
    for (const Feature & feature : FEATURES) {
        if ((r[feature.reg] >> feature.index) & 1)
            record->features |= feature.bit;
    }
}
