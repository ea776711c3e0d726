#include "platform/events.h"

#include <QCoreApplication>
#include <QEvent>

#include "platform/event_queue.h"
#include "platform/internal.h"

namespace platform {
namespace {

EventQueue& Queue() {
    static EventQueue queue;
    return queue;
}

// Lets the toolkit deliver what it has (input, repaints, timers) and run deferred deletions,
// which a bare processEvents never does.
void ServiceToolkit(QEventLoop::ProcessEventsFlags flags) {
    if (QCoreApplication::instance() == nullptr) return;
    QCoreApplication::processEvents(flags);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

void PostEvent(const Event& event) { Queue().Push(event); }

Event NextEvent(bool wait) {
    ServiceToolkit(QEventLoop::AllEvents);
    while (wait && Queue().Empty() && QCoreApplication::instance() != nullptr) {
        ServiceToolkit(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return Queue().Pop();
}

Event WaitEvent() { return NextEvent(true); }

int EventWidgetNumber(const Event& event) {
    return event.kind == EventKind::Widget ? event.object : 0;
}

void DiscardEvents() { Queue().Clear(); }

}  // namespace platform
