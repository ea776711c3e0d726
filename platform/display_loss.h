#pragma once
// Internal to the toolkit layer: however the display goes away under the program (while the toolkit
// connects, or later, reported by the toolkit, by Xlib or only found out during exit()), the program
// ends with status 1 and one line of its own, never by a signal or a core dump.
#include <string>

struct xcb_connection_t;

namespace platform {

// Before the toolkit starts. Until ConnectionMade, a complaint of the toolkit while the display no
// longer answers ends the program with the line `displayFailure` gives, as if there had been no
// display at all.
void WatchForLostDisplay(std::string (*displayFailure)());
// The toolkit holds its connection now: from here on the end is "lost the connection".
void ConnectionMade();
// The toolkit's X11 connection to watch (nullptr: none any more). X11Connection() (in
// platform/internal.h) gives it from then on.
void WatchX11Connection(xcb_connection_t* connection);

}  // namespace platform
