/*
 * Inspects and drives the real widgets behind object numbers for tests. Objects are found through
 * FindWindow and FindWidget, and input arrives either through QTest or as events sent straight to
 * a widget. A single VisibilityWatch, never destroyed, filters the events of the one window
 * WatchVisibility chose and notes each show and hide until TakeVisibilityChanges collects them.
 * Pump and FetchEvent let the toolkit deliver pending work between the steps of a test.
 */
#include "platform/testing/probe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QStyleHints>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QWindow>

#include "platform/internal.h"

namespace platform::testing {
namespace {

class VisibilityWatch final : public QObject {
public:
    std::vector<bool> changes;

protected:
    // The base filter is returned, so the window still gets every event it watches.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) changes.push_back(false);
        if (event->type() == QEvent::Show) changes.push_back(true);
        return QObject::eventFilter(watched, event);
    }
};

VisibilityWatch& Watch() {
    static auto* watch = new VisibilityWatch;
    return *watch;
}

QPointer<QWidget>& Watched() {
    // Being a QPointer, this reads null once the window is destroyed, and WatchVisibility then
    // skips unhooking it.
    static QPointer<QWidget> watched;
    return watched;
}

int NumberOfWidget(const QWidget* widget) {
    // Reverse lookup that scans numbers 0 to 255; a null widget, or one not found, gives 0.
    for (int number = 0; number < 256 && widget != nullptr; ++number) {
        if (FindWidget(number) == widget) return number;
    }
    return 0;
}

}  // namespace

std::optional<WindowLook> LookAtWindow(int number) {
    TopWindow* window = FindWindow(number);
    if (window == nullptr) return std::nullopt;
    // The close, minimise and maximise boxes are read from the window's flags.
    const Qt::WindowFlags flags = window->windowFlags();
    WindowLook look;
    look.title = window->windowTitle().toStdString();
    // width() and height() are the inner area, without the window frame.
    look.inner = {window->width(), window->height()};
    look.minimum = {window->minimumWidth(), window->minimumHeight()};
    look.maximum = {window->maximumWidth(), window->maximumHeight()};
    look.visible = window->isVisible();
    look.staysOnTop = StaysOnTop(window);
    look.hasCloseBox = flags.testFlag(Qt::WindowCloseButtonHint);
    look.hasMinimiseBox = flags.testFlag(Qt::WindowMinimizeButtonHint);
    look.hasMaximiseBox = flags.testFlag(Qt::WindowMaximizeButtonHint);
    // This is 0 while the window has no native window yet.
    look.nativeId = window->windowHandle() != nullptr ? window->windowHandle()->winId() : 0;
    return look;
}

std::optional<Rect> WidgetGeometry(int number) {
    QWidget* widget = FindWidget(number);
    if (widget == nullptr) return std::nullopt;
    const QRect g = widget->geometry();
    return Rect{g.x(), g.y(), g.width(), g.height()};
}

std::string WidgetText(int number) {
    // Only buttons report text; any other widget gives an empty string.
    auto* button = dynamic_cast<QAbstractButton*>(FindWidget(number));
    return button == nullptr ? std::string() : button->text().toStdString();
}

AccessibleWords WidgetAccessibleWords(int number) {
    QWidget* widget = FindWidget(number);
    if (widget == nullptr) return {};
    return {widget->accessibleName().toStdString(), widget->accessibleDescription().toStdString()};
}

bool WidgetAcceptsFocus(int number) {
    QWidget* widget = FindWidget(number);
    // Any policy but NoFocus counts, including click-only focus.
    return widget != nullptr && widget->focusPolicy() != Qt::NoFocus;
}

int FocusedWidget() { return NumberOfWidget(QApplication::focusWidget()); }

void WatchVisibility(int window) {
    // The old window is unhooked and the record cleared first. A number that holds no window
    // leaves nothing watched.
    if (Watched()) Watched()->removeEventFilter(&Watch());
    Watch().changes.clear();
    Watched() = FindWindow(window);
    if (Watched()) Watched()->installEventFilter(&Watch());
}

std::vector<bool> TakeVisibilityChanges() {
    std::vector<bool> changes;
    changes.swap(Watch().changes);
    return changes;
}

void ClickWidget(int number) {
    // Through the window system, as a real click comes, so that modality and focus rules apply.
    QWidget* widget = FindWidget(number);
    if (widget == nullptr || widget->window()->windowHandle() == nullptr) return;
    // The widget's centre is mapped into window coordinates, because the click is sent to the
    // QWindow rather than to the widget.
    const QPoint at = widget->mapTo(widget->window(), widget->rect().center());
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, at);
}

void CloseWindowAsTheUserWould(int number) {
    if (TopWindow* window = FindWindow(number)) window->close();
}

void PointerActivityOver(int number) {
    QWidget* widget = FindWidget(number);
    if (widget == nullptr) return;
    // These points are fixed in widget-local pixels, whatever the widget's size.
    QTest::mouseMove(widget, QPoint(10, 10));
    QTest::mouseMove(widget, QPoint(60, 40));
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseClick(widget, Qt::RightButton, {}, QPoint(90, 60));
    QTest::mouseDClick(widget, Qt::LeftButton, {}, QPoint(30, 30));
}

void PressTab(bool withShift) {
    QWidget* target = QApplication::focusWidget();
    // When nothing has the focus, the key goes to the active window instead.
    if (target == nullptr) target = QApplication::activeWindow();
    if (target == nullptr) return;
    if (withShift) {
        // Shift+Tab is sent as Key_Backtab with Shift held, the way Qt reports that key.
        QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
    } else {
        QTest::keyClick(target, Qt::Key_Tab);
    }
}

void SendKey(int number, Key key, bool press, bool markedAsRepeat) {
    QWidget* widget = FindWidget(number);
    if (widget == nullptr) return;
    const bool enter = key == Key::Enter;
    // Only two keys exist: Enter is sent as Return with text "\r", and anything else as Space with
    // text " ".
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, enter ? Qt::Key_Return : Qt::Key_Space,
                    Qt::NoModifier, enter ? QStringLiteral("\r") : QStringLiteral(" "), markedAsRepeat);
    QApplication::sendEvent(widget, &event);
}

void TouchKeyboard() {
    // Shift alone carries no text, so no field gains any characters.
    if (QWidget* target = QApplication::focusWidget()) QTest::keyClick(target, Qt::Key_Shift);
}

// Qt reports a flash time of 0 when the caret does not blink.
bool CaretBlinks() { return QGuiApplication::styleHints()->cursorFlashTime() > 0; }

void Pump(int milliseconds) {
    QElapsedTimer elapsed;
    elapsed.start();
    // The do-while makes at least one pass even for 0 ms.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents called outside an event loop does not delete deleteLater objects, so they
        // are flushed here during the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The short sleep keeps the wait from spinning at full speed.
        QThread::msleep(1);
    } while (elapsed.elapsed() < milliseconds);
}

void MoveWindow(int number, int x, int y) {
    if (TopWindow* window = FindWindow(number)) window->move(x, y);
}

Event FetchEvent() { return NextEvent(false); }

int ChildWidgetCount(int window) {
    TopWindow* top = FindWindow(window);
    // Only direct children are counted, hidden ones included; widgets nested deeper are not.
    return top == nullptr ? 0 : static_cast<int>(top->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size());
}

}  // namespace platform::testing
