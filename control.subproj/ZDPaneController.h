#pragma once
// ZDPaneController: the controller of one pane of the document window's split
// view (the canvas sidebar, the canvas area, the inspector sidebar). It makes
// its view on first use (loadView), keeps a non-owning pointer to it once the
// split view owns it, and sits in the responder chain after its view.
//
// ZDSplitViewItem: one pane of the split view: its controller (owned), whether
// it is collapsed, and its width (thickness) in points.

#include <memory>
#include <vector>

#include "kit/View.h"

class DravelViewModel;

class ZDPaneController : public kit::Responder {
public:
    ZDPaneController() = default;
    ~ZDPaneController() override;

    // The pane's view, made by loadView on first use. Owned by the pane until
    // takeView hands it to the split view.
    kit::View* view();
    bool isViewLoaded() const { return view_ != nullptr; }
    std::unique_ptr<kit::View> takeView();

    // Every pane follows the window's view model (non-owning).
    virtual void setViewModel(DravelViewModel* viewModel) { viewModel_ = viewModel; }
    DravelViewModel* viewModel() const { return viewModel_; }
    // Stops the pane's observations and work (the window is going away).
    virtual void invalidate() {}

protected:
    virtual std::unique_ptr<kit::View> loadView();

private:
    std::unique_ptr<kit::View> ownedView_;
    kit::View* view_ = nullptr;
    DravelViewModel* viewModel_ = nullptr;
};

struct ZDSplitViewItem {
    std::unique_ptr<ZDPaneController> viewController;
    bool collapsed = false;
    double thickness = 0;
    double minimumThickness = 0;
};

// The split view of the document window: the panes side by side, the middle
// one taking the width the side panes leave. Collapsed panes take no width.
class ZDSplitView : public kit::View {
public:
    explicit ZDSplitView(const draw::Rect& frame);

    std::vector<ZDSplitViewItem>& splitViewItems() { return items_; }
    const std::vector<ZDSplitViewItem>& splitViewItems() const { return items_; }
    // Adds the pane and its view as the rightmost.
    ZDSplitViewItem& addSplitViewItem(std::unique_ptr<ZDPaneController> controller, double thickness,
                                      double minimumThickness = 0);
    void setItemCollapsed(std::size_t index, bool collapsed);
    void setItemThickness(std::size_t index, double thickness);
    // Lays the pane views out for the current frame: fixed side panes, the
    // first pane without a thickness of its own (0) takes the rest.
    void layoutPanes();
    static constexpr double DividerThickness = 1;

    void setFrame(const draw::Rect& frame) override;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    void resizeSubviewsWithOldSize(draw::Size) override { layoutPanes(); }

private:
    std::vector<ZDSplitViewItem> items_;
    std::vector<kit::View*> paneViews_;
};
