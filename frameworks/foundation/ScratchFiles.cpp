/*
 * Hands out uniquely named files in a temporary folder that each process makes on first request
 * and removes at normal exit. scratchFileName asks scratchFolder for the folder, then claims a
 * free name by creating an empty file there. The folder path and its owner's process id are shared
 * state, and the id tells a forked child that the inherited folder is not its own.
 */
#include "foundation/ScratchFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "foundation/Log.h"

namespace fnd {
namespace {

struct Scratch {
    std::mutex mutex;
    std::string folder;
    pid_t owner = 0;
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

void removeScratchFolder() {
    Scratch& s = scratch();
    // A forked child shares the path but must not remove its parent's folder.
    if (s.folder.empty() || s.owner != ::getpid()) return;
    std::error_code ec;
    std::filesystem::remove_all(s.folder, ec);
}

}  // namespace

Result<std::string> scratchFolder() {
    Scratch& s = scratch();
    std::lock_guard lock(s.mutex);
    // A forked child makes a folder of its own, which its exit removes.
    if (!s.folder.empty() && s.owner == ::getpid()) return s.folder;
    std::string base;
    if (const char* t = std::getenv("TMPDIR"); t && *t) base = t;
    else base = "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string pattern = base + "/zorvdravel-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        // Saved first, because logging may change errno.
        const int err = errno;
        logf("Could not make the scratch folder in %s: %s", base.c_str(), std::strerror(err));
        return Error::posix(err, base);
    }
    s.folder = pattern;
    s.owner = ::getpid();
    // Protected by the mutex above. A forked child inherits both the flag and the exit handler, so
    // it need not register again.
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(removeScratchFolder);
    }
    return s.folder;
}

Result<std::string> scratchFileName(std::string_view base, std::string_view extension) {
    auto folder = scratchFolder();
    if (!folder) return folder.error();
    std::string name(base.empty() ? std::string_view("scratch") : base);
    // A slash would point into another folder: "a/b" becomes "a-b".
    for (char& c : name)
        if (c == '/') c = '-';
    if (name == "." || name == "..") name = "scratch";
    std::string ext;
    if (!extension.empty()) ext.append(".").append(extension);
    // Base "a" with extension "txt" tries a.txt, then a-2.txt, a-3.txt and so on.
    for (int n = 1; n < 100000; ++n) {
        std::string path = *folder;
        path.append("/").append(name);
        if (n > 1) path.append("-").append(std::to_string(n));
        path.append(ext);
        // O_EXCL makes checking and creating one step, so two callers cannot get the same name.
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) return Error::posix(errno, path);
    }
    return Error::posix(EEXIST, *folder);
}

}  // namespace fnd
