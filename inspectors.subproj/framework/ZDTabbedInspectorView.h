#pragma once

#include <string>
#include <vector>
// ZDTabbedInspectorView: a tab strip's view: the row of tab buttons
// (ZIMatrix) over a scroll view in which the groups of the selected and
// pinned tabs are stacked, one-point dividers between them. A click on a
// tab shows only that tab; a Shift-click adds it to (or takes it from) the
// tabs shown. With nothing to stack, the view says what is inspected.

#include "kit/View.h"

class ZDTabbedInspector;
class ZIMatrix;
namespace kit {
class ScrollView;
class TextField;
}

class ZDTabbedInspectorView : public kit::View {
public:
    // inspector: non-owning; the view is told when it goes (setTabbedInspector(nullptr)).
    ZDTabbedInspectorView(const draw::Rect& frame, ZDTabbedInspector* inspector);
    ~ZDTabbedInspectorView() override;
    bool isFlipped() const override { return true; }
    ZDTabbedInspector* tabbedInspector() const { return inspector_; }
    void setTabbedInspector(ZDTabbedInspector* inspector);

    ZIMatrix* buttonMatrix() const { return matrix_; }
    kit::View* contentView() const;
    // The tab buttons again from the strip's tabs, then the groups stacked.
    void reloadTabs();
    void layoutSelectedTabs();
    void clickTab(int column, unsigned modifiers);
    // Whether the row of tab buttons is shown (a floating strip of one tab hides it).
    bool showsButtons() const;

    void resizeSubviewsWithOldSize(draw::Size oldSize) override;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;

    static constexpr double ButtonRowHeight = 32;
    // The place right of the tab buttons where a dropped pane opens a new tab.
    static constexpr double NewTabRoomWidth = 28;
    // The label between the buttons and the content, naming the tab shown;
    // hidden with the buttons.
    static constexpr double LabelRowHeight = 20;
    kit::TextField* inspectorLabel() const { return label_; }
    // The label's text: the name of the first selected tab, else of the
    // first pinned one ("Stencils" while the stencil browser shows); empty for none.
    std::string labelText() const;

    // The header row of a floating window: a gradient while the window is
    // key, a flat fill otherwise (in the view's flipped coordinates).
    static void drawHeaderBackground(draw::Context& context, const draw::Rect& bounds, bool key);

private:
    void drawSummary(draw::Context& context);

    ZDTabbedInspector* inspector_;
    ZIMatrix* matrix_ = nullptr;
    kit::TextField* label_ = nullptr;
    kit::ScrollView* scroll_ = nullptr;

public:
    // The scroll view over the stacked groups.
    kit::ScrollView* scrollView() const { return scroll_; }

private:
    bool stackedAny_ = false;
    bool scrollToTop_ = false;  // the next layout starts at the top (tabs were chosen)
    std::vector<const kit::View*> shownGroups_;  // the groups' views the last layout stacked
};
