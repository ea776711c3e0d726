#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/bus_check.h"

namespace {

using namespace std::chrono_literals;

int UnixSocket(int flags = 0) { return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0); }

sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// A bus daemon's listening socket in a folder of its own; it accepts nothing unless told to.
class Listener {
public:
    explicit Listener(int backlog) {
        char folder[] = "/tmp/tumblora-bus-XXXXXX";
        folder_ = mkdtemp(folder);
        path_ = folder_ + "/bus-socket";
        fd_ = UnixSocket();
        const sockaddr_un address = AddressOf(path_);
        if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd_, backlog) != 0)
            ADD_FAILURE() << "cannot listen at " << path_ << ": " << std::strerror(errno);
    }
    ~Listener() {
        if (answerer_.joinable()) answerer_.join();
        for (int client : waiting_) close(client);
        close(fd_);
        unlink(path_.c_str());
        rmdir(folder_.c_str());
    }
    const std::string& path() const { return path_; }

    // Accepts one connection, reads the start of it and answers as a working bus does.
    void AnswerOne() {
        answerer_ = std::thread([this] {
            const int client = accept(fd_, nullptr, nullptr);
            char request[64];
            if (client >= 0 && recv(client, request, sizeof request, 0) > 0) {
                static constexpr char kReply[] = "REJECTED EXTERNAL\r\n";
                send(client, kReply, sizeof kReply - 1, MSG_NOSIGNAL);
            }
            if (client >= 0) close(client);
        });
    }
    // Fills the queue of connections waiting to be accepted, as clients of a stopped daemon do.
    void FillQueue() {
        const sockaddr_un address = AddressOf(path_);
        for (int tries = 0; tries < 100; ++tries) {
            const int client = UnixSocket(SOCK_NONBLOCK);
            if (connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                close(client);
                return;
            }
            waiting_.push_back(client);
        }
        ADD_FAILURE() << "the queue never filled";
    }

private:
    std::string folder_;
    std::string path_;
    int fd_ = -1;
    std::thread answerer_;
    std::vector<int> waiting_;
};

TEST(BusCheck, ABusAnswersOnlyWhenItsDaemonTakesTheConnectionAndReplies) {
    Listener working(8);
    working.AnswerOne();
    // Escaped as D-Bus addresses escape bytes, after an entry of another kind.
    std::string escaped = working.path();
    escaped.replace(escaped.find("bus-socket"), 3, "%62us");
    EXPECT_TRUE(platform::BusAnswers("tcp:host=localhost,port=1;unix:path=" + escaped, 2s));

    Listener stopped(8);  // connections wait in its queue; nobody replies
    EXPECT_FALSE(platform::BusAnswers("unix:path=" + stopped.path(), 100ms));

    EXPECT_FALSE(platform::BusAnswers("unix:path=/nonexistent/tumblora-bus", 100ms));
    // Other kinds of address are left to the toolkit.
    EXPECT_TRUE(platform::BusAnswers("tcp:host=localhost,port=1", 100ms));
}

TEST(BusCheck, ADaemonWhoseQueueIsFullIsNotWaitedOnForEver) {
    Listener stopped(0);
    stopped.FillQueue();
    alarm(20);  // a connect that waits for room in the queue never returns: end the test instead
    EXPECT_FALSE(platform::BusAnswers("unix:path=" + stopped.path(), 100ms));
    alarm(0);
}

}  // namespace
