/*
 * Swaps the calling thread's x87 precision bits by reading, merging and reloading the control
 * word; the returned bits can be passed back to restore them.
 */
#include "Os/OsFpu.h"

namespace IOsFpu {

uint16_t ControlWord() {
    uint16_t word;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
}

} // namespace IOsFpu

uint32_t OsFpuGetPrecision() {
    return IOsFpu::ControlWord() & OS_FPU_PRECISION_MASK;
}

uint32_t OsFpuSetPrecision(uint32_t bits) {
    uint16_t word = IOsFpu::ControlWord();
    uint32_t previous = word & OS_FPU_PRECISION_MASK;
    bits &= OS_FPU_PRECISION_MASK;
    if (bits != previous) {
        // Rounding and exception-mask bits survive: 0x027F with bits 0x300 becomes 0x037F.
        word = uint16_t((word & ~OS_FPU_PRECISION_MASK) | bits);
        __asm__ __volatile__("fldcw %0" : : "m"(word));
    }
    return previous;
}
