#include "sidebar/ZDCanvasController.h"

#include <algorithm>

#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "control.subproj/DravelViewModel.h"
#include "draw/Context.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"
#include "kit/PaletteColors.h"
#include "kit/Window.h"
#include "stencils/ZDIAllStencils.h"

// The outline's data source and delegate: canvases at the root, each with
// its combined layers; canvas titles are editable.
class ZDCanvasOutlineView::Source : public kit::OutlineViewDataSource, public kit::OutlineViewDelegate {
public:
    explicit Source(ZDCanvasOutlineView* o) : o_(o) {}

    long numberOfChildrenOfItem(kit::OutlineView&, kit::OutlineItem item) override {
        if (!item) return static_cast<long>(o_->canvases().size());
        if (o_->layerRow(item)) return 0;
        return static_cast<long>(kit::itemAs<ZDModel>(item)->combinedLayers().size());
    }
    kit::OutlineItem childOfItem(kit::OutlineView&, long index, kit::OutlineItem item) override {
        if (!item) return o_->canvases().at(static_cast<std::size_t>(index));
        ZDModel* canvas = kit::itemAs<ZDModel>(item);
        return o_->layerRowFor(canvas, canvas->combinedLayers().at(static_cast<std::size_t>(index)).get());
    }
    bool isItemExpandable(kit::OutlineView&, kit::OutlineItem item) override { return item && !o_->layerRow(item); }
    fnd::Value objectValueForTableColumn(kit::OutlineView&, const kit::TableColumn*, kit::OutlineItem item) override {
        // Rows may be drawn before the next reload tells the outline that a
        // canvas or layer left: only objects still in the document are read.
        const auto all = o_->canvases();
        if (const LayerRow* l = o_->layerRow(item)) {
            if (std::find(all.begin(), all.end(), l->canvas) == all.end()) return {};
            for (auto& layer : l->canvas->combinedLayers())
                if (layer.get() == l->layer) return fnd::Value(layer->name());
            return {};
        }
        if (!item || std::find(all.begin(), all.end(), kit::itemAs<ZDModel>(item)) == all.end()) return {};
        return fnd::Value(kit::itemAs<ZDModel>(item)->sheetTitle());
    }

    std::unique_ptr<kit::View> viewForTableColumn(kit::OutlineView& outline, const kit::TableColumn*,
                                                  kit::OutlineItem item) override {
        const bool layer = o_->layerRow(item) != nullptr;
        auto v = outline.makeViewWithIdentifier(layer ? "layer" : "canvas");
        if (auto* cell = dynamic_cast<kit::TableCellView*>(v.get())) {
            cell->setObjectValue(objectValueForTableColumn(outline, nullptr, item));
            cell->setBold(!layer);
        }
        return v;
    }
    void selectionDidChange(kit::OutlineView&) override { o_->noteSelection(); }
    bool shouldEditTableColumn(kit::OutlineView&, const kit::TableColumn*, kit::OutlineItem item) override {
        // Canvas titles only, and never in a read-only document.
        if (!item || o_->layerRow(item)) return false;
        DravelViewModel* vm = o_->owner_->viewModel();
        return vm && !vm->isReadOnly() && !(vm->portfolio() && vm->portfolio()->readOnly());
    }
    void textDidEndEditing(kit::OutlineView&, const kit::TableColumn*, kit::OutlineItem item,
                           const std::string& text) override {
        if (item && !o_->layerRow(item)) o_->commitTitle(kit::itemAs<ZDModel>(item), text);
    }

private:
    ZDCanvasOutlineView* o_;
};

ZDCanvasOutlineView::ZDCanvasOutlineView(ZDCanvasController* owner)
    : kit::OutlineView({0, 0, 200, 400}), owner_(owner), source_(std::make_unique<Source>(this)) {
    setAutoresizingMask(WidthSizable | HeightSizable);
    addTableColumn({"title", "Title", 200, true});
    setRowHeight(RowHeight);
    setTopInset(TopInset);
    setDataSource(source_.get());
    setDelegate(source_.get());
}

ZDCanvasOutlineView::~ZDCanvasOutlineView() = default;

std::vector<ZDModel*> ZDCanvasOutlineView::canvases() const {
    std::vector<ZDModel*> out;
    DravelViewModel* vm = owner_->viewModel();
    if (!vm || !vm->portfolio()) return out;
    for (auto& m : vm->portfolio()->models()) out.push_back(m.get());
    return out;
}

const ZDCanvasOutlineView::LayerRow* ZDCanvasOutlineView::layerRow(const void* item) const {
    return item && layerItems_.count(item) ? static_cast<const LayerRow*>(item) : nullptr;
}

const ZDCanvasOutlineView::LayerRow* ZDCanvasOutlineView::layerRowFor(ZDModel* canvas, ZDLayer* layer) {
    auto& slot = layerRows_[{canvas, layer}];
    if (!slot) {
        slot = std::make_unique<LayerRow>(LayerRow{canvas, layer});
        layerItems_.insert(slot.get());
    }
    return slot.get();
}

void ZDCanvasOutlineView::drawRowBackground(long row, const draw::Rect& rowRect, draw::Context& context) {
    // The current canvas's row is marked while it is not selected.
    DravelViewModel* vm = owner_->viewModel();
    kit::OutlineItem item = itemAtRow(row);
    if (item && !layerRow(item) && !isRowSelected(row) && vm && vm->currentModel().get() == item)
        context.fillRect(rowRect, kit::paletteColor(kit::PaletteRole::Mid));  // light or dark
    kit::OutlineView::drawRowBackground(row, rowRect, context);
}

void ZDCanvasOutlineView::makeClickedRowCurrent() {
    kit::OutlineItem item = itemAtRow(selectedRow());
    DravelViewModel* vm = owner_->viewModel();
    if (!item || !vm || !vm->portfolio()) return;
    const LayerRow* l = layerRow(item);
    ZDModel* canvas = l ? l->canvas : kit::itemAs<ZDModel>(item);
    for (auto& m : vm->portfolio()->models())
        if (m.get() == canvas) vm->setCurrentModel(m);
    if (l) canvas->setActiveLayer(l->layer);
    setNeedsDisplay(true);
}

void ZDCanvasOutlineView::mouseDown(const kit::Event& e) {
    const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    if (rowAtPoint(p) < 0) return;
    // A click on a row gives the outline the focus; no text field takes it
    // meanwhile.
    textFieldOkay_ = false;
    forceFirstResponder();
    userSelecting_ = true;
    kit::OutlineView::mouseDown(e);
    userSelecting_ = false;
    textFieldOkay_ = true;
    if (clickedRow() >= 0 && isRowSelected(clickedRow())) makeClickedRowCurrent();
}

void ZDCanvasOutlineView::keyDown(const kit::Event& e) {
    const long before = selectedRow();
    userSelecting_ = true;
    kit::OutlineView::keyDown(e);
    userSelecting_ = false;
    if (selectedRow() != before && selectedRow() >= 0) makeClickedRowCurrent();
}

void ZDCanvasOutlineView::doCommandBySelector(kit::Selector sel) {
    if (sel.name() == "deleteBackward:" || sel.name() == "deleteForward:") {
        kit::Application::shared().beep();
        return;
    }
    kit::OutlineView::doCommandBySelector(sel);
}

void ZDCanvasOutlineView::noteSelection() {
    // Layers keep the order they were selected in; new ones follow in row order.
    std::vector<ZDLayer*> now;
    for (kit::OutlineItem item : selectedItems())
        if (const LayerRow* l = layerRow(item)) now.push_back(l->layer);
    std::erase_if(layers_, [&](ZDLayer* l) { return std::find(now.begin(), now.end(), l) == now.end(); });
    for (ZDLayer* l : now)
        if (std::find(layers_.begin(), layers_.end(), l) == layers_.end()) layers_.push_back(l);
}

std::vector<ZDModel*> ZDCanvasOutlineView::selectedCanvases() const {
    std::vector<ZDModel*> out;
    for (kit::OutlineItem item : selectedItems()) {
        const LayerRow* l = layerRow(item);
        ZDModel* m = l ? l->canvas : kit::itemAs<ZDModel>(item);
        if (m && std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
    }
    return out;
}

std::vector<ZDLayer*> ZDCanvasOutlineView::selectedLayers() const { return layers_; }

bool ZDCanvasOutlineView::hasSelectedCanvasRows() const {
    for (kit::OutlineItem item : selectedItems())
        if (!layerRow(item)) return true;
    return false;
}

void ZDCanvasOutlineView::selectItems(std::vector<ZDModel*> canvases, std::vector<ZDLayer*> layers) {
    // The document may have changed since the last reload: rows asked for
    // that the outline does not show yet are read from it again.
    auto shown = [&](ZDLayer* layer) {
        return std::any_of(layerRows_.begin(), layerRows_.end(),
                           [&](auto& e) { return e.first.second == layer && rowForItem(e.second.get()) >= 0; });
    };
    if (std::any_of(canvases.begin(), canvases.end(), [&](ZDModel* m) { return rowForItem(m) < 0; }) ||
        !std::all_of(layers.begin(), layers.end(), shown)) {
        reloadData();
        // A layer under a collapsed canvas shows its row when selected.
        for (ZDModel* m : this->canvases())
            for (auto& l : m->combinedLayers())
                if (std::find(layers.begin(), layers.end(), l.get()) != layers.end()) expandItem(m);
    }
    std::vector<kit::OutlineItem> items(canvases.begin(), canvases.end());
    // Every row of a layer (a shared layer shows under each of its canvases).
    for (ZDLayer* layer : layers)
        for (auto& [key, row] : layerRows_)
            if (key.second == layer && rowForItem(row.get()) >= 0) items.push_back(row.get());
    kit::OutlineView::selectItems(items, false);
    layers_.clear();
    for (ZDLayer* l : layers)
        if (std::find(layers_.begin(), layers_.end(), l) == layers_.end() && shown(l)) layers_.push_back(l);
    setNeedsDisplay(true);
}

void ZDCanvasOutlineView::reloadData() {
    ++reloads_;
    // Canvases show their layers: a canvas seen the first time is expanded.
    kit::OutlineView::reloadData();
    for (ZDModel* m : canvases())
        if (seen_.insert(m).second) expandItem(m);
    std::erase_if(seen_, [&](ZDModel* m) { return rowForItem(m) < 0; });
    // Rows of layers no longer shown are let go (after the rows are rebuilt,
    // so no old item's address is reused while the outline compares them).
    for (auto it = layerRows_.begin(); it != layerRows_.end();) {
        if (rowForItem(it->second.get()) < 0 && !isItemExpanded(it->first.first) && rowForItem(it->first.first) >= 0) {
            ++it;  // under a collapsed canvas: kept for when it opens
            continue;
        }
        if (rowForItem(it->second.get()) < 0) {
            layerItems_.erase(it->second.get());
            it = layerRows_.erase(it);
        } else {
            ++it;
        }
    }
    noteSelection();
    setNeedsDisplay(true);
}

bool ZDCanvasOutlineView::hasFocus() const {
    kit::Window* w = window();
    if (!w || !w->isKeyWindow()) return false;
    auto* v = dynamic_cast<kit::View*>(w->firstResponder());
    return v && v->isDescendantOf(this);
}

ZDCanvasController::ZDCanvasController() = default;
ZDCanvasController::~ZDCanvasController() = default;

std::unique_ptr<kit::View> ZDCanvasController::loadView() {
    // The pane holds the outline in a scroll view; the Stencils view lies over it.
    auto pane = std::make_unique<kit::View>(draw::Rect{0, 0, 200, 400});
    pane->setAutoresizingMask(kit::View::WidthSizable | kit::View::HeightSizable);
    auto* scroll = pane->addSubview(std::make_unique<kit::ScrollView>(pane->bounds()));
    scroll->setAutoresizingMask(kit::View::WidthSizable | kit::View::HeightSizable);
    scroll->setHasVerticalScroller(true);
    auto v = std::make_unique<ZDCanvasOutlineView>(this);
    outline_ = v.get();
    scroll->setDocumentView(std::move(v));
    pane_ = pane.get();
    return pane;
}

ZDCanvasOutlineView* ZDCanvasController::canvasOutlineView() {
    view();
    return outline_;
}

void ZDCanvasController::setViewModel(DravelViewModel* viewModel) {
    ZDPaneController::setViewModel(viewModel);
    canvasOutlineView()->selectItems({}, {});
    canvasOutlineView()->reloadData();
}

void ZDCanvasController::setUseSmallIcons(bool on) {
    if (on == smallIcons_) return;
    smallIcons_ = on;
    canvasOutlineView()->reloadData();
}

void ZDCanvasController::setViewType(int type) {
    viewType_ = type;
    ZDCanvasOutlineView* outline = canvasOutlineView();
    kit::View* pane = pane_;
    // The Stencils view lies over the outline while it shows.
    if (type == 4 && !stencilView_) {
        if (!stencils_) stencils_ = std::make_shared<ZDIAllStencils>();
        std::unique_ptr<kit::View> v = hiddenStencilView_ ? std::move(hiddenStencilView_) : stencils_->takeView();
        if (!v) v = std::make_unique<kit::View>();
        v->setFrame(pane->bounds());
        v->setAutoresizingMask(kit::View::WidthSizable | kit::View::HeightSizable);
        stencilView_ = pane->addSubview(std::move(v));
    } else if (type != 4 && stencilView_) {
        hiddenStencilView_ = stencilView_->removeFromSuperview();
        stencilView_ = nullptr;
    }
    pane->setAutoresizesSubviews(true);
    outline->setNeedsDisplay(true);
}

bool ZDCanvasController::stencilBrowserHasFocus() const {
    if (viewType_ != 4 || !stencils_ || !stencilView_) return false;
    kit::Window* w = stencilView_->window();
    if (!w || !w->isKeyWindow()) return false;
    auto* focused = dynamic_cast<kit::View*>(w->firstResponder());
    return focused && (focused == stencilView_ || focused->isDescendantOf(stencilView_));
}

void ZDCanvasController::setPresentationMode(bool on) {
    presentationMode_ = on;
    if (on) setViewType(0);
    canvasOutlineView()->reloadData();
}

void ZDCanvasController::toggleStatusBar() {
    statusBarShown_ = !statusBarShown_ && viewType_ != 4;
}

std::vector<ZDModel*> ZDCanvasController::selectedCanvases() {
    if (viewType_ == 0 || viewType_ == 2) {
        auto selected = canvasOutlineView()->selectedCanvases();
        if (!selected.empty()) return selected;
    }
    if (viewModel() && viewModel()->currentModel()) return {viewModel()->currentModel().get()};
    return {};
}

bool ZDCanvasController::hasOnlyCanvasSelected() { return canvasOutlineView()->hasSelectedLayerRows(); }

void ZDCanvasController::willAddModel() { addingModel_ = true; }

void ZDCanvasController::didAddModel(ZDModel* model) {
    addingModel_ = false;
    ++addModelCalls_;
    canvasOutlineView()->reloadData();
    canvasOutlineView()->selectItems({model}, {});
    // The user may have asked for new canvases to be named at once.
    if (fnd::UserDefaults::standardUserDefaults().boolForKey("RenameCanvasAndLayerUponCreation"))
        canvasOutlineView()->editColumn(0, canvasOutlineView()->rowForItem(model), nullptr, true);
}

void ZDCanvasController::didAddModel(ZDModel* model, ZDModel*) { didAddModel(model); }

void ZDCanvasController::didAddLayer(ZDLayer* layer) {
    ++addLayerCalls_;
    canvasOutlineView()->reloadData();
    if (layer) canvasOutlineView()->selectItems({}, {layer});
}
