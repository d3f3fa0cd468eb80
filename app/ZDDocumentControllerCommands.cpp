// The document controller's commands on the front document (format change
// and upgrade), the window controller that application-level actions go
// to, the template chooser it falls back on, and what a new document takes
// over from its template.

#include <filesystem>

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvBase/ZBAssertions.h"
#include "ZorvUI/ZUIResourceBrowser.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDAbstractDocument.h"
#include "app/ZDDocumentController.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/FileTypes.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/OutlineView.h"
#include "sidebar/ZDCanvasController.h"
#include "kit/Window.h"
#include "kit/WindowController.h"
#include "kit/Workspace.h"

namespace fs = std::filesystem;

// ---- the window controller of application-level actions ----------------------------------

DravelWindowController* ZDDocumentController::mainWindowController() {
    ZDDocumentController* controller = sharedController();
    if (!controller) return nullptr;
    kit::Document* doc = controller->currentDocument();
    if (!doc) doc = controller->topmostDocument();
    if (!doc) return nullptr;
    // A document shown in several windows (View > New Window) is acted on in
    // the one the user is in: the main window, when it shows this document.
    if (kit::Window* main = kit::Application::shared().mainWindow())
        if (auto* dwc = dynamic_cast<DravelWindowController*>(main->windowController()); dwc && dwc->document() == doc)
            return dwc;
    for (const auto& wc : doc->windowControllers())
        if (auto* dwc = dynamic_cast<DravelWindowController*>(wc.get())) return dwc;
    return nullptr;
}

// ---- format change and upgrade ------------------------------------------------------------

fnd::Status ZDDocumentController::copyFileToTrash(const std::string& path) {
    // A copy goes to the Trash, so the file in the old format can be got
    // back from there; the file stays. The copy is made in the Trash's own
    // folder: on the same file system, the move into the Trash is a rename.
    auto failure = [](const std::error_code& cause) {
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError,
                          fnd::localizedString("The file could not be copied to the Trash."), cause.message());
    };
    std::error_code ec, ignored;
    const fs::path staging =
        fs::path(kit::Workspace::trashFolder()) / (".zorvdravel-staging-" + std::to_string(::getpid()));
    fs::remove_all(staging, ignored);
    fs::create_directories(staging, ec);
    if (ec) return failure(ec);
    const fs::path copy = staging / fs::path(path).filename();
    fs::copy(path, copy, fs::copy_options::recursive, ec);
    if (ec) {
        fs::remove_all(staging, ignored);
        return failure(ec);
    }
    auto moved = kit::Workspace::shared().recycleURLs({copy.string()});
    fs::remove_all(staging, ignored);
    if (!moved) return moved.error();
    return fnd::Status();
}

void ZDDocumentController::changeDocumentFormat(kit::Object* sender) {
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    if (!item) return;
    changeDocumentFormatOfDocument(topmostDocument(), item->tag());
}

void ZDDocumentController::changeDocumentFormatOfDocument(ZDAbstractDocument* doc, long tag) {
    if (!doc || doc->readOnly() || tag == doc->documentFormatForPreferredFileType()) return;
    std::weak_ptr<kit::Document> weak = doc->shared_from_this();
    std::optional<fnd::Error> error;
    // A file deleted from disk meanwhile has no old format to keep: the
    // change goes on, and the next save writes the new format where it was.
    std::error_code ec;
    const bool onDisk =
        !doc->fileURL().empty() && fs::symlink_status(doc->fileURL(), ec).type() != fs::file_type::not_found;
    if (onDisk)
        if (auto copied = copyFileToTrash(doc->fileURL()); !copied) error = copied.error();
    // The change itself always happens in a later turn of the main run loop.
    kit::performLater([this, weak, tag, error] {
        auto held = weak.lock();
        auto* target = dynamic_cast<ZDAbstractDocument*>(held.get());
        if (!target) return;
        if (error) {
            presentError(*error);
            return;
        }
        if (tag < 0 || tag > 4 || tag == target->documentFormatForPreferredFileType()) return;
        // Both settings in one step, so one undo restores both.
        fnd::UndoManager* um = target->undoManager();
        if (um) um->beginUndoGrouping();
        target->setDocumentFormat(static_cast<int>(tag), um);
        if (um) {
            um->endUndoGrouping();
            um->setActionName(fnd::localizedString("Change File Format", "UndoStrings"));
        }
    });
}

void ZDDocumentController::upgradeDocumentFormat(kit::Object*) {
    ZDAbstractDocument* doc = topmostDocument();
    if (!doc) return;
    // The upgrade asks first: files in the current format cannot be read by
    // older versions of the program.
    kit::Alert alert;
    alert.setMessageText(fnd::localizedString("Upgrade this document to the current file format?"));
    alert.setInformativeText(fnd::localizedString(
        "The document is then saved as one zipped file. Versions of ZorvDravel before this one cannot open it."));
    alert.addButtonWithTitle(fnd::localizedString("Upgrade"));
    alert.addButtonWithTitle(fnd::localizedString("Cancel"));
    if (alert.runModal() != kit::AlertFirstButtonReturn) return;
    doc->setDocumentFormat(3, doc->undoManager());
    if (fnd::UndoManager* um = doc->undoManager()) um->setActionName(fnd::localizedString("Upgrade Document Format", "UndoStrings"));
}

bool ZDDocumentController::validateUpgradeItem(const kit::UserInterfaceItem& item) {
    ZDAbstractDocument* doc = topmostDocument();
    auto* menuItem = const_cast<kit::MenuItem*>(dynamic_cast<const kit::MenuItem*>(&item));
    if (!doc) return false;
    const int current = doc->documentFormatForPreferredFileType();
    const bool upgradable = current == 0 || current == 1;
    if (menuItem) menuItem->setHidden(!upgradable);
    return upgradable;
}

// ---- the template chooser -----------------------------------------------------------------

void ZDDocumentController::showTemplatePicker() {
    if (!templatePicker_)
        if (DravelAppDelegate* app = DravelAppDelegate::sharedController()) templatePicker_ = &app->templateChooser();
    if (!templatePicker_) return;
    templatePicker_->showWindow();
    templatePicker_->window().orderFront();
    templatePicker_->window().makeKeyWindow();
}

// ---- what a document takes over from its template -----------------------------------------

void ZDDocumentController::useTemplateAsOutlineStyle(ZDAbstractDocument& doc, const std::string& templatePath,
                                                     bool onlyNamedStyles) {
    if (!doc.portfolio()) return;
    for (const auto& model : doc.portfolio()->models())
        if (!onlyNamedStyles || !model->outlineStyleName().empty()) model->setOutlineStyleURL(templatePath, nullptr);
}

void ZDDocumentController::cascadeFromTemplateFrame(ZDAbstractDocument& doc) {
    fnd::Value info = doc.windowInfo();
    if (!info.isDictionary() || !info.contains("Frame")) return;
    info.set("CascadeFrame", fnd::Value(true));
    doc.setWindowInfo(std::move(info));
}

void ZDDocumentController::expandCanvasOutlines(ZDAbstractDocument& doc) {
    for (const auto& wc : doc.windowControllers()) {
        auto* controller = dynamic_cast<DravelWindowController*>(wc.get());
        ZDCanvasController* canvases = controller ? controller->canvasController() : nullptr;
        kit::OutlineView* outline = canvases ? canvases->canvasOutlineView() : nullptr;
        if (!outline) continue;
        for (kit::OutlineItem item : outline->childrenOfItem(nullptr)) outline->expandItem(item, true);
    }
}

// ---- outline templates ------------------------------------------------------------------------

bool ZDDocumentController::openOutlineTemplate(const std::string&, fnd::Error*) {
    ZB_PORTING_NOTICE("outline templates of earlier versions are not read");
    return false;
}
