#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <QVariant>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/internal.h"

namespace platform {
namespace {

// Until a window has been framed, the decoration of the last framed one is the best guess.
QMargins& GuessedFrame() {
    static QMargins margins;
    return margins;
}

QPoint CentredFrameOrigin(QWidget* window, const QMargins& frame) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return window->pos();
    const QRect whole = screen->geometry();
    const int outerWidth = window->width() + frame.left() + frame.right();
    const int outerHeight = window->height() + frame.top() + frame.bottom();
    return {whole.x() + (whole.width() - std::min(whole.width(), outerWidth)) / 2,
            whole.y() + (whole.height() - std::min(whole.height(), outerHeight)) / 2};
}

constexpr const char* kOnTopSuspended = "tumbloraOnTopSuspended";

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// Sends the standard window-state request for "above" to the window manager. False where there is
// no X11 connection or the window is not mapped, so the caller falls back to the toolkit's flag.
bool AskWindowManagerToKeepAbove(QWidget* window, bool above) {
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr || !window->isVisible() || window->windowHandle() == nullptr) return false;
    static const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    static const xcb_atom_t stateAbove = Atom(connection, "_NET_WM_STATE_ABOVE");
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr || state == XCB_ATOM_NONE || stateAbove == XCB_ATOM_NONE) return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->windowHandle()->winId());
    message.type = state;
    message.data.data32[0] = above ? 1 : 0;  // add or remove
    message.data.data32[1] = stateAbove;
    message.data.data32[3] = 1;  // a request from an ordinary application
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return true;
}

bool Framed(QWidget* window) {
    QWindow* handle = window->windowHandle();
    return handle != nullptr && handle->isExposed();
}

}  // namespace

void PlaceCentred(QWidget* window) { window->move(CentredFrameOrigin(window, GuessedFrame())); }

void RememberFrameMargins(QWidget* window) {
    if (Framed(window)) GuessedFrame() = window->windowHandle()->frameMargins();
}

void CorrectCentringOnceFramed(QWidget* window) {
    // A window manager adds its frame only after the window is mapped; wait for that briefly.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QElapsedTimer waited;
        waited.start();
        while (!Framed(window) && waited.elapsed() < 500) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!Framed(window)) QThread::msleep(1);
        }
    }
    if (Framed(window)) GuessedFrame() = window->windowHandle()->frameMargins();
    // Also right when the size settled after the first placement (a dialog's layout, for one).
    const QPoint centred = CentredFrameOrigin(window, GuessedFrame());
    if (window->pos() != centred) window->move(centred);
}

void SetStayOnTop(QWidget* window, bool onTop) {
    if (QWindow* handle = window->windowHandle()) {
        handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
    } else {
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    }
}

bool StaysOnTop(QWidget* window) {
    if (window->property(kOnTopSuspended).toBool()) return false;
    if (QWindow* handle = window->windowHandle()) return handle->flags().testFlag(Qt::WindowStaysOnTopHint);
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void SuspendStayOnTop(QWidget* window) {
    if (!StaysOnTop(window)) return;
    // On X11 only the window manager is told: changing the toolkit's own flag on a mapped window
    // makes it re-create the native window the next time the window is shown.
    if (!AskWindowManagerToKeepAbove(window, false)) SetStayOnTop(window, false);
    window->setProperty(kOnTopSuspended, true);
}

void ReassertStayOnTop(QWidget* window) {
    if (StaysOnTop(window)) AskWindowManagerToKeepAbove(window, true);
}

void ResumeStayOnTop(QWidget* window) {
    if (!window->property(kOnTopSuspended).toBool()) return;
    window->setProperty(kOnTopSuspended, false);
    if (!AskWindowManagerToKeepAbove(window, true)) SetStayOnTop(window, true);
}

}  // namespace platform
