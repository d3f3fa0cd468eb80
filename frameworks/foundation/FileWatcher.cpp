/*
 * A background thread sleeps on an inotify descriptor and a wake pipe, gathers the kernel's events
 * into batches, pairs the halves of moves and turns what remains into reports. The reports run on
 * the main run loop, where each one first checks that its path is still watched, then updates the
 * set of watched files, and last calls the handler. One mutex guards the maps and sets that both
 * threads use, and it is released before the handler runs. The coordinator stands apart from this:
 * it keeps a list of announced writes, which a presenter consumes to recognise its own.
 */
#include "foundation/FileWatcher.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "foundation/RunLoop.h"

namespace fs = std::filesystem;

namespace fnd {

namespace {
std::atomic<bool> oneEventARead{false};
// How long a batch ending in half of a move waits for the rest of it (the
// kernel may hand it over in a later read): a quiet spell, within a bound.
constexpr auto MoveHalvesWait = std::chrono::milliseconds(250);
// The quiet spell starts again after each read, while the 250 ms bound runs from the first one. A
// file moved out of the watched folders therefore waits about 50 ms for a partner that never
// comes.
constexpr int MoveHalvesQuiet = 50;  // ms
}  // namespace

void FileWatcher::readOneEventAtATimeForTesting(bool one) { oneEventARead = one; }

// Must be owned by a shared_ptr, because queued reports take a weak reference through
// shared_from_this; a report that runs after the watcher has gone finds nothing and returns.
struct FileWatcher::Impl : std::enable_shared_from_this<FileWatcher::Impl> {
    Handler handler;
    int fd = -1;
    int wake[2] = {-1, -1};
    std::thread thread;
    // Guards the two maps and two sets below. It is not recursive, so addFolderWatch must not be
    // called while it is held.
    mutable std::mutex lock;
    std::map<int, std::string> folders;        // watch descriptor -> folder
    std::map<std::string, int> folderWatches;  // folder -> watch descriptor
    std::set<std::string> files;               // watched files (full paths)
    std::set<std::string> contentFolders;      // folders whose entries are watched
    std::atomic<bool> alive{true};

    void postFolder(std::string folder) {
        std::weak_ptr<Impl> weak = shared_from_this();
        RunLoop::main().postToMain([weak, folder = std::move(folder)] {
            auto self = weak.lock();
            if (!self || !self->alive) return;
            {
                std::lock_guard<std::mutex> g(self->lock);
                if (!self->contentFolders.count(folder)) return;  // unwatched meanwhile
            }
            if (self->handler) self->handler(Change::Contents, folder, {});
        });
    }

    // Called on the watcher thread; the set of files changes only when the report runs on the main
    // loop. After a Deleted report, further queued reports for that path are dropped unless it is
    // watched again.
    void post(Change c, std::string path, std::string to) {
        std::weak_ptr<Impl> weak = shared_from_this();
        RunLoop::main().postToMain([weak, c, path = std::move(path), to = std::move(to)] {
            // This strong reference keeps the handler alive even when the handler itself destroys
            // the watcher.
            auto self = weak.lock();
            if (!self || !self->alive) return;
            {
                std::lock_guard<std::mutex> g(self->lock);
                if (!self->files.count(path)) return;  // unwatched meanwhile
                if (c == Change::Moved) {
                    self->files.erase(path);
                    self->files.insert(to);
                } else if (c == Change::Deleted) {
                    self->files.erase(path);
                }
            }
            // Outside the block above, since addFolderWatch takes the same lock.
            if (c == Change::Moved) self->addFolderWatch(fs::path(to).parent_path().string());
            if (self->handler) self->handler(c, path, to);
        });
    }

    bool addFolderWatch(const std::string& folder) {
        std::lock_guard<std::mutex> g(lock);
        // One inotify watch serves both the files in a folder and the folder's own entries.
        if (folderWatches.count(folder)) return true;
        const int wd = inotify_add_watch(fd, folder.c_str(),
                                         IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_CREATE);
        if (wd < 0) return false;
        folders[wd] = folder;
        folderWatches[folder] = wd;
        return true;
    }

    struct Event {
        uint32_t mask, cookie;
        std::string path;
        // Whether the path was in files when the event was read; the set may change before the
        // batch is reported.
        bool watched;
    };

    // Reads what the kernel has queued into events; answers the mask of the
    // last event read (0 when nothing was read).
    uint32_t readInto(std::vector<char>& buffer, std::vector<Event>& events, std::set<std::string>& foldersChanged) {
        ssize_t n = -1;
        if (oneEventARead) {
            // The smallest read that takes the next event takes it alone
            // (names are padded to whole events' lengths).
            for (std::size_t size = sizeof(inotify_event); size <= buffer.size() && n < 0;
                 size += sizeof(inotify_event)) {
                // A read too small for the next event fails with EINVAL. An event for a file named
                // "a" takes 16 bytes plus a name padded to 16, so the try with 16 fails and the
                // one with 32 succeeds.
                n = ::read(fd, buffer.data(), size);
                // Any other error, such as EAGAIN on an empty queue, would not be cured by a
                // larger buffer.
                if (n < 0 && errno != EINVAL) break;
            }
        } else {
            n = ::read(fd, buffer.data(), buffer.size());
        }
        uint32_t last = 0;
        for (ssize_t off = 0; off < n;) {
            auto* e = reinterpret_cast<inotify_event*>(buffer.data() + off);
            // Advances before the checks below, so that a skipped event cannot stall the loop.
            off += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            last = e->mask;
            std::lock_guard<std::mutex> g(lock);
            auto it = folders.find(e->wd);
            // Events about the folder itself carry no name and are passed over.
            if (it == folders.end() || e->len == 0) continue;
            const std::string path = (fs::path(it->second) / e->name).string();
            events.push_back({e->mask, e->cookie, path, files.count(path) > 0});
            if ((e->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) && contentFolders.count(it->second))
                foldersChanged.insert(it->second);
        }
        return last;
    }

    void run() {
        std::vector<char> buffer(64 * 1024);
        while (alive) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            // Only the destructor writes to the pipe and the byte is never read, so it is still
            // there if the wait for move halves saw it first.
            if (fds[1].revents) break;
            // One batch: a move's halves (two, four for an exchange) are
            // matched by cookie. The kernel may hand them over in separate
            // reads, so while the last event read is a half of a move, or a
            // half read has no partner, what follows within a moment joins
            // the batch.
            std::vector<Event> events;
            std::set<std::string> foldersChanged;
            uint32_t last = readInto(buffer, events, foldersChanged);
            // Whether a half of a move read so far has no partner yet.
            auto unpaired = [&] {
                for (const Event& e : events) {
                    if (!(e.mask & (IN_MOVED_FROM | IN_MOVED_TO))) continue;
                    const uint32_t other = (e.mask & IN_MOVED_FROM) ? IN_MOVED_TO : IN_MOVED_FROM;
                    if (std::none_of(events.begin(), events.end(),
                                     [&](const Event& x) { return (x.mask & other) && x.cookie == e.cookie; }))
                        return true;
                }
                return false;
            };
            const auto start = std::chrono::steady_clock::now();
            // Even a complete pair at the end holds the batch open, because an exchange sends a
            // second pair after it.
            while (((last & (IN_MOVED_FROM | IN_MOVED_TO)) || unpaired()) &&
                   std::chrono::steady_clock::now() - start < MoveHalvesWait) {
                pollfd more[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
                if (::poll(more, 2, MoveHalvesQuiet) <= 0 || more[1].revents) break;
                last = readInto(buffer, events, foldersChanged);
            }
            // One report per folder and batch, however many entries changed.
            for (const std::string& folder : foldersChanged) postFolder(folder);
            auto movedOnto = [&](const std::string& path) {
                return std::any_of(events.begin(), events.end(),
                                   [&](const Event& e) { return (e.mask & IN_MOVED_TO) && e.path == path; });
            };
            // Paths already reported by the move branches, so that a replaced file is reported
            // once per batch.
            std::set<std::string> changed;
            for (const Event& e : events) {
                if (!e.watched) continue;
                // Example: a save renames f to f~ and then f.tmp to f. The departure of f finds an
                // arrival at f and reports Contents, not Moved to f~.
                if (e.mask & IN_MOVED_FROM) {
                    // Exchanged with, or replaced by, another file (atomic saves): new contents.
                    if (movedOnto(e.path)) {
                        if (changed.insert(e.path).second) post(Change::Contents, e.path, {});
                        continue;
                    }
                    auto to = std::find_if(events.begin(), events.end(), [&](const Event& x) {
                        return (x.mask & IN_MOVED_TO) && x.cookie == e.cookie;
                    });
                    // The other half outside the watched folders: it left them.
                    if (to == events.end()) post(Change::Deleted, e.path, {});
                    else post(Change::Moved, e.path, to->path);
                } else if (e.mask & IN_MOVED_TO) {
                    // When the same path also departed in this batch, the report is left to the
                    // branch above.
                    const bool ownMove = std::any_of(events.begin(), events.end(), [&](const Event& x) {
                        return (x.mask & IN_MOVED_FROM) && x.path == e.path;
                    });
                    if (!ownMove && changed.insert(e.path).second) post(Change::Contents, e.path, {});
                } else if (e.mask & IN_CLOSE_WRITE) {
                    post(Change::Contents, e.path, {});
                } else if (e.mask & IN_DELETE) {
                    post(Change::Deleted, e.path, {});
                }
            }
        }
    }
};

FileWatcher::FileWatcher(Handler handler) : d_(std::make_shared<Impl>()) {
    d_->handler = std::move(handler);
    // Non-blocking, so that a read with nothing queued cannot hold the thread away from the wake
    // pipe.
    d_->fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (d_->fd < 0 || ::pipe2(d_->wake, O_CLOEXEC) != 0) return;
    // Started last, since run reads the descriptors without the lock. The raw pointer stays valid
    // because the destructor joins the thread.
    d_->thread = std::thread([impl = d_.get()] { impl->run(); });
}

FileWatcher::~FileWatcher() {
    d_->alive = false;
    if (d_->wake[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] ssize_t w = ::write(d_->wake[1], &c, 1);
    }
    // The join must come before the closing, as the thread polls these descriptors until it ends.
    if (d_->thread.joinable()) d_->thread.join();
    for (int f : {d_->fd, d_->wake[0], d_->wake[1]})
        if (f >= 0) ::close(f);
}

bool FileWatcher::watch(const std::string& path) {
    if (d_->fd < 0) return false;
    // Normalised by text alone ("/a/./b/../f" becomes "/a/f"), without following links. Every
    // lookup uses the same form, so that it matches the paths built from events.
    const std::string file = fs::path(path).lexically_normal().string();
    // Only the folder has to exist; the file may appear later.
    if (!d_->addFolderWatch(fs::path(file).parent_path().string())) return false;
    std::lock_guard<std::mutex> g(d_->lock);
    d_->files.insert(file);
    return true;
}

void FileWatcher::unwatch(const std::string& path) {
    std::lock_guard<std::mutex> g(d_->lock);
    // The folder's inotify watch stays, as other files may rely on it.
    d_->files.erase(fs::path(path).lexically_normal().string());
}

bool FileWatcher::watchFolder(const std::string& folder) {
    if (d_->fd < 0) return false;
    const std::string f = fs::path(folder).lexically_normal().string();
    std::error_code ec;
    // Needed because inotify would accept a plain file too.
    if (!fs::is_directory(f, ec)) return false;
    if (!d_->addFolderWatch(f)) return false;
    std::lock_guard<std::mutex> g(d_->lock);
    d_->contentFolders.insert(f);
    return true;
}

void FileWatcher::unwatchFolder(const std::string& folder) {
    std::lock_guard<std::mutex> g(d_->lock);
    d_->contentFolders.erase(fs::path(folder).lexically_normal().string());
}

bool FileWatcher::isWatchingFolder(const std::string& folder) const {
    std::lock_guard<std::mutex> g(d_->lock);
    return d_->contentFolders.count(fs::path(folder).lexically_normal().string()) > 0;
}

bool FileWatcher::isWatching(const std::string& path) const {
    std::lock_guard<std::mutex> g(d_->lock);
    return d_->files.count(fs::path(path).lexically_normal().string()) > 0;
}

// ---- coordinator ------------------------------------------------------------------------

FileCoordinator& FileCoordinator::shared() {
    // Never destroyed, so it can still be used while the program's static objects are torn down.
    static FileCoordinator* c = new FileCoordinator;
    return *c;
}

long FileCoordinator::addPresenter(const std::string& path, Presenter presenter) {
    std::lock_guard<std::mutex> g(lock_);
    const long id = next_++;
    presenters_[id] = {fs::path(path).lexically_normal().string(), std::move(presenter)};
    return id;
}

void FileCoordinator::removePresenter(long id) {
    std::lock_guard<std::mutex> g(lock_);
    presenters_.erase(id);
}

bool FileCoordinator::coordinateWrite(const std::string& path, long writer, const std::function<bool()>& write) {
    const std::string p = fs::path(path).lexically_normal().string();
    {
        std::lock_guard<std::mutex> g(lock_);
        // Recorded before the write, so that a report arriving while it runs is already
        // recognised. Two writes leave two entries, and each takes its own takeOwnWrite to
        // consume.
        ownWrites_.insert({p, writer});
    }
    if (!write()) {
        std::lock_guard<std::mutex> g(lock_);
        auto it = ownWrites_.find({p, writer});
        // Erases by iterator to remove one entry; erasing by value would also drop those of
        // earlier writes.
        if (it != ownWrites_.end()) ownWrites_.erase(it);
        return false;
    }
    std::vector<Presenter> others;
    {
        std::lock_guard<std::mutex> g(lock_);
        for (const auto& [id, entry] : presenters_)
            if (id != writer && entry.first == p) others.push_back(entry.second);
    }
    // Called on copies with the lock released, so a presenter may add or remove presenters.
    for (const auto& fn : others) fn(p);
    return true;
}

bool FileCoordinator::takeOwnWrite(const std::string& path, long presenter) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = ownWrites_.find({fs::path(path).lexically_normal().string(), presenter});
    if (it == ownWrites_.end()) return false;
    ownWrites_.erase(it);
    return true;
}

}  // namespace fnd
