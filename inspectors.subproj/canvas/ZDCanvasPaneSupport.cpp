#include "inspectors.subproj/canvas/ZDCanvasPaneSupport.h"

#include <algorithm>

#include "DravelDocument/GraphDocument.h"
#include "DravelScale/ZDScale.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "kit/Application.h"

std::vector<ZDModel*> ZDCanvasBackgroundStandIns::canvasesWithoutBackground(const ZDDisclosableInspector& pane) {
    std::vector<ZDModel*> out;
    const ZDContainingInspector* group = pane.containingInspector();
    if (!group || group->readOnly()) return out;
    const auto& shown = pane.inspectedGraphics();
    for (ZDModel* m : group->selectedModels()) {
        if (!m || m->canvasBackgroundGraphic() || zdpane::isReadOnly(m)) continue;
        // A background the group already shows for the canvas needs no stand-in.
        if (std::any_of(shown.begin(), shown.end(), [m](const auto& g) { return g->model() == m; })) continue;
        out.push_back(m);
    }
    return out;
}

void ZDCanvasBackgroundStandIns::refresh(const ZDDisclosableInspector& pane) {
    // Made again each time: they show the canvas of now (its size, its colour).
    std::vector<std::pair<ZDModel*, std::shared_ptr<Graphic>>> next;
    for (ZDModel* m : canvasesWithoutBackground(pane)) next.emplace_back(m, m->makeCanvasBackgroundGraphic());
    standIns_ = std::move(next);
}

std::vector<std::shared_ptr<Graphic>> ZDCanvasBackgroundStandIns::graphics() const {
    std::vector<std::shared_ptr<Graphic>> out;
    for (const auto& [m, g] : standIns_) out.push_back(g);
    return out;
}

ZDModel* ZDCanvasBackgroundStandIns::canvasOf(const Graphic& graphic) const {
    for (const auto& [m, g] : standIns_)
        if (g.get() == &graphic) return m;
    return nullptr;
}

bool ZDCanvasBackgroundStandIns::adopt(ZDDisclosableInspector& pane) {
    // Asked again instead of read from standIns_, because the selection may have changed since the
    // last refresh().
    const auto missing = canvasesWithoutBackground(pane);
    if (missing.empty()) {
        standIns_.clear();
        return false;
    }
    for (ZDModel* m : missing) {
        auto it = std::find_if(standIns_.begin(), standIns_.end(), [m](const auto& e) { return e.first == m; });
        std::shared_ptr<Graphic> g = it != standIns_.end() ? it->second : m->makeCanvasBackgroundGraphic();
        // Over the whole canvas as it is now, which may have changed since the stand-in was made.
        g->setBounds(m->finiteCanvasRect(), nullptr);
        m->setCanvasBackgroundGraphic(std::move(g), m->undoManager());
    }
    // Emptied before the group inspects, so graphics() no longer returns what are now real
    // backgrounds.
    standIns_.clear();
    // The group inspects the new backgrounds at once: the change that follows
    // is written to them, and the other canvas panes show them.
    if (ZDContainingInspector* group = pane.containingInspector()) {
        adopting_ = true;
        group->inspectSelectedCanvasesWithTheirBackgrounds();
        adopting_ = false;
    }
    return true;
}

ZDPaneActions::ZDPaneActions() : table_(&kit::Responder::actionTable(), {}) {}

kit::Selector ZDPaneActions::add(const std::string& name, std::function<void(kit::Object*)> fn) {
    kit::Selector sel(name);
    // The handler owns fn, so whatever fn captures by pointer or reference has to live as long as
    // it can be called.
    table_.add(sel, [fn = std::move(fn)](kit::Responder&, kit::Object* sender) {
        // An empty function makes the action do nothing; calling it would throw.
        if (fn) fn(sender);
    });
    return sel;
}

namespace zdpane {

namespace {
class FlippedView : public kit::View {
public:
    using kit::View::View;
    bool isFlipped() const override { return true; }
};
}  // namespace

std::unique_ptr<kit::View> body(double height) { return std::make_unique<FlippedView>(draw::Rect{0, 0, 296, height}); }

kit::TextField* label(kit::View& v, const draw::Rect& frame, const std::string& text) {
    return v.addSubview(kit::TextField::labelWithString(frame, text));
}

kit::Button* checkbox(kit::View& v, const draw::Rect& frame, const std::string& title) {
    return v.addSubview(kit::Button::checkbox(frame, title));
}

kit::Button* button(kit::View& v, const draw::Rect& frame, const std::string& title) {
    return v.addSubview(std::make_unique<kit::Button>(frame, title));
}

std::vector<ZDModel*> selectedModels(const ZDDisclosableInspector& pane) {
    const ZDContainingInspector* g = pane.containingInspector();
    return g ? g->selectedModels() : std::vector<ZDModel*>{};
}

// Null counts as read-only, which spares callers a test of their own. A canvas without a portfolio
// is writable.
bool isReadOnly(const ZDModel* m) { return !m || (m->portfolio() && m->portfolio()->readOnly()); }

std::vector<ZDModel*> writableModels(const ZDDisclosableInspector& pane) {
    std::vector<ZDModel*> out;
    for (ZDModel* m : selectedModels(pane))
        if (!isReadOnly(m)) out.push_back(m);
    return out;
}

ZDModel* writableCurrentModel(const ZDDisclosableInspector& pane) {
    const ZDContainingInspector* g = pane.containingInspector();
    ZDModel* m = g ? g->graphModel() : nullptr;
    return isReadOnly(m) ? nullptr : m;
}

GraphDocument* document(const ZDDisclosableInspector& pane) {
    const ZDContainingInspector* g = pane.containingInspector();
    return g ? g->graphDocument() : nullptr;
}

bool isReadOnly(const GraphDocument* d) {
    return !d || d->readOnly() || (d->portfolio() && d->portfolio()->readOnly());
}

void nameUndo(const ZDDisclosableInspector& pane, const std::string& key, fnd::UndoManager* fallback) {
    GraphDocument* d = document(pane);
    // The fallback serves both when there is no document and when the document has no undo
    // manager. With neither, the step stays unnamed.
    fnd::UndoManager* um = d && d->undoManager() ? d->undoManager() : fallback;
    if (um) um->setActionName(ZDDisclosableInspector::undoString(key));
}

void showState(kit::Button* box, int state) {
    if (!box) return;
    box->setAllowsMixedState(state < 0);
    // For example, -1 shows mixed, 0 off, and 1 or any larger number on.
    box->setState(state < 0 ? kit::ControlState::Mixed : state ? kit::ControlState::On : kit::ControlState::Off);
}

std::string title(const ZDDisclosableInspector& pane, const char* english) {
    const std::string& label = pane.dictionary()["label"].stringValue();
    return label.empty() ? fnd::localizedString(english) : label;
}

void beep() { kit::Application::shared().beep(); }

// The observer holds the pane by reference, so the observation must end before the pane does.
fnd::ObserverToken refreshOnUnitChanges(ZDDisclosableInspector& pane) {
    // Shared with the handler, which outlives this function. It stops a unit change posted during
    // runUpdate() from starting another refresh inside the first.
    auto busy = std::make_shared<bool>(false);
    return fnd::NotificationCenter::defaultCenter().addObserver(
        UnitChangeNotification, nullptr, [&pane, busy](const fnd::Notification& n) {
            if (*busy || !pane.isViewLoaded() || pane.hasInvalidated()) return;
            bool ours = false;
            for (ZDModel* m : selectedModels(pane)) ours |= m->displayScale().get() == n.object;
            const ZDContainingInspector* g = pane.containingInspector();
            // The current canvas is tested separately, so a change of its scale counts even when
            // it is not among the selected ones.
            if (ZDModel* m = g ? g->graphModel() : nullptr) ours |= m->displayScale().get() == n.object;
            if (!ours) return;
            *busy = true;
            pane.runUpdate();
            *busy = false;
        });
}

}  // namespace zdpane
