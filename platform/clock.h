#pragma once
// The local wall clock, read one calendar field at a time.
#include <cstdint>

namespace platform {

enum class CalendarField { DayOfWeek, Month, Year, Hour, Minute, Second };

// Reads the local date and time (daylight saving included) and returns one field: day of the week
// 0 (Sunday) to 6, month 1 to 12, four-digit year, hour 0 to 23, minute and second 0 to 59.
// Every field reads 0 only if the clock cannot be read at all.
int ReadLocalClock(CalendarField field);

// One field of a given moment in the local time zone, the moment counted in seconds since
// 1970-01-01 00:00:00 UTC in 64 bits, so dates after January 2038 read as they are. This is how
// ReadLocalClock turns the clock's reading into fields. 0 if the moment has no calendar date.
int LocalClockField(std::int64_t secondsSince1970, CalendarField field);

}  // namespace platform
