// The program's millisecond clock and the high-resolution clock of loop threads.
// Millisecond values wrap: compare them only through signed differences.
#pragma once
#include <cstdint>

// A high-resolution clock that follows the performance counter, stays within
// 100 ms of the millisecond clock and never runs backwards. One per thread.
struct ExeTimeClock {
    uint64_t frequency;    // counter ticks per second
    uint64_t baseCounter;
    uint32_t baseMs;
    uint32_t lastMs;
};

// Chooses the offset that puts the first reading at most 65,535 ms before a wrap
// (signed or unsigned), so every run crosses one early. Asserts when already chosen.
void     ExeTimeInitBias();
// The offset chosen when the system clock reads systemMs; never 0.
uint32_t ExeTimeBiasFor(uint32_t systemMs);
uint32_t ExeTimeGetMs();
// Current UTC time in 100-ns units since 1601.
uint64_t ExeTimeGetFileTime();

void     ExeTimeInitClock(ExeTimeClock * clock);
uint32_t ExeTimeReadClock(ExeTimeClock * clock);
// One reading from a counter value and the millisecond clock's value.
uint32_t ExeTimeAdvanceClock(ExeTimeClock * clock, uint64_t counter, uint32_t realMs);
