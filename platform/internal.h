#pragma once
// Internal to the toolkit layer: what its parts share about the Qt objects behind the numbers.
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "platform/canvas_widget.h"

struct xcb_connection_t;

namespace platform {

// The layer's text arrives as UTF-8; Qt keeps it as UTF-16.
inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An environment variable's value; empty when it is not set.
inline std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// True once the toolkit has started; every window-system operation does nothing before.
bool ToolkitReady();
// The toolkit's connection to the X server, or nullptr when it runs on another platform or not at all.
xcb_connection_t* X11Connection();

TopWindow* FindWindow(int number);
QWidget* FindWidget(int number);
class PhasedTimer;
PhasedTimer* FindTimer(int number);
void ForEachWindow(const std::function<void(TopWindow*)>& visit);

// Lets the toolkit deliver what it has, then takes the next pending event; with `wait`, sleeps
// while nothing is pending, otherwise returns an event of kind None at once.
Event NextEvent(bool wait);

// True when a compiled pattern is held under the number.
bool HoldsPattern(int number);

// The image under a number, or nullptr.
const QImage* FindImage(int number);
// The font under a number, or nullptr.
const QFont* FindFont(int number);

// A PNG held in memory as a picture in the canvases' layout (RGB32, or ARGB32 with transparency);
// null on any failure.
QImage DecodePng(const std::uint8_t* data, std::size_t size);

// Window placement: the outer frame centred on the primary screen.
void PlaceCentred(QWidget* window);
// Once the window manager has framed the window, moves it if the real frame differs from the guess.
void CorrectCentringOnceFramed(QWidget* window);
// Remembers a framed window's decoration sizes, the best guess for the next window's frame.
void RememberFrameMargins(QWidget* window);
// A window hidden, resized and shown again keeps its frame's top-left corner: remembered while it is
// still shown, given back to the hidden window before it shows (or at once to a shown one), and
// corrected once it is framed again, should the window manager have put it elsewhere.
void RememberFrameCorner(QWidget* window);
void ReturnToFrameCorner(QWidget* window);
void CorrectFrameCornerOnceFramed(QWidget* window);
// Turns the stay-on-top state on or off while the window stays mapped (no re-creation).
void SetStayOnTop(QWidget* window, bool onTop);
bool StaysOnTop(QWidget* window);
// Lets other windows come above for a while (a modal dialog), without touching the native window.
void SuspendStayOnTop(QWidget* window);
void ResumeStayOnTop(QWidget* window);
// After a quick hide and show the window manager may still be forgetting the hidden window's state
// when the shown one arrives: tell it again.
void ReassertStayOnTop(QWidget* window);

}  // namespace platform
