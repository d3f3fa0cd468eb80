/*
 * Finds the program registered for a URL scheme and hands new messages to the desktop's mail
 * program. A lookup goes from scheme check to argument list to process runner, and the raw output
 * is then cut down to an identifier. The runner is one process-wide slot: while it is empty,
 * programs are really spawned. Composing mail does not use that slot; it checks its input and then
 * goes through kit::Workspace.
 */
#include "ZorvAppKit/ZAInternetConfig.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>

#include "foundation/Error.h"
#include "foundation/Log.h"
#include "kit/Workspace.h"

extern char** environ;

namespace {

ZAInternetConfig::ProcessRunner& runner() {
    static ZAInternetConfig::ProcessRunner r;
    return r;
}

std::string lowered(std::string_view s) {
    std::string out(s);
    // Through unsigned char, because std::tolower is undefined for negative values, which bytes
    // above 127 may be in a plain char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trimmed(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    // When b is npos the text was empty or all blanks, and e must not be used.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Percent-encodes what may not stand in a mailto: address list or query value.
std::string mailtoEncoded(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Works byte by byte, so a space becomes %20 and a two-byte UTF-8 letter becomes two escapes.
    // The unsigned type keeps c >> 4 within 0 to 15, the range of the hex table.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '@' || c == '.' || c == '-' || c == '_' || c == '+' || c == '~') out += char(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (auto& s : v) {
        // The separating comma stays bare, while a comma inside an address has become %2C, so the
        // two cannot be confused.
        if (!out.empty()) out += ',';
        out += mailtoEncoded(s);
    }
    return out;
}

void fail(fnd::Error* error, long code, const std::string& description) {
    if (error) *error = fnd::Error(ZAInternetConfigErrorDomain, code, description);
}

}  // namespace

ZAInternetConfig& ZAInternetConfig::internetConfig() {
    static ZAInternetConfig config;
    return config;
}

bool ZAInternetConfig::isValidScheme(std::string_view scheme) {
    std::string s = lowered(scheme);
    if (s.empty() || s[0] < 'a' || s[0] > 'z') return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-')) return false;
    return true;
}

std::vector<std::string> ZAInternetConfig::handlerQueryArguments(std::string_view scheme) {
    if (!isValidScheme(scheme)) return {};
    return {"xdg-mime", "query", "default", "x-scheme-handler/" + lowered(scheme)};
}

std::optional<std::string> ZAInternetConfig::helperApplicationBundleIdentifierForScheme(std::string_view scheme) {
    auto args = handlerQueryArguments(scheme);
    if (args.empty()) {
        fnd::logLine("ZorvAppKit: \"" + std::string(scheme) + "\" is not a URL scheme");
        return std::nullopt;
    }
    ProcessResult r = runner() ? runner()(args) : runProcess(args);
    if (!r.started || r.exitStatus != 0) return std::nullopt;
    std::string name = trimmed(r.output);
    // Only the first line of the answer counts.
    if (auto nl = name.find('\n'); nl != std::string::npos) name = trimmed(name.substr(0, nl));
    constexpr std::string_view suffix = ".desktop";
    // The strict comparison leaves a name that is nothing but the suffix as it is.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    if (name.empty()) return std::nullopt;
    return name;
}

bool ZAInternetConfig::launchMailTo(const std::vector<std::string>& to, const std::vector<std::string>& carbonCopy,
                                    const std::vector<std::string>& blindCarbonCopy, const std::string& subject,
                                    const std::string& body, const std::vector<std::string>& attachments,
                                    fnd::Error* error) {
    // Attachments are checked before anything is launched. The error_code overload does not throw
    // for file-system errors; such a path is reported as missing.
    for (auto& path : attachments) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            fail(error, ZAInternetConfigMissingAttachment, "The file \"" + path + "\" to attach does not exist.");
            return false;
        }
    }
    std::vector<std::string> recipients;
    for (auto& a : to)
        if (!a.empty()) recipients.push_back(a);
    // With copies, the whole recipient list collapses into one address: to a, cc b and c, bcc d
    // gives mailto:a?cc=b,c&bcc=d. The list is then not empty even without a direct recipient, so
    // a message with only blind copies passes the check below.
    if (!carbonCopy.empty() || !blindCarbonCopy.empty()) {
        // xdg-email takes copies from a mailto: address.
        std::string uri = "mailto:" + joined(recipients);
        std::string query;
        if (!carbonCopy.empty()) query += "cc=" + joined(carbonCopy);
        if (!blindCarbonCopy.empty()) query += std::string(query.empty() ? "" : "&") + "bcc=" + joined(blindCarbonCopy);
        recipients = {uri + "?" + query};
    }
    if (recipients.empty()) {
        fail(error, ZAInternetConfigNoRecipient, "The message has nobody to send it to.");
        return false;
    }
    if (!kit::Workspace::shared().composeMail(recipients, subject, body, attachments)) {
        fail(error, ZAInternetConfigMailComposeFailed, "The mail program could not be started.");
        return false;
    }
    return true;
}

void ZAInternetConfig::setProcessRunner(ProcessRunner r) { runner() = std::move(r); }

ZAInternetConfig::ProcessResult ZAInternetConfig::runProcess(const std::vector<std::string>& arguments) {
    ProcessResult result;
    // Without arguments argv[0] would be null, so the result stays at started false.
    if (arguments.empty()) return result;
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child. The copy that dup2 makes on its
    // standard output does not carry the flag and survives the exec.
    if (pipe2(fds, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // Standard input comes from /dev/null, so the child cannot wait for input or take the
    // parent's.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end before reading; otherwise read would never report end of
    // file.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return result;
    }
    result.started = true;
    char buffer[4096];
    // Reading goes on to end of file even once the output is full, so the child does not block on
    // a full pipe. A read interrupted by a signal is retried.
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            // A handler name is one short line: more is not read into memory.
            if (result.output.size() < 65536) result.output.append(buffer, std::size_t(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    // Reaps the child, so that no zombie stays behind; an interrupted wait is repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit code and gets -1, which callers treat as failure like
    // any nonzero status.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
