#pragma once
// A local clock that stands still at the fields a test sets. A test program that compiles
// fixed_clock.cpp in reads this clock wherever the program reads the local clock: its definition of
// platform::ReadLocalClock takes the place of the real one at link time.
#include <array>

namespace fixed_clock {

// Day of the week, month, year, hour, minute, second: what the clock reads until the next call.
void StopAt(std::array<int, 6> fields);

}  // namespace fixed_clock
