#pragma once
// Internal to the toolkit layer: whether a D-Bus bus answers at all. The toolkit's accessibility
// bridge connects to the session bus and then to the accessibility bus without any time limit, so a
// bus that hangs (a stopped daemon) would freeze the program before its first window.

#include <chrono>
#include <string>

namespace platform {

// True when the bus at a D-Bus address ("unix:path=..." or "unix:abstract=...", the first such entry
// of a list) answers the start of a connection within `patience`; also true for an address of
// another kind, which is left to the toolkit. False for a bus that refuses or stays silent.
bool BusAnswers(const std::string& address, std::chrono::milliseconds patience);

}  // namespace platform
