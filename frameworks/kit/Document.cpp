#include "kit/Document.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/Files.h"
#include "foundation/FileTypes.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Alert.h"
#include "kit/AutosaveClaims.h"
#include "kit/DialogSupport.h"
#include "kit/DocumentController.h"
#include "kit/ListWalk.h"
#include "kit/SavePanel.h"
#include "kit/Window.h"
#include "kit/WindowController.h"

namespace fs = std::filesystem;

namespace kit {

namespace {
int untitledCounter = 0;

// With the document as target, this names the one pending autosave in the run loop.
constexpr const char* kAutosaveSelector = "autosaveDocumentAfterDelay";

// Trailing slashes go first, because a document may be a folder: "/a/b.doc/" gives "b.doc".
std::string fileName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Follows symbolic links. A file that cannot be examined has no date, which is not treated as an
// error.
std::optional<fnd::Date> modificationDateOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return fnd::Date::fromUnixTime(double(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9);
}

// What the document knows of its file on disk: enough to tell that another
// program wrote it since.
struct FileOnDisk {
    std::string path;
    long long seconds = 0, nanoseconds = 0;
    long long size = 0;
    // A package (a folder): how many regular files it holds, their total
    // size and the newest of their modification times. A file rewritten in
    // place inside changes these while the folder's own times stay.
    long long files = 0, filesSize = 0, newestSeconds = 0, newestNanoseconds = 0;
    // Reopened from an autosaved copy whose record did not say how the file
    // was: taken as changed, so the first save asks.
    bool unknown = false;

    bool sameAs(const FileOnDisk& o) const {
        return !unknown && !o.unknown && seconds == o.seconds && nanoseconds == o.nanoseconds && size == o.size &&
               files == o.files && filesSize == o.filesSize && newestSeconds == o.newestSeconds &&
               newestNanoseconds == o.newestNanoseconds;
    }
};

std::optional<FileOnDisk> fileOnDisk(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    FileOnDisk f{path, (long long)st.st_mtim.tv_sec, (long long)st.st_mtim.tv_nsec, (long long)st.st_size};
    if (S_ISDIR(st.st_mode)) {
        // Links inside are not followed: only what the package itself holds.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            struct stat in {};
            if (::lstat(it->path().c_str(), &in) != 0 || !S_ISREG(in.st_mode)) continue;
            ++f.files;
            f.filesSize += (long long)in.st_size;
            if (in.st_mtim.tv_sec > f.newestSeconds ||
                (in.st_mtim.tv_sec == f.newestSeconds && in.st_mtim.tv_nsec > f.newestNanoseconds)) {
                f.newestSeconds = in.st_mtim.tv_sec;
                f.newestNanoseconds = in.st_mtim.tv_nsec;
            }
        }
    }
    return f;
}

// Replaces only the first placeholder. The name is inserted as plain text, so a percent sign in it
// does no harm.
std::string replaceName(std::string format, const std::string& name) {
    auto at = format.find("%@");
    if (at != std::string::npos) format.replace(at, 2, name);
    return format;
}

// Test hooks of the safe save (kit::testing).
std::function<void(const char*)>& saveStepObserver() {
    static std::function<void(const char*)> f;
    return f;
}
bool gExchangeUnavailable = false;
double gAutosaveStepBudget = -1;
double gAutosaveRetryDelay = -1;
constexpr double kAutosaveStepBudget = 0.003;
constexpr double kAutosaveRetryDelay = 1.0;
// Autosaves over turns given up in a row for changes before the next one is
// written at once: a document edited without a pause is still autosaved.
constexpr int kAutosavesGivenUpBeforeWhole = 3;

// Called just before the stage it names, so an observer can look at the disk, or break off,
// between any two stages.
void step(const char* name) {
    if (saveStepObserver()) saveStepObserver()(name);
}

// What made a save fail, read down the error chain: the first reason or
// description that says more than that the document could not be saved (a
// writer's own wrapper says only that), so the alert gives the cause once.
std::string saveFailureCause(const fnd::Error& error, const std::string& headline) {
    auto saysOnlyThatItFailed = [&](const std::string& text) {
        static const std::string tail = "could not be saved.";
        return text.empty() || text == headline ||
               (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0);
    };
    // At each level the reason is tried before the description. For an error described as "The
    // document could not be saved." with the reason "Documents of type x cannot be written.", the
    // reason is the answer. If no level says more than the headline, the answer is empty.
    for (const fnd::Error* e = &error; e; e = e->underlying.get()) {
        if (!saysOnlyThatItFailed(e->failureReason)) return e->failureReason;
        if (!saysOnlyThatItFailed(e->localizedDescription)) return e->localizedDescription;
    }
    return {};
}

// Removes an autosaved copy and its record.
void removeAutosavedCopy(const std::string& path) {
    // remove_all takes a copy that is a file or a folder. Errors go to ec and are dropped: a copy
    // that has already gone is no failure.
    if (path.empty()) return;
    std::error_code ec;
    fs::remove_all(path, ec);
    fs::remove(Document::autosaveRecordPath(path), ec);
}
}  // namespace

// Only works out the path; autosaving creates the folder. A variable that is set but empty counts
// as unset.
std::string Document::autosaveFolder() {
    std::string base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.local/share";
    else base = "/tmp";
    return base + "/The Zorv Group/ZorvDravel/Autosave Information";
}

// "/d/a.txt" gives "/d/.a.txt.autosave.plist". The record sits beside the copy and its path
// follows from the copy's, so it need not be stored anywhere.
std::string Document::autosaveRecordPath(const std::string& autosavedCopy) {
    std::string p = autosavedCopy;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const auto slash = p.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : p.substr(0, slash);
    return folder + "/." + fileName(p) + ".autosave.plist";
}

struct AutosaveInSteps;

struct Document::Impl {
    std::string fileURL, fileType, autosavedURL;
    std::optional<fnd::Date> modified;
    std::optional<FileOnDisk> onDisk;
    long changeCount = 0;
    long autosavedAt = 0;
    int untitledNumber = 0;
    std::unique_ptr<fnd::UndoManager> undo;
    std::vector<std::unique_ptr<WindowController>> controllers;
    SaveOperation inProgress = SaveOperation::Save;
    std::string lastPanelType;
    std::size_t depthBeforeClose = 0;
    bool closing = false;
    // The autosave being written over turns, if any.
    std::shared_ptr<AutosaveInSteps> stepped;
    // Autosaves over turns given up in a row because the document changed.
    int autosavesGivenUp = 0;
    long savesBegun = 0;
};

// The observers are registered for this document's own undo manager only. They capture this, so
// the destructor must remove them.
Document::Document() : d_(std::make_unique<Impl>()) {
    installDocumentHooks();
    d_->undo = std::make_unique<fnd::UndoManager>();
    auto& nc = fnd::NotificationCenter::defaultCenter();
    fnd::UndoManager* um = d_->undo.get();
    nc.addObserver(this, fnd::UndoManagerWillCloseUndoGroupNotification, um, [this, um](const fnd::Notification&) {
        // Level 1 here, and level 0 once closed, mean the outermost group. Nested groups are
        // ignored, so one user action counts as one change.
        if (um->groupingLevel() == 1) d_->depthBeforeClose = um->undoStackDepth();
    });
    nc.addObserver(this, fnd::UndoManagerDidCloseUndoGroupNotification, um, [this, um](const fnd::Notification&) {
        if (um->groupingLevel() != 0) return;
        const std::size_t depth = um->undoStackDepth();
        // At the limit the oldest group drops out as the new one goes in: with 50 levels the depth
        // is 50 before and after, so growth alone would miss the change. Below the limit, a depth
        // that has not grown means the group was empty.
        const bool atLimit = um->levelsOfUndo() > 0 && d_->depthBeforeClose == std::size_t(um->levelsOfUndo());
        // A group that only switched view settings (rulers, sidebars) leaves the document as it was.
        if ((depth > d_->depthBeforeClose || atLimit) && um->undoGroupChangesDocument()) updateChangeCount(ChangeDone);
    });
    // Undo takes back what the closing of a group counted, so undoing every change since a save
    // brings the count back to 0 and the document is no longer edited.
    nc.addObserver(this, fnd::UndoManagerDidUndoChangeNotification, um, [this, um](const fnd::Notification&) {
        if (um->lastUndoOrRedoChangedDocument()) updateChangeCount(ChangeUndone);
    });
    nc.addObserver(this, fnd::UndoManagerDidRedoChangeNotification, um, [this, um](const fnd::Notification&) {
        if (um->lastUndoOrRedoChangedDocument()) updateChangeCount(ChangeRedone);
    });
}

Document::~Document() {
    abandonAutosaveInSteps();
    // A copy still kept (not saved, not given up) is free for the next launch to reopen.
    autosaveclaims::release(d_->autosavedURL, false);
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    forEachWhileHooksRun(d_->controllers, [](WindowController* wc) { wc->setDocument(nullptr); });
}

// ---- identity ------------------------------------------------------------------------

const std::string& Document::fileURL() const { return d_->fileURL; }
void Document::setFileURL(std::string path) {
    d_->fileURL = std::move(path);
    synchronizeWindowTitlesWithDocumentName();
}
const std::string& Document::fileType() const { return d_->fileType; }
void Document::setFileType(std::string type) { d_->fileType = std::move(type); }

std::string Document::displayName() const {
    if (!d_->fileURL.empty()) {
        std::string name = fileName(d_->fileURL);
        std::string ext = fnd::pathExtension(name);
        // "a.txt" shows as "a". The size test keeps a name that is nothing but a dot and an
        // extension from becoming empty.
        if (!ext.empty() && name.size() > ext.size() + 1) name.resize(name.size() - ext.size() - 1);
        return name;
    }
    // The number is given on the first request and then kept, though the method is const. The
    // first such document is "Untitled", the next "Untitled 2".
    if (d_->untitledNumber == 0) d_->untitledNumber = ++untitledCounter;
    return d_->untitledNumber == 1 ? std::string("Untitled") : "Untitled " + std::to_string(d_->untitledNumber);
}

std::optional<fnd::Date> Document::fileModificationDate() const { return d_->modified; }
void Document::setFileModificationDate(std::optional<fnd::Date> date) { d_->modified = date; }
void Document::noteFileOnDisk() { d_->onDisk = fileOnDisk(d_->fileURL); }
void Document::noteFileOnDiskFromAutosaveRecord(const std::string& autosavedCopy) {
    d_->onDisk.reset();
    if (d_->fileURL.empty()) return;
    FileOnDisk f;
    f.path = d_->fileURL;
    auto record = fnd::readPropertyListFile(autosaveRecordPath(autosavedCopy));
    const fnd::Value* kept = record.ok() && record->isDictionary() ? record->find("FileOnDisk") : nullptr;
    if (kept && kept->isDictionary()) {
        const fnd::Value& k = *kept;
        f.seconds = k["Seconds"].integerValue();
        f.nanoseconds = k["Nanoseconds"].integerValue();
        f.size = k["Size"].integerValue();
        f.files = k["Files"].integerValue();
        f.filesSize = k["FilesSize"].integerValue();
        f.newestSeconds = k["NewestSeconds"].integerValue();
        f.newestNanoseconds = k["NewestNanoseconds"].integerValue();
    } else {
        f.unknown = true;
    }
    d_->onDisk = f;
}
bool Document::fileChangedOnDisk() const {
    if (!d_->onDisk || d_->onDisk->path != d_->fileURL) return false;
    const auto now = fileOnDisk(d_->fileURL);
    if (!now) return false;  // gone: saving puts the document back, nothing is lost
    return !now->sameAs(*d_->onDisk);
}
const std::string& Document::autosavedContentsFileURL() const { return d_->autosavedURL; }
void Document::setAutosavedContentsFileURL(std::string path) {
    if (path == d_->autosavedURL) return;
    autosaveclaims::release(d_->autosavedURL, false);
    d_->autosavedURL = std::move(path);
    autosaveclaims::claim(d_->autosavedURL);
}
void Document::removeAutosavedContents() {
    abandonAutosaveInSteps();
    removeAutosavedCopy(d_->autosavedURL);
    autosaveclaims::release(d_->autosavedURL, true);
    d_->autosavedURL.clear();
}

// ---- changes ------------------------------------------------------------------------

bool Document::isDocumentEdited() const { return d_->changeCount != 0; }
long Document::changeCount() const { return d_->changeCount; }
bool Document::hasUnautosavedChanges() const { return d_->changeCount != d_->autosavedAt; }
long Document::savesBegun() const { return d_->savesBegun; }
fnd::UndoManager* Document::undoManager() const { return d_->undo.get(); }

void Document::updateChangeCount(unsigned change) {
    const bool wasEdited = isDocumentEdited();
    // ChangeDiscardable is a flag added to a kind. Such a change moves the count and the edited
    // mark but does not start an autosave.
    const unsigned kind = change & ~unsigned(ChangeDiscardable);
    bool changed = false;
    switch (kind) {
        case ChangeDone: ++d_->changeCount; changed = true; break;
        case ChangeRedone: ++d_->changeCount; changed = true; break;
        case ChangeUndone: --d_->changeCount; changed = true; break;
        // Both counters go back together; otherwise a freshly saved document would seem to have
        // changes to autosave.
        case ChangeCleared:
        case ChangeReadOtherContents:
            d_->changeCount = 0;
            d_->autosavedAt = 0;
            break;
        case ChangeAutosaved: d_->autosavedAt = d_->changeCount; break;
        default: break;
    }
    if (changed && !(change & ChangeDiscardable)) scheduleAutosaving();
    // Windows hear only of a switch between edited and unedited, not of each change, and only
    // those already loaded are told.
    if (wasEdited != isDocumentEdited())
        for (auto& wc : d_->controllers)
            if (wc->isWindowLoaded()) wc->window()->setDocumentEdited(isDocumentEdited());
}

// ---- window controllers -----------------------------------------------------------------

const std::vector<std::unique_ptr<WindowController>>& Document::windowControllers() const { return d_->controllers; }
void Document::makeWindowControllers() {}

// The list takes ownership before setDocument is called, so code that runs from there already
// finds the controller among the document's own. Null is ignored.
void Document::addWindowController(std::unique_ptr<WindowController> wc) {
    if (!wc) return;
    WindowController* raw = wc.get();
    d_->controllers.push_back(std::move(wc));
    raw->setDocument(this);
}

void Document::removeWindowController(WindowController* wc) {
    auto& v = d_->controllers;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->get() != wc) continue;
        std::shared_ptr<WindowController> gone(std::move(*it));
        v.erase(it);
        gone->setDocument(nullptr);
        gone->close();
        // Destroyed in a later turn, once no event is being handled: this may
        // run inside the window's own close, or in a tracking loop or modal
        // session that an event of the window started.
        dialogs::afterEvents([gone] {});
        return;
    }
}

void Document::showWindows() {
    // A controller added meanwhile is shown too; one taken off is not.
    std::vector<WindowController*> shown;
    for (bool more = true; more;) {
        more = false;
        for (const auto& wc : d_->controllers) {
            if (std::find(shown.begin(), shown.end(), wc.get()) != shown.end()) continue;
            shown.push_back(wc.get());
            wc->showWindow(this);
            more = true;  // the list may have changed: look again from the start
            break;
        }
    }
}

// Null when no controller has loaded its window; callers pass that on to the sheet calls as it is.
Window* Document::windowForSheet() const {
    for (auto& wc : d_->controllers)
        if (wc->isWindowLoaded()) return wc->window();
    return nullptr;
}

void Document::synchronizeWindowTitlesWithDocumentName() {
    forEachWhileHooksRun(d_->controllers,
                                   [](WindowController* wc) { wc->synchronizeWindowTitleWithDocumentName(); });
}

// ---- reading and writing ------------------------------------------------------------------

fnd::Status Document::readFromURL(const std::string& path, const std::string& type) {
    std::error_code ec;
    // A folder is refused by name here, since opening one as a stream may succeed and fail only
    // when it is read. Documents that are folders need their own readFromURL.
    if (fs::is_directory(path, ec))
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError,
                          "The document “" + fileName(path) + "” could not be opened.", "It is a folder.");
    std::ifstream in(path, std::ios::binary);
    // A stream need not set errno, so a plain "not found" stands in when it is 0.
    if (!in) return fnd::Error::posix(errno ? errno : ENOENT, path);
    std::ostringstream ss;
    // For an empty file this sets the fail bit on ss, which is not looked at, so the file arrives
    // at readFromData as an empty string.
    ss << in.rdbuf();
    if (in.bad()) return fnd::Error::posix(EIO, path);
    return readFromData(ss.str(), type);
}

// The base class knows no format, so this and dataOfType refuse each type. A document class
// overrides them, or the URL methods when it works with the path directly.
fnd::Status Document::readFromData(const std::string&, const std::string& type) {
    return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError, "The document could not be opened.",
                      "Documents of type " + type + " cannot be read.");
}

fnd::Result<std::string> Document::dataOfType(const std::string& type) {
    return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError, "The document could not be saved.",
                      "Documents of type " + type + " cannot be written.");
}

fnd::Status Document::writeToURL(const std::string& path, const std::string& type, SaveOperation, const std::string&) {
    // The data is made before the file is opened, so a type that cannot be written does not
    // truncate anything.
    auto data = dataOfType(type);
    if (!data) return data.error();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return fnd::Error::posix(errno ? errno : EACCES, path);
    out.write(data->data(), std::streamsize(data->size()));
    // Closed before the check, because buffered bytes may reach the disk only now and a full disk
    // would show up here.
    out.close();
    if (!out) return fnd::Error::posix(errno ? errno : EIO, path);
    return {};
}

namespace {

// A save's steps around the write itself: the new contents go into a private
// folder beside the target (same file system), then over the target.
class SafeSave {
public:
    explicit SafeSave(const std::string& path) {
        target_ = path;
        while (target_.size() > 1 && target_.back() == '/') target_.pop_back();
        // Saving through a symbolic link replaces the file it names, not the link.
        target_ = fnd::pathThroughSymbolicLinks(target_);
        name_ = fileName(target_);
        folder_ = fs::path(target_).parent_path().string();
        if (folder_.empty()) folder_ = ".";
    }
    SafeSave(const SafeSave&) = delete;
    SafeSave& operator=(const SafeSave&) = delete;
    ~SafeSave() { cleanup(); }

    // Makes the private folder.
    fnd::Status begin() {
        std::string tmpl = folder_ + "/." + name_ + ".saving-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        step("scratch");
        if (!::mkdtemp(buf.data())) return error(fnd::Error::posix(errno, folder_));
        scratch_ = buf.data();
        fresh_ = scratch_ + "/" + name_;
        std::error_code ec;
        oldStatus_ = fs::symlink_status(target_, ec);
        oldExists_ = fs::exists(oldStatus_);
        return {};
    }
    // Where the new contents are written, and what they replace (empty when nothing).
    const std::string& fresh() const { return fresh_; }
    std::string original() const { return oldExists_ ? target_ : std::string(); }

    // The error of the save, its cause as the write gave it: the reason says
    // what went wrong ("No space left on device") and never names the
    // private folder.
    fnd::Error error(fnd::Error underlying) const {
        const std::string headline = "The document “" + fileName(target_) + "” could not be saved.";
        std::string reason = saveFailureCause(underlying, headline);
        if (!scratch_.empty())
            for (std::size_t at; (at = reason.find(scratch_)) != std::string::npos;)
                reason.replace(at, scratch_.size() + (reason.compare(at + scratch_.size(), 1, "/") == 0 ? 1 : 0), "");
        fnd::Error e(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError, headline, reason);
        if (underlying.domain == fnd::PlatformErrorDomain || underlying.domain == fnd::PosixErrorDomain)
            e.code = underlying.domain == fnd::PlatformErrorDomain ? underlying.code : long(fnd::FileWriteUnknownError);
        e.withUnderlying(std::move(underlying));
        return e;
    }

    // Moves the written contents over the target; the private folder goes
    // in every case.
    fnd::Status commit();

    void cleanup() {
        if (scratch_.empty() || cleaned_) return;
        cleaned_ = true;
        step("cleanup");
        std::error_code ec;
        fs::remove_all(scratch_, ec);
    }

private:
    std::string target_, name_, folder_, scratch_, fresh_;
    fs::file_status oldStatus_;
    bool oldExists_ = false;
    bool cleaned_ = false;
};

fnd::Status SafeSave::commit() {
    std::error_code ec;
    const auto newStatus = fs::symlink_status(fresh_, ec);
    if (!fs::exists(newStatus)) {
        cleanup();
        return error(fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError, "Nothing was written."));
    }
    const bool oldIsDir = oldExists_ && fs::is_directory(oldStatus_);
    const bool newIsDir = fs::is_directory(newStatus);
    if (!oldExists_ || (!oldIsDir && !newIsDir)) {
        // A file over a file (or nothing): one atomic rename, keeping the old file's permissions.
        if (oldExists_ && fs::is_regular_file(oldStatus_)) {
            struct stat st {};
            step("permissions");
            if (::stat(target_.c_str(), &st) == 0) ::chmod(fresh_.c_str(), st.st_mode & 07777);
        }
        step("rename");
        if (::rename(fresh_.c_str(), target_.c_str()) != 0) {
            int err = errno;
            cleanup();
            return error(fnd::Error::posix(err, target_));
        }
        cleanup();
        return {};
    }
    // A folder on either side: the two exchanged in one step, so that a save
    // cut short at any moment leaves the old or the new document at the path.
    step("exchange");
    errno = EINVAL;
    if (!gExchangeUnavailable &&
        ::renameat2(AT_FDCWD, fresh_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
        cleanup();  // the old contents, now in the scratch folder
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        int err = errno;
        cleanup();
        return error(fnd::Error::posix(err, target_));
    }
    // No exchange on this file system: the old one aside, the new one in,
    // then the old one removed.
    const std::string aside = scratch_ + "/" + name_ + ".previous";
    step("aside");
    if (::rename(target_.c_str(), aside.c_str()) != 0) {
        int err = errno;
        cleanup();
        return error(fnd::Error::posix(err, target_));
    }
    step("move in");
    if (::rename(fresh_.c_str(), target_.c_str()) != 0) {
        int err = errno;
        if (::rename(aside.c_str(), target_.c_str()) != 0) {
            fnd::logf("Could not put back \"%s\" after a failed save; it is at \"%s\"", target_.c_str(), aside.c_str());
            cleaned_ = true;  // the only copy stays where it is
        } else {
            cleanup();
        }
        return error(fnd::Error::posix(err, target_));
    }
    cleanup();
    return {};
}

}  // namespace

fnd::Status Document::writeSafelyToURL(const std::string& path, const std::string& type, SaveOperation op) {
    SafeSave save(path);
    if (fnd::Status begun = save.begin(); !begun) return begun;
    step("write");
    fnd::Status written = writeToURL(save.fresh(), type, op, save.original());
    if (!written) {
        save.cleanup();
        return save.error(written.error());
    }
    return save.commit();
}

std::unique_ptr<SteppedWrite> Document::writeInStepsToURL(const std::string&, const std::string&, SaveOperation,
                                                          const std::string&, std::function<void()>) {
    return nullptr;
}

SteppedWrite::~SteppedWrite() = default;

std::string Document::fileNameExtensionForType(const std::string& type, SaveOperation) const {
    return fnd::preferredExtensionForType(type);
}

// The document's own type if it has one, else the application's default, else nothing.
std::vector<std::string> Document::writableTypesForSaveOperation(SaveOperation) const {
    if (!d_->fileType.empty()) return {d_->fileType};
    std::string def = DocumentController::shared().defaultType();
    if (!def.empty()) return {def};
    return {};
}

// ---- saving ---------------------------------------------------------------------------------

SaveOperation Document::saveOperationInProgress() const { return d_->inProgress; }
const std::string& Document::fileTypeFromLastRunSavePanel() const { return d_->lastPanelType; }

void Document::saveToURL(const std::string& path, const std::string& type, SaveOperation op,
                         std::function<void(std::optional<fnd::Error>)> completion) {
    // What this writes replaces an autosave still being written.
    abandonAutosaveInSteps();
    ++d_->savesBegun;
    const SaveOperation before = d_->inProgress;
    d_->inProgress = op;
    const long written = d_->changeCount;
    fnd::Status st = writeSafelyToURL(path, type, op);
    d_->inProgress = before;
    if (!st) {
        if (completion) completion(st.error());
        return;
    }
    finishSave(path, type, op, written);
    if (completion) completion(std::nullopt);
}

void Document::finishSave(const std::string& path, const std::string& type, SaveOperation op, long savedChangeCount) {
    switch (op) {
        case SaveOperation::Save:
        case SaveOperation::SaveAs: {
            d_->fileType = type;
            setFileModificationDate(modificationDateOf(path));
            removeAutosavedContents();
            updateChangeCount(ChangeCleared);
            setFileURL(path);
            noteFileOnDisk();
            DocumentController::shared().noteNewRecentDocumentURL(path);
            break;
        }
        case SaveOperation::SaveTo: break;
        case SaveOperation::AutosaveInPlace:
            setFileModificationDate(modificationDateOf(path));
            noteFileOnDisk();
            d_->autosavedAt = savedChangeCount;
            break;
        case SaveOperation::AutosaveElsewhere: {
            autosaveclaims::claim(path);
            d_->autosavedURL = path;
            // The record that lets the copy be reopened after a crash.
            fnd::Dictionary record;
            record["FileURL"] = fnd::Value(d_->fileURL);
            record["FileType"] = fnd::Value(type);
            record["DisplayName"] = fnd::Value(displayName());
            // The file as the document last read or wrote it: reopened after
            // a crash, the document still asks before saving over a file
            // another program wrote meanwhile.
            if (const auto& f = d_->onDisk; f && !f->unknown && f->path == d_->fileURL) {
                fnd::Dictionary kept;
                kept["Seconds"] = fnd::Value(f->seconds);
                kept["Nanoseconds"] = fnd::Value(f->nanoseconds);
                kept["Size"] = fnd::Value(f->size);
                kept["Files"] = fnd::Value(f->files);
                kept["FilesSize"] = fnd::Value(f->filesSize);
                kept["NewestSeconds"] = fnd::Value(f->newestSeconds);
                kept["NewestNanoseconds"] = fnd::Value(f->newestNanoseconds);
                record["FileOnDisk"] = fnd::Value(std::move(kept));
            }
            if (fnd::Status st = fnd::writePropertyListFile(fnd::Value(std::move(record)), autosaveRecordPath(path)); !st)
                fnd::logf("The autosave record of \"%s\" could not be written: %s", path.c_str(),
                          st.error().message().c_str());
            d_->autosavedAt = savedChangeCount;
            break;
        }
    }
}

void Document::saveDocumentWithCompletion(std::function<void(bool)> completion) {
    if (d_->fileURL.empty()) {
        runModalSavePanelForSaveOperation(SaveOperation::Save, std::move(completion));
        return;
    }
    if (fileChangedOnDisk()) {
        askBeforeSavingOverChangedFile(std::move(completion));
        return;
    }
    saveOverFile(std::move(completion));
}

void Document::saveOverFile(std::function<void(bool)> completion) {
    std::string type = d_->fileType.empty() ? DocumentController::shared().defaultType() : d_->fileType;
    saveToURL(d_->fileURL, type, SaveOperation::Save, [this, completion](std::optional<fnd::Error> err) {
        if (err) {
            presentErrorModalForWindow(*err, windowForSheet(), [completion] {
                if (completion) completion(false);
            });
            return;
        }
        if (completion) completion(true);
    });
}

// Another program wrote the file since the document read or saved it: its
// version is not written over without the user's word. Cancel is the default
// (Return and Escape), as for any question whose other answers lose work.
void Document::askBeforeSavingOverChangedFile(std::function<void(bool)> completion) {
    Alert alert;
    alert.setMessageText("The file has been changed by another application since you opened or saved it.");
    alert.setInformativeText(replaceName(
        "Save Anyway replaces the other application's version of “%@” with this one. Revert shows the other "
        "version instead, without your changes.",
        displayName()));
    const ModalResponse saveAnyway = alert.addButtonWithTitle("Save Anyway");
    const ModalResponse revert = alert.addButtonWithTitle("Revert");
    const ModalResponse cancel = alert.addButtonWithTitle("Cancel");
    alert.setDefaultButtonResponse(cancel);
    alert.setEscapeButtonResponse(cancel);
    std::shared_ptr<Document> keep = weak_from_this().lock();
    alert.beginSheetModalForWindow(windowForSheet(), [this, keep, saveAnyway, revert, completion](ModalResponse r) {
        if (r == saveAnyway) {
            saveOverFile(completion);
        } else if (r == revert) {
            revertAskingFirst(isDocumentEdited(), [completion] {
                if (completion) completion(false);
            });
        } else if (completion) {
            completion(false);
        }
    });
}

bool Document::prepareSavePanel(SavePanel&) { return true; }
void Document::confirmSavePanelURL(const std::string&, const std::string& path, const std::string&, SaveOperation,
                                   std::function<void(std::optional<std::string>)> proceed) {
    proceed(path);
}

namespace {

const char* savePanelTitle(SaveOperation op) {
    switch (op) {
        case SaveOperation::SaveAs: return "Save As";
        case SaveOperation::SaveTo: return "Save a Copy";
        default: return "Save";
    }
}

}  // namespace

void Document::runModalSavePanelForSaveOperation(SaveOperation op, std::function<void(bool)> completion) {
    auto panel = SavePanel::savePanel();
    const auto types = writableTypesForSaveOperation(op);
    // One pop-up entry per writable type that has an extension; entryTypes[i] is entry i's type.
    std::vector<std::string> exts, entryTypes;
    for (auto& t : types)
        if (auto e = fileNameExtensionForType(t, op); !e.empty()) {
            exts.push_back(e);
            entryTypes.push_back(t);
        }
    panel->setAllowedFileTypes(exts);
    for (std::size_t i = 0; i < entryTypes.size(); ++i)
        if (entryTypes[i] == d_->fileType) {
            panel->selectFileTypeAtIndex(i);
            break;
        }
    panel->setTitle(fnd::localizedString(savePanelTitle(op)));
    panel->setNameFieldStringValue(displayName());
    if (!d_->fileURL.empty()) panel->setDirectory(fs::path(d_->fileURL).parent_path().string());
    panel->setCanCreateDirectories(true);
    d_->inProgress = op;
    if (!prepareSavePanel(*panel)) {
        d_->inProgress = SaveOperation::Save;
        if (completion) completion(false);
        return;
    }
    const std::string fallback = types.empty() ? d_->fileType : types.front();
    std::shared_ptr<Document> keep = weak_from_this().lock();
    panel->beginSheetModalForWindow(windowForSheet(), [this, keep, panel, exts, entryTypes, fallback, op,
                                                       completion](ModalResponse r) {
        if (r != ModalResponseOK || panel->URL().empty()) {
            d_->inProgress = SaveOperation::Save;
            if (completion) completion(false);
            return;
        }
        // The chosen entry's type (the entries are ours unless prepareSavePanel replaced them).
        std::string type = fallback;
        const std::size_t chosen = panel->chosenFileTypeIndex();
        const auto& allowed = panel->allowedFileTypes();
        if (allowed == exts && chosen < entryTypes.size()) {
            type = entryTypes[chosen];
        } else if (chosen < allowed.size()) {
            auto it = std::find(exts.begin(), exts.end(), allowed[chosen]);
            if (it != exts.end()) type = entryTypes[std::size_t(it - exts.begin())];
        }
        d_->lastPanelType = type;
        confirmSavePanelURL(panel->typedURL(), panel->URL(), type, op,
                            [this, keep, type, op, completion](std::optional<std::string> path) {
            if (!path) {
                d_->inProgress = SaveOperation::Save;
                if (completion) completion(false);
                return;
            }
            saveToURL(*path, type, op, [this, keep, completion](std::optional<fnd::Error> err) {
                d_->inProgress = SaveOperation::Save;
                if (err) {
                    presentErrorModalForWindow(*err, windowForSheet(), [completion] {
                        if (completion) completion(false);
                    });
                    return;
                }
                if (completion) completion(true);
            });
        });
    });
}

// ---- autosave --------------------------------------------------------------------------------

// An autosave written over turns: the safe save's private folder, the write
// and what to do once it is over.
struct AutosaveInSteps {
    explicit AutosaveInSteps(const std::string& path) : save(path), path(path) {}
    SafeSave save;
    std::unique_ptr<SteppedWrite> write;
    std::string path, type;
    SaveOperation op = SaveOperation::AutosaveElsewhere;
    long changeCount = 0;  // of the state written
    bool newName = false;  // path was chosen and taken for this autosave
    std::function<void(std::optional<fnd::Error>)> completion;

    // A name taken for this autosave and not kept as the copy is free again.
    void releaseName(const std::string& autosavedURL) const {
        if (newName && autosavedURL != path) autosaveclaims::release(path, true);
    }
    // The write stopped, its private folder removed, its name let go.
    void giveUp(const std::string& autosavedURL) {
        write.reset();
        save.cleanup();
        releaseName(autosavedURL);
    }
};

void Document::autosaveWithImplicitCancellability(bool implicitlyCancellable,
                                                  std::function<void(std::optional<fnd::Error>)> completion) {
    // This one takes the place of one under way.
    abandonAutosaveInSteps();
    if (!hasUnautosavedChanges()) {
        if (completion) completion(std::nullopt);
        return;
    }
    std::string type = d_->fileType.empty() ? DocumentController::shared().defaultType() : d_->fileType;
    if (d_->autosavesGivenUp >= kAutosavesGivenUpBeforeWhole) implicitlyCancellable = false;
    if (!implicitlyCancellable) d_->autosavesGivenUp = 0;
    if (autosavesInPlace() && !d_->fileURL.empty()) {
        if (!fileChangedOnDisk()) {
            if (implicitlyCancellable &&
                beginAutosaveInSteps(d_->fileURL, type, SaveOperation::AutosaveInPlace, false, completion))
                return;
            saveToURL(d_->fileURL, type, SaveOperation::AutosaveInPlace, std::move(completion));
            return;
        }
        // Another program wrote the file: the changes go into a copy of our
        // own, and the next Save asks.
        fnd::logf("\"%s\" was changed by another program; the changes are autosaved elsewhere", d_->fileURL.c_str());
    }
    std::string path = d_->autosavedURL;
    const bool newName = path.empty();
    if (newName) {
        std::error_code ec;
        const std::string folder = autosaveFolder();
        fs::create_directories(folder, ec);
        std::string ext = fileNameExtensionForType(type, SaveOperation::AutosaveElsewhere);
        const std::string base = folder + "/" + displayName() + " (Autosaved)";
        // Taken before it is written: another instance sharing the folder chooses
        // names at the same time, and must not reopen a copy that is being written.
        for (int i = 1;; ++i) {
            path = base + (i > 1 ? " " + std::to_string(i) : std::string()) + (ext.empty() ? "" : "." + ext);
            if (!fs::exists(fs::symlink_status(path, ec)) && autosaveclaims::claim(path)) break;
        }
    }
    if (implicitlyCancellable && beginAutosaveInSteps(path, type, SaveOperation::AutosaveElsewhere, newName, completion))
        return;
    if (newName) {
        std::weak_ptr<Document> weak = weak_from_this();
        completion = [weak, path, completion = std::move(completion)](std::optional<fnd::Error> error) {
            // Nothing was written there: the name is free again.
            if (auto self = weak.lock(); error && self && self->d_->autosavedURL != path)
                autosaveclaims::release(path, true);
            if (completion) completion(std::move(error));
        };
    }
    saveToURL(path, type, SaveOperation::AutosaveElsewhere, std::move(completion));
}

bool Document::beginAutosaveInSteps(const std::string& path, const std::string& type, SaveOperation op, bool newName,
                                    std::function<void(std::optional<fnd::Error>)> completion) {
    ++d_->savesBegun;
    auto run = std::make_shared<AutosaveInSteps>(path);
    // A folder that cannot be made is reported by the write at once.
    if (!run->save.begin()) return false;
    // The run lives as long as the document holds it; a wake after it was
    // given up (or the document went) finds nothing.
    std::weak_ptr<AutosaveInSteps> weak = run;
    auto wake = [this, weak] { fnd::RunLoop::main().postToMain([this, weak] { stepAutosaveOnNextTurn(weak); }); };
    const SaveOperation before = d_->inProgress;
    d_->inProgress = op;
    step("write");
    run->write = writeInStepsToURL(run->save.fresh(), type, op, run->save.original(), std::move(wake));
    d_->inProgress = before;
    if (!run->write) return false;
    run->type = type;
    run->op = op;
    run->changeCount = d_->changeCount;
    run->newName = newName;
    run->completion = std::move(completion);
    d_->stepped = run;
    stepAutosaveOnNextTurn(weak);
    return true;
}

void Document::stepAutosaveOnNextTurn(std::weak_ptr<AutosaveInSteps> run) {
    fnd::RunLoop::main().performOnNextTurn(
        [this, run] {
            if (auto r = run.lock(); r && r == d_->stepped) stepAutosave();
        },
        fnd::DefaultRunLoopMode);
}

void Document::stepAutosave() {
    std::shared_ptr<AutosaveInSteps> run = d_->stepped;
    if (!run) return;
    auto& loop = fnd::RunLoop::main();
    switch (run->write->step(gAutosaveStepBudget >= 0 ? gAutosaveStepBudget : kAutosaveStepBudget)) {
        case SteppedWrite::Progress::More: stepAutosaveOnNextTurn(run); return;
        case SteppedWrite::Progress::Waiting: return;
        case SteppedWrite::Progress::Stale: {
            // Begun again once the document rests a moment; the copy before
            // (if any) stays until a complete one replaces it.
            ++d_->autosavesGivenUp;
            d_->stepped.reset();
            run->giveUp(d_->autosavedURL);
            loop.cancelPreviousPerformRequests(this, kAutosaveSelector, nullptr);
            loop.perform(this, kAutosaveSelector, nullptr, gAutosaveRetryDelay >= 0 ? gAutosaveRetryDelay : kAutosaveRetryDelay,
                         [this, completion = std::move(run->completion)] {
                             autosaveWithImplicitCancellability(true, completion);
                         });
            return;
        }
        case SteppedWrite::Progress::Done: break;
    }
    d_->stepped.reset();
    d_->autosavesGivenUp = 0;
    fnd::Status st = run->write->result();
    run->write.reset();
    if (st) {
        st = run->save.commit();
    } else {
        run->save.cleanup();
        st = run->save.error(st.error());
    }
    if (!st) {
        // Nothing was written there: the name is free again.
        run->releaseName(d_->autosavedURL);
        if (run->completion) run->completion(st.error());
        return;
    }
    finishSave(run->path, run->type, run->op, run->changeCount);
    if (run->completion) run->completion(std::nullopt);
}

bool Document::isAutosavingInSteps() const { return d_->stepped != nullptr; }

void Document::abandonAutosaveInSteps() {
    std::shared_ptr<AutosaveInSteps> run = std::move(d_->stepped);
    if (!run) return;
    run->giveUp(d_->autosavedURL);
    if (run->completion)
        run->completion(fnd::Error(fnd::PlatformErrorDomain, fnd::UserCancelledError, "The autosave was given up."));
}

void Document::scheduleAutosaving() {
    const double delay = DocumentController::shared().autosavingDelay();
    if (delay <= 0) return;
    auto& loop = fnd::RunLoop::main();
    if (loop.hasPendingPerform(this, kAutosaveSelector, nullptr)) return;
    loop.perform(this, kAutosaveSelector, nullptr, delay, [this] {
        autosaveWithImplicitCancellability(true, [](std::optional<fnd::Error> err) {
            if (err && !err->isUserCancelled()) fnd::logf("Autosave failed: %s", err->message().c_str());
        });
    });
}

// ---- revert ----------------------------------------------------------------------------------

fnd::Status Document::revertToContentsOfURL(const std::string& path, const std::string& type) {
    abandonAutosaveInSteps();
    fnd::Status st = readFromURL(path, type);
    if (!st) return st;
    // The autosaved copy holds the changes just thrown away: a crash after
    // the revert must not bring them back.
    if (!d_->autosavedURL.empty() && d_->autosavedURL != path) removeAutosavedContents();
    d_->undo->removeAllActions();
    d_->fileType = type;
    setFileModificationDate(modificationDateOf(path));
    updateChangeCount(ChangeCleared);
    setFileURL(path);
    noteFileOnDisk();
    return {};
}

// ---- closing -----------------------------------------------------------------------------------

void Document::canCloseDocument(std::function<void(bool)> completion) {
    if (!isDocumentEdited()) {
        if (completion) completion(true);
        return;
    }
    Alert alert;
    alert.setMessageText(replaceName("Do you want to save the changes made to the document “%@”?", displayName()));
    alert.setInformativeText("Your changes will be lost if you don't save them.");
    alert.addButtonWithTitle("Save");
    alert.addButtonWithTitle("Cancel");
    alert.addButtonWithTitle("Don't Save");
    std::shared_ptr<Document> keep = weak_from_this().lock();
    alert.beginSheetModalForWindow(windowForSheet(), [this, keep, completion](ModalResponse r) {
        if (r == AlertFirstButtonReturn) {
            saveDocumentWithCompletion([completion](bool didSave) {
                if (completion) completion(didSave);
            });
        } else if (completion) {
            // Never asked: the question waited for another one on the window
            // (the close that raised it), whose answer closed the document.
            // Nothing is left to save, so a quit waiting for this goes on.
            const bool closedMeanwhile = r == ModalResponseAbort && !DocumentController::shared().hasDocument(this);
            completion(r == AlertThirdButtonReturn || closedMeanwhile);
        }
    });
}

void Document::close() {
    // Closing the windows below may lead back here.
    if (d_->closing) return;
    d_->closing = true;
    // removeDocument may drop the last other reference, and d_ is still used after it.
    std::shared_ptr<Document> keep = weak_from_this().lock();
    // Cancelled before the copy is removed, so that no late autosave writes it again.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    // The changes were saved or given up: their autosaved copy is not offered
    // again (nor is one being written).
    removeAutosavedContents();
    while (!d_->controllers.empty()) removeWindowController(d_->controllers.back().get());
    DocumentController::shared().removeDocument(this);
    d_->closing = false;
}

// ---- errors --------------------------------------------------------------------------------------

void Document::presentError(const fnd::Error& error) {
    // An error that stands for the user's own cancelling is not shown.
    if (error.isUserCancelled()) return;
    Alert::alertWithError(willPresentError(error))->runModal();
}

// The completion is called on both paths: at once for a cancel, otherwise when the alert is
// dismissed.
void Document::presentErrorModalForWindow(const fnd::Error& error, Window* window, std::function<void()> completion) {
    if (error.isUserCancelled()) {
        if (completion) completion();
        return;
    }
    auto alert = Alert::alertWithError(willPresentError(error));
    alert->beginSheetModalForWindow(window, [completion](ModalResponse) {
        if (completion) completion();
    });
}

// ---- actions --------------------------------------------------------------------------------------

void Document::saveDocument(Object*) { saveDocumentWithCompletion({}); }
void Document::saveDocumentAs(Object*) { runModalSavePanelForSaveOperation(SaveOperation::SaveAs, {}); }
void Document::saveDocumentTo(Object*) { runModalSavePanelForSaveOperation(SaveOperation::SaveTo, {}); }

void Document::revertDocumentToSaved(Object*) {
    if (d_->fileURL.empty()) {
        Application::shared().beep();
        return;
    }
    revertAskingFirst(true, {});
}

// Reads the file again, after asking when ask is true.
void Document::revertAskingFirst(bool ask, std::function<void()> completion) {
    auto read = [this, completion] {
        fnd::Status st = revertToContentsOfURL(d_->fileURL, d_->fileType);
        if (!st) {
            presentErrorModalForWindow(st.error(), windowForSheet(), completion);
            return;
        }
        if (completion) completion();
    };
    if (!ask) {
        read();
        return;
    }
    Alert alert;
    alert.setMessageText(replaceName("Do you want to revert to the most recently saved version of the document “%@”?",
                                     displayName()));
    alert.setInformativeText("Your current changes will be lost.");
    alert.addButtonWithTitle("Revert");
    alert.addButtonWithTitle("Cancel");
    std::shared_ptr<Document> keep = weak_from_this().lock();
    alert.beginSheetModalForWindow(windowForSheet(), [keep, read, completion](ModalResponse r) {
        if (r == AlertFirstButtonReturn) read();
        else if (completion) completion();
    });
}

const ActionTable& Document::actionTable() const {
    static const ActionTable table = ActionTable::of<Document>(
        Responder::actionTable(), {{"saveDocument:", &Document::saveDocument},
                                   {"saveDocumentAs:", &Document::saveDocumentAs},
                                   {"saveDocumentTo:", &Document::saveDocumentTo},
                                   {"revertDocumentToSaved:", &Document::revertDocumentToSaved}});
    return table;
}

bool Document::validateUserInterfaceItem(const UserInterfaceItem& item) {
    static const Selector revert("revertDocumentToSaved:");
    // Revert needs a file to go back to and a change to give up; other items are left to
    // Responder.
    if (item.action() == revert) return !d_->fileURL.empty() && isDocumentEdited();
    return Responder::validateUserInterfaceItem(item);
}

// ---- interrupted saves ------------------------------------------------------------------------

bool Document::recoverInterruptedSave(const std::string& given) {
    // Call it only while no save to this path is running, since it deletes the scratch folders it
    // finds. True means that an old document was put back, not merely that leftovers were removed.
    std::string target = given;
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    if (target.empty()) return false;
    const std::string name = fileName(target);
    std::string folder = fs::path(target).parent_path().string();
    if (folder.empty()) folder = ".";
    const std::string prefix = "." + name + ".saving-";
    std::error_code ec;
    std::vector<std::string> scratches;
    // The folders are collected first and handled afterwards, because the listing should not
    // change while it is being walked.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // For "a.txt" this matches ".a.txt.saving-" and the six characters mkdtemp filled in.
        // symlink_status keeps out a link to a folder.
        if (entry.rfind(prefix, 0) == 0 && entry.size() == prefix.size() + 6 &&
            fs::is_directory(it->symlink_status(ec)))
            scratches.push_back(it->path().string());
    }
    bool restored = false;
    for (const auto& scratch : scratches) {
        // The old contents are set aside only once the new ones are complete;
        // with nothing at the path they are the document.
        const std::string previous = scratch + "/" + name + ".previous";
        // Checked anew for each folder: once one has been put back the target exists, and the
        // remaining folders are only removed.
        if (!fs::exists(fs::symlink_status(target, ec)) && fs::exists(fs::symlink_status(previous, ec))) {
            if (::rename(previous.c_str(), target.c_str()) == 0) {
                restored = true;
                fnd::logf("\"%s\" was put back as it was before a save that did not finish", target.c_str());
            } else {
                fnd::logf("Could not put back \"%s\" from \"%s\": %s", target.c_str(), previous.c_str(),
                          std::strerror(errno));
                continue;  // keep the only copy
            }
        }
        // Reached when the target exists, or when this folder held no earlier document, so what is
        // left in it is an unfinished write or contents already replaced.
        fs::remove_all(scratch, ec);
    }
    return restored;
}

}  // namespace kit

namespace kit::testing {

void setSaveStepObserver(std::function<void(const char* step)> observer) { saveStepObserver() = std::move(observer); }
void setSaveExchangeUnavailable(bool unavailable) { gExchangeUnavailable = unavailable; }
void setAutosaveStepBudget(double seconds) { gAutosaveStepBudget = seconds; }
void setAutosaveRetryDelay(double seconds) { gAutosaveRetryDelay = seconds; }

}  // namespace kit::testing
