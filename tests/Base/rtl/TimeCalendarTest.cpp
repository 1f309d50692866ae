/*
 * Checks the conversions between file times and 32-bit seconds or minutes since the start of 2001,
 * using the system's calendar as the reference. Each date goes to a file time, then to seconds and
 * minutes, and back to a date that must have the same fields. A separate table covers splitting a
 * number of seconds into one unit and a count.
 */
#include "Base/rtl/Time.h"
#include "Os/OsTime.h"
#include "Support/TestAssert.h"

namespace {

// Dates around leap days, the 2000/2100 century rules and the 32-bit minute range.
const OsDateTime DATES[] = {
    {2001, 1, 1, 0, 0, 0, 0},
    {2001, 1, 1, 0, 0, 0, 59},
    {2001, 3, 1, 0, 23, 59, 59},
    {2004, 2, 29, 0, 12, 34, 56},
    {2024, 2, 29, 0, 23, 59, 59},
    {2038, 1, 19, 0, 3, 14, 8},
    {2100, 3, 1, 0, 0, 0, 0},
    {2136, 12, 31, 0, 23, 59, 59},
};

} // namespace

TEST(TimeCalendar, EpochConstants) {
    // File times count 100 ns steps from 1601. The 400 years up to 2001 have 146097 days, which is
    // 12622780800 seconds, times 10000000.
    EXPECT_EQ(TimeSecondsToFileTime(0), 126227808000000000ull);
    EXPECT_EQ(TimeFileTimeToSeconds(126227808000000000ull), 0u);
    EXPECT_EQ(TimeFileTimeToMinutes(126227808000000000ull), 0u);
    OsDateTime epoch = DATES[0];
    EXPECT_EQ(OsTimeToFileTime(&epoch), TIME_EPOCH_FILETIME);
    // Before the epoch nothing wraps around to the far future.
    EXPECT_EQ(TimeFileTimeToSeconds(TIME_EPOCH_FILETIME - 1), 0u);
    EXPECT_EQ(TimeFileTimeToMinutes(TIME_EPOCH_FILETIME - 1), 0u);
}

TEST(TimeCalendar, AgreesWithTheSystemCalendar) {
    OsDateTime epochDate = DATES[0];
    const uint64_t epoch = OsTimeToFileTime(&epochDate);
    for (const OsDateTime & d : DATES) {
        // The table is const and the converter takes a pointer to a modifiable record, so it gets
        // a copy.
        OsDateTime date = d;
        uint64_t ft = OsTimeToFileTime(&date);
        ASSERT_NE(ft, 0u) << d.year;
        uint64_t expected = (ft - epoch) / 10000000;
        EXPECT_EQ(TimeFileTimeToSeconds(ft), expected) << d.year << "-" << d.month;
        EXPECT_EQ(TimeFileTimeToMinutes(ft), expected / 60) << d.year << "-" << d.month;
        // A fraction of a second is dropped.
        EXPECT_EQ(TimeFileTimeToSeconds(ft + 9999999), expected);

        OsDateTime back{};
        // The cast loses nothing for these dates: the last one, at the end of 2136, is second
        // 4291747199, just below the 32-bit limit of 4294967295.
        OsTimeFileTimeToRecord(&back, TimeSecondsToFileTime(uint32_t(expected)));
        EXPECT_EQ(back.year, d.year);
        EXPECT_EQ(back.month, d.month);
        EXPECT_EQ(back.day, d.day);
        EXPECT_EQ(back.hour, d.hour);
        EXPECT_EQ(back.minute, d.minute);
        EXPECT_EQ(back.second, d.second);
    }
}

TEST(TimeCalendar, SplitDuration) {
    struct Case {
        uint32_t seconds;
        TimeUnit unit;
        uint32_t count;
    };
    // Pairs of rows stand on both sides of each unit's length. The largest unit that fits is
    // chosen and the count is rounded down: 31556925 seconds are one short of a year and give 11
    // months of 2629744 seconds.
    const Case cases[] = {
        {0, TIME_UNIT_SECONDS, 0},
        {59, TIME_UNIT_SECONDS, 59},
        {60, TIME_UNIT_MINUTES, 1},
        {3599, TIME_UNIT_MINUTES, 59},
        {3600, TIME_UNIT_HOURS, 1},
        {86399, TIME_UNIT_HOURS, 23},
        {86400, TIME_UNIT_DAYS, 1},
        {604799, TIME_UNIT_DAYS, 6},
        {604800, TIME_UNIT_WEEKS, 1},
        {2629743, TIME_UNIT_WEEKS, 4},
        {2629744, TIME_UNIT_MONTHS, 1},
        {31556925, TIME_UNIT_MONTHS, 11},
        {31556926, TIME_UNIT_YEARS, 1},
        {0xFFFFFFFF, TIME_UNIT_YEARS, 136},
    };
    for (const Case & c : cases) {
        TimeDuration d{};
        TimeSplitDuration(c.seconds, &d);
        EXPECT_EQ(d.unit, c.unit) << c.seconds;
        EXPECT_EQ(d.count, c.count) << c.seconds;
    }
}
