/*
 * Runs the sound server's client library on the toolkit's event loop, through a function table
 * built once in Api(). Each I/O event becomes two socket notifiers on the same descriptor. Each
 * time event becomes a single-shot precise timer, and each deferred event becomes a zero-interval
 * timer. Every signal handler first drops the events freed earlier and then calls the library's
 * callback with that table. Freeing an event stops it, runs its destroy callback and parks it in a
 * static list. Only CollectFreedPulseEvents deletes it, so an event freed from inside its own
 * callback outlives that callback.
 */
#include "platform/pulse_main_loop.h"

#include <sys/time.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <memory>
#include <tuple>
#include <vector>

// The library's events, as the loop keeps them. Freed events stay until CollectFreedPulseEvents,
// disabled: the library may free an event from inside its own callback, while the toolkit is still
// delivering the notifier's or the timer's signal.
struct pa_io_event {
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
    pa_io_event_cb_t callback = nullptr;
    void* userdata = nullptr;
    pa_io_event_destroy_cb_t destroy = nullptr;
};

struct pa_time_event {
    QTimer timer;
    timeval when{};
    pa_time_event_cb_t callback = nullptr;
    void* userdata = nullptr;
    pa_time_event_destroy_cb_t destroy = nullptr;
};

struct pa_defer_event {
    QTimer timer;  // zero interval: fires on every pass of the loop while enabled
    pa_defer_event_cb_t callback = nullptr;
    void* userdata = nullptr;
    pa_defer_event_destroy_cb_t destroy = nullptr;
};

namespace platform {
namespace {

// The library marks a time on the monotonic clock with this bit in tv_usec; otherwise a time is on
// the wall clock (what it hands to a loop that is not its own).
constexpr long kMonotonicBit = 1L << 30;

// Owns the freed events until the next collection; deleting one also deletes its notifiers or
// timer.
struct FreedEvents {
    std::vector<std::unique_ptr<pa_io_event>> io;
    std::vector<std::unique_ptr<pa_time_event>> time;
    std::vector<std::unique_ptr<pa_defer_event>> defer;
};
FreedEvents& Freed() {
    static FreedEvents freed;
    return freed;
}

pa_mainloop_api& Api();

// --- sockets ---------------------------------------------------------------------------------------
void EnableIo(pa_io_event* event, pa_io_event_flags_t flags) {
    // Input, hangup and error all switch the read notifier; only output switches the write
    // notifier.
    event->read->setEnabled((flags & (PA_IO_EVENT_INPUT | PA_IO_EVENT_HANGUP | PA_IO_EVENT_ERROR)) != 0);
    event->write->setEnabled((flags & PA_IO_EVENT_OUTPUT) != 0);
}

pa_io_event* NewIo(pa_mainloop_api*, int fd, pa_io_event_flags_t flags, pa_io_event_cb_t callback, void* userdata) {
    auto* event = new pa_io_event;
    event->callback = callback;
    event->userdata = userdata;
    // Each notifier passes the library only its own flag, so anything that wakes the read notifier
    // reaches the callback as PA_IO_EVENT_INPUT.
    for (auto [notifier, type, flag] : {std::tuple{&event->read, QSocketNotifier::Read, PA_IO_EVENT_INPUT},
                                        std::tuple{&event->write, QSocketNotifier::Write, PA_IO_EVENT_OUTPUT}}) {
        *notifier = std::make_unique<QSocketNotifier>(fd, type);
        // The init-capture copies the structured binding, because a lambda cannot capture a
        // binding directly before C++20.
        QObject::connect(notifier->get(), &QSocketNotifier::activated, [event, fd, flag = flag] {
            CollectFreedPulseEvents();
            event->callback(&Api(), event, fd, flag, event->userdata);
        });
    }
    EnableIo(event, flags);
    return event;
}

void FreeIo(pa_io_event* event) {
    // Disabling both notifiers keeps them from reporting the descriptor while the event waits to
    // be collected.
    EnableIo(event, PA_IO_EVENT_NULL);
    if (event->destroy != nullptr) event->destroy(&Api(), event, event->userdata);
    Freed().io.emplace_back(event);
}

void SetIoDestroy(pa_io_event* event, pa_io_event_destroy_cb_t destroy) { event->destroy = destroy; }

// --- timers ----------------------------------------------------------------------------------------
// Milliseconds from now until `when`, rounded up so that the callback never comes early.
int MillisecondsUntil(const timeval& when) {
    timespec now{};
    long long target = 0;
    if ((when.tv_usec & kMonotonicBit) != 0) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The marker bit is cleared before use: tv_sec 10 and tv_usec of the bit plus 500000 give
        // a target of 10'500'000 µs on the monotonic clock.
        target = static_cast<long long>(when.tv_sec) * 1'000'000 + (when.tv_usec & ~kMonotonicBit);
    } else {
        clock_gettime(CLOCK_REALTIME, &now);
        target = static_cast<long long>(when.tv_sec) * 1'000'000 + when.tv_usec;
    }
    const long long left = target - (static_cast<long long>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000);
    if (left <= 0) return 0;
    // For example, 1500 µs left becomes (1500 + 999) / 1000 = 2 ms. The cap of one day keeps the
    // value within an int.
    return static_cast<int>(std::min<long long>((left + 999) / 1000, 24LL * 3600 * 1000));
}

void RestartTime(pa_time_event* event, const timeval* when) {
    if (when == nullptr) {
        event->timer.stop();
        return;
    }
    // The stored time is what the callback receives back as the time it asked for.
    event->when = *when;
    event->timer.start(MillisecondsUntil(*when));
}

pa_time_event* NewTime(pa_mainloop_api*, const timeval* when, pa_time_event_cb_t callback, void* userdata) {
    auto* event = new pa_time_event;
    event->callback = callback;
    event->userdata = userdata;
    // Single-shot, because the library restarts or frees a time event itself after it fires.
    event->timer.setSingleShot(true);
    event->timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&event->timer, &QTimer::timeout, [event] {
        CollectFreedPulseEvents();
        event->callback(&Api(), event, &event->when, event->userdata);
    });
    RestartTime(event, when);
    return event;
}

void FreeTime(pa_time_event* event) {
    event->timer.stop();
    if (event->destroy != nullptr) event->destroy(&Api(), event, event->userdata);
    Freed().time.emplace_back(event);
}

void SetTimeDestroy(pa_time_event* event, pa_time_event_destroy_cb_t destroy) { event->destroy = destroy; }

// --- deferred work ---------------------------------------------------------------------------------
void EnableDefer(pa_defer_event* event, int enable) {
    // A zero interval makes the timer fire again on every pass of the loop until it is stopped.
    if (enable != 0)
        event->timer.start(0);
    else
        event->timer.stop();
}

pa_defer_event* NewDefer(pa_mainloop_api*, pa_defer_event_cb_t callback, void* userdata) {
    auto* event = new pa_defer_event;
    event->callback = callback;
    event->userdata = userdata;
    QObject::connect(&event->timer, &QTimer::timeout, [event] {
        CollectFreedPulseEvents();
        event->callback(&Api(), event, event->userdata);
    });
    // A new deferred event starts enabled, and the library disables it when it wants.
    EnableDefer(event, 1);
    return event;
}

void FreeDefer(pa_defer_event* event) {
    event->timer.stop();
    if (event->destroy != nullptr) event->destroy(&Api(), event, event->userdata);
    Freed().defer.emplace_back(event);
}

void SetDeferDestroy(pa_defer_event* event, pa_defer_event_destroy_cb_t destroy) { event->destroy = destroy; }

void Quit(pa_mainloop_api*, int) {}  // the toolkit's loop ends with the program, not with the client

pa_mainloop_api& Api() {
    // The fields follow the struct's order: userdata (left null), then the io, time and defer
    // functions, then quit.
    static pa_mainloop_api api{nullptr,   &NewIo,          &EnableIo,  &FreeIo,    &SetIoDestroy,
                               &NewTime,  &RestartTime,    &FreeTime,  &SetTimeDestroy,
                               &NewDefer, &EnableDefer,    &FreeDefer, &SetDeferDestroy,
                               &Quit};
    return api;
}

}  // namespace

// Without an application object, no notifier or timer could be delivered, so the library gets no
// loop.
pa_mainloop_api* ToolkitPulseLoop() { return QCoreApplication::instance() == nullptr ? nullptr : &Api(); }

void CollectFreedPulseEvents() {
    FreedEvents& freed = Freed();
    // Clearing the vectors deletes each freed event together with its notifiers or timer.
    freed.io.clear();
    freed.time.clear();
    freed.defer.clear();
}

}  // namespace platform
