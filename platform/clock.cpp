#include "platform/clock.h"

#include <ctime>
#include <limits>

namespace platform {

// The clock is read as a 64-bit count of seconds: a 32-bit count stops at 2038-01-19 03:14:07 UTC,
// after which every field would read 0 and every seed would be the same.
static_assert(std::numeric_limits<std::time_t>::digits >= 63, "std::time_t must count seconds in 64 bits");

int LocalClockField(std::int64_t secondsSince1970, CalendarField field) {
    const auto moment = static_cast<std::time_t>(secondsSince1970);
    // localtime_r alone keeps the time zone it first saw; tzset follows a change of zone like
    // the desktop's own clock does.
    tzset();
    std::tm fields{};
    if (localtime_r(&moment, &fields) == nullptr) return 0;
    switch (field) {
        case CalendarField::DayOfWeek: return fields.tm_wday;
        case CalendarField::Month: return fields.tm_mon + 1;
        case CalendarField::Year:
            if (fields.tm_year > std::numeric_limits<int>::max() - 1900) return 0;
            return fields.tm_year + 1900;
        case CalendarField::Hour: return fields.tm_hour;
        case CalendarField::Minute: return fields.tm_min;
        case CalendarField::Second: return fields.tm_sec;
    }
    return 0;
}

int ReadLocalClock(CalendarField field) {
    const std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1)) return 0;
    return LocalClockField(now, field);
}

}  // namespace platform
