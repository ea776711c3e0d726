#include "chance/clock_seed.h"

#include <string>

#include "input/number_text.h"

std::int32_t ClockSeedFrom(const ClockReader& read) {
    // The day of the week comes first, the year between the month and the hour; the day of the
    // month takes no part. Each field is its own reading of the clock.
    static constexpr platform::CalendarField kFields[] = {
        platform::CalendarField::DayOfWeek, platform::CalendarField::Month,
        platform::CalendarField::Year,      platform::CalendarField::Hour,
        platform::CalendarField::Minute,    platform::CalendarField::Second,
    };
    std::string text;
    for (const platform::CalendarField field : kFields) text += NumberToText(read(field));
    const std::int64_t value = TextToNumber(text);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::int32_t ClockSeed() { return ClockSeedFrom(&platform::ReadLocalClock); }
