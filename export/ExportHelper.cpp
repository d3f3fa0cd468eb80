/*
 * Turns a document, its settings and a destination into an export operation and runs it, either at
 * once for exportToURL or on a shared queue for runExport and runExclusiveExport. Both paths go
 * through makeExportOperation, which reads the document and takes the snapshots before any work
 * starts, so that the operation's callbacks touch only what was prepared. Those callbacks point
 * into a Pictures object that must outlive the operation. Queued runs are listed under a mutex by
 * owner, which lets a newer run cancel older ones. Errors about oversized pictures carry their
 * numbers, from which a fitting resolution can be worked out.
 */
#include "export/ExportHelper.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DocumentModel.subproj/ZDMultiPagePDF.h"
#include "DocumentModel.subproj/ZDVisioXMLExportFilter.h"
#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/CanvasDescriptor.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDExportTypes.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDTemporaryDisplay.h"
#include "DravelSVG/SVGExporter.h"
#include "draw/Image.h"
#include "export/ZDDocumentExport.h"
#include "foundation/FileTypes.h"
#include "foundation/OperationQueue.h"
#include "foundation/RunLoop.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Window.h"
#include "foundation/Strings.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* PictureWidthKey = "PictureWidth";
constexpr const char* PictureHeightKey = "PictureHeight";
constexpr const char* LargestWidthKey = "LargestWidth";
constexpr const char* LargestHeightKey = "LargestHeight";
}

fnd::Error errorForFailedExportWithType(int exportType) {
    const std::string text = "Failure when trying to produce data of type " + ExportTypeTypeIdentifier(exportType) +
                             " - check the console for messages";
    return fnd::Error("DravelErrorDomain", 1, text, text);
}

fnd::Error errorForPictureOfSize(std::optional<std::pair<int, int>> pixels, int exportType) {
    // Bands of rows make a picture of any height; its width must fit one bitmap.
    const bool bitmap = exportType >= ExportTypePNG && exportType <= ExportTypeTIFF;
    // The limit follows the format: a JPEG is held to 65500 pixels or the bitmap maximum,
    // whichever is smaller, the other bitmaps to the bitmap maximum alone.
    const int widest = exportType == ExportTypeJPEG ? std::min(65500, draw::Image::MaxPixelDimension)
                                                    : draw::Image::MaxPixelDimension;
    // The size is blamed only when it is known and really over a limit; everything else gets the
    // general error. A JPEG of 1000 by 70000 pixels passes the width test but is caught by its
    // height, while a PNG of that size is not reported as too large.
    if (!bitmap || !pixels || (pixels->first <= widest && !(exportType == ExportTypeJPEG && pixels->second > 65500)))
        return errorForFailedExportWithType(exportType);
    std::string text = "The picture would be " + std::to_string(pixels->first) + " \u00d7 " +
                       std::to_string(pixels->second) + " pixels; the largest that can be made is " +
                       std::to_string(widest) + " pixels wide";
    if (exportType == ExportTypeJPEG) text += " and 65500 pixels high";
    fnd::Error error("DravelErrorDomain", 1, text + ".");
    // The numbers travel with the error so that largestResolutionThatFits can compute from them.
    // The picture width also marks the error for isPictureTooLargeError, so it must be set here
    // and on no other kind of error.
    error.userInfo[PictureWidthKey] = fnd::Value(static_cast<long long>(pixels->first));
    error.userInfo[PictureHeightKey] = fnd::Value(static_cast<long long>(pixels->second));
    error.userInfo[LargestWidthKey] = fnd::Value(static_cast<long long>(widest));
    if (exportType == ExportTypeJPEG) error.userInfo[LargestHeightKey] = fnd::Value(65500LL);
    return error;
}

bool isPictureTooLargeError(const fnd::Error& error) { return error.userInfo.count(PictureWidthKey) != 0; }

// Works back from the failed size to the highest whole number of units that fits, returned in
// pixels per point. A width of 19999 pixels at 2 per point means at most 10000 points; with a
// limit of 5000 pixels and 72 points per unit that gives 0.5 * 72 = 36 units, so the result is 36
// / 72 = 0.5.
std::optional<double> largestResolutionThatFits(const fnd::Error& error, double pixelsPerPoint, double pointsPerUnit) {
    const auto number = [&](const char* key) -> std::optional<double> {
        auto it = error.userInfo.find(key);
        if (it == error.userInfo.end() || !it->second.isNumber()) return std::nullopt;
        return it->second.realValue();
    };
    const auto width = number(PictureWidthKey), height = number(PictureHeightKey), widest = number(LargestWidthKey);
    // The height limit is not required here, since only JPEG errors carry one. The negated
    // comparisons also turn away NaN, which would pass a plain "<= 0" test.
    if (!width || !height || !widest || !(pixelsPerPoint > 0) || !(pointsPerUnit > 0)) return std::nullopt;
    // Each side was floored at pixelsPerPoint: one pixel more bounds the side per point from above.
    double units = std::floor(*widest / ((*width + 1) / pixelsPerPoint) * pointsPerUnit);
    if (auto highest = number(LargestHeightKey))
        units = std::min(units, std::floor(*highest / ((*height + 1) / pixelsPerPoint) * pointsPerUnit));
    // Less than one whole unit is no usable resolution, so the caller gets no suggestion instead
    // of zero.
    if (!(units >= 1)) return std::nullopt;
    return units / pointsPerUnit;
}

void presentExportError(const fnd::Error& error) {
    // The error is captured by value because the caller's reference may be gone by the next turn.
    // The main window is looked up only then, and without one no sheet is shown.
    fnd::RunLoop::main().performOnNextTurn([error] {
        kit::Window* window = kit::Application::shared().mainWindow();
        if (!window) return;
        kit::Alert::alertWithError(error)->beginSheetModalForWindow(window, {});
    });
}

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Names from titles: "/" would split the path (the desktop shows ":" as "/").
std::string fileSafeTitle(std::string name) {
    for (char& c : name)
        if (c == '/') c = ':';
    return name;
}

// HTML names stay without an extension, because such an item becomes several files, a page and its
// picture. For other types a base "Plan" with suffix "-a" and extension "png" gives "Plan-a.png";
// a type without a preferred extension leaves "Plan-a".
std::string exportFileName(const std::string& base, const std::string& suffix, int type) {
    std::string name = base + suffix;
    if (type != ExportTypeHTML)
        if (auto ext = exportTypePreferredFileExtension(type)) name += "." + *ext;
    return name;
}

fnd::Result<fnd::Bytes> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Opening a stream need not set errno, so a zero falls back to "no such file" and the error
    // never carries the code for success.
    if (!in) return fnd::Error::posix(errno ? errno : ENOENT, path);
    fnd::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file is normal here; only bad() tells a read that broke off from one
    // that finished.
    if (in.bad()) return fnd::Error::posix(EIO, path);
    return bytes;
}

// A file or a folder tree as a wrapper.
fnd::Result<ExportFileWrapper> readWrapper(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        std::vector<ExportFileWrapper::Entry> entries;
        for (const auto& entry : fs::directory_iterator(path, ec)) {
            auto child = readWrapper(entry.path().string());
            // One unreadable child fails the whole tree, so a partly read package is never passed
            // on as complete.
            if (!child) return child.error();
            entries.push_back({entry.path().filename().string(), std::move(*child)});
        }
        // A folder that cannot be opened yields an end iterator: the loop body is skipped and the
        // failure shows up only in ec.
        if (ec) return fnd::Error::posix(ec.value(), path);
        return ExportFileWrapper::folder(std::move(entries));
    }
    auto bytes = readFile(path);
    if (!bytes) return bytes.error();
    return ExportFileWrapper::regularFile(std::move(*bytes));
}


// What a queued run owns: its operation, and the renderers (with their
// snapshots) that must be released on the main thread.
struct QueuedRun {
    // Only compared by address, never dereferenced, so it may outlive the object it names.
    const void* owner;
    // Weak, so that the list does not keep a finished operation and its canvases alive; the
    // completion holds the strong reference.
    std::weak_ptr<ExportOperation> operation;
    std::shared_ptr<fnd::Operation> queued;
};

// Guards queuedRuns(). It is not recursive, so no caller's code that might start or cancel an
// export may run while it is held.
std::mutex& runsMutex() {
    static std::mutex m;
    return m;
}
std::vector<QueuedRun>& queuedRuns() {
    static std::vector<QueuedRun> runs;
    return runs;
}

// The pictures of one export, drawn from snapshots taken on the main thread.
struct Pictures {
    // Each list runs parallel to the specifiers of its operation: the index passed to the callback
    // picks the prepared object. Items and prepared objects must therefore be made in the same
    // order and number.
    std::vector<std::unique_ptr<ZDGraphic2Image>> renderers;
    std::vector<std::unique_ptr<ZDMultiPagePDF>> pdfs;
    std::vector<ZDDocumentExport::PreparedPSD> psds;
    std::vector<ZDDocumentExport::PreparedImageMap> maps;
    std::string staging;            // a private folder removed with the run
    ~Pictures() {
        // A destructor has nobody to report to, so the status of the removal is dropped on
        // purpose.
        if (!staging.empty()) (void)exportfiles::removeItem(staging);
    }
};

}  // namespace

namespace {
ExportHelper::VisioWindowSource& visioWindowSource() {
    static ExportHelper::VisioWindowSource source;
    return source;
}
}  // namespace

void ExportHelper::setVisioWindowSource(VisioWindowSource source) { visioWindowSource() = std::move(source); }

// The windows are read here, on the main thread, since the export itself may
// run on a worker.
ExportHelper::ExportHelper(GraphDocument& document) : document_(&document) {
    // The source is an empty function until setVisioWindowSource is called, and calling an empty
    // one would throw. A source set later does not reach helpers that already exist.
    if (visioWindowSource()) windows_ = visioWindowSource()(document);
}
ExportHelper::~ExportHelper() = default;

void ExportHelper::setExportSettings(std::shared_ptr<ZDExportSettings> settings) { settings_ = std::move(settings); }

const ZDExportSettings& ExportHelper::exportSettings() const {
    // Settings given to the helper win over the document's. The result refers to whichever object
    // is in use, so it must not be kept across setExportSettings; makeExportOperation takes a copy
    // for that reason.
    return settings_ ? *settings_ : *document_->exportSettings();
}

fnd::OperationQueue& ExportHelper::exportQueue() {
    // Allocated once and never deleted, so no destructor runs at process exit while a worker may
    // still be using the queue.
    static auto* queue = new fnd::OperationQueue("com.zorvworks.zorvdravel.exportqueue");
    return *queue;
}

std::shared_ptr<ZDModel> ExportHelper::currentCanvas() const {
    // Finds the shared pointer for the canvas to draw. With canvases A, B, C, A current and B
    // given by the caller, A is stored first, then B becomes current and replaces it. A given
    // canvas that is no longer in the portfolio matches nothing, is never dereferenced, and leaves
    // the document's own choice standing. The result is null when neither is found.
    ZDModel* current = document_->currentModel();
    std::shared_ptr<ZDModel> canvas;
    for (const auto& m : document_->portfolio()->models()) {
        // A canvas given by the caller is drawn when it is still the document's.
        if (model_ && m.get() == model_) current = model_;
        if (m.get() == current) canvas = m;
    }
    return canvas;
}

// Reads the document and builds the operation without running it. The kinds are tried in turn:
// native, Visio, outline and SVG return early, and what is left is treated as a list of pictures.
// The caller must hold on to the returned keep until the operation has ended, as the picture
// callbacks use it through a plain pointer.
fnd::Result<ExportHelper::Built> ExportHelper::makeExportOperation(const Run& run) {
    // The operation works on a copy: later changes in the sheet do not reach it.
    const std::shared_ptr<ZDExportSettings> settings = exportSettings().copy();
    const int type = run.type;
    const int area = settings->exportAreaType();
    std::vector<ExportSize> sizes = run.sizes;
    // Without sizes one default size stands in, so the loops below make at least one item per
    // entry and the division by sizes.size() is never by zero.
    if (sizes.empty()) sizes.emplace_back(ScaledExport{});
    const std::shared_ptr<ZDModel> canvas = currentCanvas();
    // Only the last extension goes: "/out/Plan.v2.png" gives "Plan.v2".
    const std::string base = fs::path(run.url).stem().string();
    auto pictures = std::make_shared<Pictures>();
    Built built;
    built.keep = pictures;

    // Every successful way out goes through here, so no operation leaves without its destination
    // and type.
    auto finish = [&](std::shared_ptr<ExportOperation> op) -> fnd::Result<Built> {
        op->setUrl(run.url);
        op->setType(type);
        built.operation = std::move(op);
        return built;
    };

    // ---- the single-file kinds: their bytes are made now, written later.
    if (type == ExportTypeDravel) {
        // The document can only write itself to a path, so it is saved to a private folder and
        // read back into memory. The operation then writes those bytes to the real destination.
        // The folder is removed when the Pictures object goes, also after an error return.
        auto staging = exportfiles::makePrivateTemporaryFolder("zd-native-");
        if (!staging) return staging.error();
        pictures->staging = *staging;
        const std::string path = (fs::path(*staging) / fs::path(run.url).filename()).string();
        const std::string identifier = ExportTypeTypeIdentifier(ExportTypeDravel);
        if (fnd::Status s = document_->writeToURL(path, identifier, kit::SaveOperation::SaveTo, document_->fileURL()); !s)
            return s.error();
        auto wrapper = readWrapper(path);
        if (!wrapper) return wrapper.error();
        // Shared, so that copying the callback does not copy the file's bytes; each call still
        // returns a wrapper of its own.
        auto shared = std::make_shared<ExportFileWrapper>(std::move(*wrapper));
        return finish(std::make_shared<SingleFileExportOperation>(
            [shared](const ExportOperation&) -> ExportBlockResult { return std::optional(*shared); }));
    }
    // Lives only until this method returns. The callbacks below therefore capture prepared objects
    // and call static functions of ZDDocumentExport, and must not capture producers itself.
    ZDDocumentExport producers(*document_, settings);
    if (type == ExportTypeVisioXML) {
        ZDVisioXMLExportFilter::PrintSetup setup;
        // Print settings given to the helper come first, then the document's.
        const kit::PrintInfo printInfo = printInfo_ ? *printInfo_ : document_->exportPrintInfo();
        // The paper as it lies (the writer turns a landscape sheet upright to name it).
        setup.paper = printInfo.paperSize();
        setup.landscape = printInfo.orientation() == kit::PrintOrientation::Landscape;
        setup.leftMargin = printInfo.leftMargin();
        setup.rightMargin = printInfo.rightMargin();
        setup.topMargin = printInfo.topMargin();
        setup.bottomMargin = printInfo.bottomMargin();
        setup.centeredH = printInfo.isHorizontallyCentered();
        setup.centeredV = printInfo.isVerticallyCentered();
        producers.setVisioPrintSetup(setup);
        producers.setVisioWindows(windows_);
        auto wrapper = producers.exportVisio();
        if (!wrapper) return wrapper.error();
        auto shared = std::make_shared<ExportFileWrapper>(std::move(*wrapper));
        return finish(std::make_shared<SingleFileExportOperation>(
            [shared](const ExportOperation&) -> ExportBlockResult { return std::optional(*shared); }));
    }
    if (type == ExportTypeTessary) {
        const bool compressed = settings->exportDravelCompress();
        std::optional<ExportFileWrapper> package;
        if (area == ZDExportAreaEntireDocument) {
            package = producers.exportOutlineOfDocumentCompressed(compressed);
        } else {
            if (!canvas) return errorForFailedExportWithType(type);
            std::vector<std::shared_ptr<Graphic>> graphics;
            // A selection area without a given selection falls through to the last branch and
            // takes all graphics of the canvas. A canvas range prints the warning and goes on with
            // an empty list.
            if (area == ZDExportAreaSelection && run.selection) graphics = *run.selection;
            else if (area == ZDExportAreaCanvasRange) say("WARNING: no implementation for CanvasRange");
            else graphics.assign(canvas->graphics().begin(), canvas->graphics().end());
            package = producers.exportOutlineOfGraphics(graphics, *canvas, compressed);
        }
        if (!package) return errorForFailedExportWithType(type);
        auto shared = std::make_shared<ExportFileWrapper>(std::move(*package));
        return finish(std::make_shared<SingleFileExportOperation>(
            [shared](const ExportOperation&) -> ExportBlockResult { return std::optional(*shared); }));
    }
    if (type == ExportTypeSVG) {
        // The exporter takes its snapshots now; the drawing is written on the operation's thread.
        const bool nonPrinting = settings->exportNonPrintingLayers();
        const bool boards = settings->useArtboardsForSaveOperation(ZDSaveToOperation);
        // The margin counts only with its checkbox on.
        const double margin = settings->borderSpace() ? settings->borderAmount() : 0.0;
        // The artboard setting counts only when at least one of the canvases has an artboard to
        // export; otherwise whole canvases are drawn. The picture kinds further down differ: there
        // a lack of artboards gives an empty operation.
        auto hasArtboards = [](const std::vector<std::shared_ptr<ZDModel>>& canvases) {
            for (const auto& m : canvases)
                if (m && !exportArtboardsOfCanvas(*m).empty()) return true;
            return false;
        };
        // Starts out as the failure, since a result must hold one or the other; each case that
        // goes on replaces it.
        fnd::Result<std::shared_ptr<const SVGExporter>> exporter = errorForFailedExportWithType(type);
        switch (area) {
            case ZDExportAreaSelection:
                // An empty selection is an error for SVG, while the picture kinds answer it with
                // an empty operation.
                if (!canvas || !run.selection || run.selection->empty()) return errorForFailedExportWithType(type);
                exporter = producers.svgExporterOfGraphics(*run.selection, canvas, margin);
                break;
            case ZDExportAreaAllObjects:
                if (!canvas) return errorForFailedExportWithType(type);
                exporter = producers.svgExporterOfGraphics(ZDGraphicsForDisplay(*canvas, nonPrinting), canvas, margin);
                break;
            case ZDExportAreaCurrentCanvas: {
                if (!canvas) return errorForFailedExportWithType(type);
                const std::vector<std::shared_ptr<ZDModel>> canvases{canvas};
                exporter = producers.svgExporterOfCanvases(canvases, boards && hasArtboards(canvases));
                break;
            }
            case ZDExportAreaEntireDocument: {
                const auto& canvases = document_->portfolio()->models();
                exporter = producers.svgExporterOfCanvases(canvases, boards && hasArtboards(canvases));
                break;
            }
            default:
                say("WARNING: no implementation for CanvasRange");
                return finish(std::make_shared<EmptyOperation>());
        }
        if (!exporter) return exporter.error();
        std::shared_ptr<const SVGExporter> drawing = *exporter;
        return finish(std::make_shared<SVGExportOperation>([drawing] { return ZDDocumentExport::exportSVG(*drawing); }));
    }

    // ---- pictures: entries (a name, a canvas, the graphics) per area.
    if (!canvas) return errorForFailedExportWithType(type);
    // One picture to make before sizes are applied. Absent graphics stand for everything the
    // canvas shows, which is not the same as an empty list. wholeCanvas and artboard decide the
    // bounds in specifierFor; with neither, the picture is framed around its graphics.
    struct Entry {
        std::string name;
        std::shared_ptr<ZDModel> model;
        std::optional<std::vector<std::shared_ptr<Graphic>>> graphics;
        bool wholeCanvas;
        std::shared_ptr<Graphic> artboard;  // the entry is this artboard of its canvas
        bool selection = false;             // the graphics are the user's selection
    };
    std::vector<Entry> entries;
    // Artboards as pictures of their own: each visible artboard of the
    // canvas (or of every canvas), with the graphics that lie in it.
    const bool artboards = settings->useArtboardsForSaveOperation(ZDSaveToOperation) &&
                           (area == ZDExportAreaCurrentCanvas || area == ZDExportAreaEntireDocument) &&
                           type != ExportTypePSD && type != ExportTypeHTML;
    auto addArtboards = [&](const std::shared_ptr<ZDModel>& m) {
        const auto shown = ZDGraphicsForDisplay(*m, settings->exportNonPrintingLayers());
        for (const ExportArtboard& a : exportArtboardsOfCanvas(*m)) {
            const draw::Rect frame = a.board->frame();
            std::vector<std::shared_ptr<Graphic>> inside;
            // Touching the frame is enough, so a graphic lying across two artboards goes into both
            // pictures. With a frame from 0 to 100, one spanning 90 to 150 is included. The board
            // itself is left out of the list and passed separately as the clipping graphic.
            for (const auto& g : shown)
                if (g != a.board && draw::intersectsRect(g->drawingBounds(), frame)) inside.push_back(g);
            entries.push_back({exportArtboardName(*m, a), m, std::move(inside), false, a.board});
        }
    };
    if (artboards) {
        if (area == ZDExportAreaCurrentCanvas) addArtboards(canvas);
        else
            for (const auto& m : document_->portfolio()->models()) addArtboards(m);
        if (entries.empty()) return finish(std::make_shared<EmptyOperation>());
    } else switch (area) {
        case ZDExportAreaSelection:
            if (!run.selection || run.selection->empty()) {
                if (type != ExportTypeSVG) return finish(std::make_shared<EmptyOperation>());
                return errorForFailedExportWithType(type);
            }
            entries.push_back({base, canvas, *run.selection, false, nullptr, true});
            break;
        case ZDExportAreaAllObjects:
            // Framed around what is drawn: a left-out layer leaves no blank margin.
            entries.push_back({base, canvas,
                               exportableGraphics(ZDGraphicsForDisplay(*canvas, settings->exportNonPrintingLayers()),
                                                  *settings),
                               false, nullptr});
            break;
        case ZDExportAreaCurrentCanvas:
            entries.push_back({fileSafeTitle(canvas->sheetTitle()), canvas, std::nullopt, true, nullptr});
            break;
        case ZDExportAreaEntireDocument:
            for (const auto& m : document_->portfolio()->models())
                entries.push_back({fileSafeTitle(m->sheetTitle()), m, std::nullopt, true, nullptr});
            break;
        default:
            say("WARNING: no implementation for CanvasRange");
            return finish(std::make_shared<EmptyOperation>());
    }
    // One canvas as the whole export names the file after the destination.
    if (entries.size() == 1 && entries.front().wholeCanvas) entries.front().name = base;
    for (Entry& e : entries)
        if (e.name.empty()) e.name = base.empty() ? "Untitled" : base;

    // Combines one entry with one size. Called once per pair, so anything that depends on both,
    // such as the fitted scale, is worked out here.
    auto specifierFor = [&](const Entry& e, const ExportSize& size, int fileType) {
        ExportImageSpecifier s;
        s.filename = exportFileName(e.name, size.suffix(), fileType);
        s.model = e.model;
        s.graphics = e.graphics;
        s.givenSelection = e.selection;
        // The artboard's frame comes first, then the canvas rectangle. An empty rectangle means no
        // fixed bounds, and the fitting code below tests for exactly that value.
        s.clippingBounds = e.artboard ? e.artboard->frame() : e.wholeCanvas ? e.model->finiteCanvasRect() : draw::Rect{};
        s.clippingGraphic = e.artboard;
        s.scale = size.scale();
        // A fit-to-size row with a target but no base fits the entry's own
        // area: its size in pixels at scale 1 (the export's resolution).
        if (const FitToSizeExport* fit = size.fitToSize(); fit && fit->size && !fit->baseSize) {
            draw::Rect region = s.clippingBounds;
            if (region == draw::Rect{}) {
                region = settings->exportRegionForGraphics(
                    e.graphics ? *e.graphics : ZDGraphicsForDisplay(*e.model, settings->exportNonPrintingLayers()),
                    *e.model);
            } else if (settings->borderSpace()) {
                // The margin lies on both sides, hence twice the amount: 300 points with a border
                // of 10 become 320. Only fixed bounds are widened here; a region computed from the
                // graphics is used as returned.
                region.size.width += 2 * static_cast<float>(settings->borderAmount());
                region.size.height += 2 * static_cast<float>(settings->borderAmount());
            }
            double ppp = settings->pixelsPerPointForFileType(fileType);
            if (!(ppp > 0)) ppp = 1.0;
            FitToSizeExport fitted = *fit;
            // The base is in pixels, to match the target: a region of 300 by 200 points at 2
            // pixels per point counts as 600 by 400.
            fitted.baseSize = draw::Size{region.size.width * ppp, region.size.height * ppp};
            // A hair over the exact ratio, so the single-precision scale
            // does not floor the fitted side one pixel short.
            s.scale = fitted.scaleValue() * (1.0f + 4e-6f);
        }
        return s;
    };

    // A multi-page PDF: one file per size, a page per canvas.
    if (type == ExportTypePDF && area == ZDExportAreaEntireDocument && settings->multiPageExport()) {
        std::vector<ExportImageSpecifier> files;
        // Each size is built from the same entries, so the count of the last PDF stands for all of
        // them.
        std::size_t pageCount = 0;
        for (const ExportSize& size : sizes) {
            std::vector<ExportImageSpecifier> pages;
            for (const Entry& e : entries) {
                ExportImageSpecifier page = specifierFor(e, size, type);
                page.filename = e.artboard ? e.name : e.model->sheetTitle();  // the outline's title
                pages.push_back(std::move(page));
            }
            auto pdf = producers.preparePDFWithPages(pages);
            pageCount = pdf->pageCount();
            pictures->pdfs.push_back(std::move(pdf));
            ExportImageSpecifier file;
            file.filename = exportFileName(base.empty() ? "Untitled" : base, size.suffix(), type);
            file.model = canvas;
            file.scale = size.scale();
            files.push_back(std::move(file));
        }
        // Progress is counted in pages, not files: two sizes of five pages give a total of 10 and
        // 5 per size.
        built.totalCount = static_cast<int>(sizes.size() * pageCount);
        built.perSizeCount = static_cast<int>(pageCount);
        Pictures* p = pictures.get();
        return finish(std::make_shared<MultiFileExportOperation>(
            std::move(files), [p](const ExportImageSpecifier& item, std::size_t index,
                                  const ExportOperation&) -> ExportItemResult {
                // There is one prepared PDF per size, in the order of the files list, so the
                // file's index finds it.
                auto file = ZDDocumentExport::exportPDF(*p->pdfs[index], item.filename);
                if (!file) return file.error();
                return std::optional(std::vector{std::move(*file)});
            }));
    }

    // Entries outside, sizes inside: canvases A and B in two sizes give A1, A2, B1, B2. The
    // prepared objects below follow this same order, and the callbacks rely on it.
    std::vector<ExportImageSpecifier> items;
    for (const Entry& e : entries)
        for (const ExportSize& size : sizes) items.push_back(specifierFor(e, size, type));
    if (type == ExportTypePDF) {
        built.totalCount = static_cast<int>(items.size());
        // The items of one size: four items in two sizes make two.
        built.perSizeCount = static_cast<int>(items.size() / sizes.size());
        if (built.perSizeCount < 1) built.perSizeCount = 1;
    }
    // The callbacks hold a plain pointer, so the operation does not own the renderers. They stay
    // with built.keep, and whoever runs the operation decides when and on which thread they are
    // released.
    Pictures* p = pictures.get();

    if (type == ExportTypePSD) {
        for (const ExportImageSpecifier& item : items)
            p->psds.push_back(producers.preparePSDOfCanvas(*item.model, item.clippingBounds, item.scale));
        return finish(std::make_shared<MultiFileExportOperation>(
            std::move(items), [p](const ExportImageSpecifier& item, std::size_t index,
                                  const ExportOperation& op) -> ExportItemResult {
                auto file = ZDDocumentExport::exportPSD(p->psds[index], item.filename, [&op] { return op.isCancelled(); });
                if (!file) return file.error();
                // No file and no error is a result of its own, passed on as an empty optional so
                // that it is not reported as a failure.
                if (!*file) return std::optional<std::vector<ExportFileWrapper>>();
                return std::optional(std::vector{std::move(**file)});
            }));
    }

    if (type == ExportTypeHTML) {
        for (const ExportImageSpecifier& item : items) {
            // The page and its picture are prepared together, the picture in the image type the
            // settings name for HTML. One item that cannot be prepared fails the whole export
            // before anything is written.
            auto map = producers.prepareImageMap(settings->HTMLImageType(), item);
            if (!map) return errorForFailedExportWithType(type);
            p->maps.push_back(std::move(*map));
        }
        return finish(std::make_shared<MultiFileExportOperation>(
            std::move(items), [p](const ExportImageSpecifier& item, std::size_t index,
                                  const ExportOperation&) -> ExportItemResult {
                auto files = ZDDocumentExport::exportImageMap(p->maps[index], item.scale);
                if (!files) return errorForFailedExportWithType(ExportTypeHTML);
                return std::optional(std::move(*files));
            }));
    }

    // Bitmaps, PDF and EPS: one renderer per item, its snapshot taken now
    // (a bitmap drawn at once draws the graphics themselves).
    const bool bitmap = type == ExportTypePNG || type == ExportTypeJPEG || type == ExportTypeGIF ||
                        type == ExportTypeBMP || type == ExportTypeTIFF;
    for (const ExportImageSpecifier& item : items) {
        // Drawing straight from the graphics is allowed only for bitmaps of a run that is carried
        // out at once. PDF and EPS pass false whatever the run asks for.
        auto r = producers.prepareImage(item, run.drawnAtOnce && bitmap);
        if (!r) return errorForFailedExportWithType(type);
        p->renderers.push_back(std::move(r));
    }
    // A picture that fails is named by its size: the renderer's at the item's scale, times the resolution.
    double ppp = settings->pixelsPerPointForFileType(type);
    if (!(ppp > 0)) ppp = 1.0;
    return finish(std::make_shared<MultiFileExportOperation>(
        std::move(items), [p, type, ppp](const ExportImageSpecifier& item, std::size_t index,
                                         const ExportOperation& op) -> ExportItemResult {
            // A picture of many bands stops when a newer preview replaces it.
            ZDGraphic2Image& renderer = *p->renderers[index];
            // The check refers to op, which is valid only during this call, while the renderer
            // lives on in Pictures. It is therefore taken off again right after drawing.
            renderer.setCancellationCheck([&op] { return op.isCancelled(); });
            auto file = ZDDocumentExport::exportImage(renderer, type, item);
            renderer.setCancellationCheck(nullptr);
            // Tested before the error path, so that a picture stopped halfway counts as cancelled
            // and is not reported as too large or failed.
            if (!file && op.isCancelled()) return std::optional<std::vector<ExportFileWrapper>>();
            if (!file) {
                auto pixels = p->renderers[index]->pixelSize();
                if (pixels) {
                    const double w = ZDGraphic2Image::wholePixels(pixels->first * ppp),
                                 h = ZDGraphic2Image::wholePixels(pixels->second * ppp);
                    // Sides of 2e9 or more are dropped before the conversion, because a double
                    // beyond the range of int cannot be converted with a defined result. The user
                    // then gets the general error without a size.
                    pixels = w < 2e9 && h < 2e9 ? std::make_optional(std::make_pair(int(w), int(h))) : std::nullopt;
                }
                return errorForPictureOfSize(pixels, type);
            }
            return std::optional(std::vector{std::move(*file)});
        }));
}

void ExportHelper::cancelExportsOfOwner(const void* owner) {
    std::lock_guard<std::mutex> lock(runsMutex());
    auto& runs = queuedRuns();
    for (auto it = runs.begin(); it != runs.end();) {
        if (it->owner == owner) {
            // Both are cancelled: the export operation so that work under way can notice it, the
            // queue's operation so that work not yet begun is marked too.
            if (auto op = it->operation.lock()) op->cancel();
            if (it->queued) it->queued->cancel();
            // Erased here already; the completion of that run later looks for its entry, finds
            // none and carries on.
            it = runs.erase(it);
        } else {
            ++it;
        }
    }
}

// Earlier runs of the same owner stay queued; runExclusiveExport cancels them first.
void ExportHelper::runExport(Run run) { startRun(std::move(run), false); }
void ExportHelper::runExclusiveExport(Run run) { startRun(std::move(run), true); }

void ExportHelper::startRun(Run run, bool exclusive) {
    auto built = makeExportOperation(run);
    if (!built) {
        document_->exportSettings()->setIgnoreDocumentSettings(false);
        document_->exportSettings()->setForceMainThread(false);
        if (run.completion) run.completion({}, std::nullopt, 0, 0, built.error());
        return;
    }
    std::shared_ptr<ExportOperation> op = built->operation;
    if (exportSettings().forceMainThread()) {
        // Runs to its end on this thread, while built still holds the renderers its callbacks
        // point into.
        op->exportMainOperation();
        return;
    }
    // Comes after the build, so a failed build leaves the owner's earlier runs alone, and before
    // the new run is listed, which would otherwise cancel itself.
    if (exclusive) cancelExportsOfOwner(run.owner);
    std::shared_ptr<void> keep = built->keep;
    const int total = built->totalCount, perSize = built->perSizeCount;
    Completion completion = std::move(run.completion);
    std::function<void(const fnd::Error&)> presentError = std::move(run.presentError);
    // The completion clears the document's flags only while the document lives.
    std::weak_ptr<kit::Document> weakDocument = document_->weak_from_this();
    // Tells a document that has since gone from one never owned by a shared pointer, whose weak
    // reference is expired from the start. The second kind is reached through the plain pointer,
    // so its owner must keep it alive until the run has ended.
    const bool shared = !weakDocument.expired();
    GraphDocument* document = document_;
    std::weak_ptr<ExportOperation> weak = op;
    // The work lets go of the operation when it ends, so that what it holds
    // (the canvases of its items) is released on the main thread, with the
    // renderers that the completion releases.
    auto working = std::make_shared<std::shared_ptr<ExportOperation>>(op);
    auto queued = exportQueue().addOperation(
        [working](const fnd::Operation& queuedOperation) {
            // A reference of its own keeps the operation alive through main(), even if the holder
            // is emptied meanwhile.
            std::shared_ptr<ExportOperation> running = *working;
            if (!running) return;
            // A cancel that reached only the queue's operation is handed on before the export
            // begins.
            if (queuedOperation.isCancelled()) running->cancel();
            running->main();
        },
        [op, working, keep, completion, presentError, total, perSize, weakDocument, shared,
         document](bool cancelled) mutable {
            // The work closure shares this holder. Emptying it means that a queue keeping the
            // closure a little longer does not keep the operation with it.
            working->reset();
            {
                // The lock ends with this block. The completion called below may start another
                // export, which takes the same mutex and would deadlock if it were still held.
                std::lock_guard<std::mutex> lock(runsMutex());
                auto& runs = queuedRuns();
                for (auto it = runs.begin(); it != runs.end(); ++it)
                    if (it->operation.lock() == op) {
                        runs.erase(it);
                        break;
                    }
            }
            // A cancelled run reports neither an error nor a result, so the completion of a
            // replaced preview cannot overwrite the newer one.
            if (cancelled || op->isCancelled()) return;
            if (op->exportError()) {
                if (presentError) presentError(*op->exportError());
                else presentExportError(*op->exportError());
            }
            // Called after a failure as well, with the error as its last argument; the error has
            // then already been shown, so the completion need not present it again.
            if (completion) completion(op->exportURLs(), op->url(), total, perSize, op->exportError());
            std::shared_ptr<kit::Document> alive = weakDocument.lock();
            if (alive || !shared) {
                document->exportSettings()->setIgnoreDocumentSettings(false);
                document->exportSettings()->setForceMainThread(false);
            }
            // Releases the renderers here, after the completion has been called, and not whenever
            // the queue happens to destroy this closure.
            keep.reset();
        });
    std::lock_guard<std::mutex> lock(runsMutex());
    // Listed last because the entry needs the handle that addOperation returned.
    queuedRuns().push_back({run.owner, weak, queued});
}

fnd::Status ExportHelper::headlessExportToURL(const std::string& path, const std::string& type) {
    return exportToURL(path, type, std::nullopt);
}

fnd::Status ExportHelper::exportWithSelectedModels(const std::vector<ZDModel*>& models, const ZDSelection* selection,
                                                   const std::string& path, const std::string& type) {
    // One descriptor list stands for both the selected canvases and the portfolio.
    const std::vector<CanvasDescriptor> descriptors =
        exportDescriptorWithSelectedModels(*document_->portfolio(), models, selection);
    const std::size_t first = firstSelectedDescriptorIndex(descriptors);
    // Stays absent when the chosen canvas has no selected graphics, so that later code can tell
    // "nothing selected" from a given selection.
    std::optional<std::vector<std::shared_ptr<Graphic>>> graphics;
    ZDModel* saved = model_;
    // An index past the end means that no canvas is selected; the export then uses the canvas the
    // helper already had.
    if (first < descriptors.size()) {
        // currentCanvas reads model_, so the choice is put there for the length of this one export
        // and the old value restored afterwards.
        model_ = descriptors[first].model;
        if (!descriptors[first].selectedGraphics.empty()) graphics = descriptors[first].selectedGraphics;
    }
    fnd::Status status = exportToURL(path, type, graphics);
    model_ = saved;
    return status;
}

fnd::Status ExportHelper::exportToURL(const std::string& path, const std::string& type,
                                      const std::optional<std::vector<std::shared_ptr<Graphic>>>& selection) {
    const int code = ExportTypeFromTypeIdentifier(type);
    // Native types are written by the document itself, without an operation. The test stands
    // before the one for an unknown code, so a type that conforms to the native ones passes even
    // if it has no export code.
    if (GraphDocument::isNativeType(type) || fnd::typeConformsTo(type, fnd::TypeDravel) ||
        fnd::typeConformsTo(type, fnd::TypeDravelPackage))
        return document_->writeToURL(path, type, kit::SaveOperation::SaveTo, document_->fileURL());
    if (code < 0) return errorForFailedExportWithType(code);
    // A bare name such as "Plan.pdf" has an empty parent path, which stands for the current
    // folder. Checking first gives a clear error before any drawing is done.
    if (!fs::is_directory(fs::path(path).parent_path().empty() ? fs::path(".") : fs::path(path).parent_path()))
        return fnd::Error::posix(ENOENT, path);

    Run run;
    run.url = path;
    run.type = code;
    run.selection = selection;
    run.sizes = sizes_;
    // The operation runs before this method returns, so the graphics cannot change in between and
    // bitmaps can do without a snapshot.
    run.drawnAtOnce = true;
    // A PDF of the whole document saved as one file holds a page per canvas.
    std::shared_ptr<ZDExportSettings> saved = settings_;
    if (code == ExportTypePDF) {
        // The change goes into a copy, so neither the caller's nor the document's settings are
        // touched. It can be undone right after the build, because makeExportOperation keeps a
        // copy of its own. It has an effect only when the export area is the entire document.
        settings_ = exportSettings().copy();
        settings_->setMultiPageExport(true);
    }
    auto built = makeExportOperation(run);
    settings_ = saved;
    if (!built) return built.error();
    ExportOperation& op = *built->operation;
    if (code == ExportTypeHTML) {
        // A page and its picture beside it, both named after the destination.
        auto* multi = dynamic_cast<MultiFileExportOperation*>(&op);
        // A single destination can take only one page, so an export that yields several items,
        // such as one per canvas, is refused.
        if (!multi || multi->exportSpecifiers().size() != 1) return errorForFailedExportWithType(code);
        auto files = multi->exportOne(0);
        if (!files) return files.error();
        if (!*files || (*files)->size() != 2) return errorForFailedExportWithType(code);
        const fs::path folder = fs::path(path).parent_path();
        // The first file is the picture, which keeps its own name in the destination's folder; the
        // second is the page, which takes the destination path itself.
        const std::string picture = (folder / (*files)->at(0).preferredFilename).string();
        // The picture goes first, so a page is not put in place before the picture it shows. If
        // the page then cannot be written, the picture is removed again.
        if (fnd::Status s = exportfiles::writeWrapperReplacing((*files)->at(0), picture); !s) return s;
        if (fnd::Status s = exportfiles::writeWrapperReplacing((*files)->at(1), path); !s) {
            (void)exportfiles::removeItem(picture);
            return s;
        }
        return {};
    }
    op.exportMainOperation();
    if (op.exportError()) return *op.exportError();
    // An operation that ends without an error but wrote nothing, as may happen when there is
    // nothing to export, counts as a failure for a caller that asked for this file.
    if (op.exportURLs().empty()) return errorForFailedExportWithType(code);
    return {};
}

fnd::Status ExportHelper::moveExport(const std::string& exportURL, const std::string& destination) {
    fnd::Status s = exportfiles::moveItemReplacing(exportURL, destination);
    if (!s) {
        std::printf("Error moving document to %s with error %s\n", destination.c_str(),
                    s.error().localizedDescription.c_str());
        std::fflush(stdout);
    }
    return s;
}

// Keeps the order and drops null entries. Graphics on an artboard layer always go, even with
// non-printing layers switched on; those on other non-printing layers go unless the settings
// include them. A graphic without a layer is kept.
std::vector<std::shared_ptr<Graphic>> exportableGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                         const ZDExportSettings& settings) {
    std::vector<std::shared_ptr<Graphic>> kept;
    for (const auto& g : graphics) {
        const ZDLayer* layer = g ? g->layer() : nullptr;
        if (layer && layer->isArtboardLayer()) continue;
        if (layer && !layer->isPrintable() && !settings.exportNonPrintingLayers()) continue;
        if (g) kept.push_back(g);
    }
    return kept;
}
