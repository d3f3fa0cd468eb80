// The window's diagram style commands: automatic styling of the current
// canvas and the chooser that applies a template as the style of the
// selected canvases.

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "ZorvUI/ZUIResourceBrowser.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/RunLoop.h"
#include "kit/Window.h"

namespace {

std::function<ZUIResourceManager*()>& resourceManagerSource() {
    static std::function<ZUIResourceManager*()> source;
    return source;
}

}  // namespace

void DravelWindowController::setResourceManagerSource(std::function<ZUIResourceManager*()> source) {
    resourceManagerSource() = std::move(source);
}

void DravelWindowController::setDiagramStyleBrowser(std::shared_ptr<ZUIResourceBrowserController> browser) {
    diagramStyleBrowser_ = std::move(browser);
}

void DravelWindowController::toggleAutostyling(kit::Object*) {
    ZDModel* canvas = currentModel();
    if (!canvas) return;
    fnd::UndoManager* um = canvas->undoManager();
    const bool on = !canvas->layoutInfo().autoStyle;
    // Turned on, the canvas takes its style at once (one step with the switch).
    if (um) um->beginUndoGrouping();
    canvas->setAutoStyle(on, um);
    if (on) OutlineStyler::applyAutoStyleTo(*canvas, false, um);
    if (um) um->endUndoGrouping();
}

void DravelWindowController::reapplyStyle(kit::Object*) {
    ZDModel* canvas = currentModel();
    if (!canvas) return;
    fnd::UndoManager* um = canvas->undoManager();
    // The template may have changed since it was last read.
    OutlineStyler::clearCache();
    // Named inside its own group: a restyle that changes nothing leaves the previous step's name alone.
    if (um) um->beginUndoGrouping();
    OutlineStyler::applyAutoStyleTo(*canvas, um);
    if (um) {
        um->setActionName(fnd::localizedString("Restyle Document", "UndoStrings", nullptr, "Restyle Document"));
        um->endUndoGrouping();
    }
}

void DravelWindowController::pickDiagramStyle(kit::Object*) {
    if (diagramStyleBrowser_ || !isWindowLoaded()) return;
    ZUIResourceManager* manager = resourceManagerSource() ? resourceManagerSource()() : nullptr;
    if (!manager) return;
    std::vector<std::weak_ptr<ZDModel>> models;
    for (ZDModel* model : selectedModels())
        if (model) models.push_back(model->weak_from_this());
    std::shared_ptr<ZUIResourceBrowserController> chooser =
        ZUIResourceBrowserController::initAsTemplateStyleChooserForModels(
            *manager, manager->userDefaults(), std::move(models), "StyleBrowser:LastFolder", "StyleBrowser");
    setDiagramStyleBrowser(chooser);
    chooser->beginSheetModalForWindow(*window(), [this] {
        // The sheet can end from inside the chooser's own button: it is
        // closed and forgotten now, and let go on the next turn.
        std::shared_ptr<ZUIResourceBrowserController> ended = std::move(diagramStyleBrowser_);
        diagramStyleBrowser_.reset();
        if (!ended) return;
        ended->close();
        fnd::RunLoop::main().performOnNextTurn([ended] {});
    });
}
