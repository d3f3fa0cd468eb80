#pragma once
// kit::TabView: pages (TabViewItems) chosen by tabs, found by identifier.
//
// The tab strip is a Qt tab bar across the top; the page area below shows
// the selected item's view (a kit view, owned by the item while not shown).
// Clicking a tab (a kit event) selects its item; the delegate is asked
// shouldSelect first and told willSelect / didSelect.

#include <memory>
#include <string>
#include <vector>

#include "foundation/Value.h"
#include "kit/View.h"

namespace kit {

class TabView;

class TabViewItem {
public:
    explicit TabViewItem(std::string identifier = {});
    ~TabViewItem();
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string id) { identifier_ = std::move(id); }
    const std::string& label() const { return label_; }
    void setLabel(std::string l);
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(std::string t) { toolTip_ = std::move(t); }
    // The page's view (owned by the item; shown inside the tab view when selected).
    View* view() const { return view_; }
    void setView(std::unique_ptr<View> view);
    TabView* tabView() const { return tabView_; }

private:
    friend class TabView;
    std::string identifier_, label_, toolTip_;
    std::unique_ptr<View> owned_;
    View* view_ = nullptr;
    TabView* tabView_ = nullptr;
};

class TabViewDelegate {
public:
    virtual ~TabViewDelegate() = default;
    virtual bool tabViewShouldSelectTabViewItem(TabView&, TabViewItem*) { return true; }
    virtual void tabViewWillSelectTabViewItem(TabView&, TabViewItem*) {}
    virtual void tabViewDidSelectTabViewItem(TabView&, TabViewItem*) {}
    virtual void tabViewDidChangeNumberOfTabViewItems(TabView&) {}
};

enum class TabViewType { TopTabsBezelBorder = 0, NoTabsBezelBorder = 4, NoTabsNoBorder = 6 };

class TabView : public View {
public:
    explicit TabView(const draw::Rect& frame = {});
    ~TabView() override;

    TabViewDelegate* delegate() const { return delegate_; }
    void setDelegate(TabViewDelegate* d) { delegate_ = d; }  // non-owning
    TabViewType tabViewType() const { return type_; }
    void setTabViewType(TabViewType t);

    TabViewItem* addTabViewItem(std::unique_ptr<TabViewItem> item);
    TabViewItem* insertTabViewItem(std::unique_ptr<TabViewItem> item, long index);
    std::unique_ptr<TabViewItem> removeTabViewItem(TabViewItem* item);
    long numberOfTabViewItems() const { return long(items_.size()); }
    TabViewItem* tabViewItemAtIndex(long index) const;
    long indexOfTabViewItem(const TabViewItem* item) const;
    long indexOfTabViewItemWithIdentifier(const std::string& identifier) const;

    TabViewItem* selectedTabViewItem() const { return selected_; }
    // Each answers false when there is no such item or the delegate refused.
    bool selectTabViewItem(TabViewItem* item);
    bool selectTabViewItemAtIndex(long index);
    bool selectTabViewItemWithIdentifier(const std::string& identifier);
    void selectNextTabViewItem(Object* sender = nullptr);
    void selectPreviousTabViewItem(Object* sender = nullptr);

    // The page area (view coordinates) and the tab at a point (or null).
    draw::Rect contentRect() const;
    TabViewItem* tabViewItemAtPoint(draw::Point p) const;

    void setFrame(const draw::Rect& frame) override;
    void mouseDown(const Event& e) override;
    void drawRect(const draw::Rect& dirty, draw::Context& ctx) override;

private:
    friend class TabViewItem;
    void rebuildTabs();
    void tile();
    std::vector<std::unique_ptr<TabViewItem>> items_;
    TabViewItem* selected_ = nullptr;
    TabViewDelegate* delegate_ = nullptr;
    TabViewType type_ = TabViewType::TopTabsBezelBorder;
    class TabStrip;
    TabStrip* strip_ = nullptr;
};

}  // namespace kit
