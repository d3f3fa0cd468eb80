#pragma once
// ZDPaneController: the controller of one pane of the document window's split
// view (the canvas sidebar, the canvas area, the inspector sidebar). It makes
// its view on first use (loadView), keeps a non-owning pointer to it once the
// split view owns it, and sits in the responder chain after its view.
//
// ZDSplitViewItem: one pane of the split view: its controller (owned), whether
// it is collapsed, and its width (thickness) in points.

#include <memory>
#include <optional>
#include <vector>

#include "ZorvAppKit/ZDDraggableBackground.h"
#include "kit/SplitView.h"
#include "kit/View.h"

class DravelViewModel;
class ZDDocumentWindow;

class ZDPaneController : public kit::Responder {
public:
    ZDPaneController() = default;
    ~ZDPaneController() override;

    // The pane's view, made by loadView on first use. Owned by the pane until
    // takeView hands it to the split view.
    kit::View* view();
    bool isViewLoaded() const { return view_ != nullptr; }
    std::unique_ptr<kit::View> takeView();
    // Takes the view back when its pane leaves the split view (the same view
    // takeView handed out).
    void restoreView(std::unique_ptr<kit::View> view);

    // Every pane follows the window's view model (non-owning).
    virtual void setViewModel(DravelViewModel* viewModel) { viewModel_ = viewModel; }
    DravelViewModel* viewModel() const { return viewModel_; }
    // The document window the pane is part of (non-owning), handed by the
    // window as it makes its panes. A pane may answer null while its view
    // is out of that window.
    virtual void setDocumentWindow(ZDDocumentWindow& window) { documentWindow_ = &window; }
    virtual ZDDocumentWindow* documentWindow() const { return documentWindow_; }
    // Stops the pane's observations and work (the window is going away).
    virtual void invalidate() {}

protected:
    virtual std::unique_ptr<kit::View> loadView();

private:
    std::unique_ptr<kit::View> ownedView_;
    kit::View* view_ = nullptr;
    DravelViewModel* viewModel_ = nullptr;
    ZDDocumentWindow* documentWindow_ = nullptr;
};

struct ZDSplitViewItem {
    std::unique_ptr<ZDPaneController> viewController;
    bool collapsed = false;
    // The pane's width in points (its last width while collapsed).
    double thickness = 0;
    double minimumThickness = 0;
};

// The split view of the document window: the panes side by side on kit's
// split view. The side panes hold their widths when the window resizes (the
// middle pane takes the change), keep their minimum widths when a divider is
// dragged, collapse when a divider is dragged past half of their minimum,
// and come back at the width they had. A drag on its bare background moves
// the window.
class ZDSplitView : public ZDDraggableBackgroundSplitView, private kit::SplitViewDelegate {
public:
    explicit ZDSplitView(const draw::Rect& frame);

    std::vector<ZDSplitViewItem>& splitViewItems() { return items_; }
    const std::vector<ZDSplitViewItem>& splitViewItems() const { return items_; }
    // Adds the pane and its view as the rightmost. A thickness of 0 makes
    // the pane the one that takes the width the others leave.
    ZDSplitViewItem& addSplitViewItem(std::unique_ptr<ZDPaneController> controller, double thickness,
                                      double minimumThickness = 0);
    // Adds a pane taken out earlier as the rightmost, at its width and
    // collapsed as it was.
    ZDSplitViewItem& addSplitViewItem(ZDSplitViewItem item);
    // The pane of the controller; null when it is not in the split view.
    ZDSplitViewItem* splitViewItemForViewController(const ZDPaneController* controller);
    // Takes the pane out of the split view: the item keeps its controller
    // (with the view again), width and collapsed state; the other side panes
    // keep their widths. Nothing when the item is not one of the split view's.
    std::optional<ZDSplitViewItem> removeSplitViewItem(const ZDSplitViewItem* item);
    void setItemCollapsed(std::size_t index, bool collapsed);
    // The width of a side pane (first or last), no less than its minimum.
    void setItemThickness(std::size_t index, double thickness);
    static constexpr double DividerThickness = 1;
    // Holding priorities: side panes keep their width, the middle one gives.
    static constexpr float SidePaneHoldingPriority = 260;
    static constexpr float FlexiblePaneHoldingPriority = 250;

private:
    bool splitViewCanCollapseSubview(kit::SplitView&, kit::View* subview) override;
    void splitViewDidResizeSubviews(kit::SplitView&) override;
    void syncItems();
    ZDSplitViewItem& addPaneOfItem(ZDSplitViewItem item, double minimumThickness);
    void keepSidePaneWidths(const std::vector<double>& wanted);

    std::vector<ZDSplitViewItem> items_;
    std::vector<kit::View*> paneViews_;
    std::vector<bool> fixed_;  // added with a width of its own
};
