// What a selection change does to the canvas's editing state, and the
// selection kept around every outermost undo group of the view's document.

#include <map>
#include <memory>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelManipulation.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPreferenceKeys.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/ZDSelectionRestorer.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "foundation/Value.h"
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

bool GraphicViewDirectEditing::textEditingHasFirstResponder() const {
    if (view_.editor_) return true;
    kit::Window* w = view_.window();
    return w && dynamic_cast<kit::TextView*>(w->firstResponder());
}

// The shown canvas as an outermost undo group found it.
struct GraphicViewDirectEditing::FirstLayoutSnapshot {
    const ZDModel* model = nullptr;
    std::shared_ptr<const fnd::Value> plist;
    // The canvas's layouts applied so far: the group that applies the next
    // one runs the first pass.
    unsigned long layoutsApplied = 0;
};

void GraphicView::observeUndoGroups() {
    auto& center = fnd::NotificationCenter::defaultCenter();
    observers_.push_back(
        center.addObserver(fnd::UndoManagerDidOpenUndoGroupNotification, nullptr,
                           [this](const fnd::Notification& n) { directEditing_->undoGroupOpened(n.object); }));
    observers_.push_back(
        center.addObserver(fnd::UndoManagerWillCloseUndoGroupNotification, nullptr,
                           [this](const fnd::Notification& n) { directEditing_->undoGroupClosing(n.object); }));
}

void GraphicViewDirectEditing::undoGroupOpened(const void* sender) {
    fnd::UndoManager* undo = view_.undoManager();
    if (!undo || sender != undo || undo->groupingLevel() != 1) return;
    groupRestorer_.reset();
    // Taken at the outermost opening only: a group nested later may open
    // after the canvas already changed.
    modelUndoSnapshot_.reset();
    if (ZDModel* m = view_.graphModel(); m && m->layoutInfo().willAutolayout() && !m->hasHadFirstLayoutPass())
        modelUndoSnapshot_ = std::make_shared<const FirstLayoutSnapshot>(
            FirstLayoutSnapshot{m, std::make_shared<const fnd::Value>(snapshotForUndoIncludeLayoutInfo(*m, true)),
                                LayoutManager::layoutManagerForModel(*m)->layoutsApplied()});
    ZDSelection* sel = view_.selection();
    // Text editing keeps its own undo and gets no selection restore.
    if (!sel || textEditingHasFirstResponder()) return;
    groupRestorer_ = std::make_shared<ZDSelectionRestorer>(*sel);
}

void GraphicViewDirectEditing::undoGroupClosing(const void* sender) {
    fnd::UndoManager* undo = view_.undoManager();
    if (!undo || sender != undo || undo->groupingLevel() != 1) return;
    std::shared_ptr<ZDSelectionRestorer> initial = std::move(groupRestorer_);
    groupRestorer_.reset();
    struct ClearSnapshot {
        GraphicViewDirectEditing* editing;
        ~ClearSnapshot() { editing->modelUndoSnapshot_.reset(); }
    } clear{this};
    ZDSelection* sel = view_.selection();
    // Text editing keeps its own undo; a group that recorded nothing stays
    // empty, so it leaves no step.
    if (textEditingHasFirstResponder() || !undo->openGroupHasContent()) return;
    if (initial && sel) {
        // First in the group, so undoing ends with it; the final one last, so
        // redoing ends with it. Both are view settings: a group of view
        // settings alone still changes no document.
        undo->registerUndoFirstInGroup(
            initial.get(),
            [this, life = std::weak_ptr<char>(view_.undoLife_), undo, initial] {
                if (life.lock()) restoreInitialSelectionWithRestorer(undo, initial);
            },
            true);
        registerFinalSelection(undo, std::make_shared<ZDSelectionRestorer>(*sel));
    }
    registerFirstAutoLayoutUndoIfNeeded();
}

// ---- the first automatic layout, undone in one step

namespace {

constexpr double FirstLayoutUndoQuietTime = 0.24;

// isUndoingFirstLayoutPass stays set for a while after the step ran: the
// notices of what it changed go out later and must not lay the canvas out.
void holdUndoingFirstLayoutPass(const std::shared_ptr<ZDModel>& model) {
    static std::map<const ZDModel*, std::shared_ptr<fnd::Timer>> timers;
    model->setIsUndoingFirstLayoutPass(true);
    const ZDModel* key = model.get();
    if (auto& old = timers[key]) old->invalidate();
    std::weak_ptr<ZDModel> weak = model;
    timers[key] = fnd::RunLoop::main().scheduleTimer(FirstLayoutUndoQuietTime, false, [weak, key](fnd::Timer&) {
        auto it = timers.find(key);
        std::shared_ptr<fnd::Timer> self = it != timers.end() ? std::move(it->second) : nullptr;
        if (it != timers.end()) timers.erase(it);
        if (auto m = weak.lock()) m->setIsUndoingFirstLayoutPass(false);
    });
}

// Undoing puts the canvas back as the snapshot has it (settings included)
// and registers the way back, which registers this again. First in the
// group, so it runs after the group's own steps on undo (which then keep
// the laid out canvas for redo) and before them on redo.
void registerFirstLayoutUndo(const std::shared_ptr<ZDModel>& model, std::shared_ptr<const fnd::Value> snapshot) {
    fnd::UndoManager* um = model->undoManager();
    if (!um || !snapshot) return;
    std::weak_ptr<ZDModel> weak = model;
    auto step = [weak, snapshot] {
        std::shared_ptr<ZDModel> m = weak.lock();
        if (!m) return;
        const bool had = !m->hasHadFirstLayoutPass();
        holdUndoingFirstLayoutPass(m);
        applySnapshotPropertyList(*m, *snapshot, nullptr);
        m->setHasHadFirstLayoutPass(had);  // the settings put back do not carry it
        for (Graphic* g : m->allGraphics()) g->resetPath();
        if (fnd::UndoManager* undo = m->undoManager())
            undo->registerUndo(m.get(), [weak, snapshot] {
                std::shared_ptr<ZDModel> again = weak.lock();
                if (!again) return;
                // The step's other actions lay the canvas out again.
                again->setHasHadFirstLayoutPass(true);
                holdUndoingFirstLayoutPass(again);
                registerFirstLayoutUndo(again, snapshot);
            });
    };
    // Undoing and redoing collect their inverse steps in order already.
    if (um->isUndoing() || um->isRedoing()) um->registerUndo(model.get(), step);
    else um->registerUndoFirstInGroup(model.get(), step);
}

}  // namespace

void GraphicViewDirectEditing::registerFirstAutoLayoutUndoIfNeeded() {
    ZDModel* m = view_.graphModel();
    if (!m || m->layoutInfo().autoLayout() != LayoutInfo::AutoLayoutOn || m->hasHadFirstLayoutPass()) return;
    // Only the group that ran the pass, with the canvas as that group found
    // it: a group that only turned automatic layout on (its snapshot taken
    // after that change) leaves the first pass to the layout it starts.
    if (!modelUndoSnapshot_ || modelUndoSnapshot_->model != m ||
        LayoutManager::layoutManagerForModel(*m)->layoutsApplied() == modelUndoSnapshot_->layoutsApplied)
        return;
    actuallyRegisterFirstAutoLayoutUndoForCurrentModel();
    m->setHasHadFirstLayoutPass(true);
}

void GraphicViewDirectEditing::actuallyRegisterFirstAutoLayoutUndoForCurrentModel() {
    ZDModel* m = view_.graphModel();
    if (!m || !modelUndoSnapshot_ || modelUndoSnapshot_->model != m) return;
    registerFirstLayoutUndo(m->shared_from_this(), modelUndoSnapshot_->plist);
}

void GraphicViewDirectEditing::restoreInitialSelectionWithRestorer(fnd::UndoManager* undo,
                                                                   std::shared_ptr<ZDSelectionRestorer> r) {
    // It stays on the stacks in both directions and acts on undo only.
    undo->registerViewStateUndo(r.get(), [this, life = std::weak_ptr<char>(view_.undoLife_), undo, r] {
        if (life.lock()) restoreInitialSelectionWithRestorer(undo, r);
    });
    ZDSelection* sel = view_.selection();
    if (undo->isUndoing() && !view_.presentationMode() && sel && r->model() == view_.graphModel())
        r->restoreSelection(*sel);
}

void GraphicViewDirectEditing::registerFinalSelection(fnd::UndoManager* undo, std::shared_ptr<ZDSelectionRestorer> r) {
    undo->registerViewStateUndo(r.get(), [this, life = std::weak_ptr<char>(view_.undoLife_), undo, r] {
        if (!life.lock()) return;
        registerFinalSelection(undo, r);
        ZDSelection* sel = view_.selection();
        if (undo->isRedoing() && !view_.presentationMode() && sel && r->model() == view_.graphModel())
            r->restoreSelection(*sel);
    });
}

// ---- what a selection change ends or changes

void GraphicViewDirectEditing::selectionDidChangeEditingState() {
    ZDSelection* sel = view_.selection();
    if (!sel) return;
    // Crop editing lasts while its graphic alone is selected (the canvas
    // background's while nothing is).
    endCropEditingUnlessSelectionFits();
    // Typing goes to the edited graphic only while it alone is selected.
    // An undo or redo in the editor can change the selection from inside the
    // editor's own calls, which go on after the selection notice: the editor
    // is closed on the next turn then, if the selection still leaves it out.
    auto leftOut = [this] {
        Graphic* edited = view_.editingGraphic();
        ZDSelection* now = view_.selection();
        return edited && !view_.endingEditing_ && now &&
               (now->count() != 1 || now->selectedGraphics().back().get() != edited);
    };
    if (leftOut()) {
        fnd::UndoManager* um = view_.undoManager();
        if (um && (um->isUndoing() || um->isRedoing())) {
            fnd::RunLoop::main().performOnNextTurn([this, leftOut, alive = std::weak_ptr<bool>(view_.alive_)] {
                if (alive.lock() && leftOut()) view_.endEditing();
            });
        } else {
            view_.endEditing();
        }
    }
    if (sel->count() != 1) return;
    Graphic* g = sel->selectedGraphics().back().get();
    if (!g || g == creatingGraphic_) return;
    if (!view_.changesActiveLayerOnSelection()) return;
    ZDModel* m = view_.graphModel();
    ZDLayer* layer = g->layer();
    if (!m || !layer || m->indexOfLayer(layer) < 0 || m->activeLayer() == layer) return;
    if (layer->model() != m) view_.setNeedsDisplay(true);  // a shared layer of another canvas
    m->setActiveLayer(layer);
}

void GraphicView::layerInModelChanged(const fnd::Notification& n) {
    if (respondingToLayerInModelChange_) return;
    ZDModel* m = graphModel();
    if (!m) return;
    // A new name, lock or printing changes nothing drawn: the graphics that
    // leave the selection redraw themselves.
    const bool visibilityChanged = n.info(ZDNotificationUserInfoDictionaryLayerVisibilityKey).boolValue(false);
    if (presentationMode()) {
        if (visibilityChanged) setNeedsDisplay(true);
        return;
    }
    respondingToLayerInModelChange_ = true;
    {
        ZDLayer* layer = nullptr;
        const long long id = n.info(ZDNotificationUserInfoDictionaryLayerKey).integerValue(0);
        for (const auto& l : m->combinedLayers())
            if (identityValue(l.get()) == id) layer = l.get();
        if (layer) {
            Graphic* edited = editingGraphic();
            const bool reachable = layer->isVisible() && !layer->isLocked();
            if (!reachable) {
                if (edited && edited->layer() == layer) endEditing();
                if (ZDSelection* sel = selection()) {
                    std::vector<std::shared_ptr<Graphic>> gone = layer->tempArrayOfLayerGraphics();
                    // members of an open group on the layer too
                    for (const auto& g : sel->selectedGraphics())
                        if (g && g->layer() == layer) gone.push_back(g);
                    sel->deselectGraphics(gone);
                }
            } else if (edited && edited->layer() == layer && editor_) {
                editor_->setEditable(true);
            }
        }
    }
    if (visibilityChanged) {
        checkCanvasSize();
        setNeedsDisplay(true);
    }
    respondingToLayerInModelChange_ = false;
}

bool GraphicView::changesActiveLayerOnSelection() {
    return fnd::UserDefaults::standardUserDefaults().boolForKey(ZDChangeActiveLayerOnSelectionKey);
}

void GraphicView::toggleChangeActiveLayerOnSelection(kit::Object*) {
    fnd::UserDefaults::standardUserDefaults().setBool(ZDChangeActiveLayerOnSelectionKey, !changesActiveLayerOnSelection());
}
