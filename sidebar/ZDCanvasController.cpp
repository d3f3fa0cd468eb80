#include "sidebar/ZDCanvasController.h"

#include <algorithm>

#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "control.subproj/DravelViewModel.h"
#include "draw/AttributedString.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "foundation/UserDefaults.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "stencils/ZDIAllStencils.h"

ZDCanvasOutlineView::ZDCanvasOutlineView(ZDCanvasController* owner) : kit::View({0, 0, 200, 400}), owner_(owner) {
    setAutoresizingMask(WidthSizable | HeightSizable);
}

std::vector<ZDCanvasOutlineView::Row> ZDCanvasOutlineView::rows() const {
    std::vector<Row> out;
    DravelViewModel* vm = owner_->viewModel();
    if (!vm || !vm->portfolio()) return out;
    for (auto& m : vm->portfolio()->models()) {
        out.push_back({m.get(), nullptr});
        for (auto& l : m->combinedLayers()) out.push_back({m.get(), l.get()});
    }
    return out;
}

void ZDCanvasOutlineView::drawRect(const draw::Rect& dirty, draw::Context& context) {
    context.fillRect(dirty, draw::Color::calibratedGray(0.96, 1));
    DravelViewModel* vm = owner_->viewModel();
    double y = 6;
    for (auto& row : rows()) {
        bool selected = row.layer ? std::count(layers_.begin(), layers_.end(), row.layer) > 0
                                  : std::count(canvases_.begin(), canvases_.end(), row.canvas) > 0;
        bool current = !row.layer && vm && vm->currentModel().get() == row.canvas;
        if (selected || current)
            context.fillRect({0, y - 2, bounds().size.width, RowHeight},
                             selected ? draw::Color::calibratedRGB(0.75, 0.84, 0.98, 1)
                                      : draw::Color::calibratedGray(0.88, 1));
        draw::TextAttributes attrs = draw::AttributedString::defaultAttributes();
        attrs.font = row.layer ? draw::Font::systemFont(11) : draw::Font::boldSystemFont(12);
        std::string text = row.layer ? row.layer->name() : row.canvas->sheetTitle();
        draw::TextLayout layout(draw::AttributedString(text, attrs), bounds().size.width - 30);
        context.drawTextLayout(layout, {row.layer ? 26.0 : 10.0, y});
        y += RowHeight;
    }
}

void ZDCanvasOutlineView::mouseDown(const kit::Event& e) {
    draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    auto all = rows();
    long index = static_cast<long>((p.y - 4) / RowHeight);
    if (index < 0 || index >= static_cast<long>(all.size())) return;
    const Row& row = all[static_cast<std::size_t>(index)];
    // A click on a row gives the outline the focus; no text field takes it
    // meanwhile.
    textFieldOkay_ = false;
    forceFirstResponder();
    textFieldOkay_ = true;
    if (row.layer) selectItems({}, {row.layer});
    else selectItems({row.canvas}, {});
    if (DravelViewModel* vm = owner_->viewModel(); vm && vm->portfolio()) {
        for (auto& m : vm->portfolio()->models())
            if (m.get() == row.canvas) vm->setCurrentModel(m);
        if (row.layer) row.canvas->setActiveLayer(row.layer);
    }
}

std::vector<ZDModel*> ZDCanvasOutlineView::selectedCanvases() const {
    std::vector<ZDModel*> out;
    auto add = [&](ZDModel* m) {
        if (m && std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
    };
    for (auto& row : rows()) {
        if (!row.layer && std::count(canvases_.begin(), canvases_.end(), row.canvas)) add(row.canvas);
        if (row.layer && std::count(layers_.begin(), layers_.end(), row.layer)) add(row.canvas);
    }
    return out;
}

std::vector<ZDLayer*> ZDCanvasOutlineView::selectedLayers() const { return layers_; }

void ZDCanvasOutlineView::selectItems(std::vector<ZDModel*> canvases, std::vector<ZDLayer*> layers) {
    canvases_ = std::move(canvases);
    layers_ = std::move(layers);
    setNeedsDisplay(true);
}

void ZDCanvasOutlineView::reloadData() {
    ++reloads_;
    // Rows of canvases or layers that are gone leave the selection.
    auto all = rows();
    std::erase_if(canvases_, [&](ZDModel* m) {
        return std::none_of(all.begin(), all.end(), [&](const Row& r) { return !r.layer && r.canvas == m; });
    });
    std::erase_if(layers_, [&](ZDLayer* l) {
        return std::none_of(all.begin(), all.end(), [&](const Row& r) { return r.layer == l; });
    });
    // The title editor follows its canvas's row, or ends when the row is gone.
    if (editedCanvas_) {
        if (long row = rowForItem(editedCanvas_); row >= 0) editColumn(0, row, nullptr, false);
        else endTitleEditing(false);
    }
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
    auto v = std::make_unique<ZDCanvasOutlineView>(this);
    outline_ = v.get();
    return v;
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
    // The Stencils view lies over the outline while it shows.
    if (type == 4 && !stencilView_) {
        if (!stencils_) stencils_ = std::make_shared<ZDIAllStencils>();
        std::unique_ptr<kit::View> v = hiddenStencilView_ ? std::move(hiddenStencilView_) : stencils_->takeView();
        if (!v) v = std::make_unique<kit::View>();
        v->setFrame(outline->bounds());
        v->setAutoresizingMask(kit::View::WidthSizable | kit::View::HeightSizable);
        stencilView_ = outline->addSubview(std::move(v));
    } else if (type != 4 && stencilView_) {
        hiddenStencilView_ = stencilView_->removeFromSuperview();
        stencilView_ = nullptr;
    }
    outline->setAutoresizesSubviews(true);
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
