/*
 * Builds pane views on demand and passes their ownership between the pane controllers and the
 * split view, which tracks widths and collapsed states. Adding a pane takes the view from its
 * controller, and removing the pane gives it back. items_, paneViews_ and fixed_ run in parallel,
 * so an index must mean the same pane in all three. Collapsing and resizing go through kit, and
 * syncItems copies the resulting state back into the items.
 */
#include "control.subproj/core/ZDPaneController.h"

#include <algorithm>

#include "draw/Context.h"

ZDPaneController::~ZDPaneController() = default;

// view_ stays set after takeView, so loadView does not run again for a view that was handed out.
// An override of loadView must not call view(): view_ is still null then and the call would
// recurse.
kit::View* ZDPaneController::view() {
    if (!view_) {
        ownedView_ = loadView();
        if (!ownedView_) ownedView_ = std::make_unique<kit::View>(draw::Rect{0, 0, 100, 100});
        view_ = ownedView_.get();
    }
    return view_;
}

// A second call with no restoreView in between returns null, because ownedView_ has been moved
// out.
std::unique_ptr<kit::View> ZDPaneController::takeView() {
    view();
    return std::move(ownedView_);
}

void ZDPaneController::restoreView(std::unique_ptr<kit::View> view) {
    if (!view) return;
    view_ = view.get();
    ownedView_ = std::move(view);
}

std::unique_ptr<kit::View> ZDPaneController::loadView() {
    return std::make_unique<kit::View>(draw::Rect{0, 0, 100, 100});
}

ZDSplitView::ZDSplitView(const draw::Rect& frame) : ZDDraggableBackgroundSplitView(frame) {
    setAutoresizingMask(WidthSizable | HeightSizable);
    setVertical(true);
    setDividerStyle(kit::SplitViewDividerStyle::Thin);
    setDelegate(this);
}

ZDSplitViewItem& ZDSplitView::addSplitViewItem(std::unique_ptr<ZDPaneController> controller, double thickness,
                                               double minimumThickness) {
    return addPaneOfItem({std::move(controller), false, thickness, minimumThickness}, minimumThickness);
}

ZDSplitViewItem& ZDSplitView::addSplitViewItem(ZDSplitViewItem item) {
    const double minimum = item.minimumThickness;
    return addPaneOfItem(std::move(item), minimum);
}

// Needs an item with a controller. The returned reference points into items_, so a later add or
// removal can invalidate it.
ZDSplitViewItem& ZDSplitView::addPaneOfItem(ZDSplitViewItem item, double minimumThickness) {
    auto view = item.viewController->takeView();
    if (!view) view = std::make_unique<kit::View>(draw::Rect{0, 0, 100, 100});
    const double thickness = item.thickness;
    const bool collapsed = item.collapsed;
    // With a thickness of 0 and a minimum of 200 the pane is added at 200, yet it still counts as
    // flexible, since only the thickness decides that.
    kit::View* added = addPane(std::move(view), std::max(thickness, minimumThickness));
    setMinimumThickness(added, minimumThickness);
    setHoldingPriorityForSubviewAtIndex(thickness > 0 ? SidePaneHoldingPriority : FlexiblePaneHoldingPriority,
                                        paneCount() - 1);
    // The pane's responder chain runs view, controller, then the split view.
    item.viewController->setNextResponder(this);
    item.collapsed = false;
    items_.push_back(std::move(item));
    paneViews_.push_back(added);
    fixed_.push_back(thickness > 0);
    // The fixed panes keep the widths asked for; the flexible one takes the rest.
    std::vector<double> wanted;
    for (auto& each : items_) wanted.push_back(each.thickness);
    // Works from a copy because moving one divider can make syncItems rewrite the thickness of a
    // pane not yet placed.
    keepSidePaneWidths(wanted);
    // A pane that comes back collapsed opens again at the width it had.
    if (collapsed) setItemCollapsed(items_.size() - 1, true);
    syncItems();
    return items_.back();
}

ZDSplitViewItem* ZDSplitView::splitViewItemForViewController(const ZDPaneController* controller) {
    for (auto& item : items_)
        if (controller && item.viewController.get() == controller) return &item;
    return nullptr;
}

// The item is matched by address, so it must be the element inside items_ itself.
std::optional<ZDSplitViewItem> ZDSplitView::removeSplitViewItem(const ZDSplitViewItem* item) {
    std::size_t index = 0;
    while (index < items_.size() && &items_[index] != item) ++index;
    if (index >= items_.size() || index >= paneViews_.size()) return std::nullopt;
    // Taken before kit refits the remaining panes in proportion.
    std::vector<double> wanted;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (i != index) wanted.push_back(items_[i].thickness);
    kit::View* paneView = paneViews_[index];
    ZDSplitViewItem out = std::move(items_[index]);
    out.collapsed = isSubviewCollapsed(paneView);
    // The three vectors shrink together before removePane, so a resize callback during the removal
    // still pairs the remaining items with their own views.
    items_.erase(items_.begin() + long(index));
    paneViews_.erase(paneViews_.begin() + long(index));
    fixed_.erase(fixed_.begin() + long(index));
    auto view = removePane(paneView);
    out.viewController->restoreView(std::move(view));
    out.viewController->setNextResponder(nullptr);
    keepSidePaneWidths(wanted);
    syncItems();
    return out;
}

void ZDSplitView::keepSidePaneWidths(const std::vector<double>& wanted) {
    for (std::size_t i = 0; i < items_.size() && i < wanted.size(); ++i)
        if (fixed_[i]) setItemThickness(i, wanted[i]);
}

void ZDSplitView::setItemCollapsed(std::size_t index, bool collapsed) {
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
        // For a right edge at 1000, a thickness of 250 and a divider of 1, the divider goes to 749
        // and the pane spans 750 to 1000.
        double end = bounds().maxX();
        setPosition(end - thickness - div, long(index) - 1);
    }
    // Stored again in case a resize callback during setPosition let syncItems replace the width
    // asked for.
    item.thickness = thickness;
}

// The first and last panes qualify, and a lone pane never does.
bool ZDSplitView::splitViewCanCollapseSubview(kit::SplitView&, kit::View* subview) {
    long i = indexOfPane(subview);
    // Only the side panes collapse; the canvas area always shows.
    return i >= 0 && (i == 0 || std::size_t(i) + 1 == items_.size()) && items_.size() > 1;
}

void ZDSplitView::splitViewDidResizeSubviews(kit::SplitView&) { syncItems(); }

void ZDSplitView::syncItems() {
    for (std::size_t i = 0; i < items_.size() && i < paneViews_.size(); ++i) {
        items_[i].collapsed = isSubviewCollapsed(paneViews_[i]);
        // Widths are skipped while kit's pane count differs from items_, as it does in the middle
        // of an add. A collapsed pane keeps its last width, and a flexible one keeps its 0, so it
        // is flexible again when taken out and added back.
        if (!items_[i].collapsed && paneCount() == items_.size() && i < fixed_.size() && fixed_[i])
            items_[i].thickness = thicknessOfPane(i);
    }
}
