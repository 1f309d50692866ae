#include "Base/rtl/Cpu.h"

#include <cpuid.h>
#include <cstdint>

namespace {

struct Leaf1 {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    bool ok = __get_cpuid(1, &eax, &ebx, &ecx, &edx);
};

// The register state (XCR0 bits) the system saves must cover every bit asked for.
bool SystemSaves(uint32_t bits) {
    if (!(Leaf1{}.ecx & bit_OSXSAVE))
        return false;
    uint32_t xcr0, high;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(high) : "c"(0));
    return (xcr0 & bits) == bits;
}

// Leaf 7's extended features (ebx, ecx); zero where the leaf is missing.
void Leaf7(unsigned * ebx, unsigned * ecx) {
    unsigned eax, edx;
    if (!__get_cpuid_count(7, 0, &eax, ebx, ecx, &edx))
        *ebx = *ecx = 0;
}

constexpr uint32_t XCR0_SSE_AVX = 0x6;
constexpr uint32_t XCR0_AVX512 = 0xE6;  // also the opmask and upper register halves

} // namespace

bool CpuHasSse41() {
    const Leaf1 leaf;
    return leaf.ok && (leaf.ecx & bit_SSE4_1);
}

bool CpuHasPclmul() {
    const Leaf1 leaf;
    return leaf.ok && (leaf.ecx & bit_PCLMUL);
}

bool CpuHasAvx2() {
    const Leaf1 leaf;
    if (!leaf.ok || !(leaf.ecx & bit_AVX) || !SystemSaves(XCR0_SSE_AVX))
        return false;
    unsigned ebx, ecx;
    Leaf7(&ebx, &ecx);
    return ebx & bit_AVX2;
}

bool CpuHasAvx512Clmul() {
    if (!Leaf1{}.ok || !SystemSaves(XCR0_AVX512))
        return false;
    unsigned ebx, ecx;
    Leaf7(&ebx, &ecx);
    return (ebx & bit_AVX512F) && (ecx & bit_VPCLMULQDQ);
}
