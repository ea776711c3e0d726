#pragma once
// Internal to the toolkit layer: what it asks of Xlib on the toolkit's own connection to the X server.
// Kept apart from the toolkit's headers, whose names Xlib's macros would clash with.

namespace platform {

// From now on, Xlib finding the connection gone calls `end`, which must not return, instead of
// printing lines of its own and calling exit().
void EndOnXlibConnectionLoss(void (*end)());

// Asks the server to send a held key as one press, repeated presses and one release, instead of
// pairs of releases and presses. `display` is the toolkit's Xlib display; false where refused.
bool AskForDetectableAutoRepeat(void* display);

}  // namespace platform
