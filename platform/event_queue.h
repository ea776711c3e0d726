#pragma once
// A first-in first-out queue that refuses an event equal to the last one still waiting, so that
// repeated timer ticks or pointer moves do not pile up while the program is held up.
#include <deque>

#include "platform/events.h"

namespace platform {

class EventQueue {
public:
    // Returns false when the event was a repeat of the last one waiting and so was dropped.
    bool Push(const Event& event);
    // Takes the oldest event; an event of kind None when the queue is empty.
    Event Pop();
    bool Empty() const { return waiting_.empty(); }
    void Clear() { waiting_.clear(); }

private:
    std::deque<Event> waiting_;
};

}  // namespace platform
