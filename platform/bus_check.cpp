#include "platform/bus_check.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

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
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

}  // namespace platform
