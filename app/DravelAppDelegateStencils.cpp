// The application controller's stencils and resource metadata: the stencil
// display mode and where stencils show, one floating stencil, storing a
// downloaded stencil, the metadata (subject and description) of resources,
// the stencil documents the automation module asks for, and the redisplay
// of every canvas and the clean-up when another window of a document
// becomes key.

#include <filesystem>
#include <set>

#include "DravelShapes/layout/OutlineStyler.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "ZorvBase/ZBAssertions.h"
#include "ZorvFoundation/ZFFileTypes.h"
#include "ZorvFoundation/ZFPreference.h"
#include "ZorvLibrary/ZLLibrary.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDAbstractDocument.h"
#include "app/ZDDocumentController.h"
#include "app/ZDDravelDocument.h"
#include "canvas/GraphicView.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "kit/WindowController.h"
#include "stencils/ZDKessavaleView.h"

namespace fs = std::filesystem;

namespace {

fnd::Error fileError(int code, const std::string& message) {
    return fnd::Error(fnd::PlatformErrorDomain, code, message);
}

void present(const fnd::Error& error) { kit::DocumentController::shared().presentError(error); }

// The name itself when free, else "name 2.ext", "name 3.ext" ...; nothing is created.
fs::path uniquePath(const fs::path& wanted) {
    // With the error_code form a path that can't be checked counts as free; the trouble then shows
    // up when the caller writes there.
    std::error_code ec;
    if (!fs::exists(wanted, ec)) return wanted;
    // The number goes between stem and extension: if "Box.stencil" and "Box 2.stencil" exist, the
    // result is "Box 3.stencil". The count starts at 2 because the plain name stands for the
    // first.
    const std::string stem = wanted.stem().string(), ext = wanted.extension().string();
    for (int n = 2;; ++n) {
        fs::path candidate = wanted.parent_path() / (stem + " " + std::to_string(n) + ext);
        if (!fs::exists(candidate, ec)) return candidate;
    }
}

// The open application document of that file, or null.
ZDAbstractDocument* openDocumentAt(const std::string& path) {
    std::error_code ec;
    for (const auto& d : kit::DocumentController::shared().documents()) {
        auto* doc = dynamic_cast<ZDAbstractDocument*>(d.get());
        // fs::equivalent compares the files and not the spelling of the paths, so a document
        // opened through a symbolic link is found as well. Untitled documents have no file and are
        // passed over; a failed comparison counts as no match.
        if (doc && !doc->fileURL().empty() && fs::equivalent(doc->fileURL(), path, ec)) return doc;
    }
    return nullptr;
}

// Reads a document for use in the background: nothing here adds it to the document controller or
// opens a window. On failure the result is null and the reason goes to error, which may itself be
// null when the caller doesn't want it.
std::shared_ptr<ZDDravelDocument> readDocument(const std::string& path, fnd::Error* error) {
    const std::string type = ZFUTIForFileURLPreferringNative(path);
    if (type.empty()) {
        if (error) *error = fileError(fnd::FileReadUnknownError, fnd::localizedString("The file is not a ZorvDravel document."));
        return nullptr;
    }
    auto doc = std::make_shared<ZDDravelDocument>();
    doc->setFileType(type);
    auto read = doc->readFromURL(path, type);
    if (!read) {
        if (error) *error = read.error();
        return nullptr;
    }
    // Set only after a successful read, so a document that carries this address also has the
    // file's contents.
    doc->setFileURL(path);
    return doc;
}

void setSubjectAndDescription(ZDPortfolio& portfolio, const fnd::Value& metadata, fnd::UndoManager* um) {
    // Works on a copy of the existing dictionary, so the other user data survives; data that isn't
    // a dictionary gives way to an empty one.
    fnd::Value data = portfolio.userData().isDictionary() ? portfolio.userData() : fnd::Value(fnd::Dictionary{});
    for (const char* key : {"kMDItemSubject", "kMDItemDescription"}) {
        const fnd::Value& value = metadata[key];
        // A null value removes the key instead of storing null, which is how a subject or
        // description is cleared.
        if (value.isNull()) data.remove(key);
        else data.set(key, value);
    }
    // Both keys are written back in one call, with the undo manager of the document being edited.
    portfolio.setUserData(std::move(data), um);
}

}  // namespace

// ---- the stencil display mode ---------------------------------------------------------------

void DravelAppDelegate::changeStencilDisplayPreference(kit::Object* sender) {
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    // The mode is the tag of the chosen menu item, so a sender that isn't a menu item changes
    // nothing.
    if (!item) return;
    const long mode = item->tag();
    ZDInspectorRegistry* registry = inspectorRegistryForWindow(nullptr);
    // Must be read before the preference is written, because writing it can already open the
    // browser; read afterwards, this couldn't tell a browser that was open from one just shown.
    const bool browserWasOpen = registry && registry->isMainStencilWindowOpen();
    defaults_->setInteger(StencilBrowserDisplayPreference, mode);
    // For the two sidebar modes the floating browser is only closed; the stencils appear there
    // when showStencils next runs.
    if (mode == 2 || mode == 3) {
        if (registry) registry->closeStencilBrowserWindow();
    } else if (mode == 0 || mode == 1) {
        // The inspectors follow the preference too and show the floating
        // browser they kept for the floating mode: shown by this change, it
        // stays (toggled it would close again, and the first press of
        // Stencils would only bring back what the change should have shown).
        if (mode == 1 && !browserWasOpen && registry && registry->isMainStencilWindowOpen()) return;
        showStencils(sender);
    }
}

void DravelAppDelegate::showStencils(kit::Object*) {
    // A document shown in several windows shows the stencils in the window
    // the user pressed Stencils in, not in the document's first one.
    kit::Document* doc = kit::DocumentController::shared().currentDocument();
    // The main window's controller is taken only if it shows the current document. Otherwise the
    // document's first window is used, so the command still works when another kind of window is
    // in front.
    DravelWindowController* controller = nullptr;
    if (doc && kit::Application::exists())
        if (kit::Window* main = kit::Application::shared().mainWindow())
            if (auto* dwc = dynamic_cast<DravelWindowController*>(main->windowController()); dwc && dwc->document() == doc)
                controller = dwc;
    if (doc && !controller && !doc->windowControllers().empty())
        controller = dynamic_cast<DravelWindowController*>(doc->windowControllers().front().get());
    if (!controller) {
        // Reached when there is no current document, or when it has no window of the expected
        // kind.
        NOTREACHED();
        return;
    }
    switch (stencilDisplayPreference()) {
    case 0: controller->toggleStencilWindows(true); break;
    case 1: controller->toggleStencilWindows(false); break;
    // Needs the inspectors embedded in the window; where they aren't, the stencils are toggled as
    // in mode 1, so the command still has an effect.
    case 2: {
        ZDInspectorRegistry* registry = inspectorRegistryForWindow(nullptr);
        if (registry && registry->hasEmbeddedInspectors()) controller->showStencilsInInspectorSidebar();
        else controller->toggleStencilWindows(false);
        break;
    }
    case 3:
        // The stencils in the canvas sidebar; pressed again, the window goes
        // back to the list they replaced.
        controller->showStencilsInOutlineSidebar();
        break;
    // An unknown stored mode shows nothing and leaves the preference as it is.
    default: break;
    }
}

void DravelAppDelegate::showIndividualStencil(const std::string& url, draw::Point point) {
    if (ZDInspectorRegistry* registry = inspectorRegistryForWindow(nullptr))
        registry->addFloatingStencil(url, point, false, true);
}

// ---- downloaded stencils ----------------------------------------------------------------------

fnd::Result<std::string> DravelAppDelegate::didDownloadStencil(const ZLFileWrapper& file) {
    // Staged in a folder of its own: nothing of the user's is replaced.
    auto staged = ZDKessavaleView::storeDownload(file);
    // Nothing has been copied into the stencils folder at this point, so the error can be passed
    // on as it is.
    if (!staged.ok()) return staged.error();
    const fs::path stagedPath(staged.value());
    const fs::path folder = stencilsURL();
    std::error_code ec;
    // A failure isn't reported here: without the folder the copy below fails too, and that error
    // reaches the caller.
    fs::create_directories(folder, ec);
    const fs::path destination = uniquePath(folder / stagedPath.filename());
    // Drops what creating the folder may have left, so that the failure recorded below is that of
    // the copy alone.
    ec.clear();
    // Never over a file that came in meanwhile (the copy fails instead).
    fs::copy(stagedPath, destination, fs::copy_options::recursive, ec);
    // The message is saved now because remove_all below reuses ec and would overwrite the result
    // of the copy.
    const std::string failure = ec ? ec.message() : std::string();
    // Removes the staging folder whether or not the copy worked. It deletes the whole parent of
    // the staged file, so storeDownload must go on giving each download a folder of its own.
    fs::remove_all(stagedPath.parent_path(), ec);
    if (!failure.empty())
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError,
                          fnd::localizedString("The stencil could not be copied into your stencils folder."), failure);
    // The folders are updated before the reveal, so the browser can know the new file when asked
    // to select it.
    resourceFoldersChanged();
    // Uses the member and not the accessor: a download doesn't create or load a browser the user
    // hasn't opened.
    if (resourceBrowser_ && resourceBrowser_->isWindowLoaded()) resourceBrowser_->revealItemWithFileURL(destination.string());
    // This is the final path, whose name may have gained a number; callers should use it rather
    // than the name they downloaded.
    return destination.string();
}

// ---- the upload preview ------------------------------------------------------------------

draw::Image::Ptr DravelAppDelegate::previewImageForUploadAtURL(const std::string& url) {
    fnd::Error error;
    auto doc = readDocument(url, &error);
    if (!doc) {
        present(error);
        return nullptr;
    }
    const auto& models = doc->portfolio()->models();
    if (models.empty()) return nullptr;
    // Only the first canvas is previewed. It belongs to doc, which has to stay alive until the
    // image has been drawn.
    ZDModel& canvas = *models.front();
    // A copy of the list, so that leaving graphics out below doesn't touch the canvas.
    std::vector<std::shared_ptr<Graphic>> graphics(canvas.graphics().begin(), canvas.graphics().end());
    auto boundsOf = [](const std::vector<std::shared_ptr<Graphic>>& list) {
        // Adds a margin of 8 on each side: bounds at (10, 10) of 100 by 50 become (2, 2) and 116
        // by 66.
        const draw::Rect b = ZDModel::integralDrawingBoundsForGraphics(list);
        return draw::Rect{b.origin.x - 8, b.origin.y - 8, b.size.width + 16, b.size.height + 16};
    };
    draw::Rect bounds = boundsOf(graphics);
    // A large stencil shows its top-left corner (all of it when nothing lies there).
    constexpr double Largest = 780;
    // The margin counts towards the limit: a drawing 770 wide is 786 with it and is therefore cut
    // down.
    if (bounds.size.width > Largest || bounds.size.height > Largest) {
        std::set<Graphic*> inside;
        // The area is measured from the canvas origin, not from the corner of the drawing, so a
        // large drawing that lies far from the origin may have nothing in it.
        canvas.addGraphicsInRect({0, 0, Largest, Largest}, ZDRectOptionEnclosed, inside);
        if (!inside.empty()) {
            // Graphics outside the area are dropped whole and the rest keep their order; the
            // bounds are then taken again so the image fits what is left.
            std::erase_if(graphics, [&](const auto& g) { return !inside.count(g.get()); });
            bounds = boundsOf(graphics);
        }
    }
    // Keeps either side from falling below 1, so the renderer never gets an empty or negative
    // size.
    bounds.size.width = std::max(bounds.size.width, 1.0);
    bounds.size.height = std::max(bounds.size.height, 1.0);
    // The list is moved into the renderer and must not be used after this line.
    ZDGraphic2Image renderer(std::move(graphics), &canvas);
    renderer.setBackgroundGraphic(canvas.canvasBackgroundGraphic());
    renderer.setDrawBackground(true);
    renderer.setBounds(bounds);
    renderer.setThinnestPossibleLine(0.5);
    return renderer.image();
}

// ---- metadata of resources -----------------------------------------------------------------------

fnd::Value DravelAppDelegate::spotlightMetadataForResourceAtURL(const std::string& url) {
    // The data is read from the file even if the document is open, so edits not yet saved don't
    // show up in the result. A failed read is presented to the user and gives a null value.
    fnd::Error error;
    auto doc = readDocument(url, &error);
    if (!doc) {
        present(error);
        return {};
    }
    return doc->portfolio()->userData();
}

void DravelAppDelegate::updateSpotlightMetadata(const fnd::Value& metadata, const std::string& url) {
    // An open document is changed in memory and the file is left alone; writing the file as well
    // would put it out of step with the document the user is editing.
    if (ZDAbstractDocument* open = openDocumentAt(url)) {
        // An undoable edit of the open document, saved with it.
        setSubjectAndDescription(*open->portfolio(), metadata, open->undoManager());
        return;
    }
    fnd::Error error;
    auto doc = readDocument(url, &error);
    if (!doc) {
        present(error);
        return;
    }
    // For a file that isn't open, the document read here is changed and saved back to the same
    // place with the type it was read as.
    setSubjectAndDescription(*doc->portfolio(), metadata, doc->undoManager());
    doc->saveToURL(url, doc->fileType(), kit::SaveOperation::Save, [](std::optional<fnd::Error> e) {
        if (e) present(*e);
    });
}

void DravelAppDelegate::loadStencilDocument(const std::string& url, const StencilDocumentCompletion& completion) {
    // Without a receiver the file isn't read at all.
    if (!completion) return;
    if (ZFUTIForFileURLPreferringNative(url).empty()) {
        completion(nullptr, nullptr);
        return;
    }
    // Errors aren't presented here: the caller learns of a failure only by the two null arguments.
    // The completion runs once, before this method returns.
    auto doc = readDocument(url, nullptr);
    if (!doc) {
        completion(nullptr, nullptr);
        return;
    }
    completion(doc, doc->portfolio());
}

// ---- diagram styles ---------------------------------------------------------------------------

void DravelAppDelegate::applyTemplate(const std::string& templateURL, ZDModel* canvas) {
    if (!canvas) return;
    // May be null, in which case the style is still applied but no undo action is named.
    fnd::UndoManager* um = canvas->undoManager();
    OutlineStyler::setStyleDocumentAt(templateURL, {canvas}, um);
    if (um)
        um->setActionName(fnd::localizedString("Apply Diagram Style", "UndoStrings", nullptr, "Apply Diagram Style"));
}

// ---- canvases of every window -----------------------------------------------------------------

void DravelAppDelegate::redisplayAllDocumentGraphicViews() {
    // Covers every window of each application document, not just the front one, since the settings
    // toggled below affect drawing in all of them.
    for (const auto& d : kit::DocumentController::shared().documents()) {
        if (!dynamic_cast<ZDAbstractDocument*>(d.get())) continue;
        for (const auto& wc : d->windowControllers())
            if (auto* dwc = dynamic_cast<DravelWindowController*>(wc.get()))
                if (GraphicView* view = dwc->graphicView()) view->setNeedsDisplay(true);
    }
}

void DravelAppDelegate::toggleImageTileInterpolation(kit::Object*) {
    // The setting is shared by all image fills, so each open canvas has to be redrawn for the
    // change to show.
    ImageFill::toggleImageTileInterpolation();
    redisplayAllDocumentGraphicViews();
}

void DravelAppDelegate::toggleImageTileBorders(kit::Object*) {
    ImageFill::toggleImageTileBorders();
    redisplayAllDocumentGraphicViews();
}

void DravelAppDelegate::toggleImageTiling(kit::Object*) {
    auto preference = ZFPreference::preferenceForKey(ImageFill::disableImageTilingPreference());
    // Here the preference itself holds the state, so it is read and written back inverted.
    preference->setBoolValue(!preference->boolValue());
    redisplayAllDocumentGraphicViews();
}

void DravelAppDelegate::observeWindowNotifications() {
    // The token is kept with those of the preference observers. The block captures this, so the
    // observation must not outlast the delegate.
    preferenceTokens_.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
        kit::WindowDidBecomeKeyNotification, nullptr, [this](const fnd::Notification& n) {
            // The notification carries an untyped pointer; the cast holds only as long as whoever
            // posts it passes a kit::Window.
            if (n.object) windowDidBecomeKey(*const_cast<kit::Window*>(static_cast<const kit::Window*>(n.object)));
        }));
}

void DravelAppDelegate::windowDidBecomeKey(kit::Window& window) {
    auto* key = dynamic_cast<DravelWindowController*>(window.windowController());
    // Panels and other windows without a document controller becoming key leave the editing state
    // alone, so using an inspector doesn't end text editing in a canvas.
    if (!key || !key->document() || !kit::Application::exists()) return;
    for (kit::Window* other : kit::Application::shared().windows()) {
        if (!other || other == &window) continue;
        auto* controller = dynamic_cast<DravelWindowController*>(other->windowController());
        // Windows of other documents are skipped, so text being edited there goes on.
        if (!controller || controller->document() != key->document()) continue;
        GraphicView* view = controller->graphicView();
        if (!view) continue;
        // Text editing in another window of the same document ends there.
        if (view->editingGraphic()) view->endEditing();
        // Focus goes back to the canvas once editing has ended; a canvas that already has it is
        // left alone.
        if (other->firstResponder() != view) other->makeFirstResponder(view);
    }
}
