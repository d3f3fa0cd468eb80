// What a selection change does to the canvas's editing state, and the
// selection kept around every outermost undo group of the view's document.

#include <memory>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPreferenceKeys.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/ZDSelectionRestorer.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/TextView.h"
#include "kit/Window.h"

// ---- ZDSelectionRestorer

ZDSelectionRestorer::ZDSelectionRestorer(const ZDSelection& selection)
    : knobs_(selection.selectedKnobs()), model_(selection.model()) {
    setInitialGraphics(selection.selectedGraphics());
}

void ZDSelectionRestorer::setInitialGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    graphics_.assign(graphics.begin(), graphics.end());
}

std::vector<std::shared_ptr<Graphic>> ZDSelectionRestorer::initialGraphics() const {
    std::vector<std::shared_ptr<Graphic>> alive;
    for (const auto& w : graphics_)
        if (auto g = w.lock(); g && (g->layer() || g->group())) alive.push_back(std::move(g));
    return alive;
}

void ZDSelectionRestorer::restoreSelection(ZDSelection& selection) const {
    selection.beginSelectionChange();
    selection.clearKnobSelection();
    selection.clearAndSelectGraphics(initialGraphics());
    for (const ZDKnobRef& k : knobs_) selection.setSelectedKnob(k, true);
    selection.endSelectionChange();
}

// ---- the selection around undo groups

bool GraphicView::textEditingHasFirstResponder() const {
    if (editor_) return true;
    kit::Window* w = window();
    return w && dynamic_cast<kit::TextView*>(w->firstResponder());
}

void GraphicView::observeUndoGroups() {
    auto& center = fnd::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(fnd::UndoManagerDidOpenUndoGroupNotification, nullptr,
                                            [this](const fnd::Notification& n) { undoGroupOpened(n.object); }));
    observers_.push_back(center.addObserver(fnd::UndoManagerWillCloseUndoGroupNotification, nullptr,
                                            [this](const fnd::Notification& n) { undoGroupClosing(n.object); }));
}

void GraphicView::undoGroupOpened(const void* sender) {
    fnd::UndoManager* undo = undoManager();
    if (!undo || sender != undo || undo->groupingLevel() != 1) return;
    groupRestorer_.reset();
    ZDSelection* sel = selection();
    // Text editing keeps its own undo and gets no selection restore.
    if (!sel || textEditingHasFirstResponder()) return;
    groupRestorer_ = std::make_shared<ZDSelectionRestorer>(*sel);
}

void GraphicView::undoGroupClosing(const void* sender) {
    fnd::UndoManager* undo = undoManager();
    if (!undo || sender != undo || undo->groupingLevel() != 1) return;
    std::shared_ptr<ZDSelectionRestorer> initial = std::move(groupRestorer_);
    groupRestorer_.reset();
    ZDSelection* sel = selection();
    // A group that recorded nothing stays empty, so it leaves no step.
    if (!initial || !sel || textEditingHasFirstResponder() || !undo->openGroupHasContent()) return;
    // First in the group, so undoing ends with it; the final one last, so
    // redoing ends with it. Both are view settings: a group of view settings
    // alone still changes no document.
    undo->registerUndoFirstInGroup(initial.get(), [this, life = std::weak_ptr<char>(undoLife_), undo, initial] {
        if (life.lock()) restoreInitialSelectionWithRestorer(undo, initial);
    }, true);
    registerFinalSelection(undo, std::make_shared<ZDSelectionRestorer>(*sel));
}

void GraphicView::restoreInitialSelectionWithRestorer(fnd::UndoManager* undo, std::shared_ptr<ZDSelectionRestorer> r) {
    // It stays on the stacks in both directions and acts on undo only.
    undo->registerViewStateUndo(r.get(), [this, life = std::weak_ptr<char>(undoLife_), undo, r] {
        if (life.lock()) restoreInitialSelectionWithRestorer(undo, r);
    });
    ZDSelection* sel = selection();
    if (undo->isUndoing() && !presentationMode() && sel && r->model() == graphModel()) r->restoreSelection(*sel);
}

void GraphicView::registerFinalSelection(fnd::UndoManager* undo, std::shared_ptr<ZDSelectionRestorer> r) {
    undo->registerViewStateUndo(r.get(), [this, life = std::weak_ptr<char>(undoLife_), undo, r] {
        if (!life.lock()) return;
        registerFinalSelection(undo, r);
        ZDSelection* sel = selection();
        if (undo->isRedoing() && !presentationMode() && sel && r->model() == graphModel()) r->restoreSelection(*sel);
    });
}

// ---- what a selection change ends or changes

void GraphicView::selectionDidChangeEditingState() {
    ZDSelection* sel = selection();
    if (!sel) return;
    // Crop editing lasts while its graphic alone is selected (the canvas
    // background's while nothing is).
    endCropEditingUnlessSelectionFits();
    if (sel->count() != 1) return;
    Graphic* g = sel->selectedGraphics().back().get();
    if (!g || g == creatingGraphic_) return;
    if (!changesActiveLayerOnSelection()) return;
    ZDModel* m = graphModel();
    ZDLayer* layer = g->layer();
    if (!m || !layer || m->indexOfLayer(layer) < 0 || m->activeLayer() == layer) return;
    if (layer->model() != m) setNeedsDisplay(true);  // a shared layer of another canvas
    m->setActiveLayer(layer);
}

bool GraphicView::changesActiveLayerOnSelection() {
    return fnd::UserDefaults::standardUserDefaults().boolForKey(ZDChangeActiveLayerOnSelectionKey);
}

void GraphicView::toggleChangeActiveLayerOnSelection(kit::Object*) {
    fnd::UserDefaults::standardUserDefaults().setBool(ZDChangeActiveLayerOnSelectionKey, !changesActiveLayerOnSelection());
}
