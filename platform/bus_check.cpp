#include "platform/bus_check.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAccessible>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/internal.h"

namespace platform {
namespace {

// D-Bus addresses escape bytes as %XX.
std::string Unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            unsigned value = 0;
            if (std::sscanf(std::string(text.substr(i + 1, 2)).c_str(), "%2x", &value) == 1) {
                out += static_cast<char>(value);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

struct UnixSocketAddress {
    bool found = false;
    bool abstract = false;
    std::string path;
};

UnixSocketAddress FirstUnixSocket(std::string_view address) {
    while (!address.empty()) {
        const std::size_t end = std::min(address.find(';'), address.size());
        std::string_view entry = address.substr(0, end);
        address.remove_prefix(std::min(end + 1, address.size()));
        if (entry.substr(0, 5) != "unix:") continue;
        entry.remove_prefix(5);
        while (!entry.empty()) {
            const std::size_t comma = std::min(entry.find(','), entry.size());
            const std::string_view pair = entry.substr(0, comma);
            entry.remove_prefix(std::min(comma + 1, entry.size()));
            if (pair.substr(0, 5) == "path=") return {true, false, Unescaped(pair.substr(5))};
            if (pair.substr(0, 9) == "abstract=") return {true, true, Unescaped(pair.substr(9))};
        }
    }
    return {};
}

long long MillisecondsNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// The accessibility bus the desktop announces on the X11 display's root window, or nothing.
std::string AccessibilityBusOfTheDisplay() {
    xcb_connection_t* connection = X11Connection();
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

}  // namespace

bool BusAnswers(const std::string& address, std::chrono::milliseconds patience) {
    const UnixSocketAddress where = FirstUnixSocket(address);
    if (!where.found) return true;
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    const std::size_t offset = where.abstract ? 1 : 0;  // an abstract name starts with a zero byte
    if (where.path.empty() || where.path.size() + offset >= sizeof socketAddress.sun_path) return true;
    std::memcpy(socketAddress.sun_path + offset, where.path.data(), where.path.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + where.path.size() +
                                                    (where.abstract ? 0 : 1));
    // Not blocking: a daemon that stopped accepting fills its queue of waiting connections, and a
    // blocking connect would then wait on it for ever; a full queue is refused at once instead.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return true;
    bool answers = false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&socketAddress), length) == 0) {
        // The start of every connection: a zero byte, then an authentication request. A bus that
        // works answers at once, with OK or with the mechanisms it would rather have.
        char request[64];
        const int size = std::snprintf(request + 1, sizeof request - 1, "AUTH EXTERNAL\r\n") + 1;
        request[0] = '\0';
        if (send(fd, request, static_cast<std::size_t>(size), MSG_NOSIGNAL) == size) {
            const long long deadline = MillisecondsNow() + patience.count();
            pollfd reply{fd, POLLIN, 0};
            for (long long left = patience.count(); left >= 0; left = deadline - MillisecondsNow()) {
                const int ready = poll(&reply, 1, static_cast<int>(left));
                if (ready > 0) {
                    char buffer[8];
                    answers = recv(fd, buffer, sizeof buffer, 0) > 0;
                    break;
                }
                if (ready == 0) break;
            }
        }
    }
    close(fd);
    return answers;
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
    // The only other thread by now is the toolkit's X11 reader, which never reads the environment.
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

}  // namespace platform
