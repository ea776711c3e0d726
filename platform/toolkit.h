#pragma once
// Starting and stopping the desktop toolkit that every window, dialog and drawing needs.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Starts the toolkit once for the process. Returns an empty text on success, otherwise one line
// saying why the program cannot show anything (no display to connect to).
std::string StartToolkit();

// Stops the toolkit. Whoever made windows, widgets, images and fonts releases them first.
void StopToolkit();

// The display's logical vertical resolution, read once when the toolkit starts; 96 if unknown.
int LogicalDpiY();

// Adds a PNG file held in memory, the program's icon at one size, to the icon of every window the
// program opens, the one the window manager and the task bar show; each size is kept as drawn.
// Returns false, changing nothing, before the toolkit runs or when the data is not a picture.
bool AddApplicationIconSize(const std::uint8_t* data, std::size_t size);

// What StartToolkit finds out about the displays before it lets the toolkit loose: the toolkit
// aborts with a core dump when it cannot open its display, so the program checks first.
struct DisplaySurvey {
    std::string requestedPlatform;  // QT_QPA_PLATFORM as the user set it; empty when unset
    std::string x11Display;         // DISPLAY; empty when unset
    bool x11Answers = false;        // an X server accepted a connection there
    std::string waylandDisplay;     // WAYLAND_DISPLAY; empty when unset
    bool waylandAnswers = false;    // a compositor accepted a connection on that socket
};

struct DisplayChoice {
    std::string platform;  // the toolkit platform to ask for; empty keeps the toolkit's own choice
    std::string failure;   // when not empty: no display can be opened, and why, as one line
};

// X11 wins when both it and Wayland answer (XWayland): only there can the window stay above the
// others and be placed centred. A platform the user asked for explicitly is kept, and only checked
// when it needs an X11 or a Wayland display.
DisplayChoice ChooseDisplay(const DisplaySurvey& survey);

}  // namespace platform
