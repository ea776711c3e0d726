#pragma once
// The X11 window manager's side of our top-level windows: the frame it puts around them, where that
// frame lies, and the moments it has taken a window in or let it go. What concerns our windows goes
// through the toolkit's own X connection and the X server's answers, never the toolkit's guesses; only
// the screen's area is the toolkit's, turned into the display's own pixels like all geometry here. Off
// X11 every query answers nothing and every wait returns at once; with no window manager running, the
// frame queries answer nothing and the waits return at once; the window's own area is still read.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <optional>

class QWindow;

namespace platform::window_manager {

// The frame around the window as the window manager has it: its _NET_FRAME_EXTENTS or, where it
// sets none (i3), how its frame window lies around ours. Nothing until the window is framed.
std::optional<QMargins> FrameExtents(QWindow* window);
// For a window not shown yet: asks the window manager which frame it will get, and waits briefly
// for the answer. Nothing where the window manager does not answer that question.
std::optional<QMargins> AskFrameExtents(QWindow* window);

// The window's inner area on the screen, as the X server has it.
std::optional<QRect> InnerArea(QWindow* window);
// The primary screen's whole area.
std::optional<QRect> ScreenArea();

// Puts the window's inner area's top-left at `origin`. On a mapped window this is a request the
// window manager may adjust; the window's size hints ask it to keep the inner area where it is told.
void MoveInnerArea(QWindow* window, QPoint origin);

// Waits, briefly at most, until the window's inner area has its top-left at `origin`.
bool WaitInnerOrigin(QWindow* window, QPoint origin);
// Waits, briefly at most, until the window manager has taken the shown window in and framed it.
bool WaitManaged(QWindow* window);
// Waits, briefly at most, until the window manager has let the hidden window go. A window shown
// again before that may be lost to it: still unmapped, out of its reach, for good.
bool WaitWithdrawn(QWindow* window);

// Sends the standard request to keep the mapped window above ordinary windows, or to stop. False
// where there is no X11 connection or the window is not mapped.
bool AskToKeepAbove(QWindow* window, bool above);

}  // namespace platform::window_manager
