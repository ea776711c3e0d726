#include <gtest/gtest.h>

#include "platform/event_queue.h"

namespace {

using platform::Event;
using platform::EventKind;
using platform::EventQueue;

const Event kTick{EventKind::Timer, 16, 10};
const Event kLaunch{EventKind::Widget, 14, 10};
const Event kChange{EventKind::Widget, 15, 10};
const Event kClose{EventKind::Close, 10, 10};
const Event kPointer{EventKind::Widget, 11, 10};

TEST(EventQueue, KeepsOrderAndDropsOnlyARepeatOfTheLastWaitingEvent) {
    EventQueue queue;
    EXPECT_TRUE(queue.Push(kTick));
    EXPECT_FALSE(queue.Push(kTick));  // ticks while the program is held up do not pile up
    EXPECT_TRUE(queue.Push(kLaunch));
    EXPECT_TRUE(queue.Push(kTick));  // equal to an earlier one, but not to the last one waiting
    EXPECT_TRUE(queue.Push(kPointer));
    EXPECT_FALSE(queue.Push(kPointer));  // a burst of pointer activity over the tray is one event
    EXPECT_TRUE(queue.Push(kClose));

    for (const Event& expected : {kTick, kLaunch, kTick, kPointer, kClose}) EXPECT_EQ(queue.Pop(), expected);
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
    queue.Push({EventKind::Timer, 16, 10});
    EXPECT_TRUE(queue.Push({EventKind::Timer, 16, 20}));
}

}  // namespace
