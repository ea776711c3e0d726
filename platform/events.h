#pragma once
// The program's own event queue: clicks, pointer activity over the tray, timer ticks, close requests,
// and canvases whose picture was rebuilt at another device pixel ratio and wants drawing again.

namespace platform {

enum class EventKind { None, Widget, Timer, Close, Redraw };

struct Event {
    EventKind kind = EventKind::None;
    int object = 0;  // the widget, timer or window the event comes from
    int window = 0;  // the top-level window it belongs to
    bool operator==(const Event&) const = default;
};

// Queues an event, unless it equals the last one still waiting.
void PostEvent(const Event& event);

// The next event; while nothing is pending, sleeps until the toolkit has something to deliver.
Event WaitEvent();

// Object number of the widget a widget event comes from (0 for any other event).
int EventWidgetNumber(const Event& event);

// Drops every pending event.
void DiscardEvents();

}  // namespace platform
