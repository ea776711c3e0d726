/*
 * Holds waiting events in a deque, oldest first, which Pop takes from the front.
 */
#include "platform/event_queue.h"

namespace platform {

bool EventQueue::Push(const Event& event) {
    // Only the newest is compared: Timer 3, Widget 5, Timer 3 all queue.
    if (!waiting_.empty() && waiting_.back() == event) return false;
    waiting_.push_back(event);
    return true;
}

Event EventQueue::Pop() {
    if (waiting_.empty()) return {};
    Event event = waiting_.front();
    waiting_.pop_front();
    return event;
}

}  // namespace platform
