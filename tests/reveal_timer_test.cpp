// The reveal timer's schedule: ticks every period from its start, and a timer woken between rolls
// ticks next on the first tick of that schedule still ahead, never later.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/tick_schedule.h"

namespace {

using namespace std::chrono_literals;
using platform::UntilNextTick;

TEST(RevealTimerSchedule, TheNextTickIsTheFirstOneStillAhead) {
    struct Case {
        std::chrono::nanoseconds sinceStart;
        std::chrono::nanoseconds untilNext;
    };
    const Case cases[] = {
        {0ms, 300ms},          // just started: one period
        {1ms, 299ms},          //
        {299ms, 1ms},          // the first tick is at hand
        {300ms, 300ms},        // right on a tick: that one is taken, the next is a period away
        {301ms, 299ms},        //
        {450ms, 150ms},        // half-way between ticks
        {3h + 100ms, 200ms},   // long after the start, the phase is the same
        {-5ms, 300ms},         // a clock read before the start counts as the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "since the start " << c.sinceStart.count() << " ns");
        EXPECT_EQ(UntilNextTick(c.sinceStart, 300ms), c.untilNext);
    }
}

TEST(RevealTimerSchedule, AWokenTimerTicksWithinOnePeriodAndOnItsPhase) {
    for (auto since = 0ms; since < 2000ms; since += 7ms) {
        const auto wait = UntilNextTick(since, 300ms);
        EXPECT_GT(wait, 0ms);
        EXPECT_LE(wait, 300ms);
        EXPECT_EQ((since + wait) % 300ms, 0ms) << "the tick lands on the schedule of the start";
    }
}

}  // namespace
