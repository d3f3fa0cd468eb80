// The save flows of the application's documents: the kind of save in
// progress, the folder the save panel starts in, the check for printable
// layers before an export, and the validation of the document's commands.

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDExportTypes.h"
#include "ZorvFoundation/ZFFileTypes.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/ZDAbstractDocument.h"
#include "app/ZDApplicationSupport.h"
#include "app/ZDResourceSaveSheet.h"
#include "canvas/GraphicView.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/FileTypes.h"
#include "foundation/Log.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/DocumentController.h"
#include "kit/Menu.h"
#include "kit/SavePanel.h"

namespace fs = std::filesystem;

namespace {

// Carries the document's save, export check and close flows from the command to a panel, sheet or
// alert. saveOperation_ links the pieces: Save As and Save To set it before their panel runs,
// prepareSavePanel reads it, and the panel's completion puts it back to Save. Untitled stencils,
// templates and diagram styles go to a resource sheet instead, both on Save and when an edited one
// is closed. Answers arrive in callbacks that may run after the method has returned, so several of
// them hold the document weakly and look whether it still exists.
bool hasPrintableLayer(const ZDModel& model) {
    for (const auto& layer : model.combinedLayers())
        if (layer && layer->isPrintable()) return true;
    return false;
}

}  // namespace

// An empty result has two meanings. For an ordinary document it says there is no special folder,
// and the error is left alone; for a stencil, template or style it says the folder could not be
// created, and the error is filled in if the caller passed one.
std::string ZDAbstractDocument::saveDirectory(fnd::Error* error) const {
    std::string folder;
    if (isPalette()) folder = zd::userStencilsFolder();
    else if (isDiagramStyle() || isTemplate()) folder = zd::userTemplatesFolder();
    else return {};
    std::error_code ec;
    // Creates missing parent folders too. A folder that already exists is not an error, so this
    // can run before every save.
    fs::create_directories(folder, ec);
    if (ec) {
        if (error) *error = fnd::Error::posix(ec.value(), folder);
        return {};
    }
    return folder;
}

// The result is true on each path: a folder that cannot be made is logged, and the panel opens
// wherever it would have opened anyway. Save To returns before the panel's folder is touched.
bool ZDAbstractDocument::prepareSavePanel(kit::SavePanel& panel) {
    if (saveOperation_ == kit::SaveOperation::SaveTo) return true;
    fnd::Error error;
    const std::string folder = saveDirectory(&error);
    std::error_code ec;
    // An empty error domain means that saveDirectory reported nothing, so ordinary documents pass
    // through without a log line.
    if (!folder.empty() && fs::is_directory(folder, ec)) panel.setDirectory(folder);
    else if (!error.domain.empty()) fnd::logf("Error determining save directory: %s", error.message().c_str());
    return true;
}

namespace {
// Whether a format's name is said with "an": a name spelt letter by letter
// (SVG, HTML, EPS) by the sound of its first letter, a word (Outline) by its
// vowel. The names said as words (JPEG, GIF, TIFF) begin with a consonant
// sound either way.
bool takesAn(const std::string& name) {
    if (name.empty()) return false;
    // "SVG" is all capitals and at most four long, so it counts as spelt and S gives "an"; "PDF"
    // is spelt too, but P gives "a". "Outline" has small letters and goes by its vowel. U is
    // missing from the spelt list because its name begins with a consonant sound.
    const bool spelt = name.size() <= 4 && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c));
    });
    const char first = char(std::toupper(static_cast<unsigned char>(name[0])));
    return std::string(spelt ? "AEFHILMNORSX" : "AEIOU").find(first) != std::string::npos;
}

// Replaces the first placeholder only, and returns a format without one unchanged.
std::string fill(std::string format, const std::string& value) {
    if (auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, value);
    return format;
}
}  // namespace

// Calls proceed once on each path: with the path as it was, with a path under the drawing's
// extension, or with nothing, which calls the save off. The question comes up only when a drawing
// is being saved and the typed name carries another export format's extension.
void ZDAbstractDocument::confirmSavePanelURL(const std::string& typedPath, const std::string& path,
                                             const std::string& type, kit::SaveOperation operation,
                                             std::function<void(std::optional<std::string>)> proceed) {
    const bool writesDrawing = (operation == kit::SaveOperation::SaveAs || operation == kit::SaveOperation::SaveTo) &&
                               isDrawingType(type) && !typedPath.empty() && typedPath != path;
    std::string extension = fnd::pathExtension(typedPath);
    // Lower case lets "SVG" and "svg" find the same type. The length stays the same, which the cut
    // of the base name below relies on.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string typedType = extension.empty() ? std::string() : ZFUTIForFileExtensionPreferringNative(extension);
    // The value -1 means there is nothing to ask: no extension, one without a known type, or a
    // native one.
    const int exportType = typedType.empty() || isNativeDocumentType(typedType) ? -1 : ExportTypeFromTypeIdentifier(typedType);
    if (!writesDrawing || exportType < 0 || exportType == ExportTypeDravel) {
        proceed(path);
        return;
    }
    const std::string drawingExtension = fnd::pathExtension(path);
    // Takes off the extension and its dot: "/a/plan.svg" has 11 characters, less 3 and 1 leaves
    // "/a/plan". The extension cannot be empty here, since an empty one has already left through
    // the early return.
    const std::string base = typedPath.substr(0, typedPath.size() - extension.size() - 1);
    std::string format = exportTypeToolbarTitle(exportType);
    if (format.empty()) format = extension;
    kit::Alert alert;
    alert.setAlertStyle(kit::AlertStyle::Warning);
    alert.setMessageText(fill(fnd::localizedString(operation == kit::SaveOperation::SaveTo
                                                       ? "Save a Copy writes ZorvDravel drawings, not %@ files."
                                                       : "Save As writes ZorvDravel drawings, not %@ files."),
                              format));
    alert.setInformativeText(
        fill(fnd::localizedString(takesAn(format) ? "To write an %@ file, use Export. To save the drawing, use the "
                                                    "drawing's extension."
                                                  : "To write a %@ file, use Export. To save the drawing, use the "
                                                    "drawing's extension."),
             format));
    const kit::ModalResponse exportButton = alert.addButtonWithTitle(fnd::localizedString("Export\u2026"));
    const kit::ModalResponse useDrawing = alert.addButtonWithTitle("Use ." + drawingExtension);
    alert.addButtonWithTitle(fnd::localizedString("Cancel"));
    const kit::ModalResponse answer = alert.runModal();
    if (answer == useDrawing) {
        proceed(base + "." + drawingExtension);
        return;
    }
    // Cancel and Export both call the save off, and this happens before Export changes any
    // settings or opens anything.
    proceed(std::nullopt);
    if (answer != exportButton) return;
    // Export opens on the typed format, name and folder.
    exportSettings()->setLastExportType(exportType);
    exportSettings()->setProposedExportName(fs::path(base).filename().string());
    exportSettings()->setProposedExportFolder(fs::path(path).parent_path().string());
    if (DravelWindowController* front = frontDravelWindowController()) {
        std::weak_ptr<kit::Document> weak = shared_from_this();
        // Export waits until the save panel's call has unwound. By then the window may have
        // closed, so the plain pointer is only compared with the document's present front window
        // and used when the two match. Otherwise nothing opens.
        kit::performLater([weak, front] {
            auto doc = std::dynamic_pointer_cast<ZDAbstractDocument>(weak.lock());
            if (doc && doc->frontDravelWindowController() == front) front->exportDocument(nullptr);
        });
    }
}

void ZDAbstractDocument::endEditingInFrontWindow() {
    if (DravelWindowController* front = frontDravelWindowController())
        if (GraphicView* view = front->graphicView()) view->endEditing();
}

// Unlike a save, which ends editing in the front window, closing concerns the whole document, so
// text being typed in any of its windows has to be taken in first.
void ZDAbstractDocument::endEditingInEveryWindow() {
    for (const auto& wc : windowControllers())
        if (auto* controller = dynamic_cast<DravelWindowController*>(wc.get()))
            if (GraphicView* view = controller->graphicView()) view->endEditing();
    // The typing's step closed now, not at the end of the turn: the question
    // that follows sees the document changed.
    if (fnd::UndoManager* undo = undoManager()) undo->endAutomaticGroupIfOpen();
}

void ZDAbstractDocument::saveDocumentAs(kit::Object*) {
    endEditingInFrontWindow();
    // Has to be set before the panel runs, because prepareSavePanel decides by it. The completion
    // resets it whatever the panel's answer was, so a cancelled Save As does not colour the next
    // save.
    saveOperation_ = kit::SaveOperation::SaveAs;
    runModalSavePanelForSaveOperation(kit::SaveOperation::SaveAs, [this](bool) {
        saveOperation_ = kit::SaveOperation::Save;
        templateFolder_.clear();
    });
}

// Sent by name, so a subclass's Save As (a live-linked drawing's) answers it.
void ZDAbstractDocument::zorvSaveDocumentAs(kit::Object* sender) { tryToPerform(kit::Selector("saveDocumentAs:"), sender); }

void ZDAbstractDocument::saveDocumentTo(kit::Object*) {
    std::weak_ptr<kit::Document> weak = shared_from_this();
    // The layer check may call back at once or from inside its alert's handler. Putting the panel
    // off with performLater covers both, so the panel does not open while the alert is still
    // finishing.
    checkForNoPrintingLayers(true, [weak] {
        kit::performLater([weak] {
            auto doc = std::dynamic_pointer_cast<ZDAbstractDocument>(weak.lock());
            if (!doc) return;
            doc->saveOperation_ = kit::SaveOperation::SaveTo;
            // From here the document is held strongly, so it lives until the panel has answered
            // and the state is reset.
            doc->runModalSavePanelForSaveOperation(kit::SaveOperation::SaveTo, [doc](bool) {
                doc->saveOperation_ = kit::SaveOperation::Save;
                doc->templateFolder_.clear();
            });
        });
    });
}

void ZDAbstractDocument::checkForNoPrintingLayers(bool forExport, std::function<void()> completion) {
    std::vector<const ZDModel*> concerned;
    // Printing looks at the chosen canvases when there are any. An export, or a print without a
    // choice, looks at the whole portfolio.
    if (!forExport && !printingCanvases_.empty()) concerned.assign(printingCanvases_.begin(), printingCanvases_.end());
    else
        for (const auto& model : portfolio()->models()) concerned.push_back(model.get());
    // One printable layer on one canvas is enough to go on without asking. The test does not look
    // at the non-printing option, so the alert appears even when that is already on, with its box
    // ticked.
    for (const ZDModel* model : concerned)
        if (model && hasPrintableLayer(*model)) {
            completion();
            return;
        }
    auto alert = std::make_shared<kit::Alert>();
    alert->setAlertStyle(kit::AlertStyle::Warning);
    alert->setMessageText(fnd::localizedString("All layers are set to not print."));
    alert->setInformativeText(fnd::localizedString(forExport ? "The exported document will be empty."
                                                             : "The printed document will be empty."));
    alert->addButtonWithTitle(fnd::localizedString(forExport ? "Export" : "Print"));
    alert->addButtonWithTitle(fnd::localizedString("Cancel"));
    alert->setShowsSuppressionButton(true);
    alert->setSuppressionButtonTitle(fnd::localizedString("Include non-printing layers."));
    std::shared_ptr<ZDExportSettings> settings = portfolio()->exportSettings();
    alert->setSuppressionButtonState(settings->exportNonPrintingLayers());
    // The handler holds the alert itself, because it reads the state of the box after this method
    // has returned.
    alert->beginSheetModalForWindow(windowForSheet(), [alert, settings, completion](kit::ModalResponse response) {
        // On Cancel the completion is not called at all, so a caller must not count on it for
        // tidying up.
        if (response != kit::AlertFirstButtonReturn) return;
        // Stored before the completion runs, because the export that follows reads this setting to
        // choose its graphics. Clearing the box is stored as well.
        settings->setExportNonPrintingLayers(alert->suppressionButtonState());
        completion();
    });
}

// A resource counts only until it has a file; after that it is saved in place like other
// documents. Both the flat and the package form of each type are listed.
bool ZDAbstractDocument::isUntitledResource() const {
    if (!fileURL().empty()) return false;
    for (const char* t : {fnd::TypeStencil, fnd::TypeStencilPackage, fnd::TypeTemplate, fnd::TypeTemplatePackage,
                          fnd::TypeDiagramStyle, fnd::TypeDiagramStylePackage})
        if (fileType() == t) return true;
    return false;
}

void ZDAbstractDocument::saveToContainer(bool opening, std::function<void(bool cancelled)> continuation) {
    std::weak_ptr<kit::Document> weak = shared_from_this();
    // The document owns the sheet, which keeps it alive while it is open. Assigning a new one
    // destroys a sheet still held from before.
    resourceSheet_ = std::make_unique<ZDResourceSaveSheet>(
        *this, opening, [weak, continuation](bool cancelled) {
            // The continuation may be empty, as when saveDocument calls. It runs first, and the
            // sheet is released in a later turn.
            if (continuation) continuation(cancelled);
            // The sheet goes once its choice is carried out (not inside its own call).
            kit::performLater([weak] {
                if (auto doc = std::dynamic_pointer_cast<ZDAbstractDocument>(weak.lock())) doc->resourceSheet_.reset();
            });
        });
    resourceSheet_->show();
}

void ZDAbstractDocument::saveDocument(kit::Object* sender) {
    endEditingInFrontWindow();
    // A resource without a file chooses its place in the resource sheet, not in the ordinary save
    // panel.
    if (isUntitledResource()) saveToContainer(false, {});
    else kit::Document::saveDocument(sender);
}

namespace {
// The close question of an edited document: the first button saves (as the
// document can), Cancel keeps it open, Don't Save closes it unsaved.
void askWhetherToSaveBeforeClosing(ZDAbstractDocument& doc, const std::string& informative,
                                   const std::string& saveTitle,
                                   std::function<void(ZDAbstractDocument&, std::function<void(bool)>)> save,
                                   std::function<void(bool shouldClose)> completion) {
    auto alert = std::make_shared<kit::Alert>();
    std::string message = fnd::localizedString("Do you want to save the changes made to the document \u201c%@\u201d?");
    if (auto at = message.find("%@"); at != std::string::npos) message.replace(at, 2, doc.displayName());
    alert->setMessageText(message);
    alert->setInformativeText(informative);
    alert->addButtonWithTitle(saveTitle);
    alert->addButtonWithTitle(fnd::localizedString("Cancel"));
    alert->addButtonWithTitle(fnd::localizedString("Don't Save"));
    std::weak_ptr<kit::Document> weak = doc.shared_from_this();
    // The completion hears whether the document may close: true for Don't Save, false for Cancel.
    // For the first button the answer comes from the save itself, so a cancelled save also keeps
    // the document open.
    alert->beginSheetModalForWindow(doc.windowForSheet(), [weak, alert, save, completion](kit::ModalResponse r) {
        auto d = std::dynamic_pointer_cast<ZDAbstractDocument>(weak.lock());
        if (!d) return;
        if (r == kit::AlertFirstButtonReturn)
            save(*d, [completion](bool closes) {
                if (completion) completion(closes);
            });
        else if (completion) {
            // Never asked: the question waited behind another one on the
            // window, whose answer closed the document. Nothing is left to
            // save, so a quit waiting for this goes on.
            const bool closedMeanwhile =
                r == kit::ModalResponseAbort && !kit::DocumentController::shared().hasDocument(d.get());
            completion(r == kit::AlertThirdButtonReturn || closedMeanwhile);
        }
    });
}
}  // namespace

void ZDAbstractDocument::canCloseDocument(std::function<void(bool shouldClose)> completion) {
    // Must come before isDocumentEdited is read below, or text still being typed would not count
    // as a change and could be lost without a question.
    endEditingInEveryWindow();
    // A read-only document is never written over: its changes can go to a
    // new file, or be given up.
    if (readOnly() && isDocumentEdited() && !fileURL().empty()) {
        askWhetherToSaveBeforeClosing(
            *this,
            fnd::localizedString("The document is read-only, so it cannot be saved in place. Save your changes under "
                                 "another name, or they will be lost."),
            fnd::localizedString("Save As\u2026"),
            [](ZDAbstractDocument& d, std::function<void(bool)> closes) {
                d.runModalSavePanelForSaveOperation(kit::SaveOperation::SaveAs, std::move(closes));
            },
            std::move(completion));
        return;
    }
    // Documents with a file, and resources without changes, get the standard question or none.
    // What remains is an edited resource that has no file yet.
    if (!isUntitledResource() || !isDocumentEdited()) {
        kit::Document::canCloseDocument(std::move(completion));
        return;
    }
    askWhetherToSaveBeforeClosing(
        *this, fnd::localizedString("Your changes will be lost if you don't save them."), fnd::localizedString("Save"),
        [](ZDAbstractDocument& d, std::function<void(bool)> closes) {
            // The two callbacks have opposite senses: the sheet reports whether it was cancelled,
            // the question wants to know whether to close. A cancelled sheet gives true, which
            // becomes false and keeps the document open.
            d.saveToContainer(false, [closes](bool cancelled) { closes(!cancelled); });
        },
        std::move(completion));
}

// Built once on first use and shared by the documents of this class. The base class's table is
// passed in, so actions not listed here are still found there. The keys are the names that menus
// and tryToPerform send, and a renamed one would no longer reach its method.
const kit::ActionTable& ZDAbstractDocument::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDAbstractDocument>(
        kit::Document::actionTable(), {{"saveDocument:", &ZDAbstractDocument::saveDocument},
                                       {"saveDocumentAs:", &ZDAbstractDocument::saveDocumentAs},
                                       {"zorvSaveDocumentAs:", &ZDAbstractDocument::zorvSaveDocumentAs},
                                       {"saveDocumentTo:", &ZDAbstractDocument::saveDocumentTo},
                                       {"printDocument:", &ZDAbstractDocument::printDocument},
                                       {"printCanvases:", &ZDAbstractDocument::printCanvases},
                                       {"runPageLayout:", &ZDAbstractDocument::runPageLayout},
                                       {"_delayedPrintDocument:", &ZDAbstractDocument::delayedPrintDocument}});
    return table;
}

bool ZDAbstractDocument::validateUserInterfaceItem(const kit::UserInterfaceItem& item) {
    static const kit::Selector save("saveDocument:");
    // Only Save is refused for a read-only document; Save As still goes to the base class's check,
    // since it writes elsewhere.
    if (item.action() == save && readOnly()) return false;
    return kit::Document::validateUserInterfaceItem(item);
}

bool ZDAbstractDocument::validateMenuItem(kit::MenuItem& item) {
    const std::string action = item.action().name();
    if (action == "printCanvases:") {
        // Two or more canvases selected in the sidebar give the plural title; one or none gives
        // the title for this canvas. The command is enabled either way.
        item.setTitle(fnd::localizedString(sidebarSelectedCanvases().size() >= 2 ? "Print Canvases"
                                                                                 : "Print this Canvas\u2026"));
        return true;
    }
    if (action == "documentUndo:" || action == "documentRedo:") {
        fnd::UndoManager* um = undoManager();
        const bool isUndo = action == "documentUndo:";
        std::string title = um ? (isUndo ? um->undoMenuItemTitle() : um->redoMenuItemTitle()) : std::string();
        // Removes a marker only at the very start: "&Undo Typing" becomes "Undo Typing", while an
        // ampersand further on stays.
        if (!title.empty() && title[0] == '&') title.erase(0, 1);
        if (!title.empty()) item.setTitle(title);
        // Without an undo manager the title is left as it was and the command is disabled.
        return um && (isUndo ? um->canUndo() : um->canRedo());
    }
    return kit::Document::validateMenuItem(item);
}
