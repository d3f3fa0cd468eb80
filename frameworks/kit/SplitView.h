#pragma once
// kit::SplitView and kit::SplitViewController: panes side by side (vertical
// dividers) or stacked (horizontal dividers), laid out by kit itself so the
// geometry is the same on screen and headless.
//
// Geometry. The split view is flipped: panes run left to right, or top to
// bottom. Divider i lies between pane i and pane i + 1; its position is the
// coordinate of its leading edge (the end of pane i). Each pane has a
// minimum and maximum thickness (0 and none by default), a holding priority
// (250 by default; when the split view changes size the panes of the lowest
// priority take the change first, equally, within their limits) and may be
// collapsible: dragging a divider past half of a collapsible pane's minimum
// collapses it (thickness 0, hidden); dragging it back out expands it.
//
// The delegate may narrow where a divider can go (constrainMinCoordinate,
// constrainMaxCoordinate, constrainSplitPosition), allow collapsing
// (canCollapseSubview) and take over the resizing (resizeSubviewsWithOldSize
// answering true). After every change of the panes' sizes
// "SplitViewDidResizeSubviewsNotification" is posted with the split view as
// object (userInfo "SplitViewDividerIndex" when a divider moved).

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kit/View.h"
#include "kit/ViewController.h"

namespace kit {

inline constexpr const char* SplitViewWillResizeSubviewsNotification = "SplitViewWillResizeSubviewsNotification";
inline constexpr const char* SplitViewDidResizeSubviewsNotification = "SplitViewDidResizeSubviewsNotification";

class SplitView;

class SplitViewDelegate {
public:
    virtual ~SplitViewDelegate() = default;
    virtual bool splitViewCanCollapseSubview(SplitView&, View*) { return false; }
    virtual double splitViewConstrainMinCoordinate(SplitView&, double proposedMinimum, long /*dividerIndex*/) {
        return proposedMinimum;
    }
    virtual double splitViewConstrainMaxCoordinate(SplitView&, double proposedMaximum, long /*dividerIndex*/) {
        return proposedMaximum;
    }
    virtual double splitViewConstrainSplitPosition(SplitView&, double proposedPosition, long /*dividerIndex*/) {
        return proposedPosition;
    }
    // True when the delegate laid the panes out itself.
    virtual bool splitViewResizeSubviewsWithOldSize(SplitView&, draw::Size /*oldSize*/) { return false; }
    virtual void splitViewDidResizeSubviews(SplitView&) {}
};

enum class SplitViewDividerStyle { Thick = 1, Thin = 2, PaneSplitter = 3 };

namespace LayoutPriority {
inline constexpr float Required = 1000;
inline constexpr float DefaultHigh = 750;
inline constexpr float DragThatCanResizeWindow = 510;
inline constexpr float DefaultLow = 250;
}  // namespace LayoutPriority

class SplitView : public View {
public:
    explicit SplitView(const draw::Rect& frame = {});

    SplitViewDelegate* delegate() const { return delegate_; }
    void setDelegate(SplitViewDelegate* d) { delegate_ = d; }  // non-owning
    // Vertical: the dividers are vertical, the panes side by side.
    bool isVertical() const { return vertical_; }
    void setVertical(bool on);
    SplitViewDividerStyle dividerStyle() const { return style_; }
    void setDividerStyle(SplitViewDividerStyle s);
    double dividerThickness() const;
    bool isFlipped() const override { return true; }

    // ---- panes (the subviews, in order)
    View* addPane(std::unique_ptr<View> view, double thickness = -1);
    View* insertPane(std::unique_ptr<View> view, std::size_t index, double thickness = -1);
    std::unique_ptr<View> removePane(View* view);
    std::size_t paneCount() const { return subviews().size(); }
    View* paneAt(std::size_t i) const { return i < paneCount() ? subviews()[i].get() : nullptr; }
    long indexOfPane(const View* v) const;
    // The pane's extent along the split (0 when collapsed).
    double thicknessOfPane(std::size_t i) const;

    void setMinimumThickness(View* pane, double t);
    double minimumThickness(const View* pane) const;
    // Negative: no maximum.
    void setMaximumThickness(View* pane, double t);
    double maximumThickness(const View* pane) const;
    void setHoldingPriorityForSubviewAtIndex(float priority, std::size_t index);
    float holdingPriorityForSubviewAtIndex(std::size_t index) const;
    void setCanCollapse(View* pane, bool on);
    bool canCollapse(View* pane) const;

    bool isSubviewCollapsed(const View* pane) const;
    void setCollapsed(View* pane, bool collapsed);

    // ---- dividers
    double positionOfDividerAtIndex(long index) const;
    void setPosition(double position, long dividerIndex);
    double minPossiblePositionOfDividerAtIndex(long index) const;
    double maxPossiblePositionOfDividerAtIndex(long index) const;
    // The divider's rectangle, and the divider under a point (-1 when none).
    draw::Rect dividerRect(long index) const;
    long dividerIndexAtPoint(draw::Point p) const;

    // Fits the panes to the split view's size, keeping their proportions.
    void adjustSubviews();

    // ---- view
    void resizeSubviewsWithOldSize(draw::Size oldSize) override;
    void drawRect(const draw::Rect& dirty, draw::Context& ctx) override;
    void mouseDown(const Event& e) override;
    void resetCursorRects() override;
    View* hitTest(draw::Point pointInSuperview) override;

protected:
    void willRemoveSubview(View* v) override;

private:
    struct Pane {
        double min = 0, max = -1;
        float holding = LayoutPriority::DefaultLow;
        bool canCollapse = false, collapsed = false;
        double expandedThickness = 0;  // before it collapsed
    };
    Pane& pane(const View* v);
    const Pane* findPane(const View* v) const;
    double length() const;  // along the split
    double minOf(std::size_t i) const;
    double maxOf(std::size_t i) const;
    bool collapsible(std::size_t i) const;
    std::vector<double> thicknesses() const;
    void apply(const std::vector<double>& t, long movedDivider = -1);
    // keep: a pane that changes only when no other can (-1: none).
    void distribute(std::vector<double>& t, double delta, long keep = -1) const;
    std::map<const View*, Pane> panes_;
    SplitViewDelegate* delegate_ = nullptr;
    bool vertical_ = true;
    SplitViewDividerStyle style_ = SplitViewDividerStyle::Thin;
};

class SplitViewController;

class SplitViewItem {
public:
    explicit SplitViewItem(std::shared_ptr<ViewController> viewController);
    static std::shared_ptr<SplitViewItem> splitViewItemWithViewController(std::shared_ptr<ViewController> vc) {
        return std::make_shared<SplitViewItem>(std::move(vc));
    }
    ViewController* viewController() const { return controller_.get(); }
    View* view() const { return controller_ ? controller_->view() : nullptr; }

    bool canCollapse() const { return canCollapse_; }
    void setCanCollapse(bool on);
    bool isCollapsed() const;
    void setCollapsed(bool on);
    float holdingPriority() const { return holding_; }
    void setHoldingPriority(float p);
    // Negative: no minimum (0) / no maximum.
    double minimumThickness() const { return min_; }
    void setMinimumThickness(double t);
    double maximumThickness() const { return max_; }
    void setMaximumThickness(double t);

private:
    friend class SplitViewController;
    void sync();
    std::shared_ptr<ViewController> controller_;
    SplitViewController* owner_ = nullptr;
    bool canCollapse_ = false, collapsed_ = false;
    float holding_ = LayoutPriority::DefaultLow;
    double min_ = -1, max_ = -1;
};

class SplitViewController : public ViewController, public SplitViewDelegate {
public:
    SplitViewController();
    ~SplitViewController() override;

    SplitView* splitView();
    const std::vector<std::shared_ptr<SplitViewItem>>& splitViewItems() const { return items_; }
    void addSplitViewItem(std::shared_ptr<SplitViewItem> item);
    void insertSplitViewItem(std::shared_ptr<SplitViewItem> item, std::size_t index);
    void removeSplitViewItem(SplitViewItem* item);
    SplitViewItem* splitViewItemForViewController(const ViewController* vc) const;
    // Toggles the first collapsible item (the sidebar).
    void toggleSidebar(Object* sender);

    // ---- split view delegate: the items' rules
    bool splitViewCanCollapseSubview(SplitView&, View* subview) override;
    void splitViewDidResizeSubviews(SplitView&) override;

    const ActionTable& actionTable() const override;

protected:
    std::unique_ptr<View> loadView() override;

private:
    std::vector<std::shared_ptr<SplitViewItem>> items_;
};

}  // namespace kit
