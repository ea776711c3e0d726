#include "platform/toolkit.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLoggingCategory>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/bus_check.h"
#include "platform/internal.h"
#include "platform/xlib_hooks.h"

namespace platform {
namespace {

// A plain pointer, never a static object: when the display goes away, the toolkit ends the process
// with exit(), and a static destructor would then tear the application down over a toolkit whose
// threads and thread storage are already gone.
QApplication* Application = nullptr;
// The toolkit's own connection while it runs on X11; read by whichever thread the toolkit reports from.
std::atomic<xcb_connection_t*> TheX11Connection = nullptr;
// The handler ours stands in front of. Set once, before the toolkit starts, and never cleared: the
// toolkit may report from any of its threads, at any time up to the process's end.
std::atomic<QtMessageHandler> ToolkitMessageHandler = nullptr;
// From our display check until the toolkit holds its connection: a display that dies in between makes
// the toolkit give up with a fatal message, which becomes our own line instead.
std::atomic<bool> Connecting = false;
// Whether the logging rules (QT_LOGGING_RULES and the like) let plain toolkit warnings through.
std::atomic<bool> PlainWarningsWanted = true;
QLoggingCategory::CategoryFilter ToolkitCategoryFilter = nullptr;

bool DisplayLost() {
    xcb_connection_t* connection = TheX11Connection.load();
    return connection != nullptr && xcb_connection_has_error(connection) != 0;
}

[[noreturn]] void EndForLostDisplay() {
    // Only async-signal-safe calls: this may run inside the toolkit, on any of its threads. With
    // SIGPIPE ignored, a reader that went away makes the write fail, nothing more.
    static constexpr char kLine[] = "tumblora: lost the connection to the display; closing\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    _exit(1);
}

std::string DisplayFailure();

// While the toolkit connects, any complaint it makes is checked against the display: when that no
// longer answers, the program ends as if it had found no display at all.
void EndIfDisplayWentAwayWhileConnecting() {
    const std::string failure = DisplayFailure();
    if (failure.empty()) return;
    const std::string line = "tumblora: " + failure + "\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    _exit(1);
}

bool IsPlainWarning(QtMsgType type, const QMessageLogContext& context) {
    return type == QtWarningMsg && (context.category == nullptr || std::strcmp(context.category, "default") == 0);
}

// When its X11 connection breaks, the toolkit says so in a plain warning and then calls exit(). The
// message is the last moment the program still holds the process: it ends there, with a line of its
// own, before any exit handler can run over a toolkit that has lost its display.
void OnToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (DisplayLost()) EndForLostDisplay();
    if (Connecting.load()) EndIfDisplayWentAwayWhileConnecting();
    if (IsPlainWarning(type, context) && !PlainWarningsWanted.load()) return;
    ToolkitMessageHandler.load()(type, context, text);
}

// Logging rules that silence warnings would also silence the one that tells of a broken
// connection, and the toolkit would go straight to exit(). So plain warnings always reach the
// handler above, which drops them itself when the rules asked for that.
void KeepPlainWarningsComing(QLoggingCategory* category) {
    ToolkitCategoryFilter(category);
    if (std::strcmp(category->categoryName(), "default") != 0) return;
    PlainWarningsWanted = category->isWarningEnabled();
    category->setEnabled(QtWarningMsg, true);
}

// The last net under exit(): exit handlers and static destructors run in the reverse order of their
// registration, so this runs before whatever was registered before it (the toolkit's start) and
// after whatever came later; anything of those that touches Xlib on the lost connection ends the
// process through EndOnXlibConnectionLoss with the same line.
void EndAtExitIfDisplayLost() {
    if (Application != nullptr && DisplayLost()) EndForLostDisplay();
}

void WatchToolkitMessages() {
    static const bool installed = [] {
        ToolkitMessageHandler = qInstallMessageHandler(&OnToolkitMessage);
        return true;
    }();
    (void)installed;
}

// Once connected: the display's loss is watched for on every way the toolkit or Xlib can report it,
// and a held key reaches the program as one press followed by repeats and one release, instead of
// pairs of releases and presses that the toolkit cannot always tell from real ones.
void WatchX11Connection() {
    auto* x11 = Application->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    TheX11Connection = x11->connection();
    // A new filter is run over every category before installFilter returns: the one in force is
    // taken first (putting the toolkit's own back meanwhile), so ours always has one to call.
    ToolkitCategoryFilter = QLoggingCategory::installFilter(nullptr);
    QLoggingCategory::installFilter(&KeepPlainWarningsComing);
    static const bool exitCheckRegistered = std::atexit(&EndAtExitIfDisplayLost) == 0;
    (void)exitCheckRegistered;
    if (void* display = x11->display()) AskForDetectableAutoRepeat(display);
}

int& DpiY() {
    static int dpi = 96;
    return dpi;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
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

// The accessibility bus the desktop announces on the X11 display's root window, or nothing.
std::string AccessibilityBusOfTheDisplay() {
    xcb_connection_t* connection = TheX11Connection.load();
    if (connection == nullptr) return {};
    static constexpr char kName[] = "AT_SPI_BUS";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr);
    if (atom == nullptr) return {};
    const xcb_atom_t name = atom->atom;
    std::free(atom);
    if (name == XCB_ATOM_NONE) return {};
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr) return {};
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, screen->root, name, XCB_ATOM_STRING, 0, 1024), nullptr);
    if (property == nullptr) return {};
    std::string address(static_cast<const char*>(xcb_get_property_value(property)),
                        static_cast<std::size_t>(xcb_get_property_value_length(property)));
    std::free(property);
    return address;
}

// The toolkit's accessibility bridge connects to the session bus, then to the accessibility bus,
// with no time limit: a bus whose daemon hangs would freeze the program before its first window.
// So each is given a short while to answer first, and one that does not is kept from the bridge,
// which is made here, at once, instead of when the first widget asks for it. The program then runs
// without a screen reader, as it would without those buses. The environment is put back as it was.
void KeepHungBusesFromTheBridge() {
    constexpr std::chrono::milliseconds kPatience{2000};
    constexpr char kNoBus[] = "unix:path=/dev/null/tumblora-bus-does-not-answer";
    const std::string session = Environment("DBUS_SESSION_BUS_ADDRESS");
    const bool sessionHangs = !session.empty() && !BusAnswers(session, kPatience);
    const std::string asked = Environment("AT_SPI_BUS_ADDRESS");
    const std::string accessibility = !asked.empty() || sessionHangs ? asked : AccessibilityBusOfTheDisplay();
    const bool accessibilityHangs = !accessibility.empty() && !BusAnswers(accessibility, kPatience);
    if (!sessionHangs && !accessibilityHangs) return;
    if (sessionHangs) setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 1);
    if (accessibilityHangs) setenv("AT_SPI_BUS_ADDRESS", kNoBus, 1);
    (void)QAccessible::isActive();
    if (sessionHangs) setenv("DBUS_SESSION_BUS_ADDRESS", session.c_str(), 1);
    if (accessibilityHangs) {
        if (asked.empty()) {
            unsetenv("AT_SPI_BUS_ADDRESS");
        } else {
            setenv("AT_SPI_BUS_ADDRESS", asked.c_str(), 1);
        }
    }
}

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
    WatchToolkitMessages();
    // Xlib would end the process itself, after lines of its own, on finding the connection gone: from
    // the toolkit's first request on, whatever runs it (the toolkit's start, an exit handler).
    EndOnXlibConnectionLoss(&EndForLostDisplay);
    Connecting = true;
    Application = new QApplication(argc, argv);
    WatchX11Connection();
    Connecting = false;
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
    // Our message handler stays: it only forwards from now on, and a thread of the toolkit may still
    // be reporting through it.
    TheX11Connection = nullptr;
    delete Application;
    Application = nullptr;
}

xcb_connection_t* X11Connection() { return TheX11Connection.load(); }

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
