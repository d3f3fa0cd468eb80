/*
 * Holds the inspected graphics, canvases and documents and works out from them which open document
 * is meant and which canvases may be changed. The first canvas that is not null is the anchor: it
 * is matched to an open document by comparing portfolio pointers, afresh on each call. Ending an
 * edit goes through the window the inspector's own view sits in and does nothing until that view
 * is loaded.
 */
#include "inspectors.subproj/framework/InspectorPanel.h"

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphTextView.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "control.subproj/core/ZDWindowDocument.h"
#include "kit/Application.h"
#include "kit/ColorWell.h"
#include "kit/Control.h"
#include "kit/DocumentController.h"
#include "kit/TextView.h"
#include "kit/View.h"
#include "kit/Window.h"

InspectorPanel::InspectorPanel(const fnd::Value& dictionary) : ZIInspector(dictionary) {}
InspectorPanel::~InspectorPanel() = default;

bool InspectorPanel::mayInspectObject(const Graphic* object) const { return object != nullptr; }

void InspectorPanel::setInspectedObjects(std::vector<std::shared_ptr<Graphic>> graphics,
                                         std::vector<std::shared_ptr<ZDModel>> canvases,
                                         std::vector<kit::Document*> documents) {
    inspectingGraphics_.clear();
    // Refused graphics are still released when the call returns, since the argument was taken by
    // value. The base test refuses null pointers; a subclass can narrow it by overriding
    // mayInspectObject.
    for (auto& g : graphics)
        if (mayInspectObject(g.get())) inspectingGraphics_.push_back(std::move(g));
    canvases_ = std::move(canvases);
    documents_ = std::move(documents);
}

ZDModel* InspectorPanel::graphModel() const {
    for (const auto& c : canvases_)
        if (c) return c.get();
    return nullptr;
}

namespace {
// The open document whose contents hold the canvas.
kit::Document* documentOf(const ZDModel* model) {
    if (!model || !model->portfolio()) return nullptr;
    for (const auto& d : kit::DocumentController::shared().documents()) {
        // Both document classes are matched on the identity of the portfolio, so two documents
        // with equal contents are still told apart.
        if (auto* g = dynamic_cast<GraphDocument*>(d.get()); g && g->portfolio().get() == model->portfolio()) return g;
        if (auto* w = dynamic_cast<ZDWindowDocument*>(d.get()); w && w->windowPortfolio() == model->portfolio())
            return d.get();
    }
    return nullptr;
}

bool isReadOnly(const ZDModel& model) {
    kit::Document* doc = documentOf(&model);
    if (auto* g = dynamic_cast<GraphDocument*>(doc)) return g->readOnly();
    if (auto* w = dynamic_cast<ZDWindowDocument*>(doc)) return w->windowReadOnly();
    // Reached for a canvas in no open document of these classes. Without a portfolio either, the
    // canvas counts as changeable.
    return model.portfolio() && model.portfolio()->readOnly();
}
}  // namespace

// Null as well when the open document is of another class; inspectedDocument still returns that
// one.
GraphDocument* InspectorPanel::graphDocument() const { return dynamic_cast<GraphDocument*>(documentOf(graphModel())); }

kit::Document* InspectorPanel::inspectedDocument() const { return documentOf(graphModel()); }

std::vector<ZDModel*> InspectorPanel::selectedModels() const {
    std::vector<ZDModel*> out;
    for (const auto& c : canvases_) {
        if (!c) continue;
        if (!isReadOnly(*c)) out.push_back(c.get());
    }
    return out;
}

void InspectorPanel::endInspecting() {
    kit::Window* window = isViewLoaded() ? view()->window() : nullptr;
    if (!window) return;
    // Only the document window the inspector sits in puts the focus back.
    if (ZDDocumentWindow* shown = documentWindow(); shown && shown->window() == window) shown->resetLastKeyView();
    else window->makeFirstResponder(window);
}

void InspectorPanel::updateKeyWindowAndFirstResponder(kit::Control* control) {
    kit::Window* key = kit::Application::shared().keyWindow();
    if (control && key && (key->styleMask() & kit::WindowStyle::UtilityWindow) &&
        !dynamic_cast<kit::ColorWell*>(control) && control->window())
        control->window()->makeKeyWindow();
    kit::Window* window = isViewLoaded() ? view()->window() : nullptr;
    if (!window) return;
    kit::Responder* first = window->firstResponder();
    // The control being acted on is left alone even when it holds the focus; another text view in
    // the window ends its editing first.
    if (first && first != control && dynamic_cast<kit::TextView*>(first)) endInspecting();
}

void InspectorPanel::setColorForWell(const draw::Color& color, kit::ColorWell& well) {
    // An equal colour leaves the well untouched, its active state included.
    if (well.color() == color) return;
    const bool enabled = well.isEnabled();
    // Disabled while set, so the well sends nothing.
    well.setEnabled(false);
    if (well.isActive() &&
        dynamic_cast<GraphTextView*>(kit::Application::shared().targetForAction(kit::Selector("changeColor:"))))
        well.deactivate();
    well.setColor(color);
    // Puts back the state read above, so a well that was disabled before stays disabled.
    well.setEnabled(enabled);
}
