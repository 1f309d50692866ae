// Calendar texts and weekly rotations; local dates against Python's zoneinfo through
// tools/calendar_check.py.
#include "Base/rtl/Time.h"
#include "Const/ConstTime.h"
#include "ConstTestWords.h"
#include "Support/TestAssert.h"
#include "Support/TestCaseFile.h"
#include "Support/TestContext.h"
#include "Text/Text.h"

#include <string>
#include <vector>

namespace {

// Checks the time and calendar texts by building the expected encoded text with TextEncodeIdParams
// and comparing both as vectors of words, which Copy makes. Parameters go in as pairs of a marker
// and a value, ended by a 0. Most tests use fixed UTC times or plain numbers, so the time zone of
// the machine has no say; the rotation test sets a thread clock and moves it by hand. The last
// test reads file times with their local dates from a case file and needs the time zone its script
// chose.
const auto Copy = ConstTestWords;

// A file-time unit is 100 nanoseconds, so 600,000,000 of them make 60 seconds.
constexpr uint64_t MINUTE = 600000000ull;  // in file-time units

// Days count from TIME_EPOCH_FILETIME. The cast makes the sum 64 bits wide before it is scaled:
// day 161 at 14:59 is 161 * 1440 + 899 = 232,739 minutes.
uint64_t UtcMinute(uint32_t days, uint32_t hour, uint32_t minute) {
    return TIME_EPOCH_FILETIME + (uint64_t(days) * 1440 + hour * 60 + minute) * MINUTE;
}

class ConstTime : public testing::Test {
    CTestPropContext m_context;
};

// The time of day text: 100275 (or 1634 with flag 2), hour 7, minute 8, marker 12.
Words TimeOfDay(TextId id, const wchar_t * hour, const wchar_t * minute, TextId marker) {
    return Copy(TextEncodeIdParams(id, 7u, hour, 8u, minute, 12u, TextEncodeId(marker), 0u));
}

TEST_F(ConstTime, Durations) {
    // Below one hour the text with only minutes and seconds is used; 3600 is the first value with
    // hours.
    EXPECT_EQ(Copy(ConstTimeFormatDuration(59)), Copy(TextEncodeIdParams(31896, 8u, L"00", 9u, L"59", 0u)));
    EXPECT_EQ(Copy(ConstTimeFormatDuration(3600)),
              Copy(TextEncodeIdParams(31895, 7u, L"01", 8u, L"00", 9u, L"00", 0u)));
    EXPECT_EQ(Copy(ConstTimeFormatDuration(3599)), Copy(TextEncodeIdParams(31896, 8u, L"59", 9u, L"59", 0u)));
    // Hours are not carried into days: 360,062 seconds give 100, 01 and 02.
    EXPECT_EQ(Copy(ConstTimeFormatDuration(360000 + 62)),
              Copy(TextEncodeIdParams(31895, 7u, L"100", 8u, L"01", 9u, L"02", 0u)));
    // The 9 seconds are dropped, and the numbers go in as integers with a unit text each.
    EXPECT_EQ(Copy(ConstTimeFormatHoursMinutes(2 * 3600 + 5 * 60 + 9)),
              Copy(TextEncodeIdParams(59835, 1u, 2u, 10u, TextEncodeId(1638), 2u, 5u, 11u, TextEncodeId(1637), 0u)));
    EXPECT_EQ(Copy(ConstTimeDurationUnitText(6, 3)), Copy(TextEncodeIdParams(1635, 1u, 3u, 10u, TextEncodeId(1642), 0u)));
    // 90 seconds become one minute, the rest being dropped; zero stays in seconds, unit text 1636.
    EXPECT_EQ(Copy(ConstTimeFormatDurationUnit(90)), Copy(TextEncodeIdParams(1635, 1u, 1u, 10u, TextEncodeId(1637), 0u)));
    EXPECT_EQ(Copy(ConstTimeFormatDurationUnit(0)), Copy(TextEncodeIdParams(1635, 1u, 0u, 10u, TextEncodeId(1636), 0u)));
}

TEST_F(ConstTime, TimeOfDay) {
    // Flag 1 keeps 24 hours, flag 4 pads the hour to two digits and flag 2 takes text 1634.
    // Without flag 1, hour 0 reads 12 and hour 13 reads 1. The marker follows the real hour even
    // in 24-hour form: 1632 before noon, 1633 from noon on.
    const struct {
        uint32_t flags;
        uint32_t hour;
        uint32_t minute;
        TextId id;
        const wchar_t * hourText;
        const wchar_t * minuteText;
        TextId marker;
    } cases[] = {
        {0, 0, 5, 100275, L"12", L"05", 1632},  {0, 13, 5, 100275, L"1", L"05", 1633},
        {1, 13, 5, 100275, L"13", L"05", 1633}, {5, 9, 5, 100275, L"09", L"05", 1632},
        {2, 12, 30, 1634, L"12", L"30", 1633},  {6, 23, 59, 1634, L"11", L"59", 1633},
        {0, 11, 0, 100275, L"11", L"00", 1632}, {1, 0, 0, 100275, L"0", L"00", 1632},
    };
    for (const auto & c : cases) {
        const uint64_t fileTime = UtcMinute(100, c.hour, c.minute);
        EXPECT_EQ(Copy(ConstTimeFormatDateTime(c.flags | CONST_TIME_UTC, fileTime)),
                  TimeOfDay(c.id, c.hourText, c.minuteText, c.marker))
            << c.flags << " " << c.hour;
    }
}

TEST_F(ConstTime, NamesAndDates) {
    EXPECT_EQ(ConstGetWeekdayTextId(0, false), 1592u);
    // With true the ids lie one whole table further on: 1592 + 7 + 6 = 1605 for weekdays, 1606 +
    // 12 + 11 = 1629 for months.
    EXPECT_EQ(ConstGetWeekdayTextId(6, true), 1605u);
    EXPECT_EQ(ConstGetMonthTextId(1, false), 1606u);
    EXPECT_EQ(ConstGetMonthTextId(12, true), 1629u);
    EXPECT_EQ(Copy(ConstGetMonthText(3, true)), Copy(TextEncodeId(1620)));
    const OsDateTime date = {2024, 2, 29, 4, 0, 0, 0};
    EXPECT_EQ(Copy(ConstTimeFormatDateParts(date, true)), Copy(TextEncodeIdParams(1630, 2u, 29u, 3u, 2u, 4u, 2024u, 0u)));
    EXPECT_EQ(Copy(ConstTimeFormatDateParts(date, false)), Copy(TextEncodeIdParams(61774, 2u, 29u, 3u, 2u, 4u, 2024u, 0u)));
    CTestAssertCatcher catcher;
    // Months run from 1 to 12 and weekdays from 0 to 6; the values just outside must assert.
    EXPECT_ASSERTS(ConstGetMonthTextId(0, false));
    EXPECT_ASSERTS(ConstGetMonthTextId(13, true));
    EXPECT_ASSERTS(ConstGetWeekdayTextId(7, false));
    EXPECT_ASSERTS(ConstTimeDurationUnitText(7, 1));
    // Flags 1 and 2 together are refused.
    EXPECT_ASSERTS(ConstTimeFormatDateTime(3, UtcMinute(0, 0, 0)));
}

TEST_F(ConstTime, WeeklyRotations) {
    // 2001-06-11 is day 161 of the epoch's year; the weeks turn on Mondays at 15:00 UTC.
    TimeSetThreadClock(1, UtcMinute(161, 14, 59));
    TimeUseThreadClocks();
    EXPECT_EQ(ConstGetWeeklyRotationA(), 12u);
    EXPECT_EQ(ConstGetWeeklyRotationB(), 28u);
    // One minute brings the clock to exactly 15:00, which already belongs to the new week.
    TimeAdvanceThreadClock(60000);
    // A repeats after nine weeks and B after six, so ten weeks show both starting over. The values
    // before the turn, 12 and 28, are the last of each cycle.
    const uint32_t expectedA[] = {130, 25, 24, 131, 129, 23, 132, 128, 12, 130};
    const uint32_t expectedB[] = {9, 14, 92, 6, 30, 28, 9, 14, 92, 6};
    for (uint32_t week = 1; week <= 10; ++week) {
        EXPECT_EQ(ConstGetWeeklyRotationA(), expectedA[week - 1]) << week;
        EXPECT_EQ(ConstGetWeeklyRotationB(), expectedB[week - 1]) << week;
        TimeAdvanceThreadClock(7 * 24 * 3600 * 1000u);
    }
    // Without this, later tests in the same process would go on with the thread clock.
    TimeUseRealClock();
}

// Local dates in the time zone the script gave the process.
TEST(CalendarCases, LocalDatesMatchZoneinfo) {
    const char * path = TestCaseFilePath("OV_CALENDAR_CASES");
    if (!path)
        GTEST_SKIP() << "run through tools/calendar_check.py";
    CTestPropContext context;
    size_t count = 0;
    for (const TestCase & c : TestReadCases(path, {"date"})) {
        ++count;
        const uint64_t fileTime = std::stoull(c[1]);
        std::vector<uint32_t> f;
        for (size_t i = 2; i < 8; ++i)
            f.push_back(uint32_t(std::stoul(c[i])));  // year month day weekday hour minute
        // Weekdays count from 0 but months from 1, hence the - 1: weekday 1 in month 6 gives texts
        // 1593 and 1611.
        EXPECT_EQ(Copy(ConstTimeFormatShortDate(fileTime)),
                  Copy(TextEncodeIdParams(1631, 10u, TextEncodeId(1592 + f[3]), 2u, f[2], 12u,
                                          TextEncodeId(1606 + f[1] - 1), 4u, f[0], 0u)))
            << "case " << count;
        EXPECT_EQ(Copy(ConstTimeFormatDate(false, fileTime)),
                  Copy(TextEncodeIdParams(61774, 2u, f[2], 3u, f[1], 4u, f[0], 0u)))
            << "case " << count;
        const std::wstring hour = (f[4] < 10 ? L"0" : L"") + std::to_wstring(f[4]);
        const std::wstring minute = (f[5] < 10 ? L"0" : L"") + std::to_wstring(f[5]);
        // CONST_TIME_UTC is left out here, so the time is converted to local time.
        EXPECT_EQ(Copy(ConstTimeFormatDateTime(CONST_TIME_24_HOUR | CONST_TIME_TWO_DIGITS, fileTime)),
                  TimeOfDay(100275, hour.c_str(), minute.c_str(), f[4] < 12 ? 1632 : 1633))
            << "case " << count;
        // Copy has taken the words by now, so nothing compared above still needs the text buffers.
        TextRecycleBuffers();
    }
    // An empty or badly cut case file must not pass for a success.
    EXPECT_GT(count, 100u);
}

} // namespace
