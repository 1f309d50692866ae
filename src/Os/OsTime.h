// High-resolution counter, file times, broken-down dates and the user's time format.
#pragma once
#include <cstdint>

struct OsDateTime {
    int32_t year;
    int32_t month;      // 1-12
    int32_t day;        // 1-31
    int32_t dayOfWeek;  // 0 = Sunday; ignored when converting from the record
    int32_t hour;
    int32_t minute;
    int32_t second;
};
static_assert(sizeof(OsDateTime) == 28);

enum : uint32_t {
    OS_TIME_FORMAT_24H        = 1,
    OS_TIME_FORMAT_AMPM       = 2,
    OS_TIME_FORMAT_TWO_DIGITS = 4,
};

uint64_t OsTimeGetTicks();
uint64_t OsTimeTicksToMs(uint64_t ticks);
uint32_t OsTimeTicksToUs(uint64_t ticks);
uint32_t OsTimeGetLocaleFormat();
// Flags of a time-format picture such as "HH:mm:ss" or "h:mm:ss tt".
uint32_t OsTimeFormatFlags(const wchar_t format[]);
uint64_t OsTimeToFileTime(const OsDateTime * record);
void     OsTimeFileTimeToRecord(OsDateTime * record, uint64_t fileTime);
void     OsTimeFileTimeToLocal(OsDateTime * record, uint64_t fileTime);
uint64_t OsTimePackedToFileTime(uint32_t packed);
// Current time as a file time (UTC).
uint64_t OsTimeGetFileTime();
