#include "platform/windows.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include "platform/canvas_widget.h"
#include "platform/phased_timer.h"
#include "platform/push_button.h"
#include "platform/registry.h"
#include "platform/internal.h"
#include "platform/window_manager.h"

namespace platform {
namespace {

template <class T>
void DeleteNow(QPointer<T>& object) {
    delete object.data();
}

Registry<QPointer<TopWindow>>& Windows() {
    static Registry<QPointer<TopWindow>> windows(&DeleteNow<TopWindow>);
    return windows;
}

Registry<QPointer<QWidget>>& Widgets() {
    static Registry<QPointer<QWidget>> widgets(&DeleteNow<QWidget>);
    return widgets;
}

Registry<QPointer<PhasedTimer>>& Timers() {
    static Registry<QPointer<PhasedTimer>> timers(&DeleteNow<PhasedTimer>);
    return timers;
}

template <class T>
T* Lookup(Registry<QPointer<T>>& registry, int number) {
    QPointer<T>* found = registry.Find(number);
    return found == nullptr ? nullptr : found->data();
}

constexpr Qt::WindowFlags kMainWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                             Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

}  // namespace

TopWindow* FindWindow(int number) { return Lookup(Windows(), number); }

void OpenWindow(int number, int innerWidth, int innerHeight, std::string_view title) {
    if (!ToolkitReady()) return;
    Windows().Release(number);
    auto* window = new TopWindow(number);
    // Asked for before the window exists: set later on a mapped window, the flag would make the
    // toolkit re-create the native window at its next show.
    window->setWindowFlags(kMainWindowFlags | Qt::WindowStaysOnTopHint);
    window->setWindowTitle(ToQString(title));
    window->setFixedSize(innerWidth, innerHeight);
    window->setCursor(Qt::ArrowCursor);
    window->setAutoFillBackground(true);
    Windows().Put(number, window);
    PlaceCentred(window);
    window->show();
    window->raise();
    window->activateWindow();
    CorrectCentringOnceFramed(window);
}

void HideWindow(int number) {
    TopWindow* window = FindWindow(number);
    if (window == nullptr || window->isHidden()) return;
    RememberFrameCorner(window);
    window->hide();
    // Shown again before the window manager has let it go, the window could stay unmapped and out of
    // its reach for good (IceWM): showing must start afresh.
    if (QWindow* handle = window->windowHandle()) window_manager::WaitWithdrawn(handle);
}

void ShowWindow(int number) {
    TopWindow* window = FindWindow(number);
    if (window == nullptr) return;
    const bool returning = window->isHidden();
    if (returning) ReturnToFrameCorner(window);
    window->showNormal();
    if (returning) CorrectFrameCornerOnceFramed(window);
    ReassertStayOnTop(window);
    window->raise();
    window->activateWindow();
    // Hidden and shown again within one handler, the window is still the toolkit's focused window, so
    // no new activation reaches the widgets; but hiding made them forget the window was active, and
    // screen readers would find no focused button (keys still reach it). Tell them again.
    if (QGuiApplication::focusWindow() == window->windowHandle() && QApplication::activeWindow() != window) {
        QApplication::setActiveWindow(window);
    }
}

void ResizeWindowInnerWidth(int number, int innerWidth) {
    TopWindow* window = FindWindow(number);
    if (window == nullptr) return;
    const bool shown = window->isVisible();
    if (shown) RememberFrameCorner(window);
    window->setFixedSize(innerWidth, window->height());
    if (shown) ReturnToFrameCorner(window);
}

CanvasWidget* FindCanvas(int number) { return dynamic_cast<CanvasWidget*>(Lookup(Widgets(), number)); }

void CreateCanvas(int number, int window, Rect rect) {
    TopWindow* parent = FindWindow(window);
    if (parent == nullptr) return;
    Widgets().Release(number);
    auto* canvas = new CanvasWidget(number, window, parent);
    canvas->setGeometry(rect.x, rect.y, rect.width, rect.height);
    canvas->RebuildPicture();
    canvas->show();
    Widgets().Put(number, canvas);
}

void CreateButton(int number, int window, Rect rect, std::string_view text) {
    TopWindow* parent = FindWindow(window);
    if (parent == nullptr) return;
    Widgets().Release(number);
    auto* button = new PushButton(ToQString(text), parent);
    button->setGeometry(rect.x, rect.y, rect.width, rect.height);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked,
                     [number, window] { PostEvent({EventKind::Widget, number, window}); });
    button->show();
    Widgets().Put(number, button);
}

void ResizeWidget(int number, Rect rect) {
    QWidget* widget = Lookup(Widgets(), number);
    if (widget == nullptr) return;
    widget->setGeometry(rect.x, rect.y, rect.width, rect.height);
    if (auto* canvas = dynamic_cast<CanvasWidget*>(widget)) canvas->RebuildPicture();
    widget->update();
}

void FocusWidget(int number) {
    // Not a keyboard reason (Tab, a shortcut): those would make the style draw the focus frame.
    if (QWidget* widget = Lookup(Widgets(), number)) widget->setFocus(Qt::ActiveWindowFocusReason);
}

QWidget* FindWidget(int number) { return Lookup(Widgets(), number); }

PhasedTimer* FindTimer(int number) { return Lookup(Timers(), number); }

void StartWindowTimer(int number, int window, int periodMs) {
    TopWindow* parent = FindWindow(window);
    if (parent == nullptr) return;
    Timers().Release(number);
    auto* timer = new PhasedTimer(std::chrono::milliseconds(periodMs),
                                  [number, window] { PostEvent({EventKind::Timer, number, window}); },
                                  parent);
    Timers().Put(number, timer);
}

void SetWindowTimerAwake(int number, bool awake) {
    if (PhasedTimer* timer = Lookup(Timers(), number)) timer->SetAwake(awake);
}

void ReleaseWidgets() { Widgets().ReleaseAll(); }

void ReleaseWindows() {
    Timers().ReleaseAll();
    Windows().ReleaseAll();
}

void ForEachWindow(const std::function<void(TopWindow*)>& visit) {
    Windows().ForEach([&](int, QPointer<TopWindow>& window) {
        if (window) visit(window.data());
    });
}

}  // namespace platform
