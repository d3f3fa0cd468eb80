/*
 * Keeps one running process for each combination of identifier, display and settings folder, and
 * passes later launches to it over a local socket. Application::becomeSingleInstance derives the
 * socket name, tries to send its arguments there, and starts a SingleInstanceServer only when
 * nobody acknowledges them. Both sides build the path with singleInstanceSocketPath, so they meet
 * at the same socket; an empty path makes sending and listening both fail, and the launch then
 * runs on its own. Arguments are filtered twice, by argumentsForHandOver before sending and by
 * acceptable after receipt.
 */
#include "kit/SingleInstance.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "kit/Application.h"
#include "kit/QtBridge.h"
#include "foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace kit {

namespace {
// The sender skips longer arguments and the receiver aborts on longer lengths, so both ends must
// agree on this limit; exactly 65536 bytes still passes.
constexpr std::uint32_t kMaxArgumentBytes = 64 * 1024;
constexpr std::size_t kMaxArguments = 4096;

// Each argument is a four-byte big-endian length followed by its bytes, and a zero length ends the
// message: "/a" becomes 00 00 00 02 2F 61 00 00 00 00. Empty arguments are skipped because their
// zero length would end the message early.
QByteArray encode(const std::vector<std::string>& args) {
    QByteArray out;
    auto put = [&](std::uint32_t n) {
        out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    };
    for (auto& a : args) {
        if (a.empty() || a.size() > kMaxArgumentBytes) continue;
        put(std::uint32_t(a.size()));
        out.append(a.data(), qsizetype(a.size()));
    }
    put(0);
    return out;
}

// Relative paths are refused here because they would resolve against the receiver's working
// directory, not the sender's.
bool acceptable(const std::string& a) {
    if (a == NewWindowOption || a == OpenOption) return true;
    if (isApplicationURL(a)) return true;
    if (a.rfind("file://", 0) == 0) return true;
    return !a.empty() && a.front() == '/';
}

}  // namespace

// The comparison ignores case. Besides the two exact names, it accepts the identifier followed by
// "+" and any suffix.
bool isApplicationURLScheme(const std::string& scheme) {
    std::string s = scheme;
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    static const std::string identifier = "com.zorvworks.zorvdravel";
    return s == "zorvdravel" || s == identifier || s.rfind(identifier + "+", 0) == 0;
}

bool isApplicationURL(const std::string& argument) {
    const std::size_t colon = argument.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    // A scheme is a letter, then letters, digits, "+", "-" or ".".
    if (!std::isalpha(static_cast<unsigned char>(argument[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(argument[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return isApplicationURLScheme(argument.substr(0, colon));
}

// Returns an empty string when no private folder can be had.
std::string singleInstanceSocketPath(const std::string& identifier) {
    if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) {
        std::error_code ec;
        fs::create_directories(x, ec);
        return std::string(x) + "/" + identifier + ".instance";
    }
    // The shared temporary folder: another user could have made the folder
    // first and would then see (or answer in place of) this user's launches.
    // It is made private to this user, and one that is not is refused.
    std::string dir = fs::temp_directory_path().string() + "/zorvdravel-" + std::to_string(::getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    // lstat does not follow a symbolic link, so a link planted under this name fails the directory
    // test. The mask refuses any group or other permission: 0700 & 077 is 0, while 0755 & 077 is
    // 055.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        std::fprintf(stderr, "ZorvDravel: %s is not a private folder of this user; each launch runs on its own\n",
                     dir.c_str());
        return {};
    }
    return dir + "/" + identifier + ".instance";
}

std::string singleInstanceName(const std::string& identifier, const std::string& settingsFolder) {
    std::string display;
    if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) display = std::string("wayland") + w;
    else if (const char* x = std::getenv("DISPLAY"); x && *x) display = x;
    // The readable part stays short (socket paths are limited to about 100
    // bytes); the hash tells apart what the shortening might merge.
    std::string readable;
    for (char c : display.substr(0, 24))
        readable += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '_';
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    // The zero byte separates the two parts, so display "a" with folder "bc" hashes differently
    // from "ab" with "c". The full display string is hashed, not the 24 characters kept above.
    for (char c : display + '\0' + settingsFolder) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(h));
    // Only the first 10 of the 16 hex digits are used, to keep the path short. DISPLAY ":0" gives
    // the identifier, then "._0.", then those digits.
    return identifier + "." + (readable.empty() ? std::string("nodisplay") : readable) + "." + std::string(key, 10);
}

std::vector<std::string> argumentsForHandOver(const std::vector<std::string>& arguments) {
    std::vector<std::string> out;
    for (auto& a : arguments) {
        // The desktop launcher's actions are answered by the running instance.
        if (a == NewWindowOption || a == OpenOption) {
            out.push_back(a);
            continue;
        }
        // Other options and empty arguments are not passed on; the two launcher options were
        // already kept above, before this test.
        if (a.empty() || a.front() == '-') continue;
        if (isApplicationURL(a) || a.rfind("file://", 0) == 0) {
            out.push_back(a);
            continue;
        }
        if (a.find(':') != std::string::npos && a.find('/') != 0 && a.find(":/") != std::string::npos) continue;  // other URLs
        std::error_code ec;
        // Resolved in the sending process, whose working directory gives a relative path its
        // meaning: "../a.txt" in /home/u becomes "/home/a.txt".
        out.push_back(fs::absolute(a, ec).lexically_normal().string());
    }
    return out;
}

struct SingleInstanceServer::Impl {
    std::string identifier, path;
    std::function<void(std::vector<std::string>)> received;
    std::unique_ptr<QLocalServer> server;
};

SingleInstanceServer::SingleInstanceServer(std::string identifier, std::function<void(std::vector<std::string>)> received)
    : d_(std::make_unique<Impl>()) {
    d_->identifier = std::move(identifier);
    d_->path = singleInstanceSocketPath(d_->identifier);
    d_->received = std::move(received);
}

SingleInstanceServer::~SingleInstanceServer() {
    if (d_->server) d_->server->close();
}

bool SingleInstanceServer::isListening() const { return d_->server && d_->server->isListening(); }

// Returns false when there is no path, when another instance answers, or when the name cannot be
// taken even after removing a stale socket.
bool SingleInstanceServer::listen() {
    qtbridge::ensureQtApplication();
    if (d_->path.empty()) return false;
    d_->server = std::make_unique<QLocalServer>();
    d_->server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QString::fromStdString(d_->path);
    // Someone answering there is a running instance (listening would replace its socket).
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) {
            probe.abort();
            d_->server.reset();
            return false;
        }
    }
    if (!d_->server->listen(name)) {
        // A silent socket is left over from a crash.
        QLocalServer::removeServer(name);
        if (!d_->server->listen(name)) {
            d_->server.reset();
            return false;
        }
    }
    QLocalServer* server = d_->server.get();
    // A copy, so the handlers below do not reach back into this object.
    auto received = d_->received;
    QObject::connect(server, &QLocalServer::newConnection, server, [server, received] {
        while (QLocalSocket* sock = server->nextPendingConnection()) {
            // The bytes and arguments so far are kept per connection, because one message may
            // arrive over several readyRead signals.
            auto buffer = std::make_shared<QByteArray>();
            auto args = std::make_shared<std::vector<std::string>>();
            QObject::connect(sock, &QLocalSocket::disconnected, sock, &QObject::deleteLater);
            QObject::connect(sock, &QLocalSocket::readyRead, sock, [sock, buffer, args, received] {
                buffer->append(sock->readAll());
                // Consumes every complete argument in the buffer; a partial one stays for the next
                // signal. With a length of 5 and only 2 bytes after it, 6 of the 9 needed bytes
                // are there, so it waits.
                for (;;) {
                    if (buffer->size() < 4) return;
                    const auto* b = reinterpret_cast<const unsigned char*>(buffer->constData());
                    std::uint32_t n = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) |
                                      (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]);
                    if (n > kMaxArgumentBytes || args->size() > kMaxArguments) {
                        sock->abort();  // not one of our launches
                        return;
                    }
                    if (n == 0) {
                        buffer->remove(0, 4);
                        std::vector<std::string> ok;
                        for (auto& a : *args)
                            if (acceptable(a)) ok.push_back(a);
                        // Acknowledged before the handler runs, so the launching process does not
                        // wait for the arguments to be handled.
                        sock->write("k", 1);
                        sock->flush();
                        sock->disconnectFromServer();
                        if (received) received(std::move(ok));
                        return;
                    }
                    if (buffer->size() < qsizetype(4 + n)) return;
                    args->emplace_back(buffer->constData() + 4, n);
                    buffer->remove(0, qsizetype(4 + n));
                }
            });
        }
    });
    return true;
}

// True only once the acknowledgement has arrived; a connection alone is not enough. The timeout
// applies to each wait separately, so the whole call can take longer than its value.
bool sendArgumentsToRunningInstance(const std::string& identifier, const std::vector<std::string>& arguments,
                                    int timeoutMilliseconds) {
    const std::string path = singleInstanceSocketPath(identifier);
    if (path.empty()) return false;
    QLocalSocket sock;
    sock.connectToServer(QString::fromStdString(path));
    if (!sock.waitForConnected(timeoutMilliseconds)) return false;
    sock.write(encode(arguments));
    if (!sock.waitForBytesWritten(timeoutMilliseconds)) return false;
    while (sock.bytesAvailable() < 1)
        if (!sock.waitForReadyRead(timeoutMilliseconds)) return false;
    return sock.read(1) == "k";
}

namespace {
// Lives until the application ends (endSingleInstance), never to the exit handlers.
std::unique_ptr<SingleInstanceServer>& singleInstanceServer() {
    static auto* server = new std::unique_ptr<SingleInstanceServer>;
    return *server;
}
}  // namespace

void endSingleInstance() { singleInstanceServer().reset(); }

// True means this process should go on running; false means a running instance took the arguments
// and this one can end.
bool Application::becomeSingleInstance(const std::vector<std::string>& arguments) {
    std::unique_ptr<SingleInstanceServer>& server = singleInstanceServer();
    if (server && server->isListening()) return true;
    const auto handOver = argumentsForHandOver(arguments);
    const std::string settings = fs::path(fnd::UserDefaults::standardLocation()).parent_path().string();
    const std::string name = singleInstanceName(identifier(), settings);
    if (sendArgumentsToRunningInstance(name, handOver)) return false;
    // The callback captures this, so endSingleInstance must run before the Application is
    // destroyed. An empty argument list still activates the application.
    server = std::make_unique<SingleInstanceServer>(name, [this](std::vector<std::string> args) {
        activate();
        handleArguments(args);
    });
    if (server->listen()) return true;
    // Another instance started meanwhile.
    server.reset();
    // If nobody acknowledges this second attempt either, the process carries on without a server
    // rather than losing the launch.
    return !sendArgumentsToRunningInstance(name, handOver);
}

}  // namespace kit
