#pragma once
// fnd::FileWatcher: follows files on disk through Linux's inotify, watching
// the folders that hold them, and reports on the main run loop what became
// of each: its contents changed (written and closed, or replaced by a file
// moved over it, as atomic saves do), it moved (renamed or moved into
// another watched folder: the two halves of the move are matched by their
// cookie), or it went (deleted, or moved out of the watched folders). A
// change of attributes alone (a touch) reports nothing.
//
// fnd::FileCoordinator: writes of this process announce themselves, so the
// writer is not told of its own change while the other watchers of the file
// are told at once.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace fnd {

class FileWatcher {
public:
    enum class Change { Contents, Moved, Deleted };
    // path: the file watched; newPath: where it went (Moved only).
    using Handler = std::function<void(Change change, const std::string& path, const std::string& newPath)>;

    // Reports arrive on the main run loop.
    explicit FileWatcher(Handler handler);
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // False when inotify cannot watch the file's folder.
    bool watch(const std::string& path);
    void unwatch(const std::string& path);
    bool isWatching(const std::string& path) const;
    // Watches what a folder holds: an entry added, removed or renamed (a
    // file written in place is not a change of the folder) reports Contents
    // with the folder's path, once per batch of changes. False when the
    // folder is missing or cannot be watched.
    bool watchFolder(const std::string& folder);
    void unwatchFolder(const std::string& folder);
    bool isWatchingFolder(const std::string& folder) const;
    // A file that moved keeps being watched under its new path.

    // Tests: the kernel's queue read one event at a time, as a busy machine
    // may hand it over (a move's two halves in separate reads).
    static void readOneEventAtATimeForTesting(bool one);
    struct Impl;

private:
    std::shared_ptr<Impl> d_;
};

class FileCoordinator {
public:
    static FileCoordinator& shared();
    // A file presenter of this process: told of the others' writes.
    using Presenter = std::function<void(const std::string& path)>;
    // Registers a presenter of path; the answer identifies it.
    long addPresenter(const std::string& path, Presenter presenter);
    void removePresenter(long id);
    // Runs write (which writes path) for writer: the other presenters of the
    // path are told once it returned true, and the watchers' report of that
    // write to the writer is dropped. Answers write's result.
    bool coordinateWrite(const std::string& path, long writer, const std::function<bool()>& write);
    // Whether a watcher's report of a change of path is the writer's own
    // write (consumed once).
    bool takeOwnWrite(const std::string& path, long presenter);

private:
    std::mutex lock_;
    long next_ = 1;
    std::map<long, std::pair<std::string, Presenter>> presenters_;
    std::multiset<std::pair<std::string, long>> ownWrites_;
};

}  // namespace fnd
