// Dates, times and durations as encoded texts (never the system locale's formats), and the two
// weekly rotations of the message of the day.
#pragma once
#include "Os/OsTime.h"

#include <cstdint>

using TextId = uint32_t;

// Flags of ConstTimeFormatDateTime.
enum : uint32_t {
    CONST_TIME_24_HOUR    = 0x1,
    CONST_TIME_AM_PM      = 0x2,
    CONST_TIME_TWO_DIGITS = 0x4,
    CONST_TIME_UTC        = 0x8,
};

TextId           ConstGetWeekdayTextId(uint32_t weekday, bool abbreviated);  // weekday 0..6, Sunday first
TextId           ConstGetMonthTextId(uint32_t month, bool abbreviated);      // month 1..12
const uint16_t * ConstGetMonthText(uint32_t month, bool abbreviated);

// The local date of a file time with the weekday and month named.
const uint16_t * ConstTimeFormatShortDate(uint64_t fileTime);
const uint16_t * ConstTimeFormatDate(bool alternate, uint64_t fileTime);
const uint16_t * ConstTimeFormatDateParts(const OsDateTime & date, bool alternate);
// h:mm:ss, or mm:ss below an hour.
const uint16_t * ConstTimeFormatDuration(uint32_t seconds);
// A count of the duration's largest unit.
const uint16_t * ConstTimeFormatDurationUnit(uint32_t seconds);
const uint16_t * ConstTimeDurationUnitText(uint32_t unit, uint32_t count);
const uint16_t * ConstTimeFormatHoursMinutes(uint32_t seconds);
// The time of day of a file time (flags above).
const uint16_t * ConstTimeFormatDateTime(uint32_t flags, uint64_t fileTime);

// This week's entries of the rotations; a week begins on Monday at 15:00 UTC.
uint32_t ConstGetWeeklyRotationA();
uint32_t ConstGetWeeklyRotationB();
