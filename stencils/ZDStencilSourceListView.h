#pragma once
// ZDStencilSourceListView: draws the rows of a ZDStencilNavigationController
// (24-point rows: folders and result groups with a disclosure triangle,
// their stencils indented under them) and takes the clicks and keys that
// select and fold them. A flipped view, as tall as its rows, in the
// navigation pane's scroll view.

#include <functional>
#include <memory>

#include "kit/Accessibility.h"
#include "kit/View.h"

class ZDStencilNavigationController;
namespace kit {
class Menu;
class ScrollView;
}

struct ZDStencilSourceItem;

class ZDStencilSourceListView : public kit::View, public kit::AccessibleView {
public:
    ZDStencilSourceListView(const draw::Rect& frame, ZDStencilNavigationController& controller);
    ~ZDStencilSourceListView() override;

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    bool acceptsFirstMouse(const kit::Event*) const override { return true; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    void mouseDown(const kit::Event& e) override;
    void keyDown(const kit::Event& e) override;
    kit::Menu* menuForEvent(const kit::Event& e) override;
    // A list named "Stencil Sources"; its value is the selected rows' names,
    // its children the rows (named by the text they show; a press selects
    // the row, a toggle folds or unfolds a folder).
    kit::AccessibilityRole accessibilityRole() const override;
    std::string accessibilityValue() const override;
    std::vector<kit::AccessibilityElementRef> accessibilityChildElements() const override;
    kit::AccessibilityElementRef accessibilityFocusedElement() const override;
    // The text the row shows as its name; empty past the last row.
    std::string titleOfRow(long row) const;
    // False once the navigation controller is gone (its browser went while
    // a host still keeps this view): nothing may then read its rows.
    bool hasController() const { return !controllerAlive_.expired(); }
    // The row in screen coordinates, as far as it is scrolled into view.
    draw::Rect screenRectOfRow(long row) const;
    // As a click on the row: it alone is selected.
    void selectRow(long row);

    long rowAtPoint(draw::Point p) const;
    void rowsDidChange();
    // The image a row shows beside its name (a linked folder has its own).
    static std::string iconNameOfItem(const ZDStencilSourceItem& item);
    static constexpr double IconSize = 16;
    // Where a row's icon is drawn (view coordinates), between the disclosure
    // arrow's place and the name.
    draw::Rect iconFrameOfRow(long row) const;
    // Whether a row draws its disclosure arrow: folders and the online results
    // do, except the online results while the online search runs; the search
    // results never do.
    bool showsDisclosureArrowOfRow(long row) const;
    // The context menu of the selected stencils (the browser's gear menu).
    void setMenuProvider(std::function<std::shared_ptr<kit::Menu>()> fn) { menuProvider_ = std::move(fn); }
    // Double click on a stencil row.
    void setDoubleClickHandler(std::function<void(long row)> fn) { doubleClick_ = std::move(fn); }

private:
    ZDStencilNavigationController& controller_;
    std::weak_ptr<bool> controllerAlive_;
    long anchor_ = -1;
    std::function<std::shared_ptr<kit::Menu>()> menuProvider_;
    std::shared_ptr<kit::Menu> menu_;
    std::function<void(long)> doubleClick_;
};

// The scroll view around the source list, keeping the list as wide as it.
class ZDStencilSourceListPane : public kit::View {
public:
    ZDStencilSourceListPane(const draw::Rect& frame, ZDStencilNavigationController& controller);
    ZDStencilSourceListView& listView() const { return *list_; }
    void resizeSubviewsWithOldSize(draw::Size oldSize) override;

private:
    kit::ScrollView* scroll_ = nullptr;
    ZDStencilSourceListView* list_ = nullptr;
};
