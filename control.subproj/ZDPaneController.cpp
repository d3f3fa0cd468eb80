#include "control.subproj/ZDPaneController.h"

#include <algorithm>

#include "draw/Context.h"

ZDPaneController::~ZDPaneController() = default;

kit::View* ZDPaneController::view() {
    if (!view_) {
        ownedView_ = loadView();
        if (!ownedView_) ownedView_ = std::make_unique<kit::View>(draw::Rect{0, 0, 100, 100});
        view_ = ownedView_.get();
    }
    return view_;
}

std::unique_ptr<kit::View> ZDPaneController::takeView() {
    view();
    return std::move(ownedView_);
}

std::unique_ptr<kit::View> ZDPaneController::loadView() {
    return std::make_unique<kit::View>(draw::Rect{0, 0, 100, 100});
}

ZDSplitView::ZDSplitView(const draw::Rect& frame) : kit::View(frame) {
    setAutoresizingMask(WidthSizable | HeightSizable);
}

ZDSplitViewItem& ZDSplitView::addSplitViewItem(std::unique_ptr<ZDPaneController> controller, double thickness,
                                               double minimumThickness) {
    auto view = controller->takeView();
    kit::View* added = view ? addSubview(std::move(view)) : controller->view();
    // The pane's responder chain runs view, controller, then the split view.
    controller->setNextResponder(this);
    items_.push_back({std::move(controller), false, thickness, minimumThickness});
    paneViews_.push_back(added);
    layoutPanes();
    return items_.back();
}

void ZDSplitView::setItemCollapsed(std::size_t index, bool collapsed) {
    if (index >= items_.size() || items_[index].collapsed == collapsed) return;
    items_[index].collapsed = collapsed;
    layoutPanes();
}

void ZDSplitView::setItemThickness(std::size_t index, double thickness) {
    if (index >= items_.size()) return;
    items_[index].thickness = std::max(thickness, items_[index].minimumThickness);
    layoutPanes();
}

void ZDSplitView::layoutPanes() {
    const draw::Rect b = bounds();
    double fixed = 0;
    std::size_t flexible = items_.size();
    std::size_t shown = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].collapsed) continue;
        ++shown;
        if (items_[i].thickness <= 0 && flexible == items_.size()) flexible = i;
        else fixed += items_[i].thickness;
    }
    double dividers = shown > 1 ? (shown - 1) * DividerThickness : 0;
    double rest = std::max(0.0, b.size.width - fixed - dividers);
    double x = b.origin.x;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        kit::View* v = paneViews_[i];
        if (items_[i].collapsed) {
            v->setHidden(true);
            continue;
        }
        double w = i == flexible ? rest : items_[i].thickness;
        v->setHidden(false);
        v->setFrame({x, b.origin.y, w, b.size.height});
        x += w + DividerThickness;
    }
    setNeedsDisplay(true);
}

void ZDSplitView::setFrame(const draw::Rect& frame) {
    kit::View::setFrame(frame);
    layoutPanes();
}

void ZDSplitView::drawRect(const draw::Rect& dirty, draw::Context& context) {
    // The dividers show through the gaps between the panes.
    context.setFillColor(draw::Color::calibratedGray(0.78, 1));
    context.fillRect(dirty);
}
