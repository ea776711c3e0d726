#pragma once
// Starting and stopping the desktop toolkit that every window, dialog and drawing needs.
#include <string>

namespace platform {

// Starts the toolkit once for the process. Returns an empty text on success, otherwise one line
// saying why the program cannot show anything (no display to connect to).
std::string StartToolkit();

// Releases every window-system object still held and stops the toolkit.
void StopToolkit();

bool ToolkitRunning();

// The display's logical vertical resolution, read once when the toolkit starts; 96 if unknown.
int LogicalDpiY();

}  // namespace platform
