// Raw readings of the system's millisecond clock and performance counter.
#pragma once
#include <cstdint>

// Milliseconds since the system started, wrapping at 2^32.
uint32_t OsClockGetMs();
// Each returns false when the system offers no performance counter.
bool     OsClockGetFrequency(uint64_t * countsPerSecond);
bool     OsClockGetCounter(uint64_t * counter);
