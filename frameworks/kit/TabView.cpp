/*
 * Shows one page at a time out of a list of items and lets the user pick it by tab. The order of
 * items_ rules: rebuildTabs copies the labels into a Qt tab bar, which supplies look and geometry,
 * while clicks and accessibility presses come back through selectTabViewItem. Ownership of a page
 * view moves with the selection: it sits in the item's owned_ while hidden and among the tab
 * view's subviews while shown. tile places strip and page again after a change of frame, type or
 * selection.
 */
#include "kit/TabView.h"

#include <QTabBar>

#include <cairo.h>

#include "draw/Context.h"
#include "kit/Accessibility.h"
#include "kit/AccessibilityBridge.h"
#include "kit/Control.h"
#include "kit/Window.h"
#include "kit/ControlSupport.h"

namespace kit {

using namespace controls;

namespace {
constexpr double kStripHeight = 24;
}

// The strip of tabs: a Qt tab bar that lets the mouse through; the tab view
// hit-tests the tabs itself from the bar's geometry. The desktop sees the
// tabs as the strip's children; pressing one selects it.
class TabView::TabStrip : public Control, public AccessibleView {
public:
    explicit TabStrip(TabView* owner) : owner_(owner) {
        // A Qt widget needs the application object, so ensureQt precedes the tab bar. The tabs
        // keep their own widths instead of stretching across the strip.
        ensureQt();
        auto* bar = new QTabBar();
        bar->setDrawBase(false);
        bar->setExpanding(false);
        letMouseThrough(bar);
        setNativeWidget(bar);
    }
    // The constructor installs a QTabBar, which makes the cast valid; callers still check for
    // null.
    QTabBar* bar() const { return static_cast<QTabBar*>(nativeWidget()); }
    void mouseDown(const Event& e) override { owner_->mouseDown(e); }
    AccessibilityRole accessibilityRole() const override { return AccessibilityRole::TabGroup; }
    std::vector<AccessibilityElementRef> accessibilityChildElements() const override;
    // A tab's rectangle in the strip's coordinates.
    draw::Rect rectOfTab(long index) const {
        QTabBar* b = bar();
        if (!b || index < 0 || index >= b->count()) return {};
        const QRect r = b->tabRect(int(index));
        const draw::Rect sb = bounds();
        // Qt measures y downward from the top of the bar. In an unflipped strip 24 high, a tab at
        // y 4 with height 20 therefore gets 24 - 4 - 20 = 0.
        const double y = isFlipped() ? sb.minY() + r.y() : sb.maxY() - r.y() - r.height();
        return draw::Rect(sb.minX() + r.x(), y, r.width(), r.height());
    }
    TabView* owner_;
    class Tab;
};

class TabView::TabStrip::Tab : public AccessibilityElement {
public:
    Tab(const TabStrip* strip, TabView* tabs, long index) : strip_(strip), tabs_(tabs), index_(index) {}
    // The element holds an index, not an item, and looks the item up at each question. After a
    // removal it stands for whichever item now has that index, or becomes invalid when none has.
    TabViewItem* item() const { return tabs_->tabViewItemAtIndex(index_); }
    AccessibilityRole accessibilityRole() const override { return AccessibilityRole::Tab; }
    std::string accessibilityTitle() const override {
        TabViewItem* i = item();
        return !i ? std::string() : i->label().empty() ? i->identifier() : i->label();
    }
    std::string accessibilityDescription() const override { return item() ? item()->toolTip() : std::string(); }
    draw::Rect accessibilityFrame() const override;
    void accessibilityState(AccessibilityState& s) const override {
        s.selectable = true;
        s.selected = item() && tabs_->selectedTabViewItem() == item();
    }
    bool isAccessibilityValid() const override { return item() != nullptr; }
    bool accessibilitySupportsPress() const override { return true; }
    bool accessibilityPerformPress() override {
        // Index and tab view are copied into the closure because this element is made on demand
        // and may be gone when the work runs. The answer is true even if the delegate then refuses
        // the selection.
        const long i = index_;
        TabView* tabs = tabs_;
        accessibility::performSoon(strip_, [tabs, i] { tabs->selectTabViewItemAtIndex(i); });
        return true;
    }
    // Elements are made afresh at each request, so equality rests on strip and index, not on
    // address. The hash uses the index alone: equal elements hash alike, and tabs of different
    // strips may collide.
    bool isAccessibilityEqual(const AccessibilityElement& other) const override {
        auto* t = dynamic_cast<const Tab*>(&other);
        return t && t->strip_ == strip_ && t->index_ == index_;
    }
    std::size_t accessibilityHash() const override { return std::size_t(index_); }

private:
    const TabStrip* strip_;
    TabView* tabs_;  // non-owning; owns the strip
    long index_;
};

std::vector<AccessibilityElementRef> TabView::TabStrip::accessibilityChildElements() const {
    std::vector<AccessibilityElementRef> out;
    for (long i = 0; i < owner_->numberOfTabViewItems(); ++i) out.push_back(std::make_shared<Tab>(this, owner_, i));
    return out;
}

draw::Rect TabView::TabStrip::Tab::accessibilityFrame() const {
    return accessibility::screenRect(*strip_, strip_->rectOfTab(index_));
}

TabViewItem::TabViewItem(std::string identifier) : identifier_(std::move(identifier)) {}
TabViewItem::~TabViewItem() = default;

void TabViewItem::setLabel(std::string l) {
    label_ = std::move(l);
    // Before insertion tabView_ is null and the label is just stored; insertTabViewItem puts it on
    // the bar through rebuildTabs.
    if (tabView_) tabView_->rebuildTabs();
}

void TabViewItem::setView(std::unique_ptr<View> view) {
    bool shown = tabView_ && tabView_->selected_ == this && view_ && view_->superview() == tabView_;
    if (shown) view_->removeFromSuperview();
    owned_ = std::move(view);
    view_ = owned_.get();
    if (shown) tabView_->tile();
}

TabView::TabView(const draw::Rect& frame) : View(frame) {
    strip_ = addSubview(std::make_unique<TabStrip>(this));
    tile();
}
TabView::~TabView() {
    // The shown page belongs to its item: take it back before the subviews go.
    if (selected_ && selected_->view_ && selected_->view_->superview() == this)
        selected_->owned_ = selected_->view_->removeFromSuperview();
}

void TabView::setTabViewType(TabViewType t) {
    type_ = t;
    tile();
    setNeedsDisplay(true);
}

TabViewItem* TabView::addTabViewItem(std::unique_ptr<TabViewItem> item) {
    return insertTabViewItem(std::move(item), long(items_.size()));
}

TabViewItem* TabView::insertTabViewItem(std::unique_ptr<TabViewItem> item, long index) {
    if (!item) return nullptr;
    // With 3 items an index of 9 becomes 3 and a negative one 0. Further down, the bar is rebuilt
    // before a first item is selected, so that setCurrentIndex finds its tab.
    index = std::clamp(index, 0L, long(items_.size()));
    item->tabView_ = this;
    TabViewItem* raw = item.get();
    items_.insert(items_.begin() + index, std::move(item));
    rebuildTabs();
    if (delegate_) delegate_->tabViewDidChangeNumberOfTabViewItems(*this);
    if (!selected_) selectTabViewItem(raw);
    return raw;
}

std::unique_ptr<TabViewItem> TabView::removeTabViewItem(TabViewItem* item) {
    long i = indexOfTabViewItem(item);
    if (i < 0) return nullptr;
    if (selected_ == item) {
        // The page goes back to its item, so the caller receives the item together with its view.
        if (item->view_ && item->view_->superview() == this) item->owned_ = item->view_->removeFromSuperview();
        selected_ = nullptr;
    }
    auto out = std::move(items_[std::size_t(i)]);
    items_.erase(items_.begin() + i);
    // Without this a later setLabel on the returned item would still rebuild the tabs here.
    out->tabView_ = nullptr;
    rebuildTabs();
    if (delegate_) delegate_->tabViewDidChangeNumberOfTabViewItems(*this);
    // The item that followed takes over, or else the new last one: removing index 2 of 3 selects
    // min(2, 1) = 1. The delegate can refuse, which leaves nothing selected.
    if (!selected_ && !items_.empty()) selectTabViewItemAtIndex(std::min(i, long(items_.size()) - 1));
    return out;
}

TabViewItem* TabView::tabViewItemAtIndex(long index) const {
    return index >= 0 && index < long(items_.size()) ? items_[std::size_t(index)].get() : nullptr;
}
long TabView::indexOfTabViewItem(const TabViewItem* item) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return long(i);
    return -1;
}
long TabView::indexOfTabViewItemWithIdentifier(const std::string& identifier) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->identifier() == identifier) return long(i);
    return -1;
}

// The delegate may refuse before anything has changed, the old page returns to its item before the
// new one is added, and didSelect comes once layout and bar agree. Selecting the current item
// answers true without asking the delegate.
bool TabView::selectTabViewItem(TabViewItem* item) {
    if (!item || indexOfTabViewItem(item) < 0) return false;
    if (item == selected_) return true;
    if (delegate_ && !delegate_->tabViewShouldSelectTabViewItem(*this, item)) return false;
    if (delegate_) delegate_->tabViewWillSelectTabViewItem(*this, item);
    if (selected_ && selected_->view_ && selected_->view_->superview() == this)
        selected_->owned_ = selected_->view_->removeFromSuperview();
    selected_ = item;
    if (item->owned_) addSubview(std::move(item->owned_));
    tile();
    if (auto* bar = strip_->bar()) {
        // Blocked so that moving the bar's current tab emits no signal for a change made here.
        bar->blockSignals(true);
        bar->setCurrentIndex(int(indexOfTabViewItem(item)));
        bar->blockSignals(false);
    }
    setNeedsDisplay(true);
    if (delegate_) delegate_->tabViewDidSelectTabViewItem(*this, item);
    return true;
}
bool TabView::selectTabViewItemAtIndex(long index) { return selectTabViewItem(tabViewItemAtIndex(index)); }
bool TabView::selectTabViewItemWithIdentifier(const std::string& identifier) {
    return selectTabViewItemAtIndex(indexOfTabViewItemWithIdentifier(identifier));
}
void TabView::selectNextTabViewItem(Object*) {
    // With nothing selected the index is -1, so this picks item 0. At the last item nothing
    // happens; there is no wrapping.
    long i = indexOfTabViewItem(selected_);
    if (i + 1 < numberOfTabViewItems()) selectTabViewItemAtIndex(i + 1);
}
void TabView::selectPreviousTabViewItem(Object*) {
    long i = indexOfTabViewItem(selected_);
    if (i > 0) selectTabViewItemAtIndex(i - 1);
}

draw::Rect TabView::contentRect() const {
    draw::Rect b = bounds();
    if (type_ != TabViewType::TopTabsBezelBorder) return type_ == TabViewType::NoTabsNoBorder ? b : draw::insetRect(b, 1, 1);
    // Bounds of 200 by 100 leave a page of 198 by 74: 24 go to the strip and 1 on each side to the
    // border. In a flipped view the top has the small y, so the origin moves past the strip as
    // well.
    b.size.height = std::max(0.0, b.size.height - kStripHeight);
    if (isFlipped()) b.origin.y += kStripHeight;
    return draw::insetRect(b, 1, 1);
}

TabViewItem* TabView::tabViewItemAtPoint(draw::Point p) const {
    if (type_ != TabViewType::TopTabsBezelBorder || items_.empty()) return nullptr;
    draw::Point inStrip = strip_->convertPointFromView(p, this);
    const draw::Rect& sb = strip_->bounds();
    if (!draw::mouseInRect(inStrip, sb, strip_->isFlipped())) return nullptr;
    QTabBar* bar = strip_->bar();
    // Bar indices stand for items_ indices while the counts agree. The lookup uses the middle
    // height of the strip, so x alone decides.
    if (bar && bar->count() == int(items_.size()) && bar->width() > 0) {
        int i = bar->tabAt(QPoint(int(inStrip.x - sb.minX()), int(sb.size.height / 2)));
        return tabViewItemAtIndex(i);
    }
    // Not laid out by Qt yet: equal widths from the left.
    double w = 100;
    // An x of 250 gives index 2; an index past the last item gives null.
    long i = long((inStrip.x - sb.minX()) / w);
    return tabViewItemAtIndex(i);
}

void TabView::mouseDown(const Event& e) {
    if (TabViewItem* item = tabViewItemAtPoint(convertPointFromView(e.locationInWindow, nullptr))) selectTabViewItem(item);
}

void TabView::setFrame(const draw::Rect& frame) {
    // tile reads bounds(), so the new frame has to be in place first.
    View::setFrame(frame);
    tile();
}

void TabView::tile() {
    draw::Rect b = bounds();
    bool tabs = type_ == TabViewType::TopTabsBezelBorder;
    strip_->setHidden(!tabs);
    strip_->setFrame(draw::Rect(b.minX(), isFlipped() ? b.minY() : b.maxY() - kStripHeight, b.size.width, kStripHeight));
    if (selected_ && selected_->view_) selected_->view_->setFrame(contentRect());
}

void TabView::rebuildTabs() {
    QTabBar* bar = strip_->bar();
    if (!bar) return;
    // Filling the bar in the order of items_ keeps a tab's index equal to its item's, on which
    // hit-testing and accessibility frames depend. Qt moves the current index by itself as tabs
    // come and go, hence the blocked signals and the explicit setCurrentIndex at the end.
    bar->blockSignals(true);
    while (bar->count()) bar->removeTab(0);
    for (auto& item : items_) {
        int i = bar->addTab(qs(item->label().empty() ? item->identifier() : item->label()));
        bar->setTabToolTip(i, qs(item->toolTip()));
    }
    bar->setCurrentIndex(int(indexOfTabViewItem(selected_)));
    bar->blockSignals(false);
    strip_->accessibilityPostChildrenChanged();
}

void TabView::drawRect(const draw::Rect&, draw::Context& ctx) {
    if (type_ == TabViewType::NoTabsNoBorder) return;
    cairo_t* cr = ctx.cairo();
    // Half a unit outside the page, a line one unit wide fills exactly the margin that contentRect
    // left free.
    draw::Rect r = draw::insetRect(contentRect(), -0.5, -0.5);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_rectangle(cr, r.minX(), r.minY(), r.size.width, r.size.height);
    cairo_stroke(cr);
}

}  // namespace kit
