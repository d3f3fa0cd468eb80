/*
 * Accepts connections on one thread and hands each to a worker thread, which reads a single
 * request, looks its target up in the reply table, sends the answer and closes the connection. The
 * test's thread fills the table and reads back what was received while workers use the same data,
 * so one mutex guards both. A target has to be registered before the client asks for it, otherwise
 * the answer is 404. Destruction stops the accepting thread first and then waits for the workers,
 * including any delay they are still sitting out.
 */
#pragma once
// A small HTTP server for tests: it listens on 127.0.0.1 at a free port and
// answers each request from a table of paths (with an optional delay, a
// status, a body, and the body sent in pieces so clients see progress).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testhttp {

// Tests fill this by position, as in {200, body, type, 0, 5}, so the order of the fields is part
// of its use.
struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    int delayMs = 0;
    int pieces = 1;  // the body in this many writes, 20 ms apart
};

class LocalHTTPServer {
public:
    LocalHTTPServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 16);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        // Binding to port 0 lets the system choose a free one, so the number is known only after
        // getsockname has written it back, in network byte order.
        port_ = ntohs(a.sin_port);
        // Started last: the socket is listening and port_ is set by then, so base() is valid as
        // soon as the constructor returns.
        thread_ = std::thread([this] { serve(); });
    }
    ~LocalHTTPServer() {
        // Set before the socket is shut down, so that when accept fails serve() sees the flag and
        // returns instead of trying again.
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        // The accepting thread is joined before workers_ is walked, because it is the one that
        // appends to that vector.
        if (thread_.joinable()) thread_.join();
        for (auto& t : workers_)
            if (t.joinable()) t.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // path with its query, e.g. "/search?q=net".
    void on(const std::string& pathAndQuery, Reply reply) {
        std::lock_guard<std::mutex> g(lock_);
        // Registering a path again replaces its earlier reply.
        replies_[pathAndQuery] = std::move(reply);
    }
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> g(lock_);
        return requests_;
    }
    std::string lastBody() {
        std::lock_guard<std::mutex> g(lock_);
        return lastBody_;
    }
    // The request line and headers of the last request.
    std::string lastHead() {
        std::lock_guard<std::mutex> g(lock_);
        return lastHead_;
    }

private:
    void serve() {
        while (!stop_) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) {
                if (stop_) return;
                continue;
            }
            // One thread per connection, so a delayed reply does not hold up the requests that
            // come after it.
            workers_.emplace_back([this, c] { handle(c); });
        }
    }
    // Owns the connected socket c and closes it on both ways out.
    void handle(int c) {
        std::string in;
        char buf[4096];
        std::size_t headerEnd = std::string::npos;
        while (headerEnd == std::string::npos) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.append(buf, static_cast<std::size_t>(n));
            // Searches everything read so far, not just the newest bytes, because the blank line
            // may be split between two reads.
            headerEnd = in.find("\r\n\r\n");
        }
        if (headerEnd == std::string::npos) {
            ::close(c);
            return;
        }
        std::size_t length = 0;
        const auto cl = in.find("Content-Length:");
        // 15 is the length of "Content-Length:", and stoul skips the space after it. A match
        // beyond headerEnd belongs to the body and is ignored; without the header the length stays
        // 0.
        if (cl != std::string::npos && cl < headerEnd) length = std::stoul(in.substr(cl + 15));
        // Part of the body may have come in with the headers, so the total is compared: headers
        // ending at 100 with a 5-byte body need 109 bytes, 4 of them for the blank line.
        while (in.size() < headerEnd + 4 + length) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.append(buf, static_cast<std::size_t>(n));
        }
        const auto sp1 = in.find(' '), sp2 = in.find(' ', sp1 + 1);
        // In "GET /search?q=bad HTTP/1.1" the spaces are at 3 and 17, giving the 13 characters of
        // /search?q=bad. Nothing is decoded, so table keys must be written percent-encoded.
        const std::string target = in.substr(sp1 + 1, sp2 - sp1 - 1);
        Reply reply{404, "not found", "text/plain"};
        {
            std::lock_guard<std::mutex> g(lock_);
            requests_.push_back(target);
            lastBody_ = in.substr(headerEnd + 4);
            lastHead_ = in.substr(0, headerEnd);
            auto it = replies_.find(target);
            // Copied out of the table, so that the delay and the sends below run without the lock
            // and on() may replace the entry meanwhile.
            if (it != replies_.end()) reply = it->second;
        }
        if (reply.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nContent-Type: " + reply.contentType +
                           "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        ::send(c, head.data(), head.size(), MSG_NOSIGNAL);
        // The added 1 rounds the step up, so there are never more writes than pieces, and keeps it
        // above zero, without which the loop would not advance for a body shorter than its piece
        // count.
        const std::size_t piece = reply.body.size() / static_cast<std::size_t>(std::max(1, reply.pieces)) + 1;
        for (std::size_t off = 0; off < reply.body.size(); off += piece) {
            ::send(c, reply.body.data() + off, std::min(piece, reply.body.size() - off), MSG_NOSIGNAL);
            if (reply.pieces > 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(c);
    }
    int fd_ = -1;
    int port_ = 0;
    // Atomic because the destructor writes it while the accepting thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::thread> workers_;
    // Guards the four members below. workers_ is left out: the accepting thread alone touches it
    // until the destructor has joined that thread.
    std::mutex lock_;
    std::map<std::string, Reply> replies_;
    std::vector<std::string> requests_;
    std::string lastBody_;
    std::string lastHead_;
};

}  // namespace testhttp
