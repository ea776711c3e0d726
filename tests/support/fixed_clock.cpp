/*
 * Serves a calendar set by the test in place of the local clock: StopAt stores six fields, and
 * ReadLocalClock returns the one matching the requested field, or 0 for any other.
 */
#include "fixed_clock.h"

#include <cstddef>

#include "platform/clock.h"

namespace {
std::array<int, 6> Fields{};
}

void fixed_clock::StopAt(std::array<int, 6> fields) { Fields = fields; }

int platform::ReadLocalClock(CalendarField field) {
    switch (field) {
        case CalendarField::DayOfWeek: return Fields[0];
        case CalendarField::Month: return Fields[1];
        case CalendarField::Year: return Fields[2];
        case CalendarField::Hour: return Fields[3];
        case CalendarField::Minute: return Fields[4];
        case CalendarField::Second: return Fields[5];
    }
    return 0;
}
