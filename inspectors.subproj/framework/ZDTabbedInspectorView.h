#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>
// ZDTabbedInspectorView: a tab strip's view: the row of tab buttons
// (ZIMatrix) over a scroll view in which the groups of the selected and
// pinned tabs are stacked, one-point dividers between them. A click on a
// tab shows only that tab; a Shift-click adds it to (or takes it from) the
// tabs shown. With nothing to stack, the view says what is inspected.
// While the strip shows the stencil browser, the browser takes the scroll
// view's place (under the tab buttons and the label, which stay) and no tab
// button is on; the strip's stencil tab button, right of the tab buttons,
// opens it.

#include "kit/View.h"

class ZDTabbedInspector;
class ZIMatrix;
namespace kit {
class Button;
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
    // The same, when anything the layout stacks or shows differs from the
    // last layout's (a refresh after the panes read a change to their
    // values, which redraw what they change themselves); true when it laid out.
    bool layoutSelectedTabsIfChanged();
    void clickTab(int column, unsigned modifiers);
    // Whether the row of tab buttons is shown (a floating strip of one tab hides it).
    bool showsButtons() const;

    // The stencil tab button: 8 points from the right edge, level with the
    // tab buttons and as large as one; shown while the strip shows it.
    kit::Button* stencilTabButton() const { return stencilButton_; }
    static constexpr double StencilTabButtonMargin = 8;
    // The stencil tab button's action: the strip shows the stencil browser.
    void openStencilBrowser(kit::Object* sender);
    const kit::ActionTable& actionTable() const override;
    // Where the stencil browser goes: below the buttons and the label.
    draw::Rect contentBounds() const;
    // The stencil browser's view, made (or taken back from where it was put
    // aside) when the strip first shows it; handed back when it leaves.
    std::function<std::unique_ptr<kit::View>()> takeStencilBrowserView;
    std::function<void(std::unique_ptr<kit::View>)> putAsideStencilBrowserView;
    // The stencil browser's view while it shows, else null.
    kit::View* stencilBrowserView() const { return stencilView_; }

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
    kit::Button* stencilButton_ = nullptr;
    kit::View* stencilView_ = nullptr;
    // The browser in the scroll view's place, or out again; false when the
    // strip shows the browser (nothing stacked).
    bool layoutStencilBrowser();

public:
    // The scroll view over the stacked groups.
    kit::ScrollView* scrollView() const { return scroll_; }

private:
    bool stackedAny_ = false;
    bool scrollToTop_ = false;  // the next layout starts at the top (tabs were chosen)
    std::vector<const kit::View*> shownGroups_;  // the groups' views the last layout stacked
    // What the layout is made from and what it shows, as the last layout left them.
    std::vector<double> layoutInputs() const;
    std::vector<double> laidOut_;
};
