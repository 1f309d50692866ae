/*
 * Reads the performance counter and the system clock, and converts between 64-bit file times and
 * date records. File times count 100-ns units since 1601 in UTC; they pass through SYSTEMTIME on
 * the way to and from a record. Just OsTimeFileTimeToLocal applies a time zone.
 */
#include "Os/OsTime.h"
#include "Base/rtl/EdError.h"

#include <windows.h>

namespace IOsTime {

// The frequency is fixed while the system runs, so it is asked for once.
uint64_t Frequency() {
    static const uint64_t s_frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return uint64_t(f.QuadPart);
    }();
    return s_frequency;
}

uint64_t FromFileTime(const FILETIME & ft) {
    return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME ToFileTime(uint64_t value) {
    FILETIME ft;
    ft.dwLowDateTime = DWORD(value);
    ft.dwHighDateTime = DWORD(value >> 32);
    return ft;
}

void FromSystemTime(OsDateTime * record, const SYSTEMTIME & st) {
    record->year = st.wYear;
    record->month = st.wMonth;
    record->day = st.wDay;
    record->dayOfWeek = st.wDayOfWeek;
    record->hour = st.wHour;
    record->minute = st.wMinute;
    record->second = st.wSecond;
}

} // namespace IOsTime

uint64_t OsTimeGetTicks() {
    LARGE_INTEGER counter{};
    if (!QueryPerformanceCounter(&counter))
        FATAL("QueryPerformanceCounter");
    return uint64_t(counter.QuadPart);
}

uint64_t OsTimeTicksToMs(uint64_t ticks) {
    // Multiplying first keeps the precision: 25,000 ticks at 10 MHz give 2 ms, with the fraction
    // dropped.
    return ticks * 1000 / IOsTime::Frequency();
}

// The 32-bit result holds spans up to about 71 minutes.
uint32_t OsTimeTicksToUs(uint64_t ticks) {
    return uint32_t(ticks * 1000000 / IOsTime::Frequency());
}

uint32_t OsTimeGetLocaleFormat() {
    // Zeroed so that a failed query leaves an empty format.
    wchar_t format[80] = {};
    GetLocaleInfoW(0, LOCALE_STIMEFORMAT, format, 80);
    return OsTimeFormatFlags(format);
}

// Takes the record as UTC and returns 0 for an impossible date such as 30 February. The day of the
// week is not passed on, since the conversion ignores it.
uint64_t OsTimeToFileTime(const OsDateTime * record) {
    ASSERT(record);
    SYSTEMTIME st{};
    st.wYear = WORD(record->year);
    st.wMonth = WORD(record->month);
    st.wDay = WORD(record->day);
    st.wHour = WORD(record->hour);
    st.wMinute = WORD(record->minute);
    st.wSecond = WORD(record->second);
    FILETIME ft{};
    if (!SystemTimeToFileTime(&st, &ft))
        return 0;
    return IOsTime::FromFileTime(ft);
}

void OsTimeFileTimeToRecord(OsDateTime * record, uint64_t fileTime) {
    ASSERT(record);
    FILETIME ft = IOsTime::ToFileTime(fileTime);
    // A file time that cannot be converted leaves this zeroed, and so the record.
    SYSTEMTIME st{};
    FileTimeToSystemTime(&ft, &st);
    IOsTime::FromSystemTime(record, st);
}

void OsTimeFileTimeToLocal(OsDateTime * record, uint64_t fileTime) {
    ASSERT(record);
    // The zone's offset on that date: FileTimeToLocalFileTime would apply today's daylight
    // saving to every date.
    FILETIME ft = IOsTime::ToFileTime(fileTime);
    SYSTEMTIME utc{};
    SYSTEMTIME st{};
    FileTimeToSystemTime(&ft, &utc);
    // The rules of that year where the system keeps them (a zone's rules change over the years).
    DYNAMIC_TIME_ZONE_INFORMATION dynamic{};
    TIME_ZONE_INFORMATION zone{};
    const bool yearly = GetDynamicTimeZoneInformation(&dynamic) != TIME_ZONE_ID_INVALID &&
                        GetTimeZoneInformationForYear(utc.wYear, &dynamic, &zone);
    // Null selects the currently active zone, the fallback when the rules for that year cannot be
    // had.
    SystemTimeToTzSpecificLocalTime(yearly ? &zone : nullptr, &utc, &st);
    IOsTime::FromSystemTime(record, st);
}

// The current time in UTC, in the units that the conversions above take.
uint64_t OsTimeGetFileTime() {
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    return IOsTime::FromFileTime(ft);
}
