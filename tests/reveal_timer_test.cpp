// The reveal timer's schedule: ticks every period from its start, and a timer woken between rolls
// ticks next on the first tick of that schedule still ahead, never later.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "platform/events.h"
#include "platform/testing/probe.h"
#include "platform/tick_schedule.h"
#include "platform/windows.h"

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

int TicksWithin(int milliseconds) {
    platform::testing::Pump(milliseconds);
    int ticks = 0;
    for (platform::Event e = platform::testing::FetchEvent(); e.kind != platform::EventKind::None;
         e = platform::testing::FetchEvent()) {
        ticks += e.kind == platform::EventKind::Timer ? 1 : 0;
    }
    return ticks;
}

// Every descriptor taken while the timer is made: the kernel timer cannot be had, and the toolkit's
// own timer stands in for it. The timer still ticks, sleeps and wakes as it should.
TEST(RevealTimer, WithoutAKernelTimerItStillTicksSleepsAndWakes) {
    constexpr int kWindow = 10;
    constexpr int kTimer = 16;
    // A timer made and released while descriptors are plentiful first: the sanitizer's type check
    // wants a pipe of its own the first time it meets a type, and finds none once they are all taken.
    platform::OpenWindow(kWindow, 256, 178, "Tumblora");
    platform::StartWindowTimer(kTimer, kWindow, 300);
    platform::ReleaseWindows();
    platform::OpenWindow(kWindow, 256, 178, "Tumblora");
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit lowered = limit;
    const int lowestFree = open("/dev/null", O_RDONLY);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    lowered.rlim_cur = static_cast<rlim_t>(lowestFree) + 8;
    std::vector<int> taken;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    for (int fd = open("/dev/null", O_RDONLY); fd >= 0; fd = open("/dev/null", O_RDONLY)) taken.push_back(fd);
    platform::StartWindowTimer(kTimer, kWindow, 300);
    for (const int fd : taken) close(fd);
    setrlimit(RLIMIT_NOFILE, &limit);

    EXPECT_GE(TicksWithin(700), 1) << "awake, it ticks";
    platform::SetWindowTimerAwake(kTimer, false);
    TicksWithin(50);
    EXPECT_EQ(TicksWithin(700), 0) << "asleep, it posts nothing";
    platform::SetWindowTimerAwake(kTimer, true);
    EXPECT_GE(TicksWithin(700), 1) << "awake again, it ticks again";
    platform::ReleaseWindows();
}

}  // namespace
