/*
 * Turns file times, broken-down dates and second counts into encoded texts, and picks the current
 * entry of two weekly rotations. The formatters split their input into parts, choose a pattern
 * text by id and pass both to TextEncodeIdParams; weekday, month and unit names go in as nested
 * encoded texts. File times are converted to local time, except where the date-time formatter is
 * asked for UTC. Nothing here keeps state between calls, but the rotations depend on the clock.
 */
#include "Const/ConstTime.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Text/Text.h"

#include <iterator>

namespace IConstTime {

// The weekday and month ids are the first of consecutive runs: weekdays 1592-1598, short weekdays
// 1599-1605, months 1606-1617, short months 1618-1629. The getters only add an offset.
constexpr TextId kWeekdays = 1592;
constexpr TextId kWeekdaysShort = 1599;
constexpr TextId kMonths = 1606;
constexpr TextId kMonthsShort = 1618;
constexpr TextId kDateAlternate = 1630;
constexpr TextId kDate = 61774;
constexpr TextId kShortDate = 1631;
constexpr TextId kMorning = 1632;
constexpr TextId kAfternoon = 1633;
constexpr TextId kTimeAmPm = 1634;
constexpr TextId kTime = 100275;
constexpr TextId kUnitCount = 1635;
constexpr TextId kUnitNames = 1636;  // seconds .. years
constexpr TextId kDurationHours = 31895;
constexpr TextId kDurationMinutes = 31896;
constexpr TextId kHoursMinutes = 59835;
constexpr uint32_t kUnits = 7;

constexpr uint32_t kRotationA[] = {12, 130, 25, 24, 131, 129, 23, 132, 128};
constexpr uint32_t kRotationB[] = {28, 9, 14, 92, 6, 30};
// That is 154 days and 15 hours, so the minutes are counted from 1 January 2001.
constexpr uint32_t kFirstWeek = 222660;  // Monday 2001-06-04 15:00 UTC in minutes since the epoch
constexpr uint32_t kWeekMinutes = 7 * 24 * 60;

// A number as text, at least two digits when `twoDigits`.
struct Number {
    // Holds the ten digits of the largest 32-bit value and the terminator.
    wchar_t text[12];
    Number(uint32_t value, bool twoDigits) {
        StrPrintfW(text, std::size(text), twoDigits ? L"%02u" : L"%u", value);
    }
};

template <size_t N>
uint32_t ThisWeek(const uint32_t (&rotation)[N]) {
    // Whole weeks since the first one, wrapped at the rotation's length. Ten weeks on, A is at
    // entry 1 (130) and B at entry 4 (6). Adding or removing an entry changes the length and
    // thereby shifts the current pick.
    return rotation[(TimeGetMinutes() - kFirstWeek) / kWeekMinutes % N];
}

} // namespace IConstTime

TextId ConstGetWeekdayTextId(uint32_t weekday, bool abbreviated) {
    ASSERT(weekday <= 6);
    return (abbreviated ? IConstTime::kWeekdaysShort : IConstTime::kWeekdays) + weekday;
}

TextId ConstGetMonthTextId(uint32_t month, bool abbreviated) {
    ASSERT(month >= 1 && month <= 12);
    // Months count from 1, so January is the base id itself and December is base + 11.
    return (abbreviated ? IConstTime::kMonthsShort : IConstTime::kMonths) + month - 1;
}

const uint16_t * ConstGetMonthText(uint32_t month, bool abbreviated) {
    return TextEncodeId(ConstGetMonthTextId(month, abbreviated));
}

const uint16_t * ConstTimeFormatShortDate(uint64_t fileTime) {
    OsDateTime date;
    OsTimeFileTimeToLocal(&date, fileTime);
    return TextEncodeIdParams(IConstTime::kShortDate,
                              TEXT_PARAM_TEXT1, TextEncodeId(ConstGetWeekdayTextId(uint32_t(date.dayOfWeek), false)),
                              2u, uint32_t(date.day),
                              TEXT_PARAM_TEXT1 + 2, ConstGetMonthText(uint32_t(date.month), false),
                              4u, uint32_t(date.year), TEXT_PARAM_END);
}

const uint16_t * ConstTimeFormatDate(bool alternate, uint64_t fileTime) {
    OsDateTime date;
    OsTimeFileTimeToLocal(&date, fileTime);
    // Callers that already hold a broken-down date use the parts function directly and skip the
    // conversion to local time.
    return ConstTimeFormatDateParts(date, alternate);
}

const uint16_t * ConstTimeFormatDateParts(const OsDateTime & date, bool alternate) {
    // Both patterns get day, month and year under the same keys, so only the text id differs.
    return TextEncodeIdParams(alternate ? IConstTime::kDateAlternate : IConstTime::kDate, 2u, uint32_t(date.day),
                              3u, uint32_t(date.month), 4u, uint32_t(date.year), TEXT_PARAM_END);
}

const uint16_t * ConstTimeFormatDuration(uint32_t seconds) {
    // 3725 seconds split into 01, 02 and 05. These objects own the character buffers passed below
    // and so must live until the encoding call returns.
    const IConstTime::Number hours(seconds / 3600, true);
    const IConstTime::Number minutes(seconds % 3600 / 60, true);
    const IConstTime::Number secs(seconds % 60, true);
    if (seconds < 3600) {
        // Minutes and seconds keep the keys they have in the hours form; only the hours entry is
        // left out.
        return TextEncodeIdParams(IConstTime::kDurationMinutes, TEXT_PARAM_STR1 + 1, minutes.text,
                                  TEXT_PARAM_STR1 + 2, secs.text, TEXT_PARAM_END);
    }
    return TextEncodeIdParams(IConstTime::kDurationHours, TEXT_PARAM_STR1, hours.text, TEXT_PARAM_STR1 + 1,
                              minutes.text, TEXT_PARAM_STR1 + 2, secs.text, TEXT_PARAM_END);
}

const uint16_t * ConstTimeFormatDurationUnit(uint32_t seconds) {
    TimeDuration duration;
    TimeSplitDuration(seconds, &duration);
    return ConstTimeDurationUnitText(duration.unit, duration.count);
}

const uint16_t * ConstTimeDurationUnitText(uint32_t unit, uint32_t count) {
    // The unit is added to the first unit name's id, so a larger number would name an unrelated
    // text.
    ASSERT(unit < IConstTime::kUnits);
    return TextEncodeIdParams(IConstTime::kUnitCount, TEXT_PARAM_NUM1, count, TEXT_PARAM_TEXT1,
                              TextEncodeId(IConstTime::kUnitNames + unit), TEXT_PARAM_END);
}

// Hours are not wrapped into days and leftover seconds are dropped: 90061 gives 25 hours and 1
// minute.
const uint16_t * ConstTimeFormatHoursMinutes(uint32_t seconds) {
    return TextEncodeIdParams(IConstTime::kHoursMinutes, TEXT_PARAM_NUM1, seconds / 3600, TEXT_PARAM_TEXT1,
                              TextEncodeId(IConstTime::kUnitNames + TIME_UNIT_HOURS), 2u, seconds % 3600 / 60,
                              TEXT_PARAM_TEXT1 + 1, TextEncodeId(IConstTime::kUnitNames + TIME_UNIT_MINUTES),
                              TEXT_PARAM_END);
}

const uint16_t * ConstTimeFormatDateTime(uint32_t flags, uint64_t fileTime) {
    // The two flags exclude each other, but both may be absent: that gives a twelve-hour time
    // without the morning or afternoon marker.
    ASSERT((flags & (CONST_TIME_24_HOUR | CONST_TIME_AM_PM)) != (CONST_TIME_24_HOUR | CONST_TIME_AM_PM));
    OsDateTime date;
    if (flags & CONST_TIME_UTC)
        OsTimeFileTimeToRecord(&date, fileTime);
    else
        OsTimeFileTimeToLocal(&date, fileTime);
    const uint32_t hour24 = uint32_t(date.hour);
    uint32_t hour = hour24;
    // Maps to the twelve-hour clock, where 0 and 12 both show as 12 and 13 shows as 1.
    if (!(flags & CONST_TIME_24_HOUR))
        hour = hour % 12 ? hour % 12 : 12;
    const IConstTime::Number hourText(hour, (flags & CONST_TIME_TWO_DIGITS) != 0);
    const IConstTime::Number minuteText(uint32_t(date.minute), true);
    // Chosen from the unreduced hour, since hour can no longer tell morning from afternoon.
    const uint16_t * marker = TextEncodeId(hour24 < 12 ? IConstTime::kMorning : IConstTime::kAfternoon);
    return TextEncodeIdParams((flags & CONST_TIME_AM_PM) ? IConstTime::kTimeAmPm : IConstTime::kTime,
                              TEXT_PARAM_STR1, hourText.text, TEXT_PARAM_STR1 + 1, minuteText.text,
                              TEXT_PARAM_TEXT1 + 2, marker, TEXT_PARAM_END);
}

uint32_t ConstGetWeeklyRotationA() {
    return IConstTime::ThisWeek(IConstTime::kRotationA);
}

uint32_t ConstGetWeeklyRotationB() {
    return IConstTime::ThisWeek(IConstTime::kRotationB);
}
