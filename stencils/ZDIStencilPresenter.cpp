/*
 * Reads stencil files into portfolios and keeps each presenter in step with its file on disk. A
 * load or a repeated read runs on a shared queue, and its completion installs the portfolio or the
 * error and then tells the owner through a callback. Presenters are registered as weak pointers by
 * normalized path, so one file watcher can pass a change to those showing that file, and a
 * presenter must be owned by a shared pointer before watching starts. Saves go through the file
 * coordinator under the presenter's own id, which is how its own writes are told from others'.
 * After invalidation no callback fires.
 */
#include "stencils/ZDIStencilPresenter.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <vector>

#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/FileWatcher.h"
#include "foundation/Log.h"
#include "foundation/OperationQueue.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "stencils/ZDStencilLibrary.h"
#include "stencils/ZDStencilScriptActions.h"

namespace fs = std::filesystem;

namespace {

// Allocated once and never deleted, so no destructor runs for it at exit; the watcher below is
// kept the same way.
fnd::OperationQueue& presenterQueue() {
    static fnd::OperationQueue* queue = new fnd::OperationQueue("com.zorvworks.ZorvDravel.ZDIStencilPresenter");
    return *queue;
}

// The extension with its dot, so "Shapes.VSSX" gives ".vssx". The cast to unsigned char is needed
// because tolower is undefined for negative char values.
std::string lowerExtension(const std::string& path) {
    std::string e = fs::path(path).extension().string();
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// The presenters by file, and the one watcher of their folders.
std::multimap<std::string, std::weak_ptr<ZDIStencilPresenter>>& presentersByPath() {
    static std::multimap<std::string, std::weak_ptr<ZDIStencilPresenter>> m;
    return m;
}

fnd::FileWatcher& watcher() {
    static fnd::FileWatcher* w = new fnd::FileWatcher(
        [](fnd::FileWatcher::Change c, const std::string& path, const std::string& to) {
            ZDIStencilPresenter::fileChanged(static_cast<int>(c), path, to);
        });
    return *w;
}

// The key form for the map: "/a/./b/../c" becomes "/a/c". This is purely textual, so symbolic
// links are not resolved. Insertion and lookup must both go through it, or entries are missed.
std::string normal(const std::string& p) { return fs::path(p).lexically_normal().string(); }

}  // namespace

// Collects strong references first and calls back afterwards, because a callback may stop a
// presenter's watching and so erase entries from the map being walked.
void ZDIStencilPresenter::fileChanged(int change, const std::string& path, const std::string& newPath) {
    std::vector<std::shared_ptr<ZDIStencilPresenter>> told;
    auto range = presentersByPath().equal_range(normal(path));
    for (auto it = range.first; it != range.second; ++it)
        if (auto p = it->second.lock()) told.push_back(p);
    for (auto& p : told) {
        // Checked per presenter inside the loop: an earlier callback may have invalidated a later
        // one.
        if (!p->valid_) continue;
        const auto c = static_cast<fnd::FileWatcher::Change>(change);
        if (c == fnd::FileWatcher::Change::Contents) {
            // Our own save: nothing to read again.
            if (fnd::FileCoordinator::shared().takeOwnWrite(p->path_, p->coordinatorId_)) continue;
            if (p->onChange_) p->onChange_(*p, FileChange::Contents, {});
        } else if (c == fnd::FileWatcher::Change::Moved) {
            if (p->onChange_) p->onChange_(*p, FileChange::Moved, newPath);
        } else {
            if (p->onChange_) p->onChange_(*p, FileChange::Deleted, {});
        }
    }
}

// Registers in three places: the map, the watcher and the file coordinator. The coordinator's
// callback holds only a weak pointer, so registration does not keep the presenter alive, and
// validity is tested again once the main loop gets to it.
void ZDIStencilPresenter::startWatching() {
    presentersByPath().insert({normal(path_), weak_from_this()});
    watcher().watch(path_);
    std::weak_ptr<ZDIStencilPresenter> weak = weak_from_this();
    coordinatorId_ = fnd::FileCoordinator::shared().addPresenter(path_, [weak](const std::string&) {
        // Another presenter of this process wrote the file: read it again (on the main loop).
        fnd::RunLoop::main().postToMain([weak] {
            if (auto p = weak.lock())
                if (p->valid_ && p->onChange_) p->onChange_(*p, FileChange::Contents, {});
        });
    });
}

// Undoes startWatching for the current path_, dropping expired entries on the way. The folder
// watch ends only when no other live presenter shows the same file.
void ZDIStencilPresenter::stopWatching() {
    auto range = presentersByPath().equal_range(normal(path_));
    bool others = false;
    for (auto it = range.first; it != range.second;) {
        auto p = it->second.lock();
        if (!p || p.get() == this) it = presentersByPath().erase(it);
        else {
            others = true;
            ++it;
        }
    }
    if (!others) watcher().unwatch(path_);
    if (coordinatorId_) fnd::FileCoordinator::shared().removePresenter(coordinatorId_);
    // Zero means not registered, so a second call removes nothing from the coordinator.
    coordinatorId_ = 0;
}

void ZDIStencilPresenter::setFileURL(const std::string& path) {
    if (path == path_) return;
    // Must come before path_ changes, since the old path is the key under which the entry is
    // found.
    stopWatching();
    path_ = path;
    if (valid_) startWatching();
}

// The gone_ mark makes a repeated read that is still under way drop its result, so the portfolio
// cleared here does not come back.
void ZDIStencilPresenter::fileWasDeleted() {
    gone_ = true;
    portfolio_.reset();
    stopWatching();
}

bool ZDIStencilPresenter::isVisioStencil(const std::string& path) {
    const std::string e = lowerExtension(path);
    return e == ".vss" || e == ".vsx" || e == ".vssx" || e == ".vssm";
}

// The same extensions as isVisioStencil except ".vss".
bool ZDIStencilPresenter::isVisioXMLStencil(const std::string& path) {
    const std::string e = lowerExtension(path);
    return e == ".vsx" || e == ".vssx" || e == ".vssm";
}

namespace {
ZDIStencilPresenter::ForeignReader& foreignReader() {
    static ZDIStencilPresenter::ForeignReader reader;
    return reader;
}
}  // namespace

void ZDIStencilPresenter::setForeignStencilReader(ForeignReader reader) { foreignReader() = std::move(reader); }

// Gives an empty function for other files and when no reader is registered; read turns the latter
// into the plug-in error.
ZDIStencilPresenter::ContentsRead ZDIStencilPresenter::foreignReadOf(const std::string& path) {
    if (!isVisioStencil(path) || !foreignReader()) return nullptr;
    return foreignReader()(path);
}

// Gives either a portfolio or an error. Exceptions from the parsers are turned into errors here,
// so a damaged file is reported like any other failed read.
std::pair<std::shared_ptr<ZDPortfolio>, std::optional<fnd::Error>> ZDIStencilPresenter::read(const std::string& path,
                                                                                             const ContentsRead& foreign) {
    if (isVisioStencil(path)) {
        if (!foreign)
            return {nullptr, fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError,
                                        fnd::localizedString("Visio stencils need the Visio import plug-in."))};
        try {
            auto contents = foreign();
            if (!contents.ok()) return {nullptr, contents.error()};
            if (!contents.value() || contents.value()->models().empty())
                return {nullptr, fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError,
                                            fnd::localizedString("The Visio stencil holds no shapes."))};
            return {contents.value(), std::nullopt};
        } catch (const std::exception& e) {
            return {nullptr, fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError, e.what())};
        }
    }
    try {
        auto portfolio = std::make_shared<ZDPortfolio>();
        fnd::Status s = readPortfolio(*portfolio, path);
        if (!s.ok()) return {nullptr, s.error()};
        return {portfolio, std::nullopt};
    } catch (const std::exception& e) {
        return {nullptr, fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError, e.what())};
    }
}

std::shared_ptr<ZDIStencilPresenter> ZDIStencilPresenter::presenterWithFileURL(const std::string& path, Loaded loaded) {
    std::shared_ptr<ZDIStencilPresenter> p(new ZDIStencilPresenter(path));
    p->onLoaded_ = std::move(loaded);
    p->startWatching();
    // The queued work holds the presenter weakly: if the owner lets go before the load runs, the
    // file is not read.
    std::weak_ptr<ZDIStencilPresenter> weak = p;
    // The portfolio is read on the worker and handed over on the main loop.
    auto result = std::make_shared<std::pair<std::shared_ptr<ZDPortfolio>, std::optional<fnd::Error>>>();
    ContentsRead foreign = foreignReadOf(path);  // asked here, on the main thread
    presenterQueue().addOperation(
        [path, result, weak, foreign](const fnd::Operation& op) {
            if (op.isCancelled() || weak.expired()) return;
            *result = read(path, foreign);
        },
        [weak, result](bool) {
            if (auto self = weak.lock()) self->finishLoading(std::move(result->first), std::move(result->second));
        });
    return p;
}

// Reads on the calling thread and returns with the portfolio or error already installed. No loaded
// callback is set and no watching is started.
std::shared_ptr<ZDIStencilPresenter> ZDIStencilPresenter::presenterReadingNow(const std::string& path) {
    std::shared_ptr<ZDIStencilPresenter> p(new ZDIStencilPresenter(path));
    auto r = read(path, foreignReadOf(path));
    p->finishLoading(std::move(r.first), std::move(r.second));
    return p;
}

// Weak pointers to this object have already expired here, so its own entry is found by expiry, not
// by comparing pointers.
ZDIStencilPresenter::~ZDIStencilPresenter() {
    if (coordinatorId_) fnd::FileCoordinator::shared().removePresenter(coordinatorId_);
    auto range = presentersByPath().equal_range(normal(path_));
    for (auto it = range.first; it != range.second;) it = it->second.expired() ? presentersByPath().erase(it) : std::next(it);
}

void ZDIStencilPresenter::finishLoading(std::shared_ptr<ZDPortfolio> portfolio, std::optional<fnd::Error> error) {
    if (!valid_) return;
    // Both are empty when the worker left without reading, for example because the operation was
    // cancelled.
    if (!portfolio && !error)
        error = fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError, "The stencil could not be read.");
    install(std::move(portfolio), std::move(error));
    loaded_ = true;
    // Calls a copy, because the callback may invalidate the presenter, which clears onLoaded_
    // while it is running.
    if (auto cb = onLoaded_) cb(*this);
}

void ZDIStencilPresenter::readAgain(ReadAgain done) {
    if (!valid_) return;
    std::weak_ptr<ZDIStencilPresenter> weak = weak_from_this();
    auto result = std::make_shared<std::pair<std::shared_ptr<ZDPortfolio>, std::optional<fnd::Error>>>();
    const std::string path = path_;
    ContentsRead foreign = foreignReadOf(path);
    ++pendingReads_;
    presenterQueue().addOperation(
        [path, result, weak, foreign](const fnd::Operation& op) {
            if (op.isCancelled() || weak.expired()) return;
            *result = read(path, foreign);
        },
        [weak, result, done = std::move(done)](bool) {
            auto self = weak.lock();
            if (!self) return;
            // Counted down before the early return below, so the count stays balanced for dropped
            // results.
            --self->pendingReads_;
            if (!self->valid_ || self->gone_) return;
            auto& [portfolio, error] = *result;
            if (!portfolio && !error)
                error = fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError, "The stencil could not be read.");
            bool replaced = false;
            if (!portfolio && self->portfolio_) {
                // The file is unreadable for now (half written, or spoilt):
                // what was read before is still shown.
                fnd::logLine("Error reading stencil from " + self->path_ + ": " + error->localizedDescription);
            } else {
                // Reached with a new portfolio, or with an error when there was none to keep; done
                // is told true in both cases. Undo actions recorded for the old contents are
                // discarded with them.
                self->undo_.removeAllActions();
                self->install(std::move(portfolio), std::move(error));
                replaced = true;
            }
            if (done) done(*self, replaced);
        });
}

void ZDIStencilPresenter::install(std::shared_ptr<ZDPortfolio> portfolio, std::optional<fnd::Error> error) {
    // The portfolio may have been built on the worker, so it is handed to the thread that will use
    // it.
    if (portfolio) portfolio->moveToCurrentThread();
    portfolio_ = std::move(portfolio);
    error_ = std::move(error);
    if (error_) fnd::logLine("Error reading stencil from " + path_ + ": " + error_->localizedDescription);
    // Reset even when the read failed, so no script state of earlier contents remains.
    digests_.clear();
    needsWarning_ = false;
    if (portfolio_) {
        digests_ = ZDStencilScriptActions::digestsOfScripts(ZDStencilScriptActions::scriptsOfPortfolio(*portfolio_, path_));
        needsWarning_ = !ZDStencilScriptActions::areScriptsAccepted(path_, digests_);
    }
}

// Only the last extension goes: "Shapes.v2.abc" gives "Shapes.v2".
std::string ZDIStencilPresenter::displayName() const { return fs::path(path_).stem().string(); }

bool ZDIStencilPresenter::isInReadOnlyLocation(const std::string& path) {
    const std::string internal = ZDStencilLibrary::internalStencilsFolder();
    if (internal.empty()) return false;
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(path, ec), b = fs::weakly_canonical(internal, ec);
    auto ai = a.begin();
    // Compared component by component: "/lib/Stencils2/a" is not inside "/lib/Stencils", though a
    // plain prefix test would say so.
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai)
        if (ai == a.end() || *ai != *bi) return false;
    return true;
}

// False until a portfolio is loaded, and for Visio files whatever their permissions.
bool ZDIStencilPresenter::isWritable() const {
    if (!portfolio_ || isVisioStencil(path_) || isInReadOnlyLocation(path_)) return false;
    return ::access(path_.c_str(), W_OK) == 0;
}

fnd::Status ZDIStencilPresenter::save() {
    if (!portfolio_) return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError, "No stencil to save.");
    std::error_code ec;
    NativeWriteOptions options;
    // A stencil that is a folder on disk is written back as a package.
    if (fs::is_directory(path_, ec)) options.preferredFileType = NativeFileTypePackage;
    fnd::Status result;
    // The save makes a new file: the scripts' acceptance goes with it.
    const auto acceptance = ZDStencilScriptActions::savedAcceptance(path_);
    // The id passed here is the one fileChanged gives to takeOwnWrite, so this save is not
    // reported as an outside change. The acceptance is restored only after a successful write.
    fnd::FileCoordinator::shared().coordinateWrite(path_, coordinatorId_, [&] {
        result = writePortfolio(*portfolio_, path_, options);
        if (result.ok() && acceptance) ZDStencilScriptActions::restoreAcceptance(path_, *acceptance);
        return result.ok();
    });
    return result;
}

void ZDIStencilPresenter::invalidate() {
    // Nothing here sets it back to true: later reads return at once, pending ones are dropped, and
    // setFileURL no longer starts watching.
    valid_ = false;
    onLoaded_ = nullptr;
    onChange_ = nullptr;
    stopWatching();
}
