#pragma once
// Top-level windows, their child widgets (the tray canvas, push buttons) and window timers,
// each addressed by its object number. An operation on a number that holds nothing does nothing.
#include <string_view>

#include "platform/geometry.h"

namespace platform {

// Opens a top-level window with the given inner size: a title bar with the window menu and a close
// box only, not resizable, kept above ordinary windows from its first frame, centred on the primary
// screen, shown and activated.
void OpenWindow(int number, int innerWidth, int innerHeight, std::string_view title);
void HideWindow(int number);
// Shows the window again in its normal state and activates it.
void ShowWindow(int number);
// Sets the inner width, keeping the inner height and the outer frame's top-left corner.
void ResizeWindowInnerWidth(int number, int innerWidth);

// A canvas holds a retained 24-bit picture of its own size, white when created; it never takes the
// keyboard focus, and pointer activity over it posts widget events carrying its number.
void CreateCanvas(int number, int window, Rect rect);
// A push button in the desktop's default font; a click posts a widget event carrying its number.
// With the keyboard focus, Space and Enter press it.
void CreateButton(int number, int window, Rect rect, std::string_view text);
// Gives a widget the keyboard focus as a window's first focus is given: no focus frame is drawn until
// the user moves the focus with the keyboard.
void FocusWidget(int number);
// Moves and resizes a widget; a canvas's picture is rebuilt at the new size, white, with the old
// picture kept in its top-left corner.
void ResizeWidget(int number, Rect rect);

// A repeating timer on a window: every period posts a timer event carrying the timer's number. Its
// ticks fall on the schedule of its start, k periods later, for as long as it lives.
void StartWindowTimer(int number, int window, int periodMs);
// A timer nobody needs can sleep: asleep it posts nothing and never wakes the process. Awake again,
// it ticks on the schedule it kept before, as if it had never slept.
void SetWindowTimerAwake(int number, bool awake);

void ReleaseWidgets();
// Releases the windows together with their timers and any widget still inside them.
void ReleaseWindows();

}  // namespace platform
