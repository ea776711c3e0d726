#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/internal.h"
#include "platform/window_manager.h"

namespace platform {
namespace {

// Until a window has been framed, the decoration of the last framed one is the best guess: in the
// toolkit's units, and on X11 in the display's pixels.
QMargins& GuessedFrame() {
    static QMargins margins;
    return margins;
}

QMargins& GuessedX11Frame() {
    static QMargins margins;
    return margins;
}

QPoint CentredOrigin(const QRect& whole, const QSize& outer) {
    return {whole.x() + (whole.width() - std::min(whole.width(), outer.width())) / 2,
            whole.y() + (whole.height() - std::min(whole.height(), outer.height())) / 2};
}

QPoint CentredFrameOrigin(QWidget* window, const QMargins& frame) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return window->pos();
    return CentredOrigin(screen->geometry(), window->size().grownBy(frame));
}

constexpr const char* kOnTopSuspended = "tumbloraOnTopSuspended";
constexpr const char* kFrameCorner = "tumbloraFrameCorner";
constexpr const char* kFrameExtents = "tumbloraFrameExtents";
constexpr const char* kPlacedAt = "tumbloraPlacedAt";

// On X11 the window's place is the X server's business, in the display's pixels, with the frame the
// window manager really gave (the toolkit's idea of both may lag, or be scaled and rounded).
// Elsewhere the toolkit's own placement is all there is.
bool OnX11() { return X11Connection() != nullptr; }

// The native window, created now if it was not yet, so the window manager can be asked about it.
QWindow* NativeWindow(QWidget* window) {
    window->winId();
    return window->windowHandle();
}

// Puts the inner area's top-left at `origin` (display pixels). The toolkit is told too: its own later
// requests then carry the same place, its size hints ask the window manager to take the place as
// given, for the inner area (static gravity), instead of placing the window itself.
void MoveInnerArea(QWidget* window, QWindow* handle, QPoint origin) {
    const QScreen* screen = handle->screen();
    const QPoint screenOrigin = screen == nullptr ? QPoint() : screen->geometry().topLeft();
    const double ratio = handle->devicePixelRatio();
    const QPoint logical = screenOrigin + QPoint(static_cast<int>(std::lround((origin.x() - screenOrigin.x()) / ratio)),
                                                 static_cast<int>(std::lround((origin.y() - screenOrigin.y()) / ratio)));
    window->setGeometry(QRect(logical, window->size()));
    window_manager::MoveInnerArea(handle, origin);
}

// Some window managers (i3) put a newly shown window's frame, not its inner area, where the window
// was, whatever its size hints ask. Once seen, a window about to show is put where its frame should
// be, so it shows in its place at once instead of moving there after.
bool& FramesGoWhereInnerAreasWere() {
    static bool seen = false;
    return seen;
}

// Places a window about to show: its inner area at `origin`, beside a frame of `frame`.
void PlaceBeforeShowing(QWidget* window, QWindow* handle, QPoint origin, const QMargins& frame) {
    if (FramesGoWhereInnerAreasWere()) origin -= QPoint(frame.left(), frame.top());
    MoveInnerArea(window, handle, origin);
    window->setProperty(kPlacedAt, origin);
}

// Learns from the window just shown where the window manager puts a window it takes in.
void LearnFromShownWindow(QWidget* window, const QMargins& frame, const QRect& inner) {
    const QVariant placed = window->property(kPlacedAt);
    window->setProperty(kPlacedAt, QVariant());
    if (!placed.isValid()) return;
    const QPoint moved = inner.topLeft() - placed.toPoint();
    if (moved == QPoint(frame.left(), frame.top()) && !moved.isNull()) {
        FramesGoWhereInnerAreasWere() = true;
    } else if (moved.isNull()) {
        FramesGoWhereInnerAreasWere() = false;
    }
}

// A window just framed, `frame` around its inner area `inner`, whose frame's top-left is not at
// `corner` moves there, and the move is waited for, so whatever reads the place next reads the new one.
void PutFrameCornerAt(QWidget* window, QWindow* handle, const QMargins& frame, const QRect& inner, QPoint corner) {
    LearnFromShownWindow(window, frame, inner);
    const QPoint actual = inner.topLeft() - QPoint(frame.left(), frame.top());
    if (actual == corner) return;
    const QPoint wanted = inner.topLeft() + (corner - actual);
    MoveInnerArea(window, handle, wanted);
    window_manager::WaitInnerOrigin(handle, wanted);
}

// The same, with the frame and inner area the X server has now.
void PutFrameCornerAt(QWidget* window, QWindow* handle, QPoint corner) {
    const std::optional<QMargins> frame = window_manager::FrameExtents(handle);
    const std::optional<QRect> inner = window_manager::InnerArea(handle);
    if (!frame || !inner) return;
    PutFrameCornerAt(window, handle, *frame, *inner, corner);
}

bool Framed(QWidget* window) {
    QWindow* handle = window->windowHandle();
    return handle != nullptr && handle->isExposed();
}

bool AskToKeepAbove(QWidget* window, bool above) {
    QWindow* handle = window->windowHandle();
    return handle != nullptr && window->isVisible() && window_manager::AskToKeepAbove(handle, above);
}

}  // namespace

void PlaceCentred(QWidget* window) {
    if (!OnX11()) {
        window->move(CentredFrameOrigin(window, GuessedFrame()));
        return;
    }
    QWindow* handle = NativeWindow(window);
    if (handle == nullptr) return;
    const std::optional<QRect> screen = window_manager::ScreenArea();
    const std::optional<QRect> inner = window_manager::InnerArea(handle);
    if (!screen || !inner) return;
    // Asked before the window is shown, the window manager tells the frame it will give: the first
    // placement is then already the right one, whenever the frame comes.
    const QMargins frame = window_manager::AskFrameExtents(handle).value_or(GuessedX11Frame());
    PlaceBeforeShowing(window, handle,
                       CentredOrigin(*screen, inner->size().grownBy(frame)) + QPoint(frame.left(), frame.top()),
                       frame);
}

void RememberFrameMargins(QWidget* window) {
    if (OnX11()) {
        if (QWindow* handle = window->windowHandle()) {
            if (const std::optional<QMargins> frame = window_manager::FrameExtents(handle)) GuessedX11Frame() = *frame;
        }
    } else if (Framed(window)) {
        GuessedFrame() = window->windowHandle()->frameMargins();
    }
}

void CorrectCentringOnceFramed(QWidget* window) {
    if (OnX11()) {
        QWindow* handle = window->windowHandle();
        if (handle == nullptr || !window_manager::WaitManaged(handle)) return;
        const std::optional<QMargins> frame = window_manager::FrameExtents(handle);
        const std::optional<QRect> inner = window_manager::InnerArea(handle);
        const std::optional<QRect> screen = window_manager::ScreenArea();
        if (!frame || !inner || !screen) return;
        GuessedX11Frame() = *frame;
        // Also right when the size settled after the first placement (a dialog's layout, for one).
        PutFrameCornerAt(window, handle, *frame, *inner, CentredOrigin(*screen, inner->size().grownBy(*frame)));
        return;
    }
    if (Framed(window)) GuessedFrame() = window->windowHandle()->frameMargins();
    const QPoint centred = CentredFrameOrigin(window, GuessedFrame());
    if (window->pos() != centred) window->move(centred);
}

void RememberFrameCorner(QWidget* window) {
    if (!OnX11()) {
        window->setProperty(kFrameCorner, window->pos());
        return;
    }
    QWindow* handle = window->windowHandle();
    const std::optional<QRect> inner = handle == nullptr ? std::nullopt : window_manager::InnerArea(handle);
    if (!inner) return;
    const QMargins frame = window_manager::FrameExtents(handle).value_or(QMargins());
    window->setProperty(kFrameCorner, inner->topLeft() - QPoint(frame.left(), frame.top()));
    window->setProperty(kFrameExtents, QVariant::fromValue(frame));
}

void ReturnToFrameCorner(QWidget* window) {
    const QVariant corner = window->property(kFrameCorner);
    if (!corner.isValid()) return;
    if (!OnX11()) {
        window->move(corner.toPoint());
        return;
    }
    QWindow* handle = NativeWindow(window);
    if (handle == nullptr) return;
    if (window->isVisible()) {
        PutFrameCornerAt(window, handle, corner.toPoint());
        return;
    }
    // Asked for the inner area, beside the frame it had: the frame then comes back to its corner.
    const QMargins frame = window->property(kFrameExtents).value<QMargins>();
    PlaceBeforeShowing(window, handle, corner.toPoint() + QPoint(frame.left(), frame.top()), frame);
}

void CorrectFrameCornerOnceFramed(QWidget* window) {
    const QVariant corner = window->property(kFrameCorner);
    QWindow* handle = window->windowHandle();
    if (!OnX11() || !corner.isValid() || handle == nullptr || !window_manager::WaitManaged(handle)) return;
    PutFrameCornerAt(window, handle, corner.toPoint());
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
    if (!AskToKeepAbove(window, false)) SetStayOnTop(window, false);
    window->setProperty(kOnTopSuspended, true);
}

void ReassertStayOnTop(QWidget* window) {
    if (StaysOnTop(window)) AskToKeepAbove(window, true);
}

void ResumeStayOnTop(QWidget* window) {
    if (!window->property(kOnTopSuspended).toBool()) return;
    window->setProperty(kOnTopSuspended, false);
    if (!AskToKeepAbove(window, true)) SetStayOnTop(window, true);
}

}  // namespace platform
