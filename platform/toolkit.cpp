#include "platform/toolkit.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/bus_check.h"
#include "platform/display_loss.h"
#include "platform/internal.h"
#include "platform/xlib_hooks.h"

namespace platform {
namespace {

// A plain pointer, never a static object: when the display goes away, the toolkit ends the process
// with exit(), and a static destructor would then tear the application down over a toolkit whose
// threads and thread storage are already gone.
QApplication* Application = nullptr;
int& DpiY() {
    static int dpi = 96;
    return dpi;
}

enum class DisplayKind { X11, Wayland, None };

// The kinds of display a QT_QPA_PLATFORM value can use, in the toolkit's order of trying:
// "wayland;xcb" tries Wayland, then X11; "offscreen" and the like need no display at all.
std::vector<DisplayKind> RequestedKinds(std::string_view requested) {
    std::vector<DisplayKind> kinds;
    while (!requested.empty()) {
        const std::size_t end = std::min(requested.find(';'), requested.size());
        std::string_view entry = requested.substr(0, end);
        requested.remove_prefix(std::min(end + 1, requested.size()));
        entry = entry.substr(0, entry.find(':'));  // "xcb:option" names the platform before the colon
        while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
        if (entry.empty()) continue;
        if (entry == "xcb") {
            kinds.push_back(DisplayKind::X11);
        } else if (entry.substr(0, 7) == "wayland") {
            kinds.push_back(DisplayKind::Wayland);
        } else {
            kinds.push_back(DisplayKind::None);
        }
    }
    return kinds;
}

bool Wants(const std::vector<DisplayKind>& kinds, DisplayKind kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// A display name comes from the environment: keep the failure on one printable line whatever it holds.
std::string Quoted(std::string_view name) {
    std::string text = "\"";
    for (const char c : name) text += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return text + "\"";
}

std::string X11Trouble(const DisplaySurvey& survey) {
    if (survey.x11Display.empty()) return "DISPLAY is not set";
    return "the X11 display " + Quoted(survey.x11Display) + " does not answer";
}

std::string WaylandTrouble(const DisplaySurvey& survey) {
    if (survey.waylandDisplay.empty()) return "WAYLAND_DISPLAY is not set";
    return "the Wayland display " + Quoted(survey.waylandDisplay) + " does not answer";
}

constexpr char kCannotOpen[] = "cannot open a display: ";

bool X11Answers() {
    // Null: the connection goes where DISPLAY says, with the same authority file the toolkit uses.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

bool WaylandAnswers(const std::string& name) {
    if (!Environment("WAYLAND_SOCKET").empty()) return true;  // an open connection handed down by the parent
    std::string path = name;
    if (path.front() != '/') {
        const std::string runtime = Environment("XDG_RUNTIME_DIR");
        if (runtime.empty()) return false;
        path = runtime + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return false;
    const bool answers = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return answers;
}

// Looks only at the displays the choice can depend on: with QT_QPA_PLATFORM=offscreen nothing is
// contacted, so a DISPLAY that hangs cannot hold the program up.
DisplaySurvey SurveyDisplays() {
    DisplaySurvey survey;
    survey.requestedPlatform = Environment("QT_QPA_PLATFORM");
    survey.x11Display = Environment("DISPLAY");
    survey.waylandDisplay = Environment("WAYLAND_DISPLAY");
    const std::vector<DisplayKind> kinds = RequestedKinds(survey.requestedPlatform);
    const bool automatic = kinds.empty();
    if (!survey.x11Display.empty() && (automatic || Wants(kinds, DisplayKind::X11))) {
        survey.x11Answers = X11Answers();
    }
    if (!survey.waylandDisplay.empty() && (automatic || Wants(kinds, DisplayKind::Wayland))) {
        survey.waylandAnswers = WaylandAnswers(survey.waylandDisplay);
    }
    return survey;
}

std::string DisplayFailure() { return ChooseDisplay(SurveyDisplays()).failure; }

}  // namespace

DisplayChoice ChooseDisplay(const DisplaySurvey& survey) {
    const std::vector<DisplayKind> kinds = RequestedKinds(survey.requestedPlatform);
    if (!kinds.empty()) {
        for (const DisplayKind kind : kinds) {
            if (kind == DisplayKind::None) return {};
            if (kind == DisplayKind::X11 && survey.x11Answers) return {};
            if (kind == DisplayKind::Wayland && survey.waylandAnswers) return {};
        }
        std::string why;
        if (Wants(kinds, DisplayKind::X11)) why = X11Trouble(survey);
        if (Wants(kinds, DisplayKind::Wayland)) why += (why.empty() ? "" : " and ") + WaylandTrouble(survey);
        return {{}, kCannotOpen + std::string("QT_QPA_PLATFORM is ") + Quoted(survey.requestedPlatform) +
                        ", but " + why};
    }
    if (survey.x11Answers) return {"xcb", {}};
    if (survey.waylandAnswers) return {"wayland", {}};
    if (survey.x11Display.empty() && survey.waylandDisplay.empty()) {
        return {{}, kCannotOpen + std::string("no X11 or Wayland display is available (is DISPLAY set?)")};
    }
    std::string why;
    if (!survey.x11Display.empty()) why = X11Trouble(survey);
    if (!survey.waylandDisplay.empty()) why += (why.empty() ? "" : " and ") + WaylandTrouble(survey);
    return {{}, kCannotOpen + why};
}

bool ToolkitReady() { return Application != nullptr; }

std::string StartToolkit() {
    if (ToolkitReady()) return {};
    const DisplayChoice choice = ChooseDisplay(SurveyDisplays());
    if (!choice.failure.empty()) return choice.failure;

    // The program takes no arguments: the toolkit gets our own name and nothing of the user's.
    // The name gives the window class "tumblora", "Tumblora"; the menu entry's file name (the
    // reverse-DNS id the build passes in) gives the Wayland application id that ties the window to
    // the entry and its icon. The display platform we chose goes on that command line, so the
    // program leaves its environment as it found it (anything the toolkit or a library starts
    // inherits it unchanged).
    static std::string platform;
    static char name[] = "tumblora";
    static char option[] = "-platform";
    static char* argv[] = {name, nullptr, nullptr, nullptr};
    static int argc;
    platform = choice.platform;
    argv[1] = platform.empty() ? nullptr : option;
    argv[2] = platform.empty() ? nullptr : platform.data();
    argc = platform.empty() ? 1 : 3;
    QCoreApplication::setApplicationName(QStringLiteral("Tumblora"));
    QGuiApplication::setDesktopFileName(QStringLiteral(TUMBLORA_APP_ID));
    WatchForLostDisplay(&DisplayFailure);
    Application = new QApplication(argc, argv);
    if (auto* x11 = Application->nativeInterface<QNativeInterface::QX11Application>()) {
        WatchX11Connection(x11->connection());
        // A held key, asked of the server as one press, repeats and one release: pairs of releases and
        // presses are what the toolkit cannot always tell from real ones.
        if (void* display = x11->display()) AskForDetectableAutoRepeat(display);
    }
    ConnectionMade();
    KeepHungBusesFromTheBridge();
    QApplication::setQuitOnLastWindowClosed(false);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const double dpi = screen->logicalDotsPerInchY();
        if (dpi > 0) DpiY() = static_cast<int>(std::lround(dpi));
    }
    return {};
}

void StopToolkit() {
    if (!ToolkitReady()) return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WatchX11Connection(nullptr);
    delete Application;
    Application = nullptr;
}

int LogicalDpiY() { return DpiY(); }

bool AddApplicationIconSize(const std::uint8_t* data, std::size_t size) {
    if (!ToolkitReady() || data == nullptr || size == 0) return false;
    // Our own decoder: the toolkit's would load every image-format plugin it has, which costs the
    // start time and memory for a few small pictures.
    const QImage picture = DecodePng(data, size);
    if (picture.isNull()) return false;
    QIcon icon = QApplication::windowIcon();
    icon.addPixmap(QPixmap::fromImage(picture));
    QApplication::setWindowIcon(icon);
    return true;
}

}  // namespace platform
