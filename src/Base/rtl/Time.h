// The program's time base: the millisecond clock and file time (each replaceable per
// thread by a substitute clock), calendar seconds since 2001-01-01 00:00 UTC and a
// duration splitter.
#pragma once
#include <cstdint>

// Millisecond clock (wraps; compare with signed differences).
uint32_t TimeGetMs();
uint32_t TimeGetRealMs();
// 100-ns units since 1601-01-01 UTC.
uint64_t TimeGetFileTime();

// The calling thread's substitute clock (an event context's thread clock).
void     TimeSetThreadClock(uint32_t ms, uint64_t fileTime);
uint32_t TimeAdvanceThreadClock(uint32_t ms);
void     TimeUseThreadClocks();
void     TimeUseRealClock();

// Calendar time since the program's epoch, 2001-01-01 00:00 UTC.
constexpr uint64_t TIME_EPOCH_FILETIME = 126227808000000000ull;
uint32_t TimeGetSeconds();
uint32_t TimeGetMinutes();
uint32_t TimeFileTimeToSeconds(uint64_t fileTime);
uint32_t TimeFileTimeToMinutes(uint64_t fileTime);
uint64_t TimeSecondsToFileTime(uint32_t seconds);

enum TimeUnit : uint32_t {
    TIME_UNIT_SECONDS,
    TIME_UNIT_MINUTES,
    TIME_UNIT_HOURS,
    TIME_UNIT_DAYS,
    TIME_UNIT_WEEKS,
    TIME_UNIT_MONTHS,
    TIME_UNIT_YEARS,
};

struct TimeDuration {
    TimeUnit unit;
    uint32_t count;
};

// The largest unit that fits the duration, and how many of it.
void TimeSplitDuration(uint32_t seconds, TimeDuration * out);
