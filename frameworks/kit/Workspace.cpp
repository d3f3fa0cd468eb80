/*
 * Hands addresses, files and mail to the desktop's programs and moves files to the trash. Requests
 * to the desktop first go to the recorder, which when set takes them in place of the real action;
 * moving to the trash does not pass through it. Without a recorder, headless runs start nothing
 * unless a replacement program was set for the calls that answer through a callback. Those
 * callbacks run from the main run loop, either on a later turn or once the polled child process
 * has ended.
 */
#include "kit/Workspace.h"

#include <QDesktopServices>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#include "foundation/Error.h"
#include "foundation/RunLoop.h"
#include "kit/QtBridge.h"

namespace fs = std::filesystem;

namespace kit {

namespace {

std::function<void(const std::string&, const std::vector<std::string>&)>& recorder() {
    static std::function<void(const std::string&, const std::vector<std::string>&)> r;
    return r;
}

// True means the request was taken by the recorder and the caller must not carry it out.
bool record(const std::string& op, const std::vector<std::string>& args) {
    if (!recorder()) return false;
    recorder()(op, args);
    return true;
}

std::string trashHome() {
    std::string base;
    // A variable set to nothing counts as unset. With only HOME=/home/user the result is
    // /home/user/.local/share/Trash.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.local/share";
    else base = "/tmp";
    return base + "/Trash";
}

// Percent-encodes a path for the Path key of a .trashinfo file (slashes kept).
std::string encodePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes are read as unsigned so that those above 127 give valid digit indexes. A space,
    // 0x20, gives digits 2 and 0, so "/a b" becomes "/a%20b".
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') out += char(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string nowString() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

// The first element is the program, the others its arguments, passed on separately with no shell
// to split or expand them. The result tells whether it started, not how it ended.
bool startDetached(const std::vector<std::string>& command) {
    if (command.empty()) return false;
    QStringList args;
    for (std::size_t i = 1; i < command.size(); ++i) args << QString::fromStdString(command[i]);
    return QProcess::startDetached(QString::fromStdString(command[0]), args);
}

// An empty name stands for the default program.
struct DesktopPrograms {
    std::string opener, mailer;
};
DesktopPrograms& desktopPrograms() {
    static DesktopPrograms p;
    return p;
}

// done's answer in a later turn, as a program's would come.
void answerLater(std::function<void(bool)> done, bool answer) {
    // Deferred so that done never runs inside the call that was given it, just as when a real
    // program answers.
    fnd::RunLoop::main().performOnNextTurn([done = std::move(done), answer] { done(answer); });
}

// Starts command and calls done with whether it ended well. The opener and the
// mail program answer through their exit status ("no method available" is
// 3); a handler that keeps running (a browser started in the foreground) has
// opened the address. The child is polled on the run loop, so nothing waits.
void runAndAnswer(const std::vector<std::string>& command, std::function<void(bool)> done) {
    std::vector<char*> argv;
    // The pointers refer to the strings in command, which only has to outlive the spawn call
    // below.
    for (auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads from /dev/null, so it cannot take input from the terminal the application
    // was started in.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    // An empty command is turned into an error before argv[0], which would be null, is used as a
    // program name.
    const int rc = command.empty() ? ENOENT : posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        answerLater(std::move(done), false);
        return;
    }
    // Shared by all copies of the timer's function, so done is called once even if the timer fires
    // again.
    auto answered = std::make_shared<bool>(false);
    fnd::RunLoop::main().scheduleTimer(0.05, true, [pid, done, answered](fnd::Timer& timer) {
        if (*answered) return;
        int status = 0;
        // Returns at once with 0 while the child runs. When the child has ended, this call also
        // collects it, so no zombie is left behind.
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == 0) return;  // still running
        *answered = true;
        timer.invalidate();
        // Only a normal exit with status 0 is a success: exit status 3, death by a signal or a
        // failed waitpid all answer false.
        done(r == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }, fnd::CommonModes);
}

}  // namespace

Workspace& Workspace::shared() {
    static Workspace w;
    return w;
}

bool Workspace::openURL(const std::string& url) {
    if (record("openURL", {url})) return true;
    if (qtbridge::isHeadless()) return false;
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void Workspace::openURL(const std::string& url, std::function<void(bool)> done) {
    // An empty callback is replaced so that the paths below can call it without testing.
    if (!done) done = [](bool) {};
    if (record("openURL", {url})) {
        answerLater(std::move(done), true);
        return;
    }
    const std::string& opener = desktopPrograms().opener;
    // A replacement opener is run even when headless; only the default one is held back.
    if (opener.empty() && qtbridge::isHeadless()) {
        answerLater(std::move(done), false);
        return;
    }
    runAndAnswer({opener.empty() ? std::string("xdg-open") : opener, url}, std::move(done));
}

bool Workspace::openFile(const std::string& path) {
    if (record("openFile", {path})) return true;
    if (qtbridge::isHeadless()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void Workspace::activateFileViewerSelectingURLs(const std::vector<std::string>& paths) {
    // The recorder comes first, so it is told of an empty list too.
    if (record("reveal", paths) || qtbridge::isHeadless() || paths.empty()) return;
    // The file manager's interface selects the items; without one, open the folder.
    QString items;
    for (auto& p : paths) {
        QString uri = QUrl::fromLocalFile(QString::fromStdString(p)).toString(QUrl::FullyEncoded);
        uri.replace(',', "%2C");  // dbus-send separates array items with commas
        if (!items.isEmpty()) items += ',';
        items += uri;
    }
    QProcess call;
    call.start("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.FileManager1", "--type=method_call",
                             "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                             "array:string:" + items, "string:"});
    // Blocks the caller for up to three seconds. A timeout, a crash or an error status all lead to
    // the fallback, which opens only the folder of the first path.
    if (call.waitForFinished(3000) && call.exitStatus() == QProcess::NormalExit && call.exitCode() == 0) return;
    QString folder = QString::fromStdString(fs::path(paths.front()).parent_path().string());
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

std::string Workspace::trashFolder() { return trashHome(); }

// Moves the paths one after another and returns their new places in the trash. The first failure
// ends the loop with an error, and the paths handled before it stay in the trash.
fnd::Result<std::vector<std::string>> Workspace::recycleURLs(const std::vector<std::string>& paths) {
    const std::string trash = trashHome();
    std::error_code ec;
    fs::create_directories(trash + "/files", ec);
    fs::create_directories(trash + "/info", ec);
    ::chmod(trash.c_str(), 0700);
    std::vector<std::string> moved;
    for (const auto& given : paths) {
        // Made absolute and tidied without following links: "/a/b/../c/" becomes "/a/c/". The
        // trailing slash is then removed, as the file name taken from the path would otherwise be
        // empty.
        std::string path = fs::absolute(given, ec).lexically_normal().string();
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        // The link itself is examined, so a symbolic link whose target is gone can still be moved
        // to the trash.
        if (!fs::exists(fs::symlink_status(path, ec))) return fnd::Error::posix(ENOENT, path);
        const std::string name = fs::path(path).filename().string();
        // A name not used in the trash yet: the info file is made exclusively to claim it.
        std::string stem = name, ext;
        // The number goes before the last extension: "report.txt" becomes "report 2.txt". A dot at
        // the very start does not count, so ".profile" becomes ".profile 2".
        if (auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) {
            stem = name.substr(0, dot);
            ext = name.substr(dot);
        }
        std::string chosen, infoPath;
        int fd = -1;
        for (int i = 1; i < 10000; ++i) {
            chosen = i == 1 ? name : stem + " " + std::to_string(i) + ext;
            infoPath = trash + "/info/" + chosen + ".trashinfo";
            // An item may lie in the trash without an info file, and rename could replace it, so
            // its name is skipped as well.
            if (fs::exists(fs::symlink_status(trash + "/files/" + chosen, ec))) continue;
            fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd >= 0) break;
            // EEXIST means the name is taken and the next number is tried. Any other error would
            // come back for every name, so it ends the search.
            if (errno != EEXIST) return fnd::Error::posix(errno, infoPath);
        }
        if (fd < 0) return fnd::Error::posix(EEXIST, infoPath);
        std::string info = "[Trash Info]\nPath=" + encodePath(path) + "\nDeletionDate=" + nowString() + "\n";
        // A partial write counts as a failure, and the info file is removed again to free the
        // name.
        bool wrote = ::write(fd, info.data(), info.size()) == ssize_t(info.size());
        ::close(fd);
        const std::string dest = trash + "/files/" + chosen;
        if (!wrote) {
            ::unlink(infoPath.c_str());
            return fnd::Error::posix(EIO, infoPath);
        }
        // The info file is complete before the item moves, so the item does not appear in the
        // trash without a record of where it came from.
        if (::rename(path.c_str(), dest.c_str()) != 0) {
            int err = errno;
            if (err == EXDEV) {
                // Another file system: copied into the trash, then removed here.
                fs::copy(path, dest, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
                if (!ec) {
                    // The original is removed only after the whole copy has succeeded.
                    fs::remove_all(path, ec);
                    if (!ec) {
                        moved.push_back(dest);
                        continue;
                    }
                    // Part of the original could not be removed: the whole copy stays in the trash.
                    return fnd::Error::posix(ec.value(), path);
                }
                err = ec.value();
                // A separate error code, so clearing away the partial copy does not disturb the
                // cause being reported.
                std::error_code ignored;
                fs::remove_all(dest, ignored);
            }
            ::unlink(infoPath.c_str());
            return fnd::Error::posix(err, path);
        }
        moved.push_back(dest);
    }
    return moved;
}

std::vector<std::string> Workspace::mailCommand(const std::vector<std::string>& to, const std::string& subject,
                                                const std::string& body, const std::vector<std::string>& attachments) {
    std::vector<std::string> cmd{"xdg-email", "--utf8"};
    if (!subject.empty()) {
        cmd.push_back("--subject");
        cmd.push_back(subject);
    }
    if (!body.empty()) {
        cmd.push_back("--body");
        cmd.push_back(body);
    }
    for (auto& a : attachments) {
        cmd.push_back("--attach");
        cmd.push_back(a);
    }
    // An address starting with a dash would be read as an option: left out.
    for (auto& t : to) {
        if (t.empty() || t.front() == '-') {
            std::fprintf(stderr, "kit: mail address \"%s\" left out: not an address\n", t.c_str());
            continue;
        }
        cmd.push_back(t);
    }
    return cmd;
}

bool Workspace::composeMail(const std::vector<std::string>& to, const std::string& subject, const std::string& body,
                            const std::vector<std::string>& attachments) {
    auto cmd = mailCommand(to, subject, body, attachments);
    // The recorder gets the finished command line, program name included, with the unusable
    // addresses already taken out.
    if (record("composeMail", cmd)) return true;
    if (qtbridge::isHeadless()) return false;
    return startDetached(cmd);
}

void Workspace::composeMail(const std::vector<std::string>& to, const std::string& subject, const std::string& body,
                            const std::vector<std::string>& attachments, std::function<void(bool)> done) {
    if (!done) done = [](bool) {};
    auto cmd = mailCommand(to, subject, body, attachments);
    if (record("composeMail", cmd)) {
        answerLater(std::move(done), true);
        return;
    }
    const std::string& mailer = desktopPrograms().mailer;
    if (mailer.empty() && qtbridge::isHeadless()) {
        answerLater(std::move(done), false);
        return;
    }
    // Only the program is exchanged; the replacement gets the same arguments as xdg-email would.
    if (!mailer.empty()) cmd.front() = mailer;
    runAndAnswer(cmd, std::move(done));
}

// Passing an empty string for either one brings its default back.
void testing::setDesktopPrograms(std::string opener, std::string mailer) {
    desktopPrograms() = {std::move(opener), std::move(mailer)};
}

// An empty function turns recording off, and requests reach the desktop again.
void testing::setWorkspaceRecorder(std::function<void(const std::string&, const std::vector<std::string>&)> r) {
    recorder() = std::move(r);
}

}  // namespace kit
