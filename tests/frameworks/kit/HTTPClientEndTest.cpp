// Requests and their ends. The application's end stops the requests still running: their threads use
// Qt Network, which must not outlive the application object.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "foundation/RunLoop.h"
#include "kit/HTTPClient.h"
#include "kit/QtBridge.h"

namespace {

// A server that takes the connection and never answers.
struct SilentServer {
    int listener = -1;
    int port = 0;
    SilentServer() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener, 4);
        socklen_t len = sizeof a;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~SilentServer() { ::close(listener); }
    // The client's connection, once it is made (-1 after the wait).
    int accept(int waitMs) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, waitMs) != 1) return -1;
        return ::accept(listener, nullptr, nullptr);
    }
};

// True when the peer has closed the connection within waitMs (the request's
// bytes are read on the way).
bool closedByPeer(int fd, int waitMs) {
    char buf[4096];
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count()))) != 1) return false;
        if (::read(fd, buf, sizeof buf) <= 0) return true;
    }
}

TEST(HTTPClientEnd, RequestsStillWaitingAreStoppedAndJoined) {
    kit::qtbridge::ensureQtApplication();
    SilentServer server;
    ASSERT_GT(server.port, 0);
    std::atomic<int> completions{0};
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/slow";
    kit::HTTPClient::get(url, [&](const kit::HTTPResponse&) { ++completions; }, {}, 60);
    kit::HTTPClient::get(url, [&](const kit::HTTPResponse&) { ++completions; }, {}, 60);
    const int first = server.accept(10000);
    const int second = server.accept(10000);
    ASSERT_GE(first, 0) << "the requests never connected";
    ASSERT_GE(second, 0);

    kit::HTTPClient::endAllRequests();

    // Joined means finished: both connections are closed already, not a
    // poll of the cancel later and not at their timeouts.
    EXPECT_TRUE(closedByPeer(first, 5));
    EXPECT_TRUE(closedByPeer(second, 5));
    // A cancelled request never reports.
    EXPECT_EQ(completions, 0);
    ::close(first);
    ::close(second);
}

}  // namespace

namespace {

// A server that answers one request with a body of the given length.
void answerWithABodyOf(SilentServer& server, std::size_t length, std::atomic<bool>& done) {
    const int fd = server.accept(5000);
    if (fd < 0) return;
    char buf[4096];
    (void)::read(fd, buf, sizeof buf);  // the request
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                             std::to_string(length) + "\r\nConnection: close\r\n\r\n";
    (void)::write(fd, head.data(), head.size());
    const std::string chunk(4096, 'x');
    for (std::size_t sent = 0; sent < length && !done;) {
        const std::size_t n = std::min(chunk.size(), length - sent);
        if (::write(fd, chunk.data(), n) <= 0) break;
        sent += n;
    }
    ::close(fd);
}

}  // namespace

// An answer longer than the bound fails with a message and no body; one
// within it comes whole.
TEST(HTTPClientBound, AnAnswerLongerThanTheBoundFailsAndOneWithinItComesWhole) {
    kit::qtbridge::ensureQtApplication();
    kit::HTTPClient::setMaximumBodySizeForTesting(64 * 1024);
    struct Case {
        std::size_t length;
        bool ok;
    };
    for (const Case c : {Case{1000, true}, Case{1 << 20, false}}) {
        SCOPED_TRACE(c.length);
        SilentServer server;
        std::atomic<bool> done{false};
        std::thread peer([&] { answerWithABodyOf(server, c.length, done); });
        std::optional<kit::HTTPResponse> got;
        auto request = kit::HTTPClient::get("http://127.0.0.1:" + std::to_string(server.port) + "/big",
                                            [&](const kit::HTTPResponse& r) { got = r; }, {}, 10);
        fnd::RunLoop::main().runUntil([&] { return got.has_value(); }, fnd::DefaultRunLoopMode, 10, 0.05);
        done = true;
        peer.join();
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(got->body.size(), c.length);
        } else {
            EXPECT_TRUE(got->body.empty());
            ASSERT_TRUE(got->error.has_value());
            EXPECT_NE(got->error->localizedDescription.find("larger than"), std::string::npos);
        }
    }
    kit::HTTPClient::setMaximumBodySizeForTesting(0);
}
