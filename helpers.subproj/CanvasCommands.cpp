/*
 * Holds the helpers that canvas commands share and the one call that registers every command
 * family. A command can take its graphics from selectedGraphics, which filters them through
 * onCanvas, and wrap its change in asOneStep to make it a single undo step.
 */
#include "helpers.subproj/CanvasCommands.h"

#include <unordered_set>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"
#include "kit/Application.h"

namespace canvascommands {

Graphics selectedGraphics(GraphicView& view) {
    ZDSelection* sel = view.selection();
    return sel ? onCanvas(view, sel->selectedGraphics()) : Graphics{};
}

// Graphics without a model are dropped. If the view has no model itself, any graphic that has one
// passes.
Graphics onCanvas(GraphicView& view, const Graphics& graphics) {
    ZDModel* model = view.graphModel();
    Graphics out;
    for (const auto& g : graphics)
        if (g && g->model() && (!model || g->model() == model)) out.push_back(g);
    return out;
}

// The change reports whether it did anything. The group is closed either way, but is named only
// after a real change.
bool asOneStep(GraphicView& view, const char* undoName, const std::function<bool()>& change) {
    fnd::UndoManager* um = view.undoManager();
    if (um) um->beginUndoGrouping();
    bool changed = change();
    if (um) {
        um->endUndoGrouping();
        if (changed && undoName) um->setActionName(fnd::localizedString(undoName, "UndoStrings"));
    }
    return changed;
}

void beep() { kit::Application::shared().beep(); }

}  // namespace canvascommands

void installCanvasCommands() {
    // Makes repeated calls harmless, so nothing is registered twice.
    static bool installed = false;
    if (installed) return;
    installed = true;
    using namespace canvascommands;
    registerAlignCommands();
    registerArrangeCommands();
    registerSizeCommands();
    registerShapeCommands();
    registerSelectionCommands();
    registerGuideCommands();
    registerDiagramCommands();
    registerTableCommands();
    registerTextCommands();
    registerContextCommands();
    installValidation();
    installContextMenu();
    installGraphicContextEntries();
}
