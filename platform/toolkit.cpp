#include "platform/toolkit.h"

#include <QApplication>
#include <QScreen>
#include <cmath>
#include <memory>

#include "platform/internal.h"
#include "platform/windows.h"

namespace platform {
namespace {

std::unique_ptr<QApplication>& Application() {
    static std::unique_ptr<QApplication> application;
    return application;
}

int& DpiY() {
    static int dpi = 96;
    return dpi;
}

}  // namespace

bool ToolkitReady() { return Application() != nullptr; }
bool ToolkitRunning() { return ToolkitReady(); }

std::string StartToolkit() {
    if (ToolkitReady()) return {};
    static int argc = 1;
    static char name[] = "tumblora";
    static char* argv[] = {name, nullptr};
    Application() = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const double dpi = screen->logicalDotsPerInchY();
        if (dpi > 0) DpiY() = static_cast<int>(std::lround(dpi));
    }
    return {};
}

void StopToolkit() {
    if (!ToolkitReady()) return;
    ReleaseWidgets();
    ReleaseWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Application().reset();
}

int LogicalDpiY() { return DpiY(); }

}  // namespace platform
