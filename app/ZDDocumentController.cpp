/*
 * Turns requests to open or create something into documents with windows. An open is first routed
 * by what the path is; ordinary files go on through openOnPlatformRoad to the base controller,
 * which calls back into the makeDocument overrides here, where import filters get their turn. New
 * documents start from a template or starter file, are given their type and editing state, and
 * only then get windows. openingURLs_, doNotAddToRecent_ and runningOpenPanel_ carry state across
 * these steps and guard against the same work starting twice. The menu commands at the end act on
 * the document whose window is frontmost.
 */
#include "app/ZDDocumentController.h"

#include <algorithm>
#include <filesystem>

#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDImportFilter.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvBase/ZBLoadAction.h"
#include "ZorvFoundation/ZFFileTypes.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDDocumentOpening.h"
#include "app/ZDDravelDocument.h"
#include "app/ZDResourceSaveSheet.h"
#include "foundation/Bundle.h"
#include "foundation/FileTypes.h"
#include "foundation/Log.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Document.h"
#include "kit/Menu.h"
#include "kit/OpenPanel.h"
#include "kit/Window.h"
#include "kit/WindowController.h"
#include "kit/Workspace.h"

namespace fs = std::filesystem;

namespace {

// Both hooks may be empty, so they are tested before each call. The application controller
// installs a template provider that captures itself and clears it again in its destructor.
std::function<std::string()> gDefaultTemplate;
std::function<void(const std::vector<std::string>&)> gShortcutImporter;

// The factories registered in the constructor keep these pointers, so the entries must be strings
// that live as long as the program.
const char* const NativeTypes[] = {fnd::TypeDravel,        fnd::TypeDravelPackage,   fnd::TypeStencil,
                                   fnd::TypeStencilPackage, fnd::TypeTemplate,       fnd::TypeTemplatePackage,
                                   fnd::TypeDiagramStyle,   fnd::TypeDiagramStylePackage};

// Calls the completion in a later turn of the main run loop, never inside the
// call that started the open.
void answerLater(const kit::DocumentController::OpenCompletion& completion, fnd::Error error) {
    if (!completion) return;
    // Completion and error are captured by value, because the caller's frame is gone when the
    // later turn runs.
    kit::performLater([completion, error] { completion(nullptr, false, error); });
}

// Replaces the first "%@" only: a format of "Close \"%@\"" with the value Plan gives "Close
// \"Plan\"". A format without the placeholder comes back unchanged.
std::string fill(std::string format, const std::string& value) {
    if (auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, value);
    return format;
}

}  // namespace

// Import filters make their documents as the application's documents.
ZB_LOAD_ACTION("importDocumentFactory") {
    ZDImportFilter::setDocumentFactory([] { return std::static_pointer_cast<GraphDocument>(std::make_shared<ZDDravelDocument>()); });
    // A filter's settings panel runs modally, before the document's window exists.
    ZDImportFilter::setPanelPresenter([](ZDImportFilter& filter) { return filter.runPanel(); });
}

ZDDocumentController::ZDDocumentController() {
    // One document class serves all the native types; the factory stamps the type it was
    // registered for on each new document, which is how they are told apart later.
    for (const char* type : NativeTypes)
        registerDocumentClass(type, [type] {
            auto doc = std::make_shared<ZDDravelDocument>();
            doc->setFileType(type);
            return std::static_pointer_cast<kit::Document>(doc);
        });
    setDefaultType(fnd::TypeDravel);
}

ZDDocumentController::~ZDDocumentController() = default;

ZDDocumentController* ZDDocumentController::sharedController() {
    // Null when the shared controller is of another class. The application controller installs
    // this class before it uses the result without a test.
    return dynamic_cast<ZDDocumentController*>(&kit::DocumentController::shared());
}

void ZDDocumentController::setDefaultTemplateProvider(std::function<std::string()> provider) {
    gDefaultTemplate = std::move(provider);
}
void ZDDocumentController::setShortcutImporter(std::function<void(const std::vector<std::string>&)> importer) {
    gShortcutImporter = std::move(importer);
}

bool ZDDocumentController::isOpening(const std::string& path) const {
    // Compares plain strings, so both the list and the argument must hold paths in the same
    // resolved form.
    return std::find(openingURLs_.begin(), openingURLs_.end(), path) != openingURLs_.end();
}

// ---- opening --------------------------------------------------------------------------

void ZDDocumentController::openDocumentWithContentsOfURL(const std::string& pathOrURL, bool display,
                                                         OpenCompletion completion) {
    // Addresses with a scheme other than file go straight to the base class. They skip the routing
    // below and are not entered in openingURLs_.
    if (pathOrURL.find("://") != std::string::npos && pathOrURL.rfind("file://", 0) != 0) {
        kit::DocumentController::openDocumentWithContentsOfURL(pathOrURL, display, std::move(completion));
        return;
    }
    std::string path = pathOrURL.rfind("file://", 0) == 0 ? pathOrURL.substr(7) : pathOrURL;
    // Resolved before the isOpening test, since openOnPlatformRoad records the resolved path and
    // the two have to match.
    path = zd::pathResolvingNetworkAutomount(path);

    // A second request for a path still being opened ends as a cancel. Callers that stay silent on
    // isUserCancelled, such as applicationOpenFiles, then show no alert for it.
    if (isOpening(path)) {
        answerLater(completion, fnd::Error::userCancelled());
        return;
    }

    // Every route except Platform is finished inside the switch and returns; Platform alone breaks
    // out to the ordinary open below.
    zd::OpenDecision decision = zd::decideOpenRoute(path);
    switch (decision.route) {
    case zd::OpenRoute::Volume:
        answerLater(completion, fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError,
                                           fill(fnd::localizedString("\"%@\" is a volume and cannot be opened."),
                                                fs::path(path).filename().string())));
        return;
    case zd::OpenRoute::ShortcutSet:
        // The importer takes a list, so the single path is wrapped in one. Its completion gets
        // neither a document nor an error, so callers must not read a null document as a failure.
        if (gShortcutImporter) {
            gShortcutImporter({path});
            // Handed to the shortcuts window: done, with no document to answer.
            if (completion) kit::performLater([completion] { completion(nullptr, false, std::nullopt); });
            return;
        }
        // Nothing here can show the set yet: say so, rather than nothing.
        answerLater(completion,
                    fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError,
                               fill(fnd::localizedString("\"%@\" is a keyboard shortcut set, which this version of "
                                                         "ZorvDravel cannot open yet."),
                                    fs::path(path).filename().string())));
        return;
    case zd::OpenRoute::FolderWithXcodeProjects: {
        auto texts = zd::xcodeFolderAlertTexts();
        kit::Alert alert;
        alert.setAlertStyle(kit::AlertStyle::Informational);
        alert.setMessageText(texts.message);
        alert.setInformativeText(texts.informative);
        for (const auto& b : texts.buttons) alert.addButtonWithTitle(b);
        // The answers are matched by button position, so the order of texts.buttons matters: the
        // first opens the folder itself, the second opens the projects found in it, and anything
        // else counts as a cancel.
        kit::ModalResponse response = alert.runModal();
        if (response == kit::AlertSecondButtonReturn) {
            // Each project is opened with the same completion, so with three projects it can be
            // called three times. A completion passed to this method must bear being called more
            // than once.
            for (const auto& project : decision.xcodeProjects)
                kit::DocumentController::openDocumentWithContentsOfURL(project, display, completion);
        } else if (response == kit::AlertFirstButtonReturn) {
            kit::DocumentController::openDocumentWithContentsOfURL(path, display, completion);
        } else {
            answerLater(completion, fnd::Error::userCancelled());
        }
        return;
    }
    case zd::OpenRoute::XcodeProjectFile: {
        kit::Alert alert;
        alert.setAlertStyle(kit::AlertStyle::Warning);
        alert.setMessageText(zd::xcodeProjectFileAlertMessage());
        alert.addButtonWithTitle(fnd::localizedString("OK"));
        (void)alert.runModal();
        // The alert has already told the user why nothing opened; answering with a cancel keeps
        // the caller from presenting a second message.
        answerLater(completion, fnd::Error::userCancelled());
        return;
    }
    case zd::OpenRoute::Platform:
        break;
    }
    openOnPlatformRoad(path, display, std::move(completion));
}

void ZDDocumentController::openOnPlatformRoad(const std::string& path, bool display, OpenCompletion completion) {
    // The old value is kept for the completion to put back, rather than a plain false, so that an
    // open started while the flag was already raised does not lower it.
    const bool previousDoNotAdd = doNotAddToRecent_;
    // A document opened without display stays out of the recent list: noteNewRecentDocument
    // returns early while this flag is set.
    if (!display) doNotAddToRecent_ = true;
    // Entered before the base call, so that the completion finds the path to remove whenever it
    // runs.
    openingURLs_.push_back(path);
    kit::DocumentController::openDocumentWithContentsOfURL(
        path, display,
        [this, path, display, previousDoNotAdd, completion](std::shared_ptr<kit::Document> doc, bool already,
                                                            std::optional<fnd::Error> error) {
            if (doc) {
                auto* zdoc = dynamic_cast<ZDAbstractDocument*>(doc.get());
                if (display && zdoc && zdoc->isResourceDocument()) {
                    // Set before showWindows, because a resource's window depends on it. Documents
                    // opened without display skip this whole block and are left for the caller to
                    // show.
                    zdoc->setShouldEditPalette(true);
                    // A stencil's window shows only once it is open for editing.
                    zdoc->showWindows();
                    // A resource from outside the known folders is offered a move into them.
                    if (zdoc->fileURL().empty() || !ZDResourceSaveSheet::isResourceInKnownResourceLocation(zdoc->fileURL()))
                        zdoc->saveToContainer(true, {});
                }
            }
            // The path and the flag are both reset before the caller's completion runs, so that
            // the completion may open the same path again without being turned away as a
            // duplicate.
            openingURLs_.erase(std::remove(openingURLs_.begin(), openingURLs_.end(), path), openingURLs_.end());
            doNotAddToRecent_ = previousDoNotAdd;
            if (!completion) return;
            if (doc) {
                completion(doc, already, error);
            } else {
                // A failure that arrives without an error gets a general read error, so the
                // completion is never handed a null document with nothing to report.
                fnd::Error platform = error.value_or(fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError));
                // An import filter's own report (a syntax error with its line), or a
                // plug-in that did not load, is shown as it stands.
                if (!platform.recoverySuggestion.empty()) completion(nullptr, already, platform);
                else completion(nullptr, already, zd::rewordedOpenError(platform, zd::standardizedPath(path)));
            }
        });
}

fnd::Result<std::shared_ptr<kit::Document>> ZDDocumentController::makeDocumentWithContentsOfURL(
    const std::string& path, const std::string& type) {
    // The choice has three outcomes: an error for what cannot be opened, an import filter that
    // builds the drawing, or the base class for the rest.
    zd::DocumentMakerChoice choice = zd::chooseDocumentMaker(type, path);
    if (choice.maker == zd::DocumentMaker::Unopenable) return choice.error;
    if (choice.maker == zd::DocumentMaker::ImportFilter) {
        auto made = choice.filter->makeDocumentFromLocation(path);
        if (!made) return made.error();
        // The imported drawing is where the document starts: nothing the
        // import did (adding its graphics, laying them out) is a step to undo.
        if (fnd::UndoManager* um = (*made)->undoManager()) um->removeAllActions();
        // The recent list gets the path of the file that was read; the document itself goes on as
        // a native drawing.
        noteNewRecentDocumentURL(path);
        // An imported drawing is a new, untitled drawing: saving it never
        // writes over the file it came from.
        (*made)->setFileType(fnd::TypeDravel);
        return std::static_pointer_cast<kit::Document>(*made);
    }
    return kit::DocumentController::makeDocumentWithContentsOfURL(path, type);
}

fnd::Result<std::shared_ptr<kit::Document>> ZDDocumentController::makeDocumentForURL(const std::string& documentPath,
                                                                                    const std::string& contentsPath,
                                                                                    const std::string& type) {
    auto made = kit::DocumentController::makeDocumentForURL(documentPath, contentsPath, type);
    // A failed result is passed on untouched, because the cast below reads the document inside it.
    if (!made) return made;
    // Decided by the type passed in. Stencils are made editable and writable here, before the
    // caller gets the document and can show a window for it.
    if (fnd::typeConformsTo(type, fnd::TypeStencilPackage) || fnd::typeConformsTo(type, fnd::TypeStencil))
        if (auto* doc = dynamic_cast<ZDAbstractDocument*>(made->get())) {
            doc->setShouldEditPalette(true);
            doc->setReadOnly(false);
        }
    return made;
}

fnd::Result<std::string> ZDDocumentController::typeForContentsOfURL(const std::string& path) {
    // Refused here, so that the base class is never asked to find a type for an empty name.
    if (path.empty()) return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadInvalidFileNameError);
    return kit::DocumentController::typeForContentsOfURL(path);
}

long ZDDocumentController::runModalOpenPanel(kit::OpenPanel& panel, const std::vector<std::string>& types) {
    // The native types, every type an import plug-in reads, then the added
    // extensions, each by the type the program itself gives it (".vss" is a
    // Visio stencil, not another application's script); each type once.
    std::vector<std::string> allowed;
    // Keeps the order of first appearance and drops empty strings and repeats. An import plug-in
    // that reads a type already in the native list therefore adds no second entry.
    auto add = [&](const std::string& typeOrExtension) {
        if (!typeOrExtension.empty() && std::find(allowed.begin(), allowed.end(), typeOrExtension) == allowed.end())
            allowed.push_back(typeOrExtension);
    };
    for (const auto& t : types) add(t);
    for (const auto& t : ZDAbstractDocument::registeredImportTypes()) add(t);
    for (const auto& e : zd::additionalOpenPanelExtensions()) {
        // The type is used only if its own extension list contains the extension. For "vss", a
        // type that lists "vss" is added; if there is no type, or it does not list it, the bare
        // "vss" is added so that such files can still be chosen.
        const std::string type = ZFUTIForFileExtensionPreferringNative(e);
        const auto exts = type.empty() ? std::vector<std::string>{} : fnd::extensionsForType(type);
        add(std::find(exts.begin(), exts.end(), e) != exts.end() ? type : e);
    }
    panel.setCombinedEntryTitle(fnd::localizedString("All readable documents"));
    panel.setAllowsOtherFileTypes(true);
    // Saved and restored instead of cleared, so that a nested run leaves the flag raised for the
    // outer panel. openDocument and openFolder test it.
    const bool wasRunning = runningOpenPanel_;
    runningOpenPanel_ = true;
    const long response = kit::DocumentController::runModalOpenPanel(panel, allowed);
    runningOpenPanel_ = wasRunning;
    return response;
}

void ZDDocumentController::noteNewRecentDocument(kit::Document& document) {
    if (doNotAddToRecent_) return;
    kit::DocumentController::noteNewRecentDocument(document);
}

void ZDDocumentController::openDocument(kit::Object* sender) {
    // The command can arrive again while the panel is running its modal loop; a second panel must
    // not open on top of the first.
    if (runningOpenPanel_) return;
    kit::DocumentController::openDocument(sender);
}

void ZDDocumentController::openFolder(kit::Object*) {
    if (runningOpenPanel_) return;
    // A folder opens as a drawing of its files (the folder import draws it).
    auto panel = kit::OpenPanel::openPanel();
    panel->setCanChooseFiles(false);
    panel->setCanChooseDirectories(true);
    panel->setAllowsMultipleSelection(false);
    panel->setMessage(fnd::localizedString("Choose a folder to draw as a tree of its files."));
    runningOpenPanel_ = true;
    kit::ModalResponse response = panel->runModal();
    // Clearing to false is right here, because the test at the top has already returned if the
    // flag was set.
    runningOpenPanel_ = false;
    if (response != kit::ModalResponseOK || panel->URLs().empty()) return;
    // Goes through the full routing, so a folder that holds Xcode projects brings up the same
    // question as one opened in any other way.
    openDocumentWithContentsOfURL(panel->URLs().front(), true,
                                  [this](std::shared_ptr<kit::Document>, bool, std::optional<fnd::Error> error) {
                                      if (error && !error->isUserCancelled()) presentError(*error);
                                  });
}

// ---- untitled documents ------------------------------------------------------------------

fnd::Result<std::shared_ptr<kit::Document>> ZDDocumentController::makeUntitledDocumentOfType(const std::string& given) {
    // This one type name is translated to the native drawing type; other names are used as given.
    const std::string type = given == "ZorvDravel Format" ? std::string(fnd::TypeDravel) : given;
    auto doc = std::make_shared<ZDDravelDocument>();
    doc->setFileType(type);
    // Only drawing types start from the default template. Stencils, templates and styles skip this
    // and start from the default contents below.
    if (isDrawingType(type)) {
        // Without a provider the path is empty and the document is made without a template.
        const std::string templatePath = gDefaultTemplate ? gDefaultTemplate() : std::string();
        if (!templatePath.empty()) {
            auto read = doc->readFromURL(templatePath, fnd::TypeDravel);
            // The template is read as a native drawing whatever was asked for, so the requested
            // type is set again afterwards.
            doc->setFileType(type);
            // Neither the default nor the fallback template is there: the user chooses one.
            if (!read && read.error().code == fnd::FileReadNoSuchFileError) {
                DravelAppDelegate* app = DravelAppDelegate::sharedController();
                // The picker is shown only when the missing file is one of the application's own
                // two templates. The error is returned in either case, so no document is made;
                // other read errors carry on with default contents.
                if (app && (templatePath == app->fallbackTemplateURL() || templatePath == app->defaultTemplateURL()))
                    showTemplatePicker();
                return read.error();
            }
        }
    }
    doc->makeDefaultContentsIfEmpty();
    // Made now, by this program: not the template's creator and dates.
    if (isDrawingType(type)) doc->setDefaultCreationInfo();
    // New documents are zipped single files.
    doc->setPreferredFileType(NativeFileTypeZippedSingleFile, nullptr);
    doc->setSaveCompressed(false, nullptr);
    return std::static_pointer_cast<kit::Document>(doc);
}

void ZDDocumentController::newDocumentFromTemplate(const std::string& templatePath) {
    if (templatePath.empty()) {
        // No template named means an ordinary new document, which takes the default template
        // through makeUntitledDocumentOfType.
        newDocument(nullptr);
        return;
    }
    auto doc = std::make_shared<ZDDravelDocument>();
    doc->setFileType(fnd::TypeDravel);
    auto read = doc->readFromURL(templatePath, fnd::TypeDravel);
    if (!read) {
        // Either code means the template is gone: that is logged and an ordinary new document
        // takes its place. Any other error is shown to the user and nothing is made.
        if (read.error().code == fnd::FileReadNoSuchFileError || read.error().code == fnd::FileNoSuchFileError) {
            fnd::logf("Unable to load template from %s", templatePath.c_str());
            newDocument(nullptr);
        } else {
            presentError(read.error());
        }
        return;
    }
    doc->setPreferredFileType(NativeFileTypeZippedSingleFile, nullptr);
    doc->setSaveCompressed(false, nullptr);
    // Called once here with false, before the document has windows, and again with true after they
    // are shown and the outlines expanded.
    useTemplateAsOutlineStyle(*doc, templatePath, false);
    doc->setDefaultCreationInfo();
    const auto templateType = fnd::typeForFile(templatePath, true);
    addDocument(doc);
    cascadeFromTemplateFrame(*doc);
    // ok() comes first because the type may not have been found; such a template is treated as a
    // plain drawing. A stencil used as a template must be open for editing before its windows are
    // made, or its window would not show.
    if (templateType.ok() && (fnd::typeConformsTo(*templateType, fnd::TypeStencil) ||
                              fnd::typeConformsTo(*templateType, fnd::TypeStencilPackage))) {
        doc->setShouldEditPalette(true);
        doc->setReadOnly(false);
    }
    doc->makeWindowControllers();
    doc->showWindows();
    ZDDocumentController::expandCanvasOutlines(*doc);
    useTemplateAsOutlineStyle(*doc, templatePath, true);
    // The new drawing exports in the native drawing format, whatever the
    // template last exported as.
    doc->exportSettings()->setFileFormat(ZDExportSettings().fileFormat());
    // The template's translations are its own: the new drawing does not carry them.
    doc->portfolio()->clearLocalizations();
}

// ---- new resource documents -----------------------------------------------------------------

namespace {

// The last steps shared by new stencils, templates and styles. Callers set the file type and
// setShouldEditPalette first, since the windows are made and shown here.
void showNew(ZDDocumentController& controller, const std::shared_ptr<ZDAbstractDocument>& doc) {
    controller.addDocument(doc);
    doc->setPreferredFileType(NativeFileTypeZippedSingleFile, nullptr);
    doc->makeWindowControllers();
    doc->showWindows();
    ZDDocumentController::expandCanvasOutlines(*doc);
}

std::string starterFile(const char* name, const char* extension) {
    // Empty when there is no main bundle. Callers take an empty path to mean that they should
    // start from an empty document.
    auto bundle = fnd::Bundle::mainBundle();
    return bundle ? bundle->pathForResource(name, extension) : std::string();
}

}  // namespace

void ZDDocumentController::copyAndEditPalette(const std::string& stencilPath) {
    auto doc = std::make_shared<ZDDravelDocument>();
    doc->setFileType(fnd::TypeStencil);
    if (!stencilPath.empty()) {
        auto type = fnd::typeForFile(stencilPath, true);
        // A failure to find the type is turned into a status, so that the one test below reports
        // it and a failed read alike.
        auto read = type.ok() ? doc->readFromURL(stencilPath, *type) : fnd::Status(type.error());
        if (!read) {
            presentError(read.error());
            return;
        }
        // Reading took on the source's state, so the copy is made a writable stencil again.
        // Clearing the file URL cuts its tie to the source, which a save must not overwrite.
        doc->setFileType(fnd::TypeStencil);
        doc->setReadOnly(false);
        doc->setFileURL("");
    }
    // Open for editing, so the stencil's window shows.
    doc->setShouldEditPalette(true);
    showNew(*this, doc);
}

// Without the starter file the path is empty, and the new stencil is an empty one.
void ZDDocumentController::newPalette(kit::Object*) { copyAndEditPalette(starterFile("StencilTemplate", "dvstencil")); }

static void newTemplateOfType(ZDDocumentController& controller, const char* type, const char* starter) {
    auto doc = std::make_shared<ZDDravelDocument>();
    doc->setFileType(type);
    // Both starters are template files and are read as templates, including the one for diagram
    // styles.
    const std::string path = starterFile(starter, "dvtemplate");
    // A missing starter file leaves an empty document of the type.
    if (!path.empty()) {
        (void)doc->readFromURL(path, fnd::TypeTemplate);
        doc->setDefaultCreationInfo();
    }
    // Set again after the read: a new diagram style is read as TypeTemplate but has to end as
    // TypeDiagramStyle.
    doc->setFileType(type);
    doc->setShouldEditPalette(true);
    showNew(controller, doc);
}

void ZDDocumentController::newTemplate(kit::Object*) { newTemplateOfType(*this, fnd::TypeTemplate, "NewTemplate"); }
void ZDDocumentController::newDiagramStyle(kit::Object*) {
    newTemplateOfType(*this, fnd::TypeDiagramStyle, "DiagramStyleTemplate");
}

// ---- the front document ---------------------------------------------------------------------

ZDAbstractDocument* ZDDocumentController::topmostDocument() const {
    if (!kit::Application::exists()) return nullptr;
    const auto order = kit::Application::shared().orderedWindows();
    // Any real position is below this start value, so the first window found is accepted. The
    // order runs from front to back: with documents at positions 2 and 0, the one at 0 wins.
    long best = 100000;
    ZDAbstractDocument* found = nullptr;
    for (const auto& d : documents()) {
        auto* doc = dynamic_cast<ZDAbstractDocument*>(d.get());
        if (!doc || doc->windowControllers().empty()) continue;
        // A document is ranked by the window of its first controller; its further windows are not
        // looked at.
        auto& controller = *doc->windowControllers().front();
        if (!controller.isWindowLoaded()) continue;
        kit::Window* w = controller.window();
        auto it = std::find(order.begin(), order.end(), w);
        // Windows missing from the order are passed over, so the answer is null when no document
        // has a listed window. frontDravelWindowController, in contrast, falls back on the first
        // controller.
        if (it == order.end()) continue;
        long position = it - order.begin();
        if (position < best) {
            best = position;
            found = doc;
        }
    }
    return found;
}

// ---- commands ---------------------------------------------------------------------------

void ZDDocumentController::moveTopDocumentToTrash(kit::Object*) {
    ZDAbstractDocument* doc = topmostDocument();
    // A document that was never saved has no file to move, so the command does nothing.
    if (!doc || doc->fileURL().empty()) return;
    auto alert = std::make_shared<kit::Alert>();
    alert->setMessageText(fill(fnd::localizedString("Close \"%@\" and move it to the trash?"), doc->displayName()));
    alert->addButtonWithTitle(fnd::localizedString("Move to Trash"));
    alert->addButtonWithTitle(fnd::localizedString("Cancel"));
    // The sheet is answered later, and the document may be closed by then. The weak pointer lets
    // the handler notice that, while the captured alert stays alive until the handler is done.
    std::weak_ptr<kit::Document> weak = doc->shared_from_this();
    alert->beginSheetModalForWindow(doc->windowForSheet(), [this, weak, alert](kit::ModalResponse response) {
        auto held = weak.lock();
        if (!held || response != kit::AlertFirstButtonReturn) return;
        auto moved = kit::Workspace::shared().recycleURLs({held->fileURL()});
        // Closed only after the file has been moved. If the move fails, the document stays open
        // and the error is shown.
        if (moved) held->close();
        else presentError(moved.error());
    });
}

const kit::ActionTable& ZDDocumentController::actionTable() const {
    // Built on the first call and kept. The names must match the selectors used by the menus and
    // by validateUserInterfaceItem, colon included; the base table is passed in so that inherited
    // commands still resolve.
    static const kit::ActionTable table = kit::ActionTable::of<ZDDocumentController>(
        kit::DocumentController::actionTable(),
        {{"changeDocumentFormat:", &ZDDocumentController::changeDocumentFormat},
         {"openDocument:", &ZDDocumentController::openDocument},
         {"openFolder:", &ZDDocumentController::openFolder},
         {"newPalette:", &ZDDocumentController::newPalette},
         {"newTemplate:", &ZDDocumentController::newTemplate},
         {"newDiagramStyle:", &ZDDocumentController::newDiagramStyle},
         {"moveTopDocumentToTrash:", &ZDDocumentController::moveTopDocumentToTrash},
         {"upgradeDocumentFormat:", &ZDDocumentController::upgradeDocumentFormat}});
    return table;
}

bool ZDDocumentController::validateUserInterfaceItem(const kit::UserInterfaceItem& item) {
    static const kit::Selector trash("moveTopDocumentToTrash:"), format("changeDocumentFormat:");
    if (item.action() == trash) {
        ZDAbstractDocument* doc = topmostDocument();
        // The same condition that moveTopDocumentToTrash tests, so the item is enabled just when
        // the command would act.
        return doc && !doc->fileURL().empty();
    }
    if (item.action() == kit::Selector("upgradeDocumentFormat:")) return validateUpgradeItem(item);
    if (item.action() == format) {
        ZDAbstractDocument* doc = topmostDocument();
        if (!doc) return false;
        const long tag = item.tag();
        const long current = doc->documentFormatForPreferredFileType();
        // Menu items: the check mark, and the legacy formats shown only while current.
        if (auto* menuItem = const_cast<kit::MenuItem*>(dynamic_cast<const kit::MenuItem*>(&item))) {
            // With format 1 current, item 1 is checked and visible, items 0 and 2 are hidden, and
            // items 3 and 4 are left visible without a check mark.
            menuItem->setState(tag == current ? kit::ControlState::On : kit::ControlState::Off);
            if (tag >= 0 && tag <= 2) menuItem->setHidden(tag != current);
        }
        // Repeats the range test because items that are not menu items get here too and cannot be
        // hidden. Formats 0 to 2 are enabled only while current, 3 and 4 whenever there is a
        // document, and any other tag is disabled.
        if (tag >= 0 && tag <= 2) return tag == current;
        return tag == 3 || tag == 4;
    }
    return kit::DocumentController::validateUserInterfaceItem(item);
}
