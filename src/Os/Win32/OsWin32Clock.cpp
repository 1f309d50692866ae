/*
 * Reads the system's millisecond clock and its performance counter; a failed counter query leaves
 * the caller's output untouched.
 */
#include "Os/OsClock.h"

#include <windows.h>
#include <mmsystem.h>

// Wraps to 0 after about 49.7 days, so compare times by unsigned subtraction.
uint32_t OsClockGetMs() {
    return timeGetTime();
}

bool OsClockGetFrequency(uint64_t * countsPerSecond) {
    LARGE_INTEGER value{};
    if (!QueryPerformanceFrequency(&value) || value.QuadPart <= 0)
        return false;
    *countsPerSecond = uint64_t(value.QuadPart);
    return true;
}

bool OsClockGetCounter(uint64_t * counter) {
    LARGE_INTEGER value{};
    if (!QueryPerformanceCounter(&value))
        return false;
    *counter = uint64_t(value.QuadPart);
    return true;
}
