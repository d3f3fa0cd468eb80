/*
 * Panes build their views lazily and hand them to a split view that is its own delegate. Adding a
 * pane moves its view into the split view and its controller into items_, while paneViews_ and
 * fixed_ grow in step, so one index serves all three. Later resizes and collapses flow back
 * through syncItems, which copies the real layout into the items.
 */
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
    // Loads the view if needed. view_ still points to it after the move, so view() won't load a
    // second one, and a second takeView returns null.
    view();
    return std::move(ownedView_);
}

std::unique_ptr<kit::View> ZDPaneController::loadView() {
    return std::make_unique<kit::View>(draw::Rect{0, 0, 100, 100});
}

ZDSplitView::ZDSplitView(const draw::Rect& frame) : kit::SplitView(frame) {
    setAutoresizingMask(WidthSizable | HeightSizable);
    setVertical(true);
    setDividerStyle(kit::SplitViewDividerStyle::Thin);
    setDelegate(this);
}

// The controller must not be null. The returned reference holds only until the next pane is added,
// because items_ may reallocate.
ZDSplitViewItem& ZDSplitView::addSplitViewItem(std::unique_ptr<ZDPaneController> controller, double thickness,
                                               double minimumThickness) {
    auto view = controller->takeView();
    if (!view) view = std::make_unique<kit::View>(draw::Rect{0, 0, 100, 100});
    kit::View* added = addPane(std::move(view), std::max(thickness, minimumThickness));
    setMinimumThickness(added, minimumThickness);
    setHoldingPriorityForSubviewAtIndex(thickness > 0 ? SidePaneHoldingPriority : FlexiblePaneHoldingPriority,
                                        paneCount() - 1);
    // The pane's responder chain runs view, controller, then the split view.
    controller->setNextResponder(this);
    items_.push_back({std::move(controller), false, thickness, minimumThickness});
    paneViews_.push_back(added);
    fixed_.push_back(thickness > 0);
    // The fixed panes keep the widths asked for; the flexible one takes the rest.
    std::vector<double> wanted;
    // Copied first, because a resize callback during the loop can run syncItems and overwrite the
    // stored thicknesses.
    for (auto& item : items_) wanted.push_back(item.thickness);
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (fixed_[i]) setItemThickness(i, wanted[i]);
    syncItems();
    return items_.back();
}

void ZDSplitView::setItemCollapsed(std::size_t index, bool collapsed) {
    // With no change to make, only the flag is stored; an index out of range does nothing.
    if (index >= items_.size() || isSubviewCollapsed(paneViews_[index]) == collapsed) {
        if (index < items_.size()) items_[index].collapsed = collapsed;
        return;
    }
    setCollapsed(paneViews_[index], collapsed);
    syncItems();
}

void ZDSplitView::setItemThickness(std::size_t index, double thickness) {
    if (index >= items_.size() || index >= fixed_.size() || !fixed_[index]) return;
    ZDSplitViewItem& item = items_[index];
    thickness = std::max(thickness, item.minimumThickness);
    item.thickness = thickness;
    if (isSubviewCollapsed(paneViews_[index])) return;  // it comes back at this width
    const double div = dividerThickness();
    if (index == 0 && items_.size() > 1) {
        setPosition(bounds().minX() + thickness, 0);
    } else if (index + 1 == items_.size() && index > 0) {
        double end = bounds().maxX();
        // The last pane is sized by the divider before it: with an end of 1000, thickness 250 and
        // divider 1, index 2 puts divider 1 at 749.
        setPosition(end - thickness - div, long(index) - 1);
    }
    item.thickness = thickness;
}

bool ZDSplitView::splitViewCanCollapseSubview(kit::SplitView&, kit::View* subview) {
    long i = indexOfPane(subview);
    // Only the side panes collapse; the canvas area always shows.
    return i >= 0 && (i == 0 || std::size_t(i) + 1 == items_.size()) && items_.size() > 1;
}

void ZDSplitView::splitViewDidResizeSubviews(kit::SplitView&) { syncItems(); }

void ZDSplitView::syncItems() {
    for (std::size_t i = 0; i < items_.size() && i < paneViews_.size(); ++i) {
        items_[i].collapsed = isSubviewCollapsed(paneViews_[i]);
        // A collapsed pane keeps its last width for its return. While addPane runs, the counts can
        // differ, so no width is read against a mismatched list.
        if (!items_[i].collapsed && paneCount() == items_.size() && i < fixed_.size() && fixed_[i])
            items_[i].thickness = thicknessOfPane(i);
    }
}
