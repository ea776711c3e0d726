/*
 * Answers questions about the X11 window manager's handling of the program's top-level windows by
 * asking the X server directly over the toolkit's xcb connection. Atom ids are interned once per
 * connection and cached, and every property read goes through Cardinals, which turns missing or
 * dead windows into empty results. The frame queries and every wait first check that a window
 * manager is alive (RunningOn). All waits share WaitUntil, which re-tests a condition whenever a
 * native event about the window arrives, until a deadline. Requests (moving, asking for the frame,
 * keep-above) go out as configure requests or client messages to the root, flushed at once so the
 * wait that follows can see their effect.
 */
#include "platform/window_manager.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/internal.h"

namespace platform::window_manager {
namespace {

// A window manager answers the frame question at once, and one that never does (Fluxbox) makes the
// first window wait this long: short, since a late answer only costs the window one move after it
// shows. Taking a window in or letting it go may take a busy window manager longer; only one that
// never does makes anyone wait that long.
constexpr int kFrameAnswerMs = 50;
// kTakeInMs bounds both WaitManaged and WaitInnerOrigin; kLetGoMs bounds WaitWithdrawn.
constexpr int kTakeInMs = 1000;
constexpr int kLetGoMs = 1000;

// The first word of WM_STATE: only these two values are tested; any other, such as iconic, counts
// as neither managed nor withdrawn.
constexpr std::uint32_t kWithdrawnState = 0;
constexpr std::uint32_t kNormalState = 1;

// xcb hands replies and errors over as malloc'd blocks that the caller must release with free, so
// Reply owns them.
struct Free {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, Free>;

// Valid only for the connection stored in it; AtomsOf re-interns all of them when asked about
// another connection.
struct Atoms {
    xcb_connection_t* connection = nullptr;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t supported = XCB_ATOM_NONE;
    xcb_atom_t supportingCheck = XCB_ATOM_NONE;
    xcb_atom_t frameExtents = XCB_ATOM_NONE;
    xcb_atom_t requestFrameExtents = XCB_ATOM_NONE;
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t stateAbove = XCB_ATOM_NONE;
};

// The toolkit's X11 connection, or nullptr off X11 or once the display is gone.
xcb_connection_t* Connection() {
    xcb_connection_t* connection = X11Connection();
    return connection != nullptr && xcb_connection_has_error(connection) == 0 ? connection : nullptr;
}

// An atom whose reply fails stays XCB_ATOM_NONE, which AskToKeepAbove checks for before using one.
const Atoms& AtomsOf(xcb_connection_t* connection) {
    static Atoms atoms;
    if (atoms.connection == connection) return atoms;
    const char* const names[] = {"WM_STATE",           "_NET_SUPPORTED",
                                 "_NET_SUPPORTING_WM_CHECK", "_NET_FRAME_EXTENTS",
                                 "_NET_REQUEST_FRAME_EXTENTS", "_NET_WM_STATE",
                                 "_NET_WM_STATE_ABOVE"};
    xcb_atom_t* const targets[] = {&atoms.wmState,      &atoms.supported,           &atoms.supportingCheck,
                                 &atoms.frameExtents, &atoms.requestFrameExtents, &atoms.state,
                                 &atoms.stateAbove};
    // All seven requests go out before any reply is awaited, so the interning costs one round trip
    // rather than seven.
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const char* name : names) {
        cookies.push_back(xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    }
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        // names and targets are matched by index: a new atom must be added at the same place in
        // both arrays.
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        *targets[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    atoms.connection = connection;
    return atoms;
}

// Only the first screen's root is used.
xcb_window_t Root(xcb_connection_t* connection) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return screen == nullptr ? xcb_window_t{XCB_WINDOW_NONE} : screen->root;
}

// A property's 32-bit values; empty when it is not set, or the window is gone (no error report:
// a window manager's check window may have gone with it).
std::vector<std::uint32_t> Cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    // The error is fetched only to be freed: a missing window must not surface as an error report
    // to the toolkit.
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), &error));
    std::free(error);
    // Values are read as 32-bit words, so a property of format 8 or 16 is treated as absent.
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// _NET_SUPPORTING_WM_CHECK on the root names a check window, which must name itself in the same
// property.
bool RunningOn(xcb_connection_t* connection) {
    const Atoms& atoms = AtomsOf(connection);
    const std::vector<std::uint32_t> check = Cardinals(connection, Root(connection), atoms.supportingCheck);
    if (check.empty()) return false;
    // The check window names itself while its window manager lives; a dead one leaves the root's word stale.
    const std::vector<std::uint32_t> itself = Cardinals(connection, check[0], atoms.supportingCheck);
    return !itself.empty() && itself[0] == check[0];
}

// _NET_SUPPORTED is re-read from the root on every call, so a window manager replaced while the
// program runs is seen.
bool Supports(xcb_connection_t* connection, xcb_atom_t atom) {
    for (const std::uint32_t supported : Cardinals(connection, Root(connection), AtomsOf(connection).supported)) {
        if (supported == atom) return true;
    }
    return false;
}

std::optional<std::uint32_t> WmState(xcb_connection_t* connection, xcb_window_t window) {
    const std::vector<std::uint32_t> state = Cardinals(connection, window, AtomsOf(connection).wmState);
    if (state.empty()) return std::nullopt;
    return state[0];
}

// Viewable means mapped with every ancestor mapped too, so a window inside an unmapped frame
// fails.
bool Viewable(xcb_connection_t* connection, xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Geometry's x and y are relative to the parent, the frame once the window is reparented, so the
// origin comes from translating (0, 0) to root coordinates. Both requests are sent before either
// reply is read.
std::optional<QRect> AreaOnScreen(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(connection, window);
    const xcb_translate_coordinates_cookie_t originCookie =
        xcb_translate_coordinates(connection, window, Root(connection), 0, 0);
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, geometryCookie, nullptr));
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(connection, originCookie, nullptr));
    if (!geometry || !origin) return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

// The window's ancestor just below the root: the window manager's frame, or the window itself.
xcb_window_t TopAncestor(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_window_t root = Root(connection);
    for (;;) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE) return window;
        window = tree->parent;
    }
}

// QWindow::winId creates the native window if it does not exist yet.
xcb_window_t Id(QWindow* window) { return static_cast<xcb_window_t>(window->winId()); }

// Something the window manager or the server did to the window: its properties, mapping, parent,
// place. Any of those ends the wait for a moment so the caller looks again.
class WindowNews final : public QAbstractNativeEventFilter {
public:
    WindowNews(xcb_window_t window, QEventLoop& loop) : window_(window), loop_(loop) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        xcb_window_t about = XCB_WINDOW_NONE;
        // Masking with 0x7f clears the bit X sets on events sent with SendEvent, so a window
        // manager's synthetic ConfigureNotify also counts.
        switch (event->response_type & 0x7f) {
            case XCB_PROPERTY_NOTIFY:
                about = reinterpret_cast<const xcb_property_notify_event_t*>(event)->window;
                break;
            case XCB_MAP_NOTIFY:
                about = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
                break;
            case XCB_UNMAP_NOTIFY:
                about = reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window;
                break;
            case XCB_REPARENT_NOTIFY:
                about = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window;
                break;
            case XCB_CONFIGURE_NOTIFY:
                about = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
                break;
            default:
                break;
        }
        // Returning false leaves every event to the toolkit as well; the filter only watches.
        if (about == window_) loop_.quit();
        return false;
    }

private:
    xcb_window_t window_;
    QEventLoop& loop_;
};

// Waits for `done` to hold, looking again at each piece of news about the window, until the
// deadline. Input waits meanwhile, in order, for the program's own loop.
bool WaitUntil(QWindow* window, int deadlineMs, const std::function<bool(xcb_connection_t*)>& done) {
    const QDeadlineTimer deadline(deadlineMs);
    for (;;) {
        xcb_connection_t* connection = Connection();
        if (connection == nullptr || !RunningOn(connection)) return false;
        if (done(connection)) return true;
        if (deadline.hasExpired()) return false;
        QEventLoop loop;
        WindowNews news(Id(window), loop);
        QCoreApplication::instance()->installNativeEventFilter(&news);
        // The timer is tied to the nested loop, so it ends the loop at the deadline even without
        // news and is dropped with the loop.
        QTimer::singleShot(static_cast<int>(deadline.remainingTime()), &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // The filter holds a reference to the stack loop, so it must be removed before the loop
        // goes out of scope.
        QCoreApplication::instance()->removeNativeEventFilter(&news);
    }
}

// _NET_FRAME_EXTENTS is ordered left, right, top, bottom while QMargins takes left, top, right,
// bottom: {4, 4, 24, 4} becomes QMargins(4, 24, 4, 4).
std::optional<QMargins> FrameExtentsOn(xcb_connection_t* connection, xcb_window_t window, bool mapped) {
    const Atoms& atoms = AtomsOf(connection);
    const std::vector<std::uint32_t> extents = Cardinals(connection, window, atoms.frameExtents);
    if (extents.size() >= 4) {
        return QMargins(static_cast<int>(extents[0]), static_cast<int>(extents[2]), static_cast<int>(extents[1]),
                        static_cast<int>(extents[3]));
    }
    // An unmapped window has no frame to measure, and a window manager that lists
    // _NET_FRAME_EXTENTS will set it, so its absence there means not framed yet.
    if (!mapped || Supports(connection, atoms.frameExtents)) return std::nullopt;
    const xcb_window_t frame = TopAncestor(connection, window);
    if (frame == window) return std::nullopt;
    const std::optional<QRect> outer = AreaOnScreen(connection, frame);
    const std::optional<QRect> inner = AreaOnScreen(connection, window);
    if (!outer || !inner) return std::nullopt;
    // Example: frame at (100, 50) sized 208x232 around an inner 200x200 at (104, 74) gives left 4,
    // top 24, right 307 - 303 = 4, bottom 281 - 273 = 8.
    return QMargins(inner->left() - outer->left(), inner->top() - outer->top(), outer->right() - inner->right(),
                    outer->bottom() - inner->bottom());
}

// Framed means all three at once: WM_STATE normal, viewable, and frame extents known.
bool Managed(xcb_connection_t* connection, xcb_window_t window) {
    return WmState(connection, window) == kNormalState && Viewable(connection, window) &&
           FrameExtentsOn(connection, window, true).has_value();
}

}  // namespace

// Before WM_STATE reads normal, the window is not yet framed and nothing is answered.
std::optional<QMargins> FrameExtents(QWindow* window) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !RunningOn(connection)) return std::nullopt;
    const xcb_window_t id = Id(window);
    if (WmState(connection, id) != kNormalState) return std::nullopt;
    return FrameExtentsOn(connection, id, true);
}

// mapped is false for the lookup because the window is not shown yet: only the property set in
// answer counts, never a measured frame.
std::optional<QMargins> AskFrameExtents(QWindow* window) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !RunningOn(connection)) return std::nullopt;
    const Atoms& atoms = AtomsOf(connection);
    // Some window managers list the question as supported and never answer it (Fluxbox): one wait
    // for nothing is enough.
    static xcb_connection_t* unanswered = nullptr;
    if (unanswered == connection || !Supports(connection, atoms.requestFrameExtents)) return std::nullopt;
    const xcb_window_t id = Id(window);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = atoms.requestFrameExtents;
    // Sent to the root with the substructure masks so the window manager, which holds the redirect
    // there, receives it.
    xcb_send_event(connection, 0, Root(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    std::optional<QMargins> answer;
    WaitUntil(window, kFrameAnswerMs, [&](xcb_connection_t* c) {
        answer = FrameExtentsOn(c, id, false);
        return answer.has_value();
    });
    // Once the window manager has let a question go unanswered for kFrameAnswerMs, later calls on
    // the same connection return nothing at once.
    if (!answer) unanswered = connection;
    return answer;
}

std::optional<QRect> InnerArea(QWindow* window) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) return std::nullopt;
    return AreaOnScreen(connection, Id(window));
}

std::optional<QRect> ScreenArea() {
    if (Connection() == nullptr) return std::nullopt;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return std::nullopt;
    // The toolkit scales a screen's size about its top-left corner.
    const QRect logical = screen->geometry();
    const double ratio = screen->devicePixelRatio();
    return QRect(logical.topLeft(), QSize(static_cast<int>(std::lround(logical.width() * ratio)),
                                          static_cast<int>(std::lround(logical.height() * ratio))));
}

// The request is only sent and flushed, not awaited; WaitInnerOrigin waits for the result.
void MoveInnerArea(QWindow* window, QPoint origin) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) return;
    const std::uint32_t values[] = {static_cast<std::uint32_t>(origin.x()), static_cast<std::uint32_t>(origin.y())};
    xcb_configure_window(connection, Id(window), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(connection);
}

// Success needs the X server's own report of the inner area at exactly origin, so a window
// manager's adjustment keeps it waiting until the deadline.
bool WaitInnerOrigin(QWindow* window, QPoint origin) {
    const xcb_window_t id = Id(window);
    return WaitUntil(window, kTakeInMs, [id, origin](xcb_connection_t* connection) {
        const std::optional<QRect> area = AreaOnScreen(connection, id);
        return area.has_value() && area->topLeft() == origin;
    });
}

bool WaitManaged(QWindow* window) {
    const xcb_window_t id = Id(window);
    return WaitUntil(window, kTakeInMs, [id](xcb_connection_t* connection) { return Managed(connection, id); });
}

// A window whose WM_STATE is deleted, or which is gone, counts as let go as much as one marked
// withdrawn.
bool WaitWithdrawn(QWindow* window) {
    const xcb_window_t id = Id(window);
    return WaitUntil(window, kLetGoMs, [id](xcb_connection_t* connection) {
        const std::optional<std::uint32_t> state = WmState(connection, id);
        return !state.has_value() || *state == kWithdrawnState;
    });
}

// true means only that the request was sent; whether the window manager honours it is not checked.
bool AskToKeepAbove(QWindow* window, bool above) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !window->isVisible()) return false;
    const Atoms& atoms = AtomsOf(connection);
    if (atoms.state == XCB_ATOM_NONE || atoms.stateAbove == XCB_ATOM_NONE) return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = Id(window);
    message.type = atoms.state;
    // data32[2], a second state to change, stays zero: only one state is changed.
    message.data.data32[0] = above ? 1 : 0;  // add or remove
    message.data.data32[1] = atoms.stateAbove;
    message.data.data32[3] = 1;  // a request from an ordinary application
    xcb_send_event(connection, 0, Root(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return true;
}

}  // namespace platform::window_manager
