#pragma once
// ExportHelper: the export driver of one document. It builds one export
// operation (ExportOperation.h) for an export type, area and list of sizes:
// on the calling (main) thread it takes a copy of the export settings and a
// render snapshot of everything the export draws (or the bytes of what it
// writes: the outline, the Visio drawing, the native file), so the
// operation never reads the live document. The operation then runs on the
// process's serial export queue, or on the calling thread.
//
// Headless exports (saving in a foreign type, scripts) run on the calling
// thread and answer the first failure; sheet previews run on the queue and
// report their files to a completion on the main run loop. An exclusive run
// cancels only the earlier runs of the same owner.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DocumentModel.subproj/ZDVisioXMLExportFilter.h"
#include "DravelShapes/CanvasDescriptor.h"
#include "export/ExportOperation.h"
#include "export/ExportSizes.h"
#include "foundation/Result.h"
#include "kit/PrintInfo.h"

class GraphDocument;
class Graphic;
class ZDExportSettings;
class ZDModel;
class ZDSelection;
namespace fnd {
class OperationQueue;
}

class ExportHelper {
public:
    // urls: the files written; url: the destination (a folder for several
    // files); totalCount and perSizeCount: pages of a PDF (1 otherwise).
    using Completion = std::function<void(const std::vector<std::string>& urls, const std::optional<std::string>& url,
                                          int totalCount, int perSizeCount, const std::optional<fnd::Error>& error)>;

    struct Run {
        std::string url;
        int type = 0;
        std::vector<ExportSize> sizes;  // none: one at 100 %
        // The selected graphics of the current canvas (the selection area).
        std::optional<std::vector<std::shared_ptr<Graphic>>> selection;
        Completion completion;
        // Who started it: an exclusive run cancels the runs of its owner only.
        const void* owner = nullptr;
        // Shows a failure; none: on the main window (presentExportError).
        std::function<void(const fnd::Error&)> presentError;
        // The operation runs at once on the main thread (a headless export):
        // bitmaps are drawn from the graphics themselves, no snapshot.
        bool drawnAtOnce = false;
    };

    // An operation ready to run and what it found to export.
    struct Built {
        std::shared_ptr<ExportOperation> operation;
        int totalCount = 1;
        int perSizeCount = 1;
        // The renderers and snapshots the operation draws; released on the main thread.
        std::shared_ptr<void> keep;
    };

    explicit ExportHelper(GraphDocument& document);
    ~ExportHelper();

    // Replaces the settings exported with (the document's by default).
    void setExportSettings(std::shared_ptr<ZDExportSettings> settings);
    // The sizes exportToURL writes (none: one at 100 %).
    void setExportSizes(std::vector<ExportSize> sizes) { sizes_ = std::move(sizes); }
    const ZDExportSettings& exportSettings() const;
    // The paper and margins a Visio drawing records (the document's by default).
    void setPrintInfo(const kit::PrintInfo& info) { printInfo_ = info; }
    // The document windows a Visio drawing records, captured before the export
    // (the document's open windows, as the window source reports them, by default).
    void setVisioWindows(std::vector<ZDVisioXMLExportFilter::WindowState> windows) { windows_ = std::move(windows); }
    using VisioWindowSource = std::function<std::vector<ZDVisioXMLExportFilter::WindowState>(const GraphDocument&)>;
    // Installed by the application, which knows the document's windows.
    static void setVisioWindowSource(VisioWindowSource source);
    // The canvas a one-canvas export draws (the document's current canvas by default).
    void setModel(ZDModel* model) { model_ = model; }

    // The process's export queue (one operation at a time).
    static fnd::OperationQueue& exportQueue();

    // Main thread: builds the run's operation; an error when there is nothing it can export.
    fnd::Result<Built> makeExportOperation(const Run& run);
    // Builds and runs: on the calling thread when the settings force it (no
    // completion then), else queued. A failure to build reaches the completion.
    void runExport(Run run);
    // As runExport, after cancelling the queued and running exports of run.owner.
    void runExclusiveExport(Run run);
    // Cancels every queued or running export of owner.
    static void cancelExportsOfOwner(const void* owner);

    // Writes the export of type to path on the calling thread; the first failure.
    fnd::Status headlessExportToURL(const std::string& path, const std::string& type);
    // The scripts' export: as headlessExportToURL, of the first of models
    // (the current canvas when none is the document's) and the graphics of
    // selection on it; nothing else is cancelled. The first failure, and no
    // window shows it.
    fnd::Status exportWithSelectedModels(const std::vector<ZDModel*>& models, const ZDSelection* selection,
                                         const std::string& path, const std::string& type);

    // Puts a finished export in place of destination; the old item stays on failure.
    static fnd::Status moveExport(const std::string& exportURL, const std::string& destination);

private:
    void startRun(Run run, bool exclusive);
    fnd::Status exportToURL(const std::string& path, const std::string& type,
                            const std::optional<std::vector<std::shared_ptr<Graphic>>>& selection);
    std::shared_ptr<ZDModel> currentCanvas() const;

    GraphDocument* document_;
    std::shared_ptr<ZDExportSettings> settings_;
    std::vector<ExportSize> sizes_;
    ZDModel* model_ = nullptr;
    std::optional<kit::PrintInfo> printInfo_;
    std::vector<ZDVisioXMLExportFilter::WindowState> windows_;
};

// The graphics of a canvas or all-objects export, in their order: those of
// a layer that prints (any layer when the settings export layers that do not
// print), never those of an artboard layer.
std::vector<std::shared_ptr<Graphic>> exportableGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                         const ZDExportSettings& settings);

// The export failure of a type: "Failure when trying to produce data of
// type <identifier> - check the console for messages".
fnd::Error errorForFailedExportWithType(int exportType);
// A picture that could not be made: one too wide for a bitmap names its size
// and the largest that can be made; anything else as above.
fnd::Error errorForPictureOfSize(std::optional<std::pair<int, int>> pixels, int exportType);
// Whether the error is that of a picture too large to be made.
bool isPictureTooLargeError(const fnd::Error& error);
// For a picture refused as too large at pixelsPerPoint: the largest resolution
// at which it can be made, a whole number of pixels per unit of pointsPerUnit
// points, as pixels per point; none for any other failure, or when even one
// pixel per unit is too large.
std::optional<double> largestResolutionThatFits(const fnd::Error& error, double pixelsPerPoint, double pointsPerUnit);
// Shows an export's failure on the application's main window, on a later
// turn of the main run loop (nothing when there is no main window).
void presentExportError(const fnd::Error& error);
