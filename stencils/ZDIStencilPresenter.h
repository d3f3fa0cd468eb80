#pragma once
// ZDIStencilPresenter: one stencil file as the browser shows it. The file is
// read by the window-free reader on the presenters' shared serial queue
// ("com.zorvworks.ZorvDravel.ZDIStencilPresenter"); the portfolio is handed
// over on the main thread, where everything else of the presenter runs. A
// file that cannot be read leaves the presenter without canvases (its error
// is kept); the header of its stencil still shows. A later reading that fails
// keeps the canvases of the one before.
//
// ZDIStencilModel: one canvas of a presented stencil.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "foundation/Result.h"
#include "foundation/UndoManager.h"

class ZDPortfolio;
class ZDModel;

class ZDIStencilPresenter : public std::enable_shared_from_this<ZDIStencilPresenter> {
public:
    using Loaded = std::function<void(ZDIStencilPresenter&)>;

    // Starts reading; loaded runs on the main thread once the file was read
    // (or failed), unless the presenter was invalidated or released first.
    static std::shared_ptr<ZDIStencilPresenter> presenterWithFileURL(const std::string& path, Loaded loaded);
    // Reads at once on the calling (main) thread.
    static std::shared_ptr<ZDIStencilPresenter> presenterReadingNow(const std::string& path);
    ~ZDIStencilPresenter();
    // The file watcher's report for a path (every presenter of it is told).
    static void fileChanged(int change, const std::string& path, const std::string& newPath);

    const std::string& fileURL() const { return path_; }
    // The file name without its extension.
    std::string displayName() const;
    bool isLoaded() const { return loaded_; }
    // Null until loaded, and for a file that could not be read.
    const std::shared_ptr<ZDPortfolio>& portfolio() const { return portfolio_; }
    const std::optional<fnd::Error>& error() const { return error_; }
    fnd::UndoManager& undoManager() { return undo_; }

    // The digests of the stencil's script actions (none without actions),
    // and whether they wait for the user's acceptance (the warning bar).
    const std::vector<std::string>& scriptDigests() const { return digests_; }
    bool needsScriptWarning() const { return needsWarning_; }

    // Whether drops may change the file: a native stencil that was read, in
    // a writable file outside the shipped stencils.
    bool isWritable() const;
    // Writes the portfolio back to its file (drops into the stencil).
    fnd::Status save();

    // What became of the file on disk (reported on the main thread; a write
    // of this presenter's own is not reported to it).
    enum class FileChange { Contents, Moved, Deleted };
    using ChangeHandler = std::function<void(ZDIStencilPresenter&, FileChange, const std::string& newPath)>;
    void setChangeHandler(ChangeHandler fn) { onChange_ = std::move(fn); }
    // Follows the file to its new place.
    void setFileURL(const std::string& path);
    // The file went: the presenter keeps its name, no longer its canvases.
    void fileWasDeleted();
    bool isGone() const { return gone_; }

    // Reads the file again on the shared queue. A good reading replaces the
    // canvases (and forgets their undo steps); one that fails is logged and
    // the canvases read before stay. done runs on the main thread, told
    // whether the canvases were replaced.
    using ReadAgain = std::function<void(ZDIStencilPresenter&, bool replaced)>;
    void readAgain(ReadAgain done);
    // Whether a reading of readAgain has not finished yet.
    bool isReadingAgain() const { return pendingReads_ > 0; }

    // Stops listening: a pending load is dropped.
    void invalidate();
    bool isValid() const { return valid_; }

    // Where saved stencils may not be written (the shipped stencils' folder;
    // tests may replace it).
    static bool isInReadOnlyLocation(const std::string& path);

    // Visio stencils are read by their import plug-in (never written back).
    static bool isVisioStencil(const std::string& path);
    // The read of a foreign stencil by its plug-in: the reader is asked on
    // the main thread and answers the read to run on the worker, or null
    // when no plug-in reads the file (the application installs it; without
    // one such stencils show their header only).
    using ContentsRead = std::function<fnd::Result<std::shared_ptr<ZDPortfolio>>()>;
    using ForeignReader = std::function<ContentsRead(const std::string& path)>;
    static void setForeignStencilReader(ForeignReader reader);
    // The plug-in's read of a Visio stencil (asked on the main thread), or null.
    static ContentsRead foreignReadOf(const std::string& path);
    // Visio stencils held as XML (.vsx, and the zipped .vssx and .vssm), which
    // the plug-in reads in process; binary .vss ones need its helper.
    static bool isVisioXMLStencil(const std::string& path);

private:
    explicit ZDIStencilPresenter(std::string path) : path_(std::move(path)) {}
    void finishLoading(std::shared_ptr<ZDPortfolio> portfolio, std::optional<fnd::Error> error);
    void install(std::shared_ptr<ZDPortfolio> portfolio, std::optional<fnd::Error> error);
    static std::pair<std::shared_ptr<ZDPortfolio>, std::optional<fnd::Error>> read(const std::string& path,
                                                                                   const ContentsRead& foreign);

    std::string path_;
    void startWatching();
    void stopWatching();
    bool loaded_ = false, valid_ = true, gone_ = false;
    long coordinatorId_ = 0;
    int pendingReads_ = 0;
    ChangeHandler onChange_;
    std::shared_ptr<ZDPortfolio> portfolio_;
    std::optional<fnd::Error> error_;
    std::vector<std::string> digests_;
    bool needsWarning_ = false;
    fnd::UndoManager undo_;
    Loaded onLoaded_;
};

struct ZDIStencilModel {
    std::weak_ptr<ZDIStencilPresenter> presenter;
    ZDModel* model = nullptr;  // owned by the presenter's portfolio
    bool operator==(const ZDIStencilModel& o) const { return model == o.model; }
};
