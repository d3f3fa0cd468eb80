// The commands the canvas context menu offers beside the families: the
// object style copied and pasted through the application, the selection
// moved onto a new layer, the menu's graphic alone copied or cut,
// zooming to the selection, and the canvas's units.
#include <algorithm>
#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/ZDCanvasSidebar.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/CanvasCommands.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"

namespace canvascommands {

namespace {

// The application's own style commands act on the graphics being inspected:
// the selection of the front canvas.
void sendToApplication(const char* action, kit::Object* sender) {
    kit::Application& app = kit::Application::shared();
    if (kit::Responder* target = app.targetForAction(kit::Selector(action))) app.sendAction(kit::Selector(action), target, sender);
}

}  // namespace

bool newLayerFromSelection(GraphicView& view) {
    ZDModel* model = view.graphModel();
    ZDSelection* sel = view.selection();
    if (!model || !sel) return false;
    Graphics graphics = selectedGraphics(view);
    // Only top-level graphics of unlocked own layers of this canvas can move.
    for (const auto& g : graphics)
        if (!g->layer() || g->layer()->isLocked() || g->layer()->isLayerClone() || g->group()) return false;
    if (graphics.empty()) return false;
    // The layers the graphics come from, each once.
    std::vector<ZDLayer*> fromLayers;
    for (const auto& g : graphics)
        if (std::find(fromLayers.begin(), fromLayers.end(), g->layer()) == fromLayers.end())
            fromLayers.push_back(g->layer());
    fnd::UndoManager* um = view.undoManager();
    // The canvas sidebar hears of the new layer before and after.
    ZDDocumentWindow* window = view.documentWindow();
    ZDCanvasSidebar* cc = window ? window->canvasController() : nullptr;
    if (cc) cc->willAddLayer();
    ZDLayer* added = nullptr;
    const bool done = asOneStep(view, "New Layer from Selection", [&] {
        auto layer = model->addLayerAtCombinedIndex(0, um);
        if (!layer) return false;
        view.setActiveLayer(layer.get());
        view.setJustAddedLayer(true);
        // In the canvas's stacking order, so the graphics keep it on the new layer.
        std::vector<Graphic*> ordered;
        for (Graphic* g : model->allGraphics())
            if (std::any_of(graphics.begin(), graphics.end(), [g](const auto& s) { return s.get() == g; }))
                ordered.push_back(g);
        model->moveGraphicsToLayer(ordered, layer.get(), um);
        sel->clearAndSelectGraphics(graphics);
        added = layer.get();
        return true;
    });
    // The sidebar hears that the canvas view added the layer itself, and
    // shows the layers the graphics left as they are now.
    if (cc && added) {
        cc->didAddLayer(added);
        cc->reloadLayers(fromLayers);
    }
    view.setJustAddedLayer(false);
    return done;
}

void zoomToSelection(GraphicView& view) { view.zoomToSelection(nullptr); }

void registerContextCommands() {
    // The canvas's units from the sender's tag, as the rulers' units menu sets them.
    GraphicView::registerCommand("setCanvasUnits:", [](GraphicView& v, kit::Object* sender) { v.unitsMenuItemChosen(sender); });
    GraphicView::registerCommand("copyObjectStyle:", [](GraphicView& v, kit::Object*) {
        const auto graphics = GraphicViewPasteboard::graphicsToCopy(v);
        if (graphics.size() != 1) return;
        ZDGraphicSender copied(graphics.front());
        sendToApplication("copyGraphicStyle:", &copied);
    });
    GraphicView::registerCommand("pasteObjectStyle:", [](GraphicView&, kit::Object* sender) {
        sendToApplication("pasteGraphicStyle:", sender);
    });
    GraphicView::registerCommand("newLayerFromSelection:", [](GraphicView& v, kit::Object*) {
        if (!newLayerFromSelection(v)) beep();
    });
    GraphicView::registerCommand("copyTarget:", [](GraphicView& v, kit::Object*) {
        auto target = v.contextMenuGraphic();
        if (!target || onCanvas(v, {target}).empty()) return;
        GraphicViewPasteboard::copyGraphics(v, {target},
                                            {GraphicsPasteboardType, kit::PasteboardTypePDF, kit::PasteboardTypePNG,
                                             kit::PasteboardTypeTIFF},
                                            1.0, kit::Pasteboard::general());
    });
    GraphicView::registerCommand("cutTarget:", [](GraphicView& v, kit::Object* sender) {
        auto target = v.contextMenuGraphic();
        if (!target || onCanvas(v, {target}).empty()) return;
        v.perform(kit::Selector("copyTarget:"), sender);
        if (target->isLocked()) return;
        asOneStep(v, "Cut", [&] {
            if (ZDSelection* sel = v.selection()) sel->deselectGraphic(target.get());
            if (ZDModel* m = target->model()) m->removeGraphics({target.get()}, v.undoManager());
            return true;
        });
    });
    GraphicView::registerCommand("zoomToSelection:", [](GraphicView& v, kit::Object*) { zoomToSelection(v); });
}

}  // namespace canvascommands
