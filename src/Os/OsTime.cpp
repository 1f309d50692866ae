/*
 * Turns a time picture into format flags and a packed day and minute into a file time, by
 * arithmetic alone.
 */
#include "Os/OsTime.h"

uint32_t OsTimeFormatFlags(const wchar_t format[]) {
    uint32_t flags = 0;
    bool has24 = false;
    for (const wchar_t * p = format; *p; ++p)
        if (*p == L'H')
            has24 = true;
    // A 24-hour picture ignores any t: "HH:mm tt" yields 1 + 4 = 5, without the AM/PM flag.
    if (has24)
        flags |= OS_TIME_FORMAT_24H;
    else
        for (const wchar_t * p = format; *p; ++p)
            if (*p == L't')
                flags |= OS_TIME_FORMAT_AMPM;
    for (const wchar_t * p = format; p[0] && p[1]; ++p)
        if ((p[0] == L'h' && p[1] == L'h') || (p[0] == L'H' && p[1] == L'H'))
            flags |= OS_TIME_FORMAT_TWO_DIGITS;
    return flags;
}

uint64_t OsTimePackedToFileTime(uint32_t packed) {
    // 109,207 days from 1601-01-01 to 1900-01-01; 600,000,000 intervals of 100 ns per minute.
    uint64_t days = packed & 0xffff;
    uint64_t minute = packed >> 16;
    // Day 0 is 1900-01-01; packed 0x003C0001 means day 1, minute 60, so 01:00 on 1900-01-02.
    return ((days + 109207) * 1440 + minute) * 600000000ull;
}
