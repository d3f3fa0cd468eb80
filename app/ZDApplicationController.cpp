#include "app/ZDApplicationController.h"

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ZDApplicationServices.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDAbstractDocument.h"
#include "control.subproj/core/DravelViewModel.h"
#include "DravelShapes/ZDSelection.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/core/ZDWindowDocumentAdapter.h"
#include "app/ZDDocumentController.h"
#include "app/ZDObscureText.h"
#include "app/ZDPaletteEditorWindowController.h"
#include "app/ZDStencilStyleWidget.h"
#include "foundation/Log.h"
#include "gadgets.subproj/ZDStyleTool.h"
#include "foundation/UserDefaults.h"
#include "kit/Document.h"
#include "kit/Pasteboard.h"
#include "kit/WindowController.h"
#include "inspectors.subproj/ZDStyleWidgetController.h"
#include "stencils/ZDStencilResources.h"
#include "sidebar/ZDOutlineStyleMenu.h"
#include "stencils/ZDIAllStencils.h"
#include "stencils/ZDIStencilPresenter.h"
#include "stencils/ZDStencilDetailView.h"
#include "stencils/ZDStencilScriptActions.h"

namespace {

// The program's controller: the rules of DravelAppDelegate answered by the
// document controller, the pasteboards and the windows.
class ApplicationController : public DravelAppDelegate {
public:
    ApplicationController() {
        kit::DocumentController::setShared(std::make_unique<ZDDocumentController>());
        ZDDocumentController::setDefaultTemplateProvider(
            [this] { return defaultTemplateWithFallbackIfMissing(true); });
        // The document window and what it asks of the documents.
        DravelWindowController::registerStoryboardController();
        ZDPaletteEditorWindowController::registerStoryboardController();
        // Canvases that name their outline style find it among the installed templates.
        ZDAbstractDocument::setTemplateFinder([this](const std::string& title) { return templateWithTitle(title); });
        // Import plug-ins find templates through the resource manager.
        ZDApplicationServices::shared().templateWithTitle = [this](const std::string& title) {
            return templateWithTitle(title);
        };
        ZDApplicationServices::shared().templatePaths = [this] {
            std::vector<std::string> paths;
            for (const auto& group : resourceManager().groupsForResourceType(ZUIResourceTypeTemplate))
                paths.insert(paths.end(), group.urls.begin(), group.urls.end());
            return paths;
        };
        ZDApplicationServices::shared().stencilPaths = [this] {
            std::vector<std::string> paths;
            for (const auto& group : resourceManager().groupsForResourceType(ZUIResourceTypeStencil))
                paths.insert(paths.end(), group.urls.begin(), group.urls.end());
            return paths;
        };
        ZDApplicationServices::shared().stencilLoader = [](const Stencil& stencil, const Stencil::Completion& done) {
            DravelAppDelegate::loadStencilDocument(stencil.url(), done);
        };
        ZDApplicationServices::shared().buildStyleMenu = [this](kit::Menu& menu, kit::Responder* target,
                                                                const kit::Selector& action) {
            ZDBuildOutlineStyleMenu(menu, target, action, resourceManager().groupsForResourceType(ZUIResourceTypeTemplate));
        };
        installWindowDocumentAdapter<ZDAbstractDocument>();
        // Shape files are read by the model's loadable shapes.
        DravelAppDelegate::setShapeFileLoader([](const std::string& path) { return LoadableShape::loadShapeFile(path).ok(); });
        // Feedback copies of documents are obscured in place on request.
        DravelWindowController::setObscureCopyHandler(&ZDObscureDocumentAtPath);
        // The Stencils button's tool tip follows where stencils show.
        DravelWindowController::setStencilDisplayPreferenceSource([this] { return stencilDisplayPreference(); });
        // The diagram style chooser lists the application's templates and applies through it.
        DravelWindowController::setResourceManagerSource([this] { return &resourceManager(); });
        // The stencils share the application's resource manager (its folders, linked folders and watchers).
        ZDStencilResources::setResourceManagerSource([this] { return &resourceManager(); });
        // An alert's help button opens the page its anchor names.
        kit::Alert::setHelpAnchorHandler([this](const std::string& anchor) { showHelpAnchor(anchor); });
        DravelAppDelegate::setInspectableGraphicsProvider([] {
            DravelWindowController* controller = mainWindowController();
            return controller && controller->viewModel() ? controller->viewModel()->inspectableGraphics() : Graphics{};
        });
        DravelAppDelegate::setInspectableGraphicsReadOnlyProvider([] {
            DravelWindowController* controller = mainWindowController();
            return controller && controller->viewModel() && controller->viewModel()->isReadOnly();
        });
        // Visio stencils show in the stencil browser through the Visio import plug-in.
        ZDIStencilPresenter::setForeignStencilReader(&ZDAbstractDocument::stencilContentsRead);
        // Shapes selected in a stencil browser show their styles in the Styles panel while it is open.
        ZDIAllStencils::setStyleWidgetUpdater([](const std::vector<std::shared_ptr<Graphic>>& graphics, kit::Window*) {
            ZDStyleWidgetController& widget = ZDStyleWidgetController::shared();
            if (widget.isShowing() && !graphics.empty()) widget.setGraphics(graphics);
        });
        // Browsers set up as inspectors show their own style widget.
        ZDStencilStyleWidget::install();
        // A double click on a palette's shape styles the front document's selection.
        ZDStencilDetailView::setStyleTargetProvider([] {
            ZDStencilDetailView::StyleTarget target;
            kit::Document* document = kit::DocumentController::shared().currentDocument();
            if (!document || document->windowControllers().empty()) return target;
            auto* controller = dynamic_cast<DravelWindowController*>(document->windowControllers().front().get());
            if (!controller || !controller->viewModel() || !controller->viewModel()->currentSelection()) return target;
            target.graphics = controller->viewModel()->currentSelection()->orderedSelectedGraphics();
            target.undoManager = document->undoManager();
            return target;
        });
        // A click on a palette's shape offers it to the front document's
        // window: while its current tool is the style brush, the brush picks
        // up the shape's style.
        ZDStencilDetailView::setShapeClickHandler([](const Graphic& shape, const kit::Event&) {
            kit::Document* document = kit::DocumentController::shared().currentDocument();
            if (!document || document->windowControllers().empty()) return false;
            auto* controller = dynamic_cast<DravelWindowController*>(document->windowControllers().front().get());
            return controller && ZDStyleTool::pickUpFromStencilShape(shape, *controller);
        });
        // Stencils downloaded in a stencil browser are stored by the application.
        ZDIAllStencils::setDownloadedStencilStore([this](const ZLFileWrapper& file) { return didDownloadStencil(file); });
        // Stencils keep their script approvals in the script approval store;
        // a palette's actions act in the main document window.
        ZDStencilScriptApprovalStore::setShared(&ZDScriptApprovalStencilStore::shared());
        ZDStencilScriptActions::setFrontWindowProvider([] {
            DravelWindowController* controller = mainWindowController();
            return ZDStencilScriptActions::FrontWindow{controller,
                                                       controller ? controller->scriptingEnvironment() : nullptr};
        });
    }

    // The document window the user is in, else the first of the front document.
    static DravelWindowController* mainWindowController() { return ZDDocumentController::mainWindowController(); }
    ~ApplicationController() override {
        ZDDocumentController::setDefaultTemplateProvider(nullptr);
        ZDAbstractDocument::setTemplateFinder(nullptr);
        ZDApplicationServices::shared() = {};
        DravelAppDelegate::setInspectableGraphicsProvider(nullptr);
        DravelAppDelegate::setInspectableGraphicsReadOnlyProvider(nullptr);
        ZDStencilScriptActions::setFrontWindowProvider(nullptr);
        ZDStencilScriptApprovalStore::setShared(nullptr);
        ZDStencilResources::setResourceManagerSource(nullptr);
        ZDStencilStyleWidget::uninstall();
        ZDIAllStencils::setDownloadedStencilStore(nullptr);
        ZDStencilDetailView::setStyleTargetProvider(nullptr);
        ZDStencilDetailView::setShapeClickHandler(nullptr);
    }

    void applicationOpenFiles(kit::Application&, const std::vector<std::string>& paths) override {
        for (const auto& path : paths)
            documents().openDocumentWithContentsOfURL(
                path, true, [](std::shared_ptr<kit::Document>, bool, std::optional<fnd::Error> error) {
                    if (error && !error->isUserCancelled()) kit::DocumentController::shared().presentError(*error);
                });
    }

    // Launch: autosaving starts, saves cut short are put back, and what a
    // crash or a kill left in the autosave folder is opened again (edited,
    // so closing it asks whether to save) before the untitled-document rule.
    void applicationDidFinishRestoringWindows(kit::Application& app) override {
        documents().setAutosavingDelay(autosavingDelayFromDefaults(defaults()));
        for (const auto& path : documents().recentDocumentURLs()) kit::Document::recoverInterruptedSave(path);
        documents().reopenAutosavedDocuments(true);
        DravelAppDelegate::applicationDidFinishRestoringWindows(app);
    }

    // A desktop program without windows has no menu bar to use: it ends with
    // its last window, unless a document (a stencil open without a window) is still open.
    bool applicationShouldTerminateAfterLastWindowClosed(kit::Application&) override {
        return documents().documents().empty();
    }

    // A normal quit: every edited document was asked about; what is left is
    // unedited (perhaps edited and undone), so its autosaved copy is no
    // unsaved work to offer at the next launch.
    void applicationWillTerminate(kit::Application& app) override {
        for (const auto& doc : documents().documents()) doc->removeAutosavedContents();
        DravelAppDelegate::applicationWillTerminate(app);
    }

    kit::TerminateReply applicationShouldTerminate(kit::Application& app) override {
        // A text being edited is ended first: its typing is a change to ask about.
        for (const auto& doc : documents().documents())
            if (auto* drawing = dynamic_cast<ZDAbstractDocument*>(doc.get())) drawing->endEditingInEveryWindow();
        if (!documents().hasEditedDocuments()) return kit::TerminateReply::Now;
        documents().reviewUnsavedDocuments(
            [&app](bool shouldTerminate) { app.replyToApplicationShouldTerminate(shouldTerminate); });
        return kit::TerminateReply::Later;
    }

protected:
    void openDocumentForReference(const std::string& path,
                                  std::function<void(kit::Document*, std::optional<fnd::Error>)> completion) override {
        // Opened without windows: the completion marks the document (read-only)
        // before its first window is made, so that window starts in that mode.
        documents().openDocumentWithContentsOfURL(
            path, false, [completion](std::shared_ptr<kit::Document> document, bool, std::optional<fnd::Error> error) {
                completion(document.get(), error);
                if (!document) return;
                if (document->windowControllers().empty()) document->makeWindowControllers();
                document->showWindows();
            });
    }
    bool hasTopmostDocument() const override { return documents().topmostDocument() != nullptr; }
    void newDocumentFromTemplate(const std::string& path) override { documents().newDocumentFromTemplate(path); }

    void closeDocumentWindows() override {
        for (const auto& doc : documents().documents())
            for (const auto& wc : doc->windowControllers())
                if (auto* dwc = dynamic_cast<DravelWindowController*>(wc.get())) dwc->windowIsClosing();
    }

    void clearGraphicsPasteboards() override {
        for (kit::Pasteboard* board : {&kit::Pasteboard::withName(kit::PasteboardNameDrag), &kit::Pasteboard::general()})
            if (!board->availableTypeFromArray({GraphicsPasteboardType}).empty()) board->clearContents();
    }

private:
    static ZDDocumentController& documents() { return *ZDDocumentController::sharedController(); }
};

}  // namespace

double autosavingDelayFromDefaults(fnd::UserDefaults& defaults) {
    const fnd::Value v = defaults.objectForKey(AutosavingDelayKey);
    if (v.isNull()) return 30;
    const double seconds = defaults.doubleForKey(AutosavingDelayKey);
    return seconds > 0 ? seconds : 0;
}

std::unique_ptr<DravelAppDelegate> ZDMakeApplicationController() { return std::make_unique<ApplicationController>(); }
