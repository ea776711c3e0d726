#include <gtest/gtest.h>

#include "platform/event_queue.h"

namespace {

using platform::Activity;
using platform::Event;
using platform::EventKind;
using platform::EventQueue;

const Event kTick{EventKind::Timer, 16, 10, Activity::None};
const Event kLaunch{EventKind::Widget, 14, 10, Activity::Click};
const Event kChange{EventKind::Widget, 15, 10, Activity::Click};
const Event kClose{EventKind::Close, 10, 10, Activity::None};
const Event kMove{EventKind::Widget, 11, 10, Activity::Move};
const Event kPress{EventKind::Widget, 11, 10, Activity::Press};

TEST(EventQueue, KeepsOrderAndDropsOnlyARepeatOfTheLastWaitingEvent) {
    EventQueue queue;
    EXPECT_TRUE(queue.Push(kTick));
    EXPECT_FALSE(queue.Push(kTick));  // ticks while the program is held up do not pile up
    EXPECT_TRUE(queue.Push(kLaunch));
    EXPECT_TRUE(queue.Push(kTick));  // equal to an earlier one, but not to the last one waiting
    EXPECT_TRUE(queue.Push(kMove));
    EXPECT_TRUE(queue.Push(kPress));  // same widget, other activity
    EXPECT_FALSE(queue.Push(kPress));
    EXPECT_TRUE(queue.Push(kClose));

    for (const Event& expected : {kTick, kLaunch, kTick, kMove, kPress, kClose}) EXPECT_EQ(queue.Pop(), expected);
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Pop().kind, EventKind::None);
}

TEST(EventQueue, AnEventTakenOutCanBeQueuedAgain) {
    EventQueue queue;
    queue.Push(kLaunch);
    EXPECT_EQ(queue.Pop(), kLaunch);
    EXPECT_TRUE(queue.Push(kLaunch));
    EXPECT_TRUE(queue.Push(kChange));
    EXPECT_FALSE(queue.Push(kChange));
    EXPECT_EQ(queue.Pop(), kLaunch);
    EXPECT_EQ(queue.Pop(), kChange);
}

TEST(EventQueue, EventsDifferingInTheirWindowAreDistinct) {
    EventQueue queue;
    queue.Push({EventKind::Timer, 16, 10, Activity::None});
    EXPECT_TRUE(queue.Push({EventKind::Timer, 16, 20, Activity::None}));
}

}  // namespace
