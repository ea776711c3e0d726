#pragma once
// The program's life: startup, the event loop and shutdown.
#include "platform/events.h"

// Runs startup up to the event loop. Returns false, after one line on standard error, when there is
// no display to show the program on.
bool StartTumblora();
// One pass of the event loop: hands one event to its handler.
void DispatchEvent(const platform::Event& event);
// Runs passes until a close request has been handled; sleeps while nothing is pending.
void RunEventLoop();
// Releases every object the program holds.
void ShutDownTumblora();
