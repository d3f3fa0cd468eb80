#include "kit/AutosaveClaims.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace kit::autosaveclaims {

namespace {

std::mutex gMutex;
// Copy path -> the open lock file this process holds.
std::map<std::string, int>& held() {
    static std::map<std::string, int> m;
    return m;
}

// Hidden beside the copy, so the autosave folder's listing skips it.
std::string lockPath(const std::string& copy) {
    std::string p = copy;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const auto slash = p.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : p.substr(0, slash);
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    return folder + "/." + name + ".autosave.lock";
}

enum class Lock { Taken, HeldElsewhere, Unavailable };

// Locks the file at path; a lock file deleted by its holder meanwhile is opened again.
Lock lockFile(const std::string& path, int& fdOut) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return Lock::Unavailable;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            return err == EWOULDBLOCK ? Lock::HeldElsewhere : Lock::Unavailable;
        }
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
            opened.st_dev == named.st_dev) {
            fdOut = fd;
            return Lock::Taken;
        }
        ::close(fd);
    }
    return Lock::Unavailable;
}

}  // namespace

bool claim(const std::string& copy) {
    if (copy.empty()) return true;
    std::lock_guard<std::mutex> lock(gMutex);
    if (held().count(copy)) return true;
    int fd = -1;
    switch (lockFile(lockPath(copy), fd)) {
        case Lock::Taken: held()[copy] = fd; return true;
        case Lock::HeldElsewhere: return false;
        // A folder that takes no lock file: the copy is treated as unowned, as before locks.
        case Lock::Unavailable: return true;
    }
    return true;
}

void release(const std::string& copy, bool removing) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = held().find(copy);
    if (it == held().end()) return;
    // Deleted while still locked, so no other instance takes a copy that is going.
    if (removing) ::unlink(lockPath(copy).c_str());
    ::close(it->second);
    held().erase(it);
}

bool heldElsewhere(const std::string& copy) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (copy.empty() || held().count(copy)) return false;
    const int fd = ::open(lockPath(copy).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return busy;
}

}  // namespace kit::autosaveclaims
