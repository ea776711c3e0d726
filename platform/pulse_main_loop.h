#pragma once
// Internal to the toolkit layer: the sound server's client library run on the toolkit's own event
// loop. Its sockets and timers become socket notifiers and timers of that loop, so the client needs no
// thread of its own and, with nothing to say to the server, nothing in the process wakes up.
#include <pulse/mainloop-api.h>

namespace platform {

// The loop's functions for the client library; valid while a toolkit application exists. Events the
// library frees are dropped on a later pass of the loop, never while one of them is being delivered.
pa_mainloop_api* ToolkitPulseLoop();
// Drops the events already freed; the caller knows none of them is being delivered.
void CollectFreedPulseEvents();

}  // namespace platform
