#pragma once
// The seed of the face generator, built from the local clock.
#include <cstdint>
#include <functional>

#include "platform/clock.h"

using ClockReader = std::function<int(platform::CalendarField)>;

// Day of the week, month, year, hour, minute and second, each from its own reading of the clock and
// written as plain decimal digits, joined without separator and read back as a number: its low 32 bits.
std::int32_t ClockSeed();
// The same from another clock, for checking dates that cannot be waited for.
std::int32_t ClockSeedFrom(const ClockReader& read);
