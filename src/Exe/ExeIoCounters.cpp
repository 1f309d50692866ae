/*
 * Keeps the I/O statistics as atomics, so threads can count without a lock; reads and changes
 * alike go through one accessor that asserts the index.
 */
#include "Base/rtl/EdError.h"
#include "Exe/ExeIo.h"

#include <atomic>

namespace IExeIo {
std::atomic<uint32_t> s_counters[EXE_IO_COUNTER_COUNT];

std::atomic<uint32_t> & Counter(unsigned index) {
    ASSERT(index < EXE_IO_COUNTER_COUNT);
    return s_counters[index];
}
} // namespace IExeIo

uint32_t ExeIoGetCounter(unsigned index) {
    return IExeIo::Counter(index).load();
}

void ExeIoCounterIncrement(unsigned index) {
    ++IExeIo::Counter(index);
}

void ExeIoCounterDecrement(unsigned index) {
    --IExeIo::Counter(index);
}
