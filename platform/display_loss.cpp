#include "platform/display_loss.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QLoggingCategory>
#include <QtGlobal>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/internal.h"
#include "platform/xlib_hooks.h"

namespace platform {
namespace {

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

std::atomic<std::string (*)()> DisplayFailure = nullptr;

// While the toolkit connects, any complaint it makes is checked against the display: when that no
// longer answers, the program ends as if it had found no display at all.
void EndIfDisplayWentAwayWhileConnecting() {
    const std::string failure = DisplayFailure.load()();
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
    if (DisplayLost()) EndForLostDisplay();
}

}  // namespace

void WatchForLostDisplay(std::string (*displayFailure)()) {
    DisplayFailure = displayFailure;
    static const bool installed = [] {
        ToolkitMessageHandler = qInstallMessageHandler(&OnToolkitMessage);
        // Xlib would end the process itself, after lines of its own, on finding the connection gone:
        // from the toolkit's first request on, whatever runs it (the toolkit's start, an exit handler).
        EndOnXlibConnectionLoss(&EndForLostDisplay);
        return true;
    }();
    (void)installed;
    Connecting = true;
}

void ConnectionMade() { Connecting = false; }

void WatchX11Connection(xcb_connection_t* connection) {
    TheX11Connection = connection;
    if (connection == nullptr) return;
    static const bool watching = [] {
        // A new filter is run over every category before installFilter returns: the one in force is
        // taken first (putting the toolkit's own back meanwhile), so ours always has one to call.
        ToolkitCategoryFilter = QLoggingCategory::installFilter(nullptr);
        QLoggingCategory::installFilter(&KeepPlainWarningsComing);
        return std::atexit(&EndAtExitIfDisplayLost) == 0;
    }();
    (void)watching;
}

xcb_connection_t* X11Connection() { return TheX11Connection.load(); }

}  // namespace platform
