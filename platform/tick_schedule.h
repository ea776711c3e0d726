#pragma once
// The schedule a repeating timer keeps from its start: ticks at origin + k * period, k = 1, 2, ...
#include <chrono>

namespace platform {

// How long from now until the first tick still ahead, `sinceOrigin` after the schedule began: a
// whole period right on a tick, never zero, never more than one period.
constexpr std::chrono::nanoseconds UntilNextTick(std::chrono::nanoseconds sinceOrigin, std::chrono::nanoseconds period) {
    if (sinceOrigin < std::chrono::nanoseconds::zero()) sinceOrigin = std::chrono::nanoseconds::zero();
    const auto ticksBehind = sinceOrigin / period;
    return (ticksBehind + 1) * period - sinceOrigin;
}

}  // namespace platform
