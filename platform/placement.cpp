#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <algorithm>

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
    // The window manager adds its frame only after the window is mapped; wait for that briefly.
    QElapsedTimer waited;
    waited.start();
    while (!Framed(window) && waited.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!Framed(window)) QThread::msleep(1);
    }
    if (!Framed(window)) return;
    const QMargins frame = window->windowHandle()->frameMargins();
    if (frame != GuessedFrame()) {
        GuessedFrame() = frame;
        window->move(CentredFrameOrigin(window, frame));
    }
}

void SetStayOnTop(QWidget* window, bool onTop) {
    if (QWindow* handle = window->windowHandle()) {
        handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
    } else {
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    }
}

bool StaysOnTop(QWidget* window) {
    if (QWindow* handle = window->windowHandle()) return handle->flags().testFlag(Qt::WindowStaysOnTopHint);
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

}  // namespace platform
