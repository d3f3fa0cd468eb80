#include "export/ExportViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <utility>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDExportTypes.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "export/ExportFileWrapper.h"
#include "export/ExportHelper.h"
#include "export/ExportOperation.h"
#include "export/ExportPreviewView.h"
#include "export/ExportSettingsView.h"
#include "foundation/FileTypes.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Button.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDLayer.h"
#include "kit/SavePanel.h"
#include "kit/TextField.h"
#include "kit/TextView.h"
#include "kit/Window.h"

namespace fs = std::filesystem;

namespace {

// A stored resolution as the pane shows it: within 1-10000 pixels per unit,
// so that a document saved with a bad value still previews and exports.
double shownPixelsPerPoint(double ppp, ResolutionUnits units) {
    if (!(ppp > 0) || !std::isfinite(ppp)) return 1.0;
    const double perUnit = pointsPerUnit(units);
    return std::clamp(ppp * perUnit, 1.0, 10000.0) / perUnit;
}

// A stored fit-to-size row: its target from the dictionary's whole "Width" and
// "Height" (1 to 100000 pixels, else no target) and its suffix, which counts as
// the row's own only when it is not the one the target names by itself.
FitToSizeExport storedFitToSizeRow(const fnd::Value& target, const std::string& suffix) {
    FitToSizeExport fit;
    auto whole = [](const fnd::Value& v) {
        const double n = v.isNumber() ? v.realValue() : 0.0;
        return std::isfinite(n) && n >= 1 && n <= 100000 ? std::trunc(n) : 0.0;
    };
    const double width = whole(target["Width"]);
    const double height = whole(target["Height"]);
    if (width >= 1 && height >= 1) fit.size = draw::Size{width, height};
    if (suffix != fit.suffix()) fit.storedSuffix = suffix;
    return fit;
}

// These types ignore the area choice and take the entire document. The set differs from
// isDocumentFormat: PSD is only in this one, Tessary only in the other.
bool isWholeDocumentType(int type) {
    return type == ExportTypePSD || type == ExportTypeDravel || type == ExportTypeVisioXML;
}
bool isDocumentFormat(int type) {
    return type == ExportTypeTessary || type == ExportTypeDravel || type == ExportTypeVisioXML;
}

}  // namespace

// Builds the format list once, in the order of exportTypes, and hands out the same list
// afterwards; an index into it therefore stays valid.
const std::vector<ExportViewController::Format>& ExportViewController::formats() {
    static const std::vector<Format> list = [] {
        std::vector<Format> out;
        // Format keeps bare character pointers, so these strings must live as long as the list.
        // They are static, and all are added before the second loop takes a pointer, since a
        // growing vector would move them.
        static std::vector<std::string> identifiers, extensions, titles;
        for (int type : exportTypes()) {
            identifiers.push_back(ExportTypeTypeIdentifier(type));
            extensions.push_back(exportTypePreferredFileExtension(type).value_or(""));
            titles.push_back(exportTypeToolbarTitle(type));
        }
        const std::vector<int>& types = exportTypes();
        for (std::size_t i = 0; i < types.size(); ++i)
            out.push_back({titles[i].c_str(), identifiers[i].c_str(), extensions[i].c_str(), types[i],
                           types[i] == ExportTypePDF || isDocumentFormat(types[i])});
        return out;
    }();
    return list;
}

ExportViewController::ExportViewController() { setTitle(fnd::localizedString("Export")); }

// The flag goes down first, so that a callback arriving during the teardown does nothing. Exports
// are cancelled before the folder they write into is removed.
ExportViewController::~ExportViewController() {
    *alive_ = false;
    if (previewTimer_) previewTimer_->invalidate();
    ExportHelper::cancelExportsOfOwner(this);
    if (!privateFolder_.empty()) (void)exportfiles::removeItem(privateFolder_);
}

void ExportViewController::setDocument(GraphDocument* document) {
    document_ = document;
    if (document_ && document_->exportSettings()) {
        document_->exportSettings()->setIgnoreDocumentSettings(false);
        document_->exportSettings()->setForceMainThread(false);
        proposedBaseName_ = document_->exportSettings()->proposedExportName();
        proposedFolder_ = document_->exportSettings()->proposedExportFolder();
        document_->exportSettings()->setProposedExportName({});
        document_->exportSettings()->setProposedExportFolder({});
    }
    restoreViewFromDocumentSettings();
    // Without the canvas yet no area can be judged: setWithModel fixes it, so a stored
    // "All Objects" or "Selection" is not lost to the canvas not being known.
    if (model_) fixAreaForType();
    formatMarginString();
    syncControls();
}

void ExportViewController::setWithModel(ZDModel* model, ZDSelection* selection) {
    model_ = model;
    selection_ = selection;
    if (options_) options_->setCurrentModel(model);
    descriptors_.clear();
    if (model_ && model_->portfolio())
        descriptors_ = exportDescriptorWithSelectedModels(*model_->portfolio(), {model_}, selection_);
    if (options_) options_->setPortfolioDescriptor(descriptors_);
    fixAreaForType();
    syncControls();
}

std::vector<std::shared_ptr<Graphic>> ExportViewController::selectedGraphics() const {
    // The graphics selected on the first selected canvas.
    const std::size_t first = firstSelectedDescriptorIndex(descriptors_);
    // An index past the end means that no canvas is selected, and the result is empty.
    if (first < descriptors_.size()) return descriptors_[first].selectedGraphics;
    return {};
}

// ---------------------------------------------------------------- choices

void ExportViewController::changeChoices(const std::function<void(ExportChoices&)>& change) {
    resolutionFromStore_ = false;
    change(choices_);
    fixAreaForType();
    syncControls();
    if (options_) options_->somethingChanged();
    else settingsDidChange();
}

void ExportViewController::settingsDidChange() {
    // While the settings are being read, choices_ is half old and half new; saving then would
    // write that mixture back into the document.
    if (!isRestoring_) saveExportSettings();
    setNeedsRefreshSettings();
}

void ExportViewController::differentiateForExportTypeWithType(int type) {
    choices_.type = type;
    // The PDF choice shows again once a preview of the new type counts its pages.
    singleFilePageCount_ = 1;
    if (document_ && document_->exportSettings()) {
        document_->exportSettings()->setLastExportType(type);
        choices_.pixelsPerPoint = shownPixelsPerPoint(document_->exportSettings()->pixelsPerPointForFileType(type),
                                                      choices_.resolutionUnits);
    }
    if (preview_) preview_->differentiateForExportTypeWithType(type);
    fixAreaForType();
    if (options_) {
        // The area pane judges its items by the container's descriptors.
        options_->setPortfolioDescriptor(descriptors_);
        // The container arranges its panes and reports the change once.
        options_->differentiateForExportTypeWithType(type);
        syncControls();
    } else {
        syncControls();
        settingsDidChange();
    }
    if (document_ && document_->exportSettings()) resolutionFromStore_ = true;
}

// A type missing from the list gives index 0, so selectedFormat has an entry to return as long as
// the list is not empty.
std::size_t ExportViewController::selectedFormatIndex() const {
    for (std::size_t i = 0; i < formats().size(); ++i)
        if (formats()[i].exportType == choices_.type) return i;
    return 0;
}

const ExportViewController::Format& ExportViewController::selectedFormat() const {
    return formats()[selectedFormatIndex()];
}

// Takes a type identifier, not a file extension; an unknown one leaves the sheet as it was and
// returns false.
bool ExportViewController::selectFormatWithType(const std::string& type) {
    for (const Format& f : formats())
        if (type == f.type) {
            differentiateForExportTypeWithType(f.exportType);
            return true;
        }
    return false;
}

// Area 4 is the entire document, the value fixAreaForType sets for whole-document types.
void ExportViewController::setExportsEntireDocument(bool on) {
    changeChoices([on](ExportChoices& c) { c.area = on ? 4 : 3; });
}

bool ExportViewController::areaPopUpEnabled() const { return !isWholeDocumentType(choices_.type); }

bool ExportViewController::isAreaEnabled(int area) const {
    if (isWholeDocumentType(choices_.type)) return false;
    switch (area) {
        case 0: {
            // The area pane's descriptors: the container's once the view is made.
            const std::vector<CanvasDescriptor>& descriptors =
                options_ && options_->portfolioDescriptor() ? *options_->portfolioDescriptor() : descriptors_;
            if (descriptors.empty()) return false;
            // A selection holding an artboard is refused; else the selected canvas needs selected graphics.
            bool enabled = true;
            for (const CanvasDescriptor& d : descriptors) {
                bool onArtboard = false;
                for (const auto& g : d.selectedGraphics)
                    if (g && g->layer() && g->layer()->isArtboardLayer()) onArtboard = true;
                if (onArtboard) enabled = false;
                else if (d.selected) enabled = !d.selectedGraphics.empty();
            }
            return enabled;
        }
        case 1: return model_ && !model_->graphics().empty();
        case 3:
        case 4: return true;
        default: return false;
    }
}

// Whole-document types export the entire document; an area that cannot be
// had falls back as the pop-up would.
void ExportViewController::fixAreaForType() {
    if (isWholeDocumentType(choices_.type)) {
        choices_.area = 4;
        return;
    }
    // The tests form a chain: area 0 without a usable selection becomes 1 if the model has
    // graphics, else 3. A stored area 1 on an empty model also ends at 3.
    if (choices_.area == 0 && !isAreaEnabled(0)) choices_.area = isAreaEnabled(1) ? 1 : 3;
    if (choices_.area == 1 && !isAreaEnabled(1)) choices_.area = 3;
    // Any other value, such as a stored 2, becomes the entire document.
    if (choices_.area != 0 && choices_.area != 1 && choices_.area != 3 && choices_.area != 4) choices_.area = 4;
}

ExportViewController::Rows ExportViewController::visibleRows() const {
    const int t = choices_.type, a = choices_.area;
    Rows r{};
    const bool image = !isDocumentFormat(t) && t != ExportTypePDF;
    if (a == 0 || a == 1) {
        const bool hidden = t == ExportTypeTessary || t == ExportTypeDravel;
        r.nonPrintingLayers = !hidden && !isDocumentFormat(t);
        r.margin = !hidden && !isDocumentFormat(t);
    } else if (a == 3 || a == 4) {
        r.nonPrintingLayers = !isDocumentFormat(t);
        r.artboards = (t == ExportTypePDF || (image && t != ExportTypeHTML && !(a == 4 && t == ExportTypePSD)));
    }
    r.svgMetadata = t == ExportTypeSVG;
    r.resolution = (t >= ExportTypePNG && t <= ExportTypeTIFF) || t == ExportTypeHTML;
    r.htmlImageType = t == ExportTypeHTML;
    r.jpegQuality = t == ExportTypeJPEG || (t == ExportTypeHTML && choices_.htmlImageType == HTMLImageMapImageType::JPEG);
    r.epsPreview = t == ExportTypeEPS;
    r.sizes = (t >= ExportTypePNG && t <= ExportTypePSD) || t == ExportTypePDF || t == ExportTypeEPS;
    // JPEG and BMP have no transparency; the document formats and Visio draw no background.
    r.transparency = t != ExportTypeJPEG && t != ExportTypeBMP && t != ExportTypeTessary && t != ExportTypeDravel &&
                     t != ExportTypeVisioXML;
    // One file or one per page: offered once the last preview had two pages or more.
    r.singlePDF = t == ExportTypePDF && a == 4 && singleFilePageCount_ >= 2;
    r.notes = t == ExportTypePDF;
    // The native type: layout, kind, read only and linked images; the outline: compression.
    r.documentFormat = t == ExportTypeDravel;
    r.compress = t == ExportTypeTessary;
    return r;
}

bool ExportViewController::canUseArtboardsForArea(int area) const {
    // The canvases as they are now: artboards drawn after the sheet opened count too.
    const std::vector<CanvasDescriptor> now =
        model_ && model_->portfolio() ? exportDescriptorWithSelectedModels(*model_->portfolio(), {model_}, nullptr)
                                      : std::vector<CanvasDescriptor>{};
    // For the current canvas only the first selected one counts; for the entire document a single
    // canvas with an artboard is enough.
    if (area == ZDExportAreaCurrentCanvas) {
        const std::size_t first = firstSelectedDescriptorIndex(now);
        return first < now.size() && now[first].artboardPlurality != 0;
    }
    if (area == ZDExportAreaEntireDocument) {
        for (const CanvasDescriptor& d : now)
            if (d.artboardPlurality != 0) return true;
    }
    return false;
}

// The choice alone is not enough: the row must apply and the area must hold an artboard. choices_
// keeps the tick meanwhile, so it takes effect again once both are true.
bool ExportViewController::usesArtboards() const {
    return visibleRows().artboards && canUseArtboardsForArea(choices_.area) && choices_.useArtboards;
}

// ---------------------------------------------------------------- settings

void ExportViewController::restoreViewFromDocumentSettings() {
    if (!document_ || !document_->exportSettings()) return;
    const ZDExportSettings& s = *document_->exportSettings();
    isRestoring_ = true;
    ExportChoices& c = choices_;
    c.useArtboards = s.useArtboardsForSaveOperation(ZDSaveToOperation);
    // An unknown stored type reads as PNG.
    c.type = ExportTypeTypeIdentifier(s.lastExportType()).empty() ? ExportTypePNG : s.lastExportType();
    c.area = s.exportAreaType();
    c.resolutionUnits = s.resolutionUnits();
    c.htmlImageType = s.HTMLImageType();
    c.documentFormat = s.dravelDocumentFormat();
    c.compress = s.exportDravelCompress();
    c.readOnly = s.exportDravelReadOnly();
    c.copyLinkedImages = s.exportDravelCopyLinkedImages();
    c.fileKind = s.fileFormat();
    c.nonPrintingLayers = s.exportNonPrintingLayers();
    // The metadata choice is saved but not read back: each sheet starts with it on.
    c.notes = s.exportNotes();
    c.singlePDF = s.multiPageExport();
    c.margin = s.borderSpace();
    c.marginAmount = static_cast<float>(s.borderAmount());
    c.transparent = !s.drawTIFFBackground();
    c.pixelsPerPoint = shownPixelsPerPoint(s.pixelsPerPointForFileType(c.type), c.resolutionUnits);
    resolutionFromStore_ = true;
    // Sizes: (number, string) pairs in either order, a scaled row each; a fit-to-size row
    // stores its target as a dictionary in place of the number. Malformed lists give one
    // row at 100 %.
    fnd::Array stored = s.exportSizes();
    if (stored.size() < 2 || stored.size() % 2) stored = {fnd::Value(1.0), fnd::Value("")};
    c.sizes.clear();
    for (std::size_t i = 0; i + 1 < stored.size(); i += 2) {
        const fnd::Value* a = &stored[i];
        const fnd::Value* b = &stored[i + 1];
        if (a->isString()) std::swap(a, b);
        if (!b->isString()) continue;
        if (a->isNumber())
            c.sizes.emplace_back(ScaledExport{static_cast<float>(a->realValue()), b->stringValue()});
        else if (a->isDictionary())
            c.sizes.emplace_back(storedFitToSizeRow(*a, b->stringValue()));
    }
    isRestoring_ = false;
}

void ExportViewController::saveExportSettings() {
    if (!document_ || !document_->exportSettings()) return;
    ZDExportSettings& s = *document_->exportSettings();
    const ExportChoices& c = choices_;
    const Rows rows = visibleRows();
    s.setUseArtboards(usesArtboards(), ZDSaveToOperation);
    s.setLastExportType(c.type);
    s.setExportAreaType(c.area);
    s.setResolutionUnits(c.resolutionUnits);
    s.setHTMLImageType(c.htmlImageType);
    s.setDravelDocumentFormat(c.documentFormat);
    s.setExportDravelCompress(c.compress);
    s.setExportDravelReadOnly(c.readOnly);
    s.setExportDravelCopyLinkedImages(c.copyLinkedImages);
    s.setFileFormat(c.fileKind);
    s.setExportNonPrintingLayers(c.nonPrintingLayers);
    s.setSvgExportMetadata(c.svgMetadata);
    s.setExportNotes(rows.notes && c.notes);
    s.setMultiPageExport(c.singlePDF);
    s.setBorderSpace(rows.margin && c.margin);
    // The amount is kept while the margin is off, so turning it on again finds what was typed;
    // exports add it only with the margin on.
    s.setBorderAmount(static_cast<float>(c.marginAmount));
    fnd::Array sizes;
    for (const ExportSize& size : c.sizes) {
        if (const FitToSizeExport* fit = size.fitToSize()) {
            fnd::Value target = fnd::Value(fnd::Dictionary{});
            if (fit->size) {
                target.set("Width", fit->size->width);
                target.set("Height", fit->size->height);
            }
            sizes.emplace_back(std::move(target));
        } else {
            sizes.emplace_back(static_cast<double>(size.scale()));
        }
        sizes.emplace_back(size.suffix());
    }
    s.setExportSizes(std::move(sizes));
    if ((c.type >= ExportTypePNG && c.type <= ExportTypeTIFF) || c.type == ExportTypeHTML)
        s.setPixelsPerPoint(c.pixelsPerPoint, c.type);
    s.setDrawTIFFBackground(rows.transparency ? !c.transparent : true);
}

// ---------------------------------------------------------------- the preview loop

void ExportViewController::setNeedsRefreshSettings() {
    if (!document_) return;
    // Every call drops the waiting timer and starts another, so a burst of changes leads to one
    // preview, PreviewDelay after the last of them.
    if (previewTimer_) previewTimer_->invalidate();
    std::weak_ptr<bool> alive = alive_;
    previewTimer_ = fnd::RunLoop::main().scheduleTimer(PreviewDelay, false, [this, alive](fnd::Timer&) {
        if (!alive.lock() || !*alive.lock()) return;
        // The fired timer is let go before the export begins, so that from here on runPending_
        // alone tells whether a preview is under way.
        previewTimer_.reset();
        beginTempExportOperation();
    });
}

// Covers both stages, the wait for the timer and the running export. chooseFileAndExport must not
// use the old files in either.
bool ExportViewController::hasPendingPreview() const { return (previewTimer_ && previewTimer_->isValid()) || runPending_; }

std::string ExportViewController::documentBaseName() const {
    if (!document_) return {};
    // The name proposed in the settings comes first, then the document's file name without its
    // extension, then its display name.
    if (!proposedBaseName_.empty()) return proposedBaseName_;
    if (!document_->fileURL().empty()) return fs::path(document_->fileURL()).stem().string();
    return document_->displayName();
}

std::string ExportViewController::tempExportURLWithType(int type) const {
    fs::path folder = privateFolder_.empty() ? fs::temp_directory_path() : fs::path(privateFolder_);
    std::string name = documentBaseName();
    if (name.empty()) name = fnd::localizedString("Untitled");
    std::optional<std::string> ext = type == ExportTypeDravel ? std::optional<std::string>(fileExtension(choices_.fileKind))
                                                              : exportTypePreferredFileExtension(type);
    if (ext) name += "." + *ext;
    return (folder / exportfiles::fileSystemSafeName(name)).string();
}

void ExportViewController::beginTempExportOperation() {
    if (!document_ || !document_->exportSettings()) return;
    if (privateFolder_.empty()) {
        auto folder = exportfiles::makePrivateTemporaryFolder("zd-export-preview-");
        if (!folder) {
            lastError_ = folder.error().localizedDescription;
            return;
        }
        privateFolder_ = *folder;
    }
    if (preview_) preview_->didStartNewPreview();
    exportURL_.reset();
    if (exportButton_) exportButton_->setEnabled(false);
    exportHelper_ = std::make_unique<ExportHelper>(*document_);
    exportHelper_->setModel(model_);
    ExportHelper::Run run;
    run.url = tempExportURLWithType(choices_.type);
    run.type = choices_.type;
    run.sizes = choices_.sizes;
    if (choices_.area == 0) run.selection = selectedGraphics();
    run.owner = this;
    // A picture made too large by the stored resolution (a document saved with
    // the largest resolution, a canvas grown since) is said in the preview
    // pane only: the sheet shows the stored resolution as it is, for the user
    // to change. One made too large by the user's change is reported once,
    // and not again for changes that leave it as large.
    const bool fromStore = std::exchange(resolutionFromStore_, false);
    // The failure shows on the sheet, which stays in front of its document window.
    run.presentError = [this, alive = std::weak_ptr<bool>(alive_), fromStore](const fnd::Error& error) {
        if (!alive.lock() || !*alive.lock()) return;
        if (isPictureTooLargeError(error)) {
            const bool reported = fromStore || error.localizedDescription == reportedTooLarge_;
            reportedTooLarge_ = error.localizedDescription;
            if (reported) return;
        }
        kit::Window* window = sheet_ ? sheet_ : isViewLoaded() ? view()->window() : nullptr;
        if (!window) return presentExportError(error);
        fnd::RunLoop::main().performOnNextTurn([error, window, alive] {
            if (!alive.lock() || !*alive.lock()) return;
            kit::Alert::alertWithError(error)->beginSheetModalForWindow(window, {});
        });
    };
    ++previewRuns_;
    runPending_ = true;
    std::weak_ptr<bool> alive = alive_;
    run.completion = [this, alive](const std::vector<std::string>& urls, const std::optional<std::string>& url,
                                   int total, int perSize, const std::optional<fnd::Error>& error) {
        if (!alive.lock() || !*alive.lock()) return;
        runPending_ = false;
        if (!error) reportedTooLarge_.clear();
        if (error) {
            lastError_ = error->localizedDescription;
            std::printf("Error exporting %s\n", lastError_.c_str());
            std::fflush(stdout);
        }
        exportURL_ = urls.empty() ? std::nullopt : url;
        const int pages = choices_.type == ExportTypePDF && choices_.area == 4 ? perSize : 1;
        if (options_) {
            options_->setSinglePageFileCount(choices_.type == ExportTypePDF ? total : 1);
            options_->setSingleFilePageCount(pages);
        }
        if (pages != singleFilePageCount_) {
            singleFilePageCount_ = pages;
            syncControls();
        }
        if (preview_) {
            preview_->setPageCount(choices_.type == ExportTypePDF && choices_.singlePDF && choices_.area == 4 ? perSize : 0);
            const int t = choices_.type;
            const bool transparent = !document_->exportSettings()->drawTIFFBackground();
            preview_->setDrawBackground(transparent && (t == 0 || t == 2 || t == 3 || t == 4 || t == 5 || t == 8 || t == 9));
            preview_->differentiateForExportTypeWithType(t);
            if (urls.empty() && error) preview_->didFailPreview(error->localizedDescription);
            else preview_->didFinishPreviewWithPreviews(urls);
        }
        if (exportButton_) exportButton_->setEnabled(isExportButtonEnabled());
    };
    exportHelper_->runExclusiveExport(std::move(run));
}

bool ExportViewController::isExportButtonEnabled() const {
    // With a preview view, a finished export is not enough: it must also have an image to show.
    return exportURL_ && !runPending_ && (!preview_ || preview_->displayedImage());
}

// ---------------------------------------------------------------- running

std::string ExportViewController::proposedFileName() const {
    // A preview still to come (the choices just changed) names nothing: the
    // name follows the choices as they are now.
    if (exportURL_ && !hasPendingPreview()) {
        std::error_code ec;
        // A folder of files is saved under its own name, which has no extension.
        if (fs::is_directory(*exportURL_, ec) && !exportTypeDirectoryShouldHaveFileExtension(choices_.type))
            return fs::path(*exportURL_).stem().string();
        return fs::path(*exportURL_).filename().string();
    }
    return fs::path(tempExportURLWithType(choices_.type)).filename().string();
}

fnd::Status ExportViewController::exportToPath(const std::string& path) {
    if (!document_) return fnd::Error("DravelErrorDomain", 1, "There is no document to export.");
    if (path.empty()) return fnd::Error("DravelErrorDomain", 1, "No file was chosen for the export.");
    saveExportSettings();
    ExportHelper helper(*document_);
    helper.setModel(model_);
    ExportHelper::Run run;
    run.url = path;
    run.type = choices_.type;
    run.sizes = choices_.sizes;
    if (choices_.area == 0) run.selection = selectedGraphics();
    auto built = helper.makeExportOperation(run);
    fnd::Status status;
    if (built && !confirmFolderOfOperation(*built->operation, path))
        return fnd::Error(fnd::PlatformErrorDomain, fnd::UserCancelledError);
    if (!built) {
        status = built.error();
    } else {
        built->operation->exportMainOperation();
        if (built->operation->exportError()) status = *built->operation->exportError();
        else if (built->operation->exportURLs().empty()) status = errorForFailedExportWithType(choices_.type);
    }
    if (!status) {
        lastError_ = status.error().localizedDescription;
        return status;
    }
    lastError_.clear();
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setString(LastExportTypeKey, selectedFormat().type);
    defaults.setString(LastExportDirectoryKey, fs::path(path).parent_path().string());
    return {};
}

bool ExportViewController::confirmFolderOfOperation(const ExportOperation& operation, const std::string& path) const {
    // Several files go into a folder named after the file without its extension.
    auto* multi = dynamic_cast<const MultiFileExportOperation*>(&operation);
    if (!multi || multi->exportSpecifiers().size() < 2 || exportTypeDirectoryShouldHaveFileExtension(choices_.type))
        return true;
    const fs::path chosen(path);
    if (!chosen.has_extension()) return true;
    const std::string folder = (chosen.parent_path() / chosen.stem()).string();
    std::error_code ec;
    return !fs::exists(fs::symlink_status(folder, ec)) || confirmReplacingFolder(folder);
}

bool ExportViewController::confirmReplacingFolder(const std::string& folder) const {
    kit::Alert alert;
    std::string message = fnd::localizedString("A folder named \"%@\" already exists. Do you want to replace it?");
    if (auto at = message.find("%@"); at != std::string::npos)
        message.replace(at, 2, fs::path(folder).filename().string());
    alert.setMessageText(message);
    alert.setInformativeText(fnd::localizedString("The export writes its files into a folder of that name."));
    alert.addButtonWithTitle(fnd::localizedString("Replace"));
    const kit::ModalResponse cancel = alert.addButtonWithTitle(fnd::localizedString("Cancel"));
    alert.setDefaultButtonResponse(cancel);
    return alert.runModal() == kit::AlertFirstButtonReturn;
}

// Returns true when nothing is being edited or the edit could be committed. False means the field
// refused, for instance a suffix with a colon, and the caller must stop.
bool ExportViewController::endEditingBeforeExport() {
    kit::Window* window = sheet_ ? sheet_ : isViewLoaded() ? view()->window() : nullptr;
    if (!window) return true;
    kit::Responder* responder = window->firstResponder();
    auto* field = dynamic_cast<kit::TextField*>(responder);
    auto* text = dynamic_cast<kit::TextView*>(responder);
    if ((!field || !field->isEditing()) && !text) return true;
    if (window->makeFirstResponder(nullptr)) return true;
    // The edit cannot end: its text is selected for the user to correct.
    if (field) field->selectText();
    else text->selectAll(nullptr);
    return false;
}

std::string ExportViewController::initialExportFolder() const {
    // The folder of the last export while it is still there, else the
    // document's own folder, else the home folder: never the folder the
    // program happened to start in.
    std::error_code ec;
    if (!proposedFolder_.empty() && fs::is_directory(proposedFolder_, ec)) return proposedFolder_;
    std::string folder = fnd::UserDefaults::standardUserDefaults().stringForKey(LastExportDirectoryKey);
    if (!folder.empty() && fs::is_directory(folder, ec)) return folder;
    if (document_ && !document_->fileURL().empty()) {
        folder = fs::path(document_->fileURL()).parent_path().string();
        if (!folder.empty() && fs::is_directory(folder, ec)) return folder;
    }
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string();
}

void ExportViewController::chooseFileAndExport(kit::Object*) {
    // A field being edited commits first; one that refuses keeps the sheet as it is.
    if (!endEditingBeforeExport()) return;
    const bool previewReady = exportURL_ && !hasPendingPreview();
    auto panel = kit::SavePanel::savePanel();
    panel->setTitle(fnd::localizedString("Export"));
    panel->setPrompt(fnd::localizedString("Export"));
    panel->setNameFieldLabel(fnd::localizedString("Export As:"));
    std::error_code ec;
    // A preview that is a folder of files (a PDF or picture per canvas, an
    // image map, SVG canvases) is saved as that folder: the panel names the
    // folder and asks about it, not about a file of the type's extension.
    const bool folder = previewReady && fs::is_directory(*exportURL_, ec) &&
                        !exportTypeDirectoryShouldHaveFileExtension(choices_.type);
    if (!folder) {
        // The panel asks for the file the export makes: a drawing exported as
        // a stencil or a template is named by that kind's extension.
        std::string type = selectedFormat().type;
        const std::string extension = fs::path(proposedFileName()).extension().string();
        const auto ofType = fnd::extensionsForType(type);
        if (extension.size() > 1 && std::find(ofType.begin(), ofType.end(), extension.substr(1)) == ofType.end())
            type = extension.substr(1);
        panel->setAllowedFileTypes({type});
    }
    panel->setSavesFolder(folder);
    panel->setCanCreateDirectories(true);
    panel->setNameFieldStringValue(proposedFileName());
    panel->setDirectory(initialExportFolder());
    if (panel->runModal() != kit::ModalResponseOK) return;  // cancelled: the sheet stays
    fnd::Status status;
    if (previewReady) {
        // The previewed export is the one put in place: nothing is drawn twice.
        // A folder of files takes the chosen name without the type's
        // extension, as an export written there directly would.
        std::string destination = panel->URL();
        if (fs::is_directory(*exportURL_, ec) && !exportTypeDirectoryShouldHaveFileExtension(choices_.type)) {
            const fs::path chosen(destination);
            if (chosen.has_extension()) destination = (chosen.parent_path() / chosen.stem()).string();
        }
        // The save panel asked only about the name it showed: an item under
        // the folder's other name is replaced only when the user says so.
        if (destination != panel->URL() && fs::exists(fs::symlink_status(destination, ec)) &&
            !confirmReplacingFolder(destination))
            return;
        status = ExportHelper::moveExport(*exportURL_, destination);
        if (status) {
            exportURL_.reset();
            auto& defaults = fnd::UserDefaults::standardUserDefaults();
            defaults.setString(LastExportTypeKey, selectedFormat().type);
            defaults.setString(LastExportDirectoryKey, fs::path(destination).parent_path().string());
        }
    } else {
        status = exportToPath(panel->URL());
    }
    if (!status && status.error().isUserCancelled()) return;  // back to the sheet
    if (!status) {
        lastError_ = status.error().localizedDescription;
        auto alert = kit::Alert::alertWithError(status.error());
        alert->setMessageText(fnd::localizedString("The export could not be completed."));
        alert->setInformativeText(status.error().localizedDescription);
        alert->runModal();
        return;
    }
    endSheet(kit::ModalResponseOK);
}

// Stops the timer and the running export before the folder is deleted, so that neither writes into
// it afterwards. The members are reset too, so a later preview would make a new folder.
void ExportViewController::cancel(kit::Object*) {
    if (previewTimer_) previewTimer_->invalidate();
    previewTimer_.reset();
    ExportHelper::cancelExportsOfOwner(this);
    runPending_ = false;
    if (!privateFolder_.empty()) (void)exportfiles::removeItem(privateFolder_);
    privateFolder_.clear();
    exportURL_.reset();
    endSheet(kit::ModalResponseCancel);
}

void ExportViewController::exportHelp(kit::Object*) {
    // The application's help handler opens the page of the anchor.
    auto alert = std::make_shared<kit::Alert>();
    alert->setHelpAnchor(HelpAnchor);
    alert->showHelp();
}

void ExportViewController::formatInfo(kit::Object*) {
    auto alert = std::make_shared<kit::Alert>();
    alert->setHelpAnchor(FormatsHelpAnchor);
    alert->showHelp();
}

void ExportViewController::endSheet(long response) {
    kit::Window* sheet = sheet_;
    // Without a parent window there is no sheet to end, and the call does nothing.
    if (sheet && sheet->sheetParent()) sheet->sheetParent()->endSheet(sheet, response);
}
