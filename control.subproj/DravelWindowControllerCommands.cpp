// Canvas and layer commands of the document window, and their targets.
#include <algorithm>
#include <any>
#include <optional>

#include "DravelShapes/DuplicationContext.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDSelection.h"
#include "ZorvAppKit/ZAFindPattern.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/DravelWindowControllerImpl.h"
#include "control.subproj/GraphicViewController.h"
#include "control.subproj/core/ZDStringFormat.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "sidebar/ZDCanvasController.h"

namespace {

// The function-local static gives the file one shared override. While it is empty,
// currentModifiers reads the real event.
std::optional<unsigned>& modifierOverride() {
    static std::optional<unsigned> flags;
    return flags;
}

// An override wins even when its value is 0, because the test asks whether the optional is filled,
// not whether any flag is set. Without an override and without a current event, no modifier counts
// as held.
unsigned currentModifiers() {
    if (modifierOverride()) return *modifierOverride();
    const kit::Event* e = kit::Application::shared().currentEvent();
    return e ? e->modifierFlags : 0;
}
bool shiftHeld() { return (currentModifiers() & kit::EventModifierFlags::Shift) != 0; }
bool optionHeld() { return (currentModifiers() & kit::EventModifierFlags::Option) != 0; }

// Returns null both for a sender that is not a menu item and for an item that carries no object,
// so callers need one null test. The pointer leads into the item's own storage and lasts no longer
// than that value.
const std::any* representedObject(kit::Object* sender) {
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    return item && item->representedObject().has_value() ? &item->representedObject() : nullptr;
}

// std::any_cast matches the exact stored type, with no conversion to a base class or between
// pointer kinds. An item must therefore hold precisely T, for instance ZDLayer* rather than a
// shared_ptr or a ZDLayerClone*, or the result is null and the command acts as if nothing had been
// attached.
template <class T>
const T* representedAs(kit::Object* sender) {
    const std::any* any = representedObject(sender);
    return any ? std::any_cast<T>(any) : nullptr;
}

// Compares addresses, not contents. Callers take -1 as "not in this list" and must test for it
// before casting to an unsigned index.
long indexIn(const std::vector<std::shared_ptr<ZDModel>>& list, const ZDModel* m) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == m) return static_cast<long>(i);
    return -1;
}

void beep() { kit::Application::shared().beep(); }

// A new canvas starts with the page set-up and grid of the canvas it was made from (no undo).
void takeAttributes(ZDModel& made, const ZDModel& from) {
    made.setPageSize(from.pageSize(), nullptr);
    made.setHorizontalPages(from.horizontalPages(), from.verticalPages(), nullptr);
    made.setCanvasSizeIsMeasuredInPages(from.canvasSizeIsMeasuredInPages(), nullptr);
    made.setGridInfo(from.gridInfo(), nullptr);
}

}  // namespace

// Passing nullopt ends the override, after which the current event decides again. The value is
// shared by all window controllers, so it stays in force until it is reset.
void DravelWindowController::setModifierFlagsForTesting(std::optional<unsigned> flags) { modifierOverride() = flags; }

// Prefers the canvas's own undo manager and falls back to the window's, which also covers a null
// canvas. Callers set the name after their changes, and a later call in the same command replaces
// an earlier name.
void DravelWindowController::setActionName(ZDModel* canvas, std::string_view english) {
    fnd::UndoManager* um = canvas && canvas->undoManager() ? canvas->undoManager() : undoManager();
    if (um) um->setActionName(fnd::localizedString(english, "UndoStrings", nullptr, english));
}

void DravelWindowController::selectCanvasRow(ZDModel* model) {
    if (auto* cc = canvasController()) cc->canvasOutlineView()->selectItems({model}, {});
}

// ---- command targets

ZDModel* DravelWindowController::modelForAction(kit::Object* sender) const {
    // An item naming a canvas comes first, then the canvas of an item's layer, then the canvas on
    // show. The result can thus be a canvas that the window is not displaying, or null.
    if (auto* m = representedAs<ZDModel*>(sender)) return *m;
    if (auto* l = representedAs<ZDLayer*>(sender)) return (*l)->model();
    return currentModel();
}

// Falls through three sources: the layer on the menu item, the first layer selected in the
// sidebar, and the active layer of the current canvas. The first two may belong to another canvas,
// so callers look up the layer's index or model instead of assuming the current one.
ZDLayer* DravelWindowController::layerForAction(kit::Object* sender) const {
    if (auto* l = representedAs<ZDLayer*>(sender)) return *l;
    if (auto* cc = canvasController()) {
        auto selected = cc->canvasOutlineView()->selectedLayers();
        if (!selected.empty()) return selected.front();
    }
    ZDModel* m = currentModel();
    return m ? m->activeLayer() : nullptr;
}

// Unlike layerForAction this ignores the sender and returns the whole sidebar selection. The
// active layer stands in only when no layer is selected there.
std::vector<ZDLayer*> DravelWindowController::targetLayers() const {
    if (auto* cc = canvasController()) {
        auto selected = cc->canvasOutlineView()->selectedLayers();
        if (!selected.empty()) return selected;
    }
    ZDModel* m = currentModel();
    if (m && m->activeLayer()) return {m->activeLayer()};
    return {};
}

std::vector<ZDLayer*> DravelWindowController::deletableTargetLayers() const {
    ZDModel* current = currentModel();
    std::vector<ZDLayer*> out;
    if (!current) return out;
    // The sidebar selection can span canvases. Layers whose index on the current canvas is
    // negative are dropped, so deleteLayer removes layers from the current canvas alone.
    for (ZDLayer* l : targetLayers())
        if (current->indexOfLayer(l) >= 0) out.push_back(l);
    return out;
}

std::vector<ZDModel*> DravelWindowController::selectedModels() const {
    auto* cc = canvasController();
    // The sidebar's selection counts only while the outline is showing; otherwise the command
    // falls back to the canvas on display.
    if (cc && isShowingOutlineSidebar()) return cc->selectedCanvases();
    if (ZDModel* m = currentModel()) return {m};
    return {};
}

void DravelWindowController::switchModelsIfNeeded() {
    if (!viewModel_ || !currentModel()) return;
    // If the displayed canvas has a selection, it stays. Otherwise the first chosen canvas with
    // one is shown: with A on display, B and C chosen, and graphics selected only on C, the window
    // switches to C.
    if (!viewModel_->selectionForModel(currentModel())->isEmpty()) return;
    for (ZDModel* m : selectedModels())
        if (!viewModel_->selectionForModel(m)->isEmpty()) {
            displayModel(m);
            return;
        }
}

void DravelWindowController::setupCanvasListInMenu(kit::Menu& menu) {
    // Walks backwards so that removing an item does not shift those still to be visited. With
    // three items the index runs 2, 1, 0, and the test before the decrement keeps the unsigned
    // counter from wrapping.
    for (std::size_t i = menu.numberOfItems(); i-- > 0;)
        if (menu.items()[i]->action() == kit::Selector("moveToCanvas:")) menu.removeItemAt(i);
    // Separators are not removed above, so this check keeps a second one from piling up when the
    // menu is filled again.
    if (menu.numberOfItems() > 0 && !menu.items().back()->isSeparatorItem()) menu.addSeparator();
    for (auto& m : currentModelArray()) {
        kit::MenuItem* item = menu.addItem(m->sheetTitle(), "moveToCanvas:", "");
        // The item holds a plain pointer that does not keep the canvas alive. moveToCanvas reads
        // it back as exactly ZDModel*.
        item->setRepresentedObject(m.get());
        item->setState(m.get() == currentModel() ? kit::ControlState::On : kit::ControlState::Off);
    }
}

void DravelWindowController::setupLayerListInMenu(kit::Menu& menu) {
    ZDModel* current = currentModel();
    // With no canvas or fewer than two layers there is nothing to choose between, so no list is
    // added.
    if (!current || current->combinedLayers().size() < 2) return;
    const std::string activeTitle = ZDLocalized("Active Layer");
    for (std::size_t i = menu.numberOfItems(); i-- > 0;) {
        auto& item = menu.items()[i];
        // The heading has no action to recognise it by, so it is matched by its localized title.
        // Removal runs backwards for the same reason as in the canvas list.
        if (item->action() == kit::Selector("selectLayer:") || item->title() == activeTitle) menu.removeItemAt(i);
    }
    if (menu.numberOfItems() > 0 && !menu.items().back()->isSeparatorItem()) menu.addSeparator();
    menu.addItem(activeTitle, {}, "")->setEnabled(false);
    for (auto& l : current->combinedLayers()) {
        kit::MenuItem* item = menu.addItem(l->name(), "selectLayer:", "");
        item->setRepresentedObject(l.get());
        item->setState(l.get() == current->activeLayer() ? kit::ControlState::On : kit::ControlState::Off);
        item->setIndentationLevel(2);
    }
}

// ---- making and duplicating canvases

void DravelWindowController::addMasterModelTo(ZDModel* canvas, const std::shared_ptr<ZDModel>& master,
                                              std::size_t index) {
    // The index comes from another canvas and may lie past the end of this one, so it is clamped.
    // Index 4 on a canvas with two layers becomes 2, which appends.
    canvas->addMasterModel(master, std::min(index, canvas->combinedLayers().size()), undoManager());
}

std::shared_ptr<ZDModel> DravelWindowController::makeWorksheet(bool master, ZDModel* near) {
    // A master canvas takes no position and no shared layers. An ordinary canvas goes right after
    // the near one and repeats the shared layers of the current canvas, which need not be the same
    // canvas as near.
    ZDPortfolio* p = portfolio();
    if (!p) return nullptr;
    fnd::UndoManager* um = undoManager();
    ZDModel* current = currentModel();
    if (master) {
        auto made = p->addMasterModelWithUndoManager(um);
        if (made && current) takeAttributes(*made, *current);
        setActionName(made.get(), "Add Master Canvas");
        return made;
    }
    const auto& list = p->models();
    long at = near ? indexIn(list, near) : -1;
    // A near canvas at index 1 gives 2. A null near, or one that is not among the ordinary
    // canvases, such as a master, gives the list's size and so the end.
    std::size_t index = at >= 0 ? static_cast<std::size_t>(at + 1) : list.size();
    auto made = p->addModelAtIndex(index, um);
    if (!made) return nullptr;
    if (current) {
        // Every disallow needs its allow, so no early return may be put between the two calls.
        p->disallowNotifications();
        takeAttributes(*made, *current);
        // Shared layers the new canvas already has are taken off first. Otherwise the loop below
        // could add the same master a second time.
        for (auto& clone : made->sharedLayers()) made->removeLayer(clone.get(), um);
        p->allowNotifications();
        // The reference stays usable through the loop because layers are added to the new canvas,
        // not to the current one. Going upwards keeps the shared layers in order. If the current
        // canvas has shared layers at 1 and 3 and the new one starts with a single own layer, they
        // land at 1 and, clamped, at 2.
        const auto& combined = current->combinedLayers();
        for (std::size_t i = 0; i < combined.size(); ++i)
            if (auto* clone = dynamic_cast<ZDLayerClone*>(combined[i].get()))
                addMasterModelTo(made.get(), clone->masterModel(), i);
    }
    auto own = made->layers();
    // The layer itself is passed along with its name when asking for a unique one. The rename is
    // not recorded for undo.
    if (!own.empty()) own.front()->setName(made->uniqueName(own.front()->name(), own.front().get()), nullptr);
    setActionName(made.get(), "Add Canvas");
    return made;
}

std::shared_ptr<ZDModel> DravelWindowController::duplicateWorksheet(ZDModel* source, bool atEnd) {
    ZDPortfolio* p = portfolio();
    if (!p || !source) return nullptr;
    const auto& list = p->models();
    long at = indexIn(list, source);
    // The condition groups as (atEnd or not found), so a source outside the ordinary canvases has
    // its copy put at the end.
    std::size_t index = atEnd || at < 0 ? list.size() : static_cast<std::size_t>(at + 1);
    auto copy = p->duplicateModel(source, index, undoManager());
    if (!copy) return nullptr;
    setActionName(copy.get(), "Duplicate Canvas");
    // Displaying the copy changes what currentModel returns, so callers that still need the source
    // must have taken it beforehand.
    displayModel(copy.get());
    return copy;
}

// Option duplicates the current canvas instead of making an empty one, and Shift puts the result
// at the end instead of after the current canvas. Both keys together duplicate to the end. The
// sidebar hears willAddModel before the change and didAddModel only if a canvas was made.
void DravelWindowController::newCanvas(kit::Object*) {
    auto* cc = canvasController();
    bool atEnd = shiftHeld();
    if (optionHeld() && currentModel()) {
        if (cc) cc->willAddModel();
        auto copy = duplicateWorksheet(currentModel(), atEnd);
        if (cc && copy) cc->didAddModel(copy.get());
        return;
    }
    if (cc) cc->willAddModel();
    auto made = makeWorksheet(false, atEnd ? nullptr : currentModel());
    displayModel(made.get());
    if (cc && made) cc->didAddModel(made.get());
}

void DravelWindowController::newWorksheet(kit::Object* sender) {
    auto* cc = canvasController();
    if (cc) cc->willAddModel();
    // The near canvas comes from the sender, so an item for another canvas inserts after that one.
    // Its page settings and shared layers still come from the canvas on display.
    auto made = makeWorksheet(false, shiftHeld() ? nullptr : modelForAction(sender));
    displayModel(made.get());
    if (cc && made) cc->didAddModel(made.get());
}

void DravelWindowController::duplicateWorksheet(kit::Object* sender) {
    auto* cc = canvasController();
    if (cc) cc->willAddModel();
    // The source must be read before duplicating. Afterwards the copy is on display, and a sender
    // without a canvas would yield the copy itself.
    ZDModel* source = modelForAction(sender);
    auto copy = duplicateWorksheet(source, shiftHeld());
    if (cc && copy) cc->didAddModel(copy.get(), source);
}

void DravelWindowController::duplicateCanvas(ZDModel* canvas) { duplicateWorksheet(canvas, false); }

void DravelWindowController::deleteWorksheet(kit::Object*) {
    ZDPortfolio* p = portfolio();
    ZDModel* current = currentModel();
    // The last ordinary canvas cannot be deleted, and without at least two the neighbour below
    // would not exist.
    if (!p || !current || p->models().size() < 2) return;
    long at = indexIn(p->models(), current);
    if (at < 0) return;  // a canvas not in the document is not deleted from it
    // The previous canvas is shown next, or the second one when the first is deleted: deleting
    // index 2 shows index 1, and deleting index 0 shows index 1.
    auto neighbour = at == 0 ? p->models()[1] : p->models()[static_cast<std::size_t>(at - 1)];
    // This shared pointer keeps the canvas alive until the method ends, although the document lets
    // go of it during deletion.
    auto keep = p->models()[static_cast<std::size_t>(at)];
    // The window moves to the neighbour while the old canvas still belongs to the document, so it
    // is not left displaying a deleted one.
    displayModel(neighbour.get());
    p->deleteModels({keep.get()}, {}, undoManager());
    setActionName(neighbour.get(), "Delete Canvas");
}

void DravelWindowController::removeCanvasesAction(kit::Object* sender) {
    if (auto* list = representedAs<std::vector<ZDModel*>>(sender)) removeCanvases(*list);
}

void DravelWindowController::removeCanvases(const std::vector<ZDModel*>& items) {
    ZDPortfolio* p = portfolio();
    if (!p || items.empty()) return;
    std::vector<ZDModel*> canvases, masters;
    for (ZDModel* m : items) {
        // The document deletes masters and ordinary canvases from separate lists, so the mixed
        // input is split by membership in the master list.
        if (indexIn(p->masterModels(), m) >= 0) masters.push_back(m);
        else canvases.push_back(m);
    }
    // At least one ordinary canvas has to remain. Asking for three out of three beeps and deletes
    // nothing, masters in the same request included.
    if (canvases.size() >= p->models().size()) {
        beep();
        return;
    }
    // Show a canvas that stays before the others go.
    if (std::find(canvases.begin(), canvases.end(), currentModel()) != canvases.end())
        for (auto& m : p->models())
            if (std::find(canvases.begin(), canvases.end(), m.get()) == canvases.end()) {
                // The first canvas in document order that is not being deleted. The count check
                // above guarantees that there is one.
                displayModel(m.get());
                break;
            }
    p->deleteModels(canvases, masters, undoManager());
    // When both kinds are deleted the master name is set last and is the one that stands.
    if (!canvases.empty()) setActionName(nullptr, "Delete Canvas");
    if (!masters.empty()) setActionName(nullptr, "Delete Master Canvas");
}

bool DravelWindowController::hasWorksheetsBeforeCurrentOne() const {
    long at = indexIn(currentModelArray(), currentModel());
    // An index of -1, for a canvas outside the list, also gives false.
    return at > 0;
}

bool DravelWindowController::hasWorksheetsAfterCurrentOne() const {
    auto list = currentModelArray();
    long at = indexIn(list, currentModel());
    // The test for a negative index is needed: -1 plus 1 is 0, which would pass as a following
    // canvas in any list that is not empty.
    return at >= 0 && static_cast<std::size_t>(at + 1) < list.size();
}

void DravelWindowController::previousWorksheet(kit::Object*) {
    auto list = currentModelArray();
    long at = indexIn(list, currentModel());
    // Covers both the first canvas and one that is not in the list. Navigation stops at the ends
    // and does not wrap round.
    if (at <= 0) return;
    ZDModel* m = list[static_cast<std::size_t>(at - 1)].get();
    displayModel(m);
    selectCanvasRow(m);
}

void DravelWindowController::nextWorksheet(kit::Object*) {
    auto list = currentModelArray();
    long at = indexIn(list, currentModel());
    if (at < 0 || static_cast<std::size_t>(at + 1) >= list.size()) return;
    ZDModel* m = list[static_cast<std::size_t>(at + 1)].get();
    displayModel(m);
    selectCanvasRow(m);
}

void DravelWindowController::moveToCanvas(kit::Object* sender) {
    if (auto* m = representedAs<ZDModel*>(sender)) {
        displayModel(*m);
        selectCanvasRow(*m);
    }
}

// ---- layers

ZDLayer* DravelWindowController::createNewLayerIn(ZDModel* canvas, ZDLayer* near) {
    // A caller may give just the near layer; its canvas is then used. With neither there is no
    // place for a layer, and the result is null.
    if (!canvas && near) canvas = near->model();
    if (!canvas) return nullptr;
    // The new layer goes in front of the near one (the near layer follows it).
    long at = near ? canvas->indexOfLayer(near) : -1;
    // A near layer that belongs to another canvas has no index here, so the new layer goes to the
    // end of the combined list.
    std::size_t combinedIndex = at >= 0 ? static_cast<std::size_t>(at) : canvas->combinedLayers().size();
    auto layer = canvas->addLayerAtCombinedIndex(combinedIndex, undoManager());
    return layer.get();
}

void DravelWindowController::newLayer(kit::Object* sender) {
    auto* cc = canvasController();
    if (cc) cc->willAddLayer();
    ZDLayer* near = layerForAction(sender);
    ZDModel* canvas = modelForAction(sender);
    ZDLayer* layer = createNewLayerIn(canvas, near);
    if (!layer) return;
    // The target canvas may not be the one on display. It is shown first so that the graphic view
    // activates a layer of the canvas it is working on.
    displayModel(layer->model());
    if (GraphicView* gv = graphicView()) gv->setActiveLayer(layer);
    else layer->model()->setActiveLayer(layer);
    if (cc) cc->didAddLayer(layer);
    setActionName(layer->model(), "New Layer");
}

void DravelWindowController::newSharedLayer(kit::Object* sender) {
    ZDModel* current = currentModel();
    // The master canvas must exist before any canvas can refer to it. Each shared layer made below
    // is a reference to this one master.
    auto master = makeWorksheet(true, nullptr);
    if (!master) return;
    auto* cc = canvasController();
    if (cc) cc->willAddLayer();
    ZDLayer* onCurrent = nullptr;
    // An item with a layer puts the shared layer on the current canvas alone, at that layer's
    // index. Any other sender adds one to each listed or selected canvas, at the end.
    if (auto* l = representedAs<ZDLayer*>(sender); l && current) {
        long at = current->indexOfLayer(*l);
        std::size_t index = at >= 0 ? static_cast<std::size_t>(at) : current->combinedLayers().size();
        onCurrent = current->addMasterModel(master, index, undoManager()).get();
    } else {
        std::vector<ZDModel*> canvases;
        if (auto* list = representedAs<std::vector<ZDModel*>>(sender)) canvases = *list;
        else canvases = selectedModels();
        for (ZDModel* m : canvases) {
            // Master canvases in the selection are passed over and get no shared layer.
            if (m->isMasterModel()) continue;
            auto clone = m->addMasterModel(master, m->combinedLayers().size(), undoManager());
            // Several canvases may receive the layer, but only the one on the displayed canvas is
            // activated and reported to the sidebar.
            if (m == current) onCurrent = clone.get();
        }
    }
    if (onCurrent) {
        if (GraphicView* gv = graphicView()) gv->setActiveLayer(onCurrent);
        if (cc) cc->didAddLayer(onCurrent);
    }
    // Replaces the name "Add Master Canvas", which makeWorksheet set on the way.
    setActionName(master.get(), "Add Shared Layer");
}

void DravelWindowController::duplicateLayer(kit::Object* sender) {
    ZDLayer* copy = duplicateLayerAtEnd(layerForAction(sender), false);
    if (auto* cc = canvasController(); cc && copy) cc->didAddLayer(copy);
}

ZDLayer* DravelWindowController::createNewSharedLayerIn(ZDModel* canvas, ZDLayer* near) {
    if (!canvas && near) canvas = near->model();
    ZDPortfolio* p = portfolio();
    if (!canvas || !p) return nullptr;
    long at = near ? canvas->indexOfLayer(near) : -1;
    std::size_t index = at >= 0 ? static_cast<std::size_t>(at) : canvas->combinedLayers().size();
    // Goes to the document directly and not through makeWorksheet, so this master does not take
    // over the current canvas's page set-up or grid.
    auto master = p->addMasterModelWithUndoManager(undoManager());
    if (!master) return nullptr;
    return canvas->addMasterModel(master, index, undoManager()).get();
}

ZDLayer* DravelWindowController::duplicateLayerAtEnd(ZDLayer* source, bool atEnd) {
    ZDModel* current = currentModel();
    if (!source || !current) return nullptr;
    fnd::UndoManager* um = undoManager();
    // The graphics are gathered before the new layer exists. The copy goes on the current canvas
    // even when the source belongs to another.
    auto graphics = source->tempArrayOfLayerGraphics();
    ZDLayer* near = atEnd ? nullptr : source;
    // A shared layer is copied onto a master canvas of its own, so the copy
    // and its source can be edited apart.
    auto* clone = dynamic_cast<ZDLayerClone*>(source);
    ZDLayer* made = clone ? createNewSharedLayerIn(current, near) : createNewLayerIn(current, near);
    if (!made) return nullptr;
    ZDLayer* holder = made;
    // For a shared copy the graphics go on the first own layer of its new master, while the flags
    // and name below are set on the shared layer itself. If the master has no own layer, the
    // graphics step is skipped.
    if (auto* madeClone = dynamic_cast<ZDLayerClone*>(made)) {
        ZDModel* master = madeClone->masterModel().get();
        auto own = master ? master->layers() : std::vector<std::shared_ptr<ZDLayer>>{};
        holder = own.empty() ? nullptr : own.front().get();
    }
    if (holder && !graphics.empty()) {
        // The context is built from the canvas of the first graphic, hence the check for an empty
        // list. All graphics go through one call, so they are duplicated as a set.
        DuplicationContext context(graphics.front()->model());
        holder->addGraphics(context.duplicateGraphics(graphics), um);
    }
    made->setIsVisible(source->isVisible(), um);
    made->setIsLocked(source->isLocked(), um);
    made->setIsPrintable(source->isPrintable(), um);
    made->setIsArtboardLayer(source->isArtboardLayer(), um);
    made->setName(source->name(), um);
    setActionName(current, "Duplicate Layer");
    return made;
}

void DravelWindowController::mergeLayerDown(kit::Object* sender) {
    ZDLayer* layer = layerForAction(sender);
    if (!layer || !layer->model()) return;
    ZDModel* canvas = layer->model();
    // The action is named only when the merge took place, so a refused merge does not relabel the
    // previous undo step.
    if (canvas->mergeLayerDown(layer, undoManager())) setActionName(canvas, "Merge Layer");
}

void DravelWindowController::deleteLayer(kit::Object*) {
    ZDModel* current = currentModel();
    auto targets = deletableTargetLayers();
    // The command counts every target layer, shared ones included, against
    // the canvas's own layers; validation counts the same way.
    if (!current || targets.empty() || targets.size() >= current->layers().size()) {
        beep();
        return;
    }
    ZDSelection* sel = currentSelection();
    if (sel) sel->beginSelectionChange();
    for (ZDLayer* l : targets) {
        // Graphics are deselected before their layer goes, so the selection does not keep hold of
        // graphics that are no longer on the canvas.
        if (sel) sel->deselectGraphics(l->graphics());
        current->removeLayer(l, undoManager());
    }
    if (sel) sel->endSelectionChange();
    if (auto* cc = canvasController()) cc->canvasOutlineView()->reloadData();
    setActionName(current, "Delete Layer");
}

void DravelWindowController::removeLayersAction(kit::Object* sender) {
    if (auto* list = representedAs<std::vector<ZDLayer*>>(sender)) removeLayers(*list);
}

// Removes layers in order until one needs confirmation, then hands the remainder to the sheet's
// callback. The method can therefore return before all the layers are dealt with.
void DravelWindowController::removeLayers(std::vector<ZDLayer*> layers) {
    for (std::size_t i = 0; i < layers.size(); ++i) {
        ZDLayer* layer = layers[i];
        auto* clone = dynamic_cast<ZDLayerClone*>(layer);
        // True for a shared layer whose master has exactly one dependent canvas left.
        bool lastCopy = clone && clone->masterModel() && clone->masterModel()->dependentModels().size() == 1;
        // The question is asked only with a loaded window to hold the sheet and at least two
        // canvases in the list; otherwise the layer is removed without asking.
        if (lastCopy && currentModelArray().size() >= 2 && isWindowLoaded()) {
            // For layers a, b, c where b is a last copy, a has already been removed, the sheet
            // asks about b, and rest holds c.
            std::vector<ZDLayer*> rest(layers.begin() + static_cast<long>(i) + 1, layers.end());
            auto alert = std::make_shared<kit::Alert>();
            alert->setMessageText(ZDFormat(ZDLocalized("This is the only copy of \"%@\"."),
                                           {clone->masterModel()->sheetTitle()}));
            alert->setInformativeText(
                ZDLocalized("Deleting this shared layer will remove it from the document completely."));
            alert->addButtonWithTitle(ZDLocalized("Delete"));
            alert->addButtonWithTitle(ZDLocalized("Cancel"));
            // The sheet can outlive the controller. The weak pointer lets the callback find that
            // out without keeping the controller alive.
            std::weak_ptr<bool> alive = d_->alive;
            alert->beginSheetModalForWindow(window(), [this, alive, alert, layer, rest](kit::ModalResponse r) {
                // This must come before anything that touches this, including the portfolio lookup
                // below.
                if (!alive.lock()) return;
                // Layers that left the document while the sheet was up are skipped.
                auto inDocument = [this](const ZDLayer* l) {
                    // The layer pointers may be stale by now, so they are compared by address with
                    // the layers in the document and not dereferenced until a match is found.
                    ZDPortfolio* p = portfolio();
                    if (!p) return false;
                    for (const auto* list : {&p->models(), &p->masterModels()})
                        for (const auto& m : *list)
                            for (const auto& own : m->combinedLayers())
                                if (own.get() == l) return true;
                    return false;
                };
                // Cancel spares just this layer; the rest are still processed.
                if (r == kit::AlertFirstButtonReturn && inDocument(layer)) forceRemoveLayer(layer);
                std::vector<ZDLayer*> still;
                for (ZDLayer* l : rest)
                    if (inDocument(l)) still.push_back(l);
                // Calling the method again gives a later last copy a sheet of its own. The list
                // was checked after the removal above, so layers that went with it are left out.
                removeLayers(still);
            });
            return;
        }
        forceRemoveLayer(layer);
    }
}

void DravelWindowController::forceRemoveLayer(ZDLayer* layer) {
    if (!layer || !layer->model()) return;
    // Held in a local because the layer may no longer exist after removeLayer; the lines after
    // that call use only the canvas.
    ZDModel* canvas = layer->model();
    // Only the last own layer is protected. On a canvas with one own and two shared layers, both
    // shared ones can go but the own one beeps.
    if (!layer->isLayerClone() && canvas->layers().size() < 2) {
        beep();
        return;
    }
    ZDSelection* sel = currentSelection();
    if (sel) {
        sel->beginSelectionChange();
        for (Graphic* g : layer->flattenedGraphics()) sel->deselectGraphic(g);
    }
    canvas->removeLayer(layer, undoManager());
    setActionName(canvas, "Delete Layer");
    if (sel) sel->endSelectionChange();
    if (auto* cc = canvasController()) cc->canvasOutlineView()->reloadData();
}

void DravelWindowController::selectLayer(kit::Object* sender) {
    if (auto* l = representedAs<ZDLayer*>(sender)) {
        // Activates the layer without switching canvases, which fits the layer menu, built from
        // the current canvas.
        if (GraphicView* gv = graphicView()) gv->setActiveLayer(*l);
    }
}

void DravelWindowController::selectAllInLayer(kit::Object*) {
    ZDModel* m = currentModel();
    ZDSelection* sel = currentSelection();
    if (!m || !sel || !m->activeLayer()) return;
    sel->clearAndSelectGraphics(m->activeLayer()->graphics());
    setLastKeyView(graphicView());
    resetLastKeyView();
}

void DravelWindowController::moveToLayerAction(kit::Object* sender) {
    ZDLayer* target = layerForAction(sender);
    ZDSelection* sel = currentSelection();
    if (!target || !sel) return;
    auto* clone = dynamic_cast<ZDLayerClone*>(target);
    // For a shared layer the graphics end up on the master canvas, so that is the canvas which
    // decides below between moving and copying.
    ZDModel* targetCanvas = clone ? clone->masterModel().get() : target->model();
    if (!targetCanvas) return;
    // A shared layer's graphics live on the master canvas's own layer.
    ZDLayer* destination = target;
    if (clone) {
        auto own = targetCanvas->layers();
        if (own.empty()) return;
        destination = own.front().get();
    }
    // Graphics already on the target canvas move; the others are copied
    // there and deleted where they were. A line takes its labels along.
    std::vector<Graphic*> moves;
    // Shared pointers keep the originals alive while they are taken off their canvases further
    // down.
    std::vector<std::shared_ptr<Graphic>> copies;
    auto taken = [&](const Graphic* g) {
        return std::find(moves.begin(), moves.end(), g) != moves.end() ||
               std::any_of(copies.begin(), copies.end(), [&](auto& c) { return c.get() == g; });
    };
    auto take = [&](Graphic* g) {
        // A graphic can be reached twice, for example a label shared by two selected lines. The
        // check keeps it from being moved or copied twice.
        if (taken(g)) return;
        if (g->model() == targetCanvas) moves.push_back(g);
        else copies.push_back(g->shared_from_this());
    };
    for (auto& g : sel->selectedGraphics()) {
        // A group's member stays on its group's layer.
        if (g->isLocked() || g->group() || destination->indexOfGraphic(g.get()) >= 0) continue;
        take(g.get());
        if (g->isLineGraphic()) {
            std::vector<Graphic*> labels;
            g->addLabelGraphics(labels);
            // A label that is itself selected is left to its own turn in the outer loop, where the
            // lock and group checks apply to it.
            for (Graphic* label : labels)
                if (!sel->graphicIsSelected(label) && destination->indexOfGraphic(label) < 0) take(label);
        }
    }
    if (moves.empty() && copies.empty()) return;
    fnd::UndoManager* um = undoManager();
    ZDPortfolio* p = targetCanvas->portfolio();
    // Must be switched off again after the changes, so there is no return between here and the
    // matching call. The early return for an empty move comes before it.
    if (p) p->setIsAccumulatingGraphicChanges(true);
    if (!moves.empty()) targetCanvas->moveGraphicsToLayer(moves, destination, um);
    if (!copies.empty()) {
        DuplicationContext context(copies.front()->model());
        // The copies are made while the originals are still on their canvases; the originals are
        // removed only afterwards.
        destination->addGraphics(context.duplicateGraphics(copies), um);
        sel->beginSelectionChange();
        for (auto& g : copies) {
            sel->deselectGraphic(g.get());
            // Each original is removed from its own canvas, since the selected graphics need not
            // share one.
            if (ZDModel* from = g->model()) from->removeGraphics({g.get()}, um);
        }
        sel->endSelectionChange();
    }
    if (p) p->setIsAccumulatingGraphicChanges(false);
    setActionName(targetCanvas, "Move to Layer");
}

namespace {

// The new flag value from the sending item's state: on turns the flag off.
bool flagFromState(kit::Object* sender) {
    // A sender that is not a menu item yields true, as does any state other than On.
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    return !(item && item->state() == kit::ControlState::On);
}

}  // namespace

void DravelWindowController::setLayerVisible(kit::Object* sender) {
    if (refusesDocumentChanges()) return;
    auto* list = representedAs<std::vector<ZDLayer*>>(sender);
    if (!list || list->empty()) return;
    // One value is worked out for the whole list, so layers that differed before all end up the
    // same.
    bool on = flagFromState(sender);
    for (ZDLayer* l : *list) l->setIsVisible(on, undoManager());
    setActionName(nullptr, "Layer Change");
}

void DravelWindowController::setLayerPrintable(kit::Object* sender) {
    if (refusesDocumentChanges()) return;
    auto* list = representedAs<std::vector<ZDLayer*>>(sender);
    if (!list || list->empty()) return;
    bool on = flagFromState(sender);
    for (ZDLayer* l : *list) l->setIsPrintable(on, undoManager());
    setActionName(nullptr, "Layer Change");
}

void DravelWindowController::setLayerUnlocked(kit::Object* sender) {
    if (refusesDocumentChanges()) return;
    auto* list = representedAs<std::vector<ZDLayer*>>(sender);
    if (!list || list->empty()) return;
    // The item stands for "unlocked", the reverse of the stored flag. When it is On, flagFromState
    // gives false and lock becomes true, so choosing a checked item locks the layers.
    bool lock = !flagFromState(sender);
    for (ZDLayer* l : *list) l->setIsLocked(lock, undoManager());
    setActionName(nullptr, "Layer Change");
}

void DravelWindowController::newArtboardLayer(kit::Object* sender) {
    auto* cc = canvasController();
    if (cc) cc->willAddLayer();
    ZDLayer* near = layerForAction(sender);
    ZDModel* canvas = modelForAction(sender);
    if (!canvas) return;
    // The number is counted before the new layer exists: two artboard layers already there give
    // "Artboard Layer 3".
    std::string name = ZDFormat(fnd::localizedString("Artboard Layer %d", "UndoStrings", nullptr, "Artboard Layer %d"),
                                {std::to_string(canvas->artboardLayers().size() + 1)});
    ZDLayer* layer = createNewLayerIn(canvas, near);
    if (!layer) return;
    // Placing, flagging and naming the new layer are part of its creation:
    // undoing the creation removes the layer.
    long at = canvas->indexOfLayer(layer);
    // Clamped to the last index, counting the new layer. At index 0 of four layers the target is
    // 2; at index 2 of three it is min(4, 2), again 2.
    std::size_t to = std::min(static_cast<std::size_t>(at + 2), canvas->combinedLayers().size() - 1);
    if (at >= 0) canvas->moveLayer(layer, to, nullptr);
    canvas->convertLayerToArtboard(layer, true, nullptr);
    layer->setName(name, nullptr);
    displayModel(canvas);
    if (GraphicView* gv = graphicView()) gv->setActiveLayer(layer);
    if (cc) cc->didAddLayer(layer);
    setActionName(canvas, "New Artboard Layer");
}

void DravelWindowController::dupeLayer(ZDLayer* layer) { duplicateLayerAtEnd(layer, false); }

void DravelWindowController::deleteAllClones(kit::Object* sender) {
    if (refusesDocumentChanges()) return;
    auto* clone = dynamic_cast<ZDLayerClone*>(layerForAction(sender));
    ZDPortfolio* p = portfolio();
    if (!clone || !p || !clone->masterModel()) return;
    ZDModel* master = clone->masterModel().get();
    // The shared layers are not removed one by one. Their master canvas is deleted, passed in the
    // second list, which is the one for masters.
    p->deleteModels({}, {master}, undoManager());
    if (auto* cc = canvasController()) cc->canvasOutlineView()->reloadData();
    setActionName(nullptr, "Delete Layer");
}

void DravelWindowController::selectLayerAction(kit::Object* sender) {
    ZDLayer* layer = layerForAction(sender);
    if (!layer || !layer->model() || !viewModel_) return;
    // The canvas is shown before currentSelection is read, so that the graphics are selected on
    // the layer's own canvas.
    displayModel(layer->model());
    if (ZDSelection* sel = currentSelection()) sel->clearAndSelectGraphics(layer->graphics());
    setLastKeyView(graphicView());
    resetLastKeyView();
}

void DravelWindowController::removeGraphicsAction(kit::Object* sender) {
    if (refusesDocumentChanges()) return;
    auto* list = representedAs<std::vector<std::shared_ptr<Graphic>>>(sender);
    if (!list) return;
    for (auto& g : *list)
        if (ZDModel* m = g->model()) {
            if (ZDSelection* sel = currentSelection()) sel->deselectGraphic(g.get());
            m->removeGraphics({g.get()}, undoManager());
        }
    setActionName(nullptr, "Delete Graphic");
}

void DravelWindowController::convertLayer(kit::Object* sender) {
    if (refusesDocumentChanges()) return;
    auto* list = representedAs<std::vector<ZDLayer*>>(sender);
    if (!list || list->empty()) return;
    // Own layers become shared ones and shared ones own layers again, in
    // one undo step for the whole list.
    fnd::UndoManager* um = undoManager();
    // Every begin needs its end, so the loop skips a layer without a canvas by continuing instead
    // of returning.
    if (um) um->beginUndoGrouping();
    for (ZDLayer* l : *list) {
        ZDModel* m = l->model();
        if (!m) continue;
        // The direction is chosen layer by layer, so a mixed list turns shared layers into own
        // ones and own layers into shared ones in the same pass.
        if (l->isLayerClone()) m->convertSharedLayerToOwn(l, um);
        else m->convertLayerToShared(l, um);
    }
    if (um) um->endUndoGrouping();
    if (auto* cc = canvasController()) cc->canvasOutlineView()->reloadData();
}

void DravelWindowController::convertLayerToArtboards(kit::Object* sender) {
    if (refusesDocumentChanges()) return;
    auto* list = representedAs<std::vector<ZDLayer*>>(sender);
    if (!list || list->empty()) return;
    // These layers existed before the command, so the conversion is given the undo manager, unlike
    // in newArtboardLayer, where undoing the creation is enough.
    for (ZDLayer* l : *list)
        if (l->model()) l->model()->convertLayerToArtboard(l, true, undoManager());
}
