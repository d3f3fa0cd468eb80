// The sidebar following the model: the notifications it observes, the
// coalesced reload pass (once per turn of the run loop), and the selection
// kept in step both ways between rows and canvas.

#include <algorithm>
#include <map>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/NotificationCenter.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDOutliningSidebarLogicProvider.h"
#include "sidebar/ZDSidebarCellViews.h"
#include "sidebar/ZDSidebarImages.h"
#include "kit/SystemColors.h"
#include "ZorvAppKit/ZAOutlineViewExtensions.h"
#include "ZorvFoundation/ZFPreference.h"
#include "ZorvFoundation/ZFQueueSelectorOnce.h"

// ---- observation ----------------------------------------------------------------------

void ZDCanvasController::observe() {
    auto& center = fnd::NotificationCenter::defaultCenter();
    observing_ = true;
    center.addObserver(this, ModelDidChangeNotification, nullptr, [this](const fnd::Notification& n) { modelChanged(n); });
    center.addObserver(this, StructuralChangeNotification, nullptr,
                       [this](const fnd::Notification& n) { structuralChange(n); });
    center.addObserver(this, ModelRemovedGraphicsNotification, nullptr,
                       [this](const fnd::Notification& n) { structuralChange(n); });
    center.addObserver(this, DocumentDidChangeNotification, nullptr,
                       [this](const fnd::Notification& n) { documentChanged(n); });
    center.addObserver(this, GraphicsDidChangeNotification, nullptr,
                       [this](const fnd::Notification& n) { graphicsChanged(n); });
    center.addObserver(this, LayerDidChangeInModelNotification, nullptr,
                       [this](const fnd::Notification& n) { layerChanged(n); });
    center.addObserver(this, GroupDidSetGraphicsNotification, nullptr,
                       [this](const fnd::Notification& n) { groupChanged(n); });
    guideColorToken_ = ZFPreference::addObserverForPreference(ZFPreference::preferenceForKey("GuidesColor"),
                                                              [this](ZFPreference&) { guideColorsChanged(); });
    center.addObserver(this, GraphicSelectionDidChangeNotification, nullptr,
                       [this](const fnd::Notification& n) { selectionChanged(n); });
    center.addObserver(this, kit::SystemColorsDidChangeNotification, nullptr,
                       [this](const fnd::Notification& n) { systemColorsChanged(n); });
    center.addObserver(this, CurrentModelDidChangeNotification, viewModel(),
                       [this](const fnd::Notification&) { currentModelChanged(); });
    // The list preferences (graphic IDs in the rows) changed: the rows show them at once.
    center.addObserver(this, "ListPreferencesChangedNotification", nullptr, [this](const fnd::Notification&) {
        if (invalid_) return;
        updatingSelection_ = true;
        canvasOutlineView()->reloadData();
        updatingSelection_ = false;
        updateInterfaceForSelection();
    });
    // The page-count display toggled from any sidebar: the canvas rows show it or not.
    center.addObserver(this, ShowCanvasPageSizesNotification, nullptr, [this](const fnd::Notification&) {
        if (!invalid_) refreshVisibleCells();
    });
    // The view model's current selection replaced by another.
    center.addObserver(this, SelectionDidChangeNotification, nullptr, [this](const fnd::Notification& n) {
        if (isOurs(n.object)) updateInterfaceForSelection();
    });
}

bool ZDCanvasController::isOurs(const void* object) const {
    ZDPortfolio* p = portfolio();
    if (!p || !object) return false;
    if (object == p) return true;
    for (auto& m : p->models())
        if (m.get() == object) return true;
    for (auto& m : p->masterModels())
        if (m.get() == object) return true;
    return false;
}

void ZDCanvasController::modelChanged(const fnd::Notification& n) {
    if (updatingSelection_ || !isOurs(n.object)) return;
    if (!n.info("ModelDidChangeCanvasSizeNotification").isNull()) return;
    ++generations_[static_cast<const ZDModel*>(n.object)];
    reloadNextTurnOfRunLoop({n.object});
}

void ZDCanvasController::structuralChange(const fnd::Notification& n) {
    // Notices about another document's canvases never reload this sidebar.
    if (!isOurs(n.object)) return;
    // Removed graphics are not read until the pass (they may be freed), and
    // their chits go (a new graphic may get the address).
    {
        auto forget = [&](const fnd::Value& id) {
            if (!id.isInteger()) return;
            const void* g = reinterpret_cast<const void*>(static_cast<std::intptr_t>(id.integerValue(0)));
            if (outline_) outline_->noteGone(g);
            if (renderer_) renderer_->forget(g);
        };
        forget(n.info(GraphicKey));
        for (const fnd::Value& id : n.info(GraphicsKey).arrayValue()) forget(id);
    }
    if (n.object != portfolio()) ++generations_[static_cast<const ZDModel*>(n.object)];
    reloadNextTurnOfRunLoop({n.object});
}

void ZDCanvasController::documentChanged(const fnd::Notification& n) {
    ZDPortfolio* p = portfolio();
    if (!p || n.object != p) return;
    if (n.info("DocumentMetadataChangeKey").boolValue(false)) return;
    const fnd::Value& previous = n.info(PreviousModelsKey);
    if (previous.isArray()) {
        for (const fnd::Value& id : previous.arrayValue()) {
            bool present = false;
            for (auto& m : p->models())
                if (identityValue(m.get()) == id.integerValue(0)) present = true;
            if (!present) {
                const void* gone = reinterpret_cast<const void*>(static_cast<std::intptr_t>(id.integerValue(0)));
                avoid_.insert(gone);
                if (outlining_) outlining_->didDelete(static_cast<const ZDModel*>(gone));
            }
        }
    }
    reloadNextTurnOfRunLoop({p});
}

void ZDCanvasController::didDelete(ZDModel* model) { avoid_.insert(model); }

void ZDCanvasController::graphicsChanged(const fnd::Notification& n) {
    ZDPortfolio* p = portfolio();
    if (!p || n.object != p || !outline_) return;
    const long long modelID = n.info(ModelKey).integerValue(0);
    // Graphics added, removed or regrouped change a canvas's list of
    // graphics: its rows are reloaded by the pass.
    // Lines attached or detached (an undone indent among them) change the
    // canvas's outline without changing its list of graphics.
    const bool joins = (n.info(ChangeCodeKey).integerValue(0) & GraphicChangeConnections) != 0;
    std::vector<const void*> changed;
    auto check = [&](ZDModel* m) {
        if (identityValue(m) != modelID && !GraphicsDidChangeNotificationAffectsModel(n, m)) return;
        ++generations_[m];
        if (joins && outlining_) {
            // The Outline view's rows are taken again by the pass; elsewhere
            // only the cached tree goes.
            if (viewType_ == 2 && !presentationMode_) {
                changed.push_back(m);
                return;
            }
            outlining_->structuralChange(m, nullptr);
        }
        auto it = structure_.find(m);
        if (it == structure_.end() || it->second != m->structureGeneration()) changed.push_back(m);
    };
    for (auto& m : p->models()) check(m.get());
    for (auto& m : p->masterModels()) check(m.get());
    if (!changed.empty() && !updatingSelection_) reloadNextTurnOfRunLoop(changed);
    // The rows shown refresh at once (names, chits, thumbnails, a topic's
    // text changed on the canvas or by undo); no pass.
    if (viewType_ != 0 && viewType_ != 2) return;
    refreshVisibleCells();
}

void ZDCanvasController::layerChanged(const fnd::Notification& n) {
    if (updatingSelection_ || !isOurs(n.object)) return;
    ++generations_[static_cast<const ZDModel*>(n.object)];
    refreshVisibleCells();
}

void ZDCanvasController::groupChanged(const fnd::Notification& n) {
    if (updatingSelection_ || invalid_ || !outline_ || viewType_ != 0 || presentationMode_) return;
    if (!n.object) return;
    const Graphic* group = static_cast<const Group*>(n.object);
    // Only a group with an open row of this sidebar (the row is the
    // group's identity: nothing is read from a group not shown here).
    const long row = outline_->rowForItem(group);
    if (row < 0 || !outline_->isItemExpanded(group)) return;
    if (!group->model() || !isOurs(group->model())) return;
    if (static_cast<const Group*>(group)->graphics().empty()) return;
    outline_->reloadItem(group, true);
}

void ZDCanvasController::guideColorsChanged() {
    if (!outline_ || viewType_ != 1) return;
    for (long row = 0; row < outline_->numberOfRows(); ++row)
        if (auto* cell = dynamic_cast<ZDCanvasGuideCellView*>(outline_->viewAtColumn(0, row, false))) cell->update();
}

void ZDCanvasController::currentModelChanged() {
    if (!outline_) return;
    refreshLayerCells(nullptr);
    outline_->setNeedsDisplay(true);
    updateInterfaceForSelection();
}

void ZDCanvasController::selectionChanged(const fnd::Notification& n) {
    DravelViewModel* vm = viewModel();
    if (updatingSelection_ || !vm || !vm->currentSelection() || n.object != vm->currentSelection().get()) return;
    if (preparingToReload_) {
        preparingToReloadSelection_ = true;
        return;
    }
    updateInterfaceForSelection();
}

// ---- the pass -------------------------------------------------------------------------

void ZDCanvasController::reloadNextTurnOfRunLoop(const std::vector<const void*>& items) {
    if (invalid_) return;
    if (!preparingToReload_) {
        preparingToReload_ = true;
        itemsToReload_ = items;
        queueSelectorOnce(this, "doAccumulatedReloads", [this] { doAccumulatedReloads(); });
        return;
    }
    for (const void* item : items)
        if (std::find(itemsToReload_.begin(), itemsToReload_.end(), item) == itemsToReload_.end())
            itemsToReload_.push_back(item);
}

void ZDCanvasController::viewDidMoveToWindow() {
    // A pass that came due while the sidebar was in no window runs now.
    if (passWaitingForWindow_ && outline_ && outline_->window() && !invalid_) {
        passWaitingForWindow_ = false;
        queueSelectorOnce(this, "doAccumulatedReloads", [this] { doAccumulatedReloads(); });
    }
}

void ZDCanvasController::doAccumulatedReloads() {
    if (!preparingToReload_ || invalid_) return;
    if (!outline_ || !outline_->window()) {
        passWaitingForWindow_ = true;
        return;
    }
    // A topic's text being typed is not cut off: the pass waits for the end of the editing.
    if (viewType_ == 2 && !presentationMode_ && outline_->isEditing() &&
        outline_->kindOfItem(outline_->editedItem()) == ZDSidebarItemKind::Topic) {
        reloadsWaitingForEditing_ = true;
        return;
    }
    ++passes_;
    ZDCanvasOutlineView* o = outline_;
    // The Outline view's rows are new topics after a reload: their expansion is carried over.
    const std::vector<std::string> outlineExpansion =
        viewType_ == 2 && !presentationMode_ ? expansionKeys() : std::vector<std::string>{};
    updatingSelection_ = true;
    ignoreItemExpandNotification_ = true;
    const kit::IndexSet saved = o->selectedRowIndexes();
    const std::vector<const void*> items = itemsToReload_;
    const std::vector<ZDModel*> canvases = o->canvases();
    for (const void* item : items) {
        if (avoid_.count(item)) continue;
        if (item == portfolio()) {
            // The outlines are taken again from the canvases.
            if (outlining_)
                for (ZDModel* m : canvases) outlining_->structuralChange(m, nullptr);
            o->reloadData();
            break;
        }
        auto* m = const_cast<ZDModel*>(static_cast<const ZDModel*>(item));
        if (std::find(canvases.begin(), canvases.end(), m) != canvases.end()) {
            if (outlining_) outlining_->structuralChange(m, nullptr);
            o->reloadItem(m, true);
        } else if (isOurs(item)) {
            // A master canvas: the rows of its shared layer in every canvas showing it.
            for (ZDModel* dependent : m->dependentModels())
                for (auto& l : dependent->combinedLayers())
                    if (l->isLayerClone() && l->graphicsModel() == m && o->rowForItem(l.get()) >= 0)
                        o->reloadItem(l.get(), true);
        }
    }
    restoreExpansionKeys(outlineExpansion);
    // Topics an undone or redone step moved: the rows they went into open.
    bool revealed = false;
    if (!topicsToReveal_.empty()) {
        std::vector<Graphic*> topics;
        for (const auto& weak : topicsToReveal_)
            if (auto g = weak.lock(); g && g->model()) topics.push_back(g.get());
        topicsToReveal_.clear();
        if (outlining_ && viewType_ == 2 && !presentationMode_) {
            for (ZDOutlineNode* n : outlining_->nodesFor(topics)) {
                ZDOutlineNode* parent = n->parentNode();
                if (parent && parent->graphic()) expandNode(parent, true);
                else if (n->graphic() && n->graphic()->model()) o->expandItem(n->graphic()->model());
            }
            revealed = true;
        }
    }
    updatingSelection_ = false;
    ignoreItemExpandNotification_ = false;
    noteStructure();
    o->forgetGone();
    itemsToReload_.clear();
    avoid_.clear();
    preparingToReload_ = false;

    // The saved rows come back by index while one of them belongs to the current canvas.
    DravelViewModel* vm = viewModel();
    ZDModel* current = vm && vm->currentModel() ? vm->currentModel().get() : nullptr;
    // Topics moved in the Outline view are selected now that their rows exist.
    if (outlining_ && viewType_ == 2 && !presentationMode_ && outlining_->hasSelectionToApplyAfterReload() &&
        vm && vm->currentSelection()) {
        outlining_->updateSelectionAfterReload(*vm->currentSelection(), current);
        retireOutlineTrees();
        o->noteSelection();
        updateInterfaceForSelection();
        refreshVisibleCells();
        preparingToReloadSelection_ = false;
        return;
    }
    retireOutlineTrees();
    // Saved rows of graphics or topics that now show other graphics than the
    // canvas selection (an undo put a topic elsewhere) would show a stale
    // selection: the pass shows the canvas selection instead.
    // The same when nothing is selected on the canvas (the selected graphic
    // was deleted): the saved index would now select its neighbour, which
    // the canvas never showed as selected, so no row stays selected.
    bool cleared = false;
    if (!preparingToReloadSelection_ && current && vm->currentSelection() && (viewType_ == 0 || viewType_ == 2)) {
        bool graphicRows = false, stale = false;
        for (long row : saved) {
            if (row >= o->numberOfRows()) continue;
            Graphic* g = o->graphicOfItem(o->itemAtRow(row));
            if (!g) continue;
            graphicRows = true;
            if (!vm->currentSelection()->graphicIsSelected(g)) stale = true;
        }
        if (graphicRows && stale && vm->currentSelection()->isEmpty() && viewType_ == 0) {
            performSelectionAlteringBlock([&] { o->deselectAll(); }, true);
            cleared = true;
        } else if (graphicRows && stale) {
            preparingToReloadSelection_ = true;
        }
    }
    if (!preparingToReloadSelection_ && current && !cleared) {
        const long currentRow = o->rowForItem(current);
        bool decided = false;
        for (long row : saved)
            if (row < o->numberOfRows() && (row == currentRow || o->canvasOfItem(o->itemAtRow(row)) == current))
                decided = true;
        performSelectionAlteringBlock(
            [&] {
                if (decided) {
                    kit::IndexSet keep;
                    for (long row : saved)
                        if (row < o->numberOfRows()) keep.insert(row);
                    o->selectRowIndexes(keep, false);
                } else {
                    ::setSelectedItem(*o, current);
                }
            },
            true);
    }
    o->noteSelection();
    refreshVisibleCells();
    if (preparingToReloadSelection_ || revealed) {
        preparingToReloadSelection_ = false;
        updateInterfaceForSelection();
    }
}

void ZDCanvasController::editingDidEnd() {
    if (!reloadsWaitingForEditing_) return;
    reloadsWaitingForEditing_ = false;
    queueSelectorOnce(this, "doAccumulatedReloads", [this] { doAccumulatedReloads(); });
}

void ZDCanvasController::noteStructure() {
    ZDPortfolio* p = portfolio();
    if (!p) return;
    for (auto& m : p->models()) structure_[m.get()] = m->structureGeneration();
    for (auto& m : p->masterModels()) structure_[m.get()] = m->structureGeneration();
}

void ZDCanvasController::reloadLayers(const std::vector<ZDLayer*>& layers) {
    if (!outline_ || invalid_) return;
    for (ZDLayer* layer : layers) {
        ZDModel* canvas = layer ? layer->model() : nullptr;
        if (canvas && outline_->rowForItem(canvas) >= 0 && outline_->isItemExpanded(canvas)) updateLayer(layer);
    }
}

void ZDCanvasController::updateLayer(ZDLayer* layer) {
    if (!outline_ || !layer || outline_->rowForItem(layer) < 0) return;
    ignoreItemExpandNotification_ = true;
    performSelectionAlteringBlock([&] { outline_->reloadItem(layer, true); }, true);
    restoreSelectionFromGraphicView();
    ignoreItemExpandNotification_ = false;
}

void ZDCanvasController::reloadOutlineViewAndRestoreSelection(kit::OutlineItem item) {
    updatingSelection_ = true;
    canvasOutlineView()->reloadItem(item, true);
    updatingSelection_ = false;
    restoreSelectionFromGraphicView();
}

// ---- selection ------------------------------------------------------------------------

void ZDCanvasController::performSelectionAlteringBlock(const std::function<void()>& block, bool preserveHidden) {
    if (!block) return;
    DravelViewModel* vm = viewModel();
    std::shared_ptr<ZDSelection> sel = vm ? vm->currentSelection() : nullptr;
    if (sel) sel->beginSelectionChange();
    const bool was = updatingSelection_;
    updatingSelection_ = true;
    if (preserveHidden) preserveHiddenSelection_ = true;
    block();
    if (sel) sel->endSelectionChange();
    updatingSelection_ = was;
    if (preserveHidden)
        queueSelectorOnce(this, "clearPreserveHiddenSelection", [this] { preserveHiddenSelection_ = false; });
}

namespace {

std::shared_ptr<ZDModel> sharedCanvas(ZDPortfolio* p, ZDModel* m) {
    if (!p || !m) return nullptr;
    for (auto& x : p->models())
        if (x.get() == m) return x;
    return nullptr;
}

}  // namespace

ZDModel* ZDCanvasController::setActiveLayerForItem(kit::OutlineItem item) {
    ZDCanvasOutlineView* o = canvasOutlineView();
    ZDModel* canvas = nullptr;
    ZDLayer* layer = nullptr;
    switch (o->kindOfItem(item)) {
    case ZDSidebarItemKind::Layer:
        layer = kit::itemAs<ZDLayer>(item);
        canvas = layer->model();
        break;
    case ZDSidebarItemKind::Graphic: {
        Graphic* g = o->graphicOfItem(item);
        if (!g) return nullptr;
        canvas = g->model();
        layer = g->layer();
        break;
    }
    case ZDSidebarItemKind::SharedLayerGraphic: {
        auto* s = static_cast<const SharedLayerGraphic*>(item);
        canvas = s->displayModel();
        layer = s->layer();
        break;
    }
    default:
        return nullptr;
    }
    if (canvas && layer) canvas->setActiveLayer(layer);
    refreshLayerCells(canvas);
    return canvas;
}

void ZDCanvasController::outlineSelectionDidChange() {
    DravelViewModel* vm = viewModel();
    ZDCanvasOutlineView* o = canvasOutlineView();
    if (!vm || !vm->currentModel() || updatingSelection_) return;
    const kit::IndexSet rows = o->selectedRowIndexes();
    // Rows of several canvases change nothing on the canvas; the canvas
    // panes show (and edit) all the canvases selected.
    ZDModel* reference = nullptr;
    bool first = true;
    for (long row : rows) {
        ZDModel* m = o->canvasOfItem(o->itemAtRow(row));
        if (first) reference = m;
        else if (m != reference) {
            askWindowToInspectAgain();
            return;
        }
        first = false;
    }
    std::shared_ptr<ZDSelection> old = vm->currentSelection();
    if (old) old->beginSelectionChange();
    updatingSelection_ = true;
    std::vector<std::shared_ptr<Graphic>> graphics;
    ZDModel* target = nullptr;
    auto makeCurrent = [&](ZDModel* m) {
        if (auto sp = sharedCanvas(portfolio(), m); sp && vm->currentModel() != sp) vm->setCurrentModel(sp);
    };
    kit::OutlineItem item = rows.empty() ? nullptr : o->itemAtRow(*rows.begin());
    switch (o->kindOfItem(item)) {
    case ZDSidebarItemKind::Canvas:
        // The new canvas's selection shows in the rows.
        updatingSelection_ = false;
        makeCurrent(kit::itemAs<ZDModel>(item));
        updatingSelection_ = true;
        target = kit::itemAs<ZDModel>(item);
        break;
    case ZDSidebarItemKind::Layer:
        target = setActiveLayerForItem(item);
        makeCurrent(target);
        break;
    case ZDSidebarItemKind::Graphic:
    case ZDSidebarItemKind::SharedLayerGraphic:
        target = setActiveLayerForItem(item);
        makeCurrent(target);
        for (long row : rows)
            if (Graphic* g = o->graphicOfItem(o->itemAtRow(row))) graphics.push_back(g->shared_from_this());
        break;
    case ZDSidebarItemKind::Guide:
        target = o->canvasOfItem(item);
        makeCurrent(target);
        break;
    case ZDSidebarItemKind::Placeholder:
        target = o->canvasOfItem(item);
        makeCurrent(target);
        // "No Topics" stands for the canvas's first topic: choosing it makes
        // that topic and edits it, so what is typed next is its text.
        if (viewType_ == 2 && target && vm->currentModel().get() == target) {
            newItem(nullptr);
        }
        break;
    case ZDSidebarItemKind::Topic:
        // Topics select their shapes.
        target = o->canvasOfItem(item);
        makeCurrent(target);
        for (long row : rows)
            if (kit::OutlineItem topic = o->itemAtRow(row); o->isLiveItem(topic))
                if (Graphic* g = o->graphicOfItem(topic)) graphics.push_back(g->shared_from_this());
        break;
    default:
        break;
    }
    std::shared_ptr<ZDSelection> now = target ? vm->selectionForModel(target) : nullptr;
    if (now != old) {
        if (old) old->endSelectionChange();
        if (now) now->beginSelectionChange();
    }
    if (now && !graphics.empty()) now->clearAndSelectGraphics(graphics);
    if (now) now->endSelectionChange();
    updatingSelection_ = false;
    refreshLayerCells(nullptr);
    o->setNeedsDisplay(true);
    // The canvas rows selected may have changed without the canvas's own
    // selection (back from rows of several canvases to one): the canvas
    // panes read the canvases selected again.
    askWindowToInspectAgain();
}

kit::IndexSet ZDCanvasController::selectedIndexSetFromGraphicSelection() {
    kit::IndexSet out;
    DravelViewModel* vm = viewModel();
    ZDCanvasOutlineView* o = canvasOutlineView();
    if (!vm || !vm->currentSelection()) return out;
    ZDModel* current = vm->currentModel().get();
    const bool wasIgnoring = ignoreItemExpandNotification_;
    ignoreItemExpandNotification_ = true;
    auto add = [&](kit::OutlineItem item) {
        const long row = o->rowForItem(item);
        if (row >= 0) out.insert(row);
        return row >= 0;
    };
    // The Outline view shows topics: the rows of the selected shapes.
    std::map<const Graphic*, long> topicRows;
    if (viewType_ == 2)
        for (long row = 0; row < o->numberOfRows(); ++row)
            if (kit::OutlineItem item = o->itemAtRow(row); o->kindOfItem(item) == ZDSidebarItemKind::Topic)
                topicRows.emplace(o->graphicOfItem(item), row);
    for (auto& sp : vm->currentSelection()->selectedGraphics()) {
        Graphic* g = sp.get();
        if (viewType_ == 2) {
            if (auto it = topicRows.find(g); it != topicRows.end()) out.insert(it->second);
            continue;
        }
        if (add(g)) continue;
        ZDModel* m = g->model();
        if (m && m->isMasterModel() && current) {
            // On a shared layer: its row in the current canvas.
            if (auto* s = o->sharedLayerGraphicForGraphic(g, current); s && add(s)) continue;
            if (Group* group = g->group()) {
                if (auto* gs = o->sharedLayerGraphicForGraphic(group, current); gs && o->rowForItem(gs) >= 0) {
                    o->expandItem(gs);
                    if (auto* s = o->sharedLayerGraphicForGraphic(g, current); s && add(s)) continue;
                    add(gs);
                    continue;
                }
            }
            bool found = false;
            for (auto& l : current->combinedLayers())
                if (l->isLayerClone() && l->graphicsModel() == m) {
                    found = add(l.get()) || add(current);
                    break;
                }
            if (found) continue;
        }
        if (Group* group = g->group(); group && o->rowForItem(group) >= 0) {
            // A collapsed group opens to show the graphic.
            o->expandItem(group);
            if (add(g)) continue;
        }
        if (g->layer() && add(g->layer())) continue;
        if (viewType_ != 2 && m) add(m);
    }
    if (out.empty() && viewType_ != 2) {
        // Nothing selected on the canvas: graphic rows give way to their layers' rows.
        for (long row : o->selectedRowIndexes()) {
            kit::OutlineItem item = o->itemAtRow(row);
            const auto kind = o->kindOfItem(item);
            if (kind != ZDSidebarItemKind::Graphic && kind != ZDSidebarItemKind::SharedLayerGraphic) continue;
            kit::OutlineItem up = item;
            while (up && o->levelForItem(up) > 1) up = o->parentForItem(up);
            if (up) add(up);
        }
    }
    ignoreItemExpandNotification_ = wasIgnoring;
    return out;
}

void ZDCanvasController::updateInterfaceForSelection() {
    if (updatingSelection_ || viewType_ > 2 || !outline_) return;
    refreshLayerCells(nullptr);
    // Rows spanning canvases (chosen for a command over several canvases)
    // stay: just as they change nothing on a canvas, one canvas's selection
    // does not replace them.
    if (outline_->selectedCanvases().size() > 1) {
        outline_->setNeedsDisplay(true);
        return;
    }
    const kit::IndexSet rows = selectedIndexSetFromGraphicSelection();
    // Graphics and topics selected as they are made (a paste, a duplicate)
    // get their rows in the next pass: that pass shows them, not the rows it
    // saved (for graphics, their layer's row, which stood in for them).
    if (DravelViewModel* vm = viewModel(); vm && vm->currentSelection() && !vm->currentSelection()->isEmpty()) {
        if (rows.empty() && viewType_ == 2) preparingToReloadSelection_ = true;
        if (viewType_ == 0)
            for (auto& g : vm->currentSelection()->selectedGraphics()) {
                ZDModel* m = g->model();
                if (!m || outline_->rowForItem(g.get()) >= 0) continue;
                auto it = structure_.find(m);
                if (it == structure_.end() || it->second != m->structureGeneration()) {
                    preparingToReloadSelection_ = true;
                    break;
                }
            }
    }
    // The Outline view's selection is never empty: with no row for the
    // selection (its topics hidden in a collapsed row), the current canvas's row.
    DravelViewModel* model = viewModel();
    ZDModel* current = model && model->currentModel() ? model->currentModel().get() : nullptr;
    if (rows.empty() && viewType_ == 2 && current && outline_->rowForItem(current) >= 0)
        performSelectionAlteringBlock([&] { ::setSelectedItem(*outline_, current); }, true);
    else if (!rows.empty() || viewType_ == 2)
        performSelectionAlteringBlock([&] { outline_->selectRowIndexes(rows, false); }, true);
    outline_->noteSelection();
    outline_->setNeedsDisplay(true);
}

void ZDCanvasController::restoreSelectionFromGraphicView() {
    if (viewType_ != 0 && viewType_ != 2) return;
    DravelViewModel* vm = viewModel();
    ZDCanvasOutlineView* o = canvasOutlineView();
    if (!vm || !vm->currentModel()) return;
    ZDModel* current = vm->currentModel().get();
    auto sel = vm->currentSelection();
    if (((!sel || sel->isEmpty()) && o->selectedRowIndexes().empty()) || !o->isItemExpanded(current)) {
        performSelectionAlteringBlock([&] { ::setSelectedItem(*o, current); }, true);
        return;
    }
    kit::IndexSet rows;
    if (sel)
        for (auto& g : sel->selectedGraphics()) {
            kit::OutlineItem item = g.get();
            if (g->model() && g->model()->isMasterModel())
                if (auto* s = o->sharedLayerGraphicForGraphic(g.get(), current)) item = s;
            const long row = o->rowForItem(item);
            if (row >= 0) rows.insert(row);
        }
    if (!rows.empty()) performSelectionAlteringBlock([&] { o->selectRowIndexes(rows, false); }, true);
}
