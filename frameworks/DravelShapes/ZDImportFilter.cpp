/*
 * Drives an import from start to finish and supplies default steps that subclasses replace. Both
 * entry operations meet in readFromLocation, which records the file and document, opens the shared
 * status and hands over to runSteps; makeDocumentFromLocation only makes the document first. The
 * steps share their state through members such as settings_ and model_. Graphics gathered with
 * addLine and addOther reach the canvas only when addLinesAndOthersToModel is called, so the model
 * must be set before that. Failures travel as fnd::Status values, and exceptions from the steps
 * are turned into the same form.
 */
#include "DravelShapes/ZDImportFilter.h"

#include "DravelShapes/Graphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDImportStatus.h"
#include "DravelShapes/ZDModel.h"

namespace {

ZDImportFilter::DocumentFactory& documentFactory() {
    static ZDImportFilter::DocumentFactory factory;
    return factory;
}

ZDImportFilter::PanelPresenter& panelPresenter() {
    static ZDImportFilter::PanelPresenter presenter;
    return presenter;
}

// "/a/b.txt" gives "b.txt"; a path without a slash comes back whole, and one ending in a slash
// gives an empty name.
std::string lastPathComponent(const std::string& path) {
    std::string name = path;
    if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
    return name;
}

fnd::Error importError(const std::string& path, std::string reason) {
    return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError,
                      "The file “" + lastPathComponent(path) + "” couldn't be imported.", std::move(reason));
}

// Ends the shared status however the import ends.
struct StatusScope {
    explicit StatusScope(const std::string& path) { ZDImportStatus::sharedStatus().beginOpeningFilename(path); }
    ~StatusScope() { ZDImportStatus::sharedStatus().done(); }
};

}  // namespace

ZDImportFilter::ZDImportFilter() = default;
ZDImportFilter::~ZDImportFilter() = default;

void ZDImportFilter::setFileType(std::string type) { fileType_ = std::move(type); }

// The factory and the presenter are shared by all filters. Installing an empty function removes
// the current one, and imports that need it then fail with an error.
void ZDImportFilter::setDocumentFactory(DocumentFactory factory) { documentFactory() = std::move(factory); }
void ZDImportFilter::setPanelPresenter(PanelPresenter presenter) { panelPresenter() = std::move(presenter); }

fnd::Status ZDImportFilter::readFromLocation(const std::string& path, GraphDocument* document) {
    fileToBeOpened_ = path;
    document_ = document;
    // Declared outside the try block, so the status is still open while runSteps checks for Cancel
    // and while a handler builds its error.
    StatusScope status(path);
    try {
        return runSteps();
    } catch (const std::exception& e) {
        return errorFromException(e);
    } catch (...) {
        return importError(path, "The import filter failed unexpectedly.");
    }
}

fnd::Status ZDImportFilter::runSteps() {
    // Must come first: setupForURL receives settings_, and interactionAllowed_ decides below
    // between the panel and the silent path.
    takeCommandSettings();
    if (fnd::Status setup = setupForURL(fileToBeOpened_, settings_); !setup) return setup;
    if (!settingsAreComplete()) {
        // A script that may not ask goes on as if Import were pressed at once.
        if (!interactionAllowed_) {
            if (!takeSettingsWithoutPanel())
                return importError(fileToBeOpened_, "The import needs settings that could not be asked for.");
        } else {
            if (!loadNib()) return importError(fileToBeOpened_, "The import needs settings that could not be asked for.");
            // Set before the panel is shown, so it stays true when the user cancels.
            haveOfferedPanel_ = true;
            updateUI();
            const PanelPresenter& present = panelPresenter();
            if (!present)
                return importError(fileToBeOpened_, "The import needs settings that could not be asked for.");
            if (!present(*this)) return fnd::Error::userCancelled();
        }
    }
    fnd::Status read = readFromFileWithError();
    // Cancel chosen while the filter read: its partial result is not kept.
    if (read && ZDImportStatus::sharedStatus().isCancelled()) return fnd::Error::userCancelled();
    // A failed read keeps its own error even if Cancel was chosen; cancelling replaces only a
    // success.
    return read;
}

bool ZDImportFilter::growCanvasToHoldImport(ZDModel& canvas, fnd::UndoManager* undoManager) {
    // A canvas growing left or up moves its origin too: undo puts back both.
    const draw::Rect before = canvas.finiteCanvasRect();
    if (!canvas.autoAdjustPageCount()) return false;
    if (undoManager) {
        const draw::Rect after = canvas.finiteCanvasRect();
        // The adjustment has already changed the canvas, so the old rectangle is put back without
        // undo and the new one set again through the manager. With a width grown from 600 to 1200,
        // the recorded change is then 600 to 1200, not 1200 to 1200.
        canvas.setFiniteCanvasRect(before, nullptr);
        canvas.setFiniteCanvasRect(after, undoManager);
    }
    return true;
}

fnd::Result<std::shared_ptr<GraphDocument>> ZDImportFilter::makeDocumentFromLocation(const std::string& path) {
    const DocumentFactory& factory = documentFactory();
    std::shared_ptr<GraphDocument> document = factory ? factory() : nullptr;
    if (!document) return importError(path, "No document could be made for the imported file.");
    // The filter gets a plain pointer; the local shared_ptr keeps the document alive during the
    // read and gives up its reference on failure.
    if (fnd::Status read = readFromLocation(path, document.get()); !read) return read.error();
    return document;
}

fnd::Result<std::shared_ptr<ZDPortfolio>> ZDImportFilter::readContentsOfLocation(const std::string& path) {
    return importError(path, "The file's contents cannot be read without a document.");
}

fnd::Status ZDImportFilter::setupForURL(const std::string&, const fnd::Value&) { return {}; }
// A subclass answering false here must also override loadNib, and takeSettingsWithoutPanel for
// scripts without interaction; their defaults end the import with an error.
bool ZDImportFilter::settingsAreComplete() { return true; }
bool ZDImportFilter::loadNib() { return false; }
bool ZDImportFilter::runPanel() { return false; }
bool ZDImportFilter::takeSettingsWithoutPanel() { return false; }
void ZDImportFilter::updateUI() {}

fnd::Status ZDImportFilter::readFromFileWithError() {
    return importError(fileToBeOpened_, "This import filter cannot read files of this kind.");
}

void ZDImportFilter::addLine(std::shared_ptr<Graphic> line) {
    if (line) lines_.push_back(std::move(line));
}

void ZDImportFilter::addOther(std::shared_ptr<Graphic> graphic) {
    if (graphic) others_.push_back(std::move(graphic));
}

// With others A, B and line L the order from back to front is A, B, L. Without a model the lists
// are kept, so a later call can still add them; clearing them afterwards prevents adding a graphic
// twice.
void ZDImportFilter::addLinesAndOthersToModel() {
    if (!model_) return;
    // addGraphic puts each graphic at the front: the first collected ends up at the back.
    for (const auto& g : others_) model_->addGraphic(g, nullptr);
    for (const auto& g : lines_) model_->addGraphic(g, nullptr);
    others_.clear();
    lines_.clear();
}

void ZDImportFilter::connectLine(LineGraphic& line, Graphic* tailGraphic, Graphic* headGraphic) {
    if (tailGraphic) line.setTail(tailGraphic, nullptr);
    if (headGraphic) line.setHead(headGraphic, nullptr);
}

fnd::Error ZDImportFilter::errorFromException(const std::exception& exception) const {
    std::string what = exception.what();
    return importError(fileToBeOpened_, what.empty() ? std::string("The import filter failed unexpectedly.")
                                                     : "The import stopped: " + what);
}
