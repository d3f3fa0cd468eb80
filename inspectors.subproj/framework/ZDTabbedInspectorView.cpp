/*
 * Shows one tab strip: tab buttons and a label on top, and below them either the chosen tabs'
 * group views stacked in a scroll view or the stencil browser. Construction, resizing and a new
 * strip run reloadTabs, which sizes the fixed parts and ends in layoutSelectedTabs. That stacks
 * the groups and records layoutInputs, by which layoutSelectedTabsIfChanged skips a pass that
 * would change nothing. Clicks alter the strip's own state, and the layout reads it back from
 * there. Group views are borrowed: takeView brings one in, and it must return through giveBackView
 * before the strip is exchanged or this view is destroyed.
 */
#include "inspectors.subproj/framework/ZDTabbedInspectorView.h"

#include "kit/Button.h"
#include "kit/TextField.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <functional>

#include "ZorvInspector/ZIMatrix.h"
#include "draw/AttributedString.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/Gradient.h"
#include "draw/TextLayout.h"
#include "foundation/Strings.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDInspectorViews.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/framework/ZDStencilTabs.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "kit/Event.h"
#include "kit/PaletteColors.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {
// The content of the scroll view: flipped, so the groups start at the top.
class StackView : public kit::View {
public:
    using kit::View::View;
    bool isFlipped() const override { return true; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override {
        context.fillRect(dirty, kit::paletteColor(kit::PaletteRole::Window));
        // Called on every draw, with groups stacked or not; drawSummary itself returns early when
        // there is something in the stack.
        if (drawEmpty) drawEmpty(context);
    }
    // Draws what is inspected while no group is stacked.
    std::function<void(draw::Context&)> drawEmpty;
};
// The one-point line between two groups.
class DividerView : public kit::View {
public:
    using kit::View::View;
    // The type also serves as a marker: layoutSelectedTabs tells dividers from group views by a
    // dynamic_cast to it, so another kind of view put into the stack would be counted as a group.
    void drawRect(const draw::Rect& dirty, draw::Context& context) override {
        context.fillRect(dirty, kit::paletteColor(kit::PaletteRole::Mid));
    }
};
}  // namespace

// Builds the subviews first and calls reloadTabs last, because reloadTabs uses matrix_, label_,
// scroll_ and stencilButton_ without null checks. The frames given here are provisional;
// reloadTabs sets those of the label, the scroll view and the stencil button again. A null
// inspector is accepted and gives a strip without tabs.
ZDTabbedInspectorView::ZDTabbedInspectorView(const draw::Rect& frame, ZDTabbedInspector* inspector)
    : kit::View(frame), inspector_(inspector) {
    setAutoresizingMask(WidthSizable | HeightSizable);
    auto matrix = std::make_unique<ZIMatrix>(draw::Rect{0, 0, frame.size.width, ButtonRowHeight});
    matrix->onTabClick = [this](int column, unsigned modifiers) { clickTab(column, modifiers); };
    matrix->setAccessibilityTitle(fnd::localizedString("Inspectors"));
    matrix_ = addSubview(std::move(matrix));
    if (ZDStencilTabs* stencilTabs = ZDInspectorRegistry::inspectorRegistryForMainWindow()->stencilTabs())
        stencilTabs->installDropTarget(*matrix_, *this);
    // Starts hidden and without width until reloadTabs places it. This button type flips its state
    // at each press, so openStencilBrowser and layoutStencilBrowser set the state again from what
    // the strip really shows.
    auto stencils = std::make_unique<kit::Button>(draw::Rect{0, 0, 0, ButtonRowHeight}, fnd::localizedString("Stencils"),
                                                  kit::ButtonType::PushOnPushOff);
    stencils->setTarget(this);
    stencils->setAction(kit::Selector("openStencilBrowser:"));
    stencils->setHidden(true);
    stencilButton_ = static_cast<kit::Button*>(addSubview(std::move(stencils)));
    auto label = kit::TextField::labelWithString({8, ButtonRowHeight + 2, std::max(0.0, frame.size.width - 16), 17}, "");
    label->setAutoresizingMask(WidthSizable);
    label_ = static_cast<kit::TextField*>(addSubview(std::move(label)));
    // 32 for the buttons, 1 for the line under them and 20 for the label: the scroll view starts
    // at 53, and in a frame 400 high it gets 347.
    const double top = ButtonRowHeight + 1 + LabelRowHeight;
    auto scroll = std::make_unique<kit::ScrollView>(
        draw::Rect{0, top, frame.size.width, std::max(0.0, frame.size.height - top)});
    scroll->setHasVerticalScroller(true);
    auto stack = std::make_unique<StackView>(draw::Rect{0, 0, frame.size.width, 0});
    stack->drawEmpty = [this](draw::Context& context) { drawSummary(context); };
    scroll->setDocumentView(std::move(stack));
    scroll_ = addSubview(std::move(scroll));
    reloadTabs();
}

// Runs while the subviews still exist, so borrowed group views go back to their groups instead of
// being destroyed with the stack. A strip still set here must therefore still be alive.
ZDTabbedInspectorView::~ZDTabbedInspectorView() { setTabbedInspector(nullptr); }

// The old strip is asked for its groups, so it must still exist when this is called, also when the
// new one is null. Setting the same strip again does nothing. With null there is no new layout:
// buttons and label keep what they showed last.
void ZDTabbedInspectorView::setTabbedInspector(ZDTabbedInspector* inspector) {
    if (inspector_ == inspector) return;
    // Group views go back to their groups before the strip changes hands.
    if (kit::View* content = contentView())
        if (inspector_)
            for (const auto& g : inspector_->groups())
                if (g->isViewLoaded() && g->view()->superview() == content) g->giveBackView(g->view()->removeFromSuperview());
    // Exchanged only after the loop above, which needs the old strip's groups.
    inspector_ = inspector;
    if (inspector_) reloadTabs();
}

// Null until the constructor has set scroll_; layoutSelectedTabs then returns without doing
// anything.
kit::View* ZDTabbedInspectorView::contentView() const { return scroll_ ? scroll_->documentView() : nullptr; }

void ZDTabbedInspectorView::reloadTabs() {
    std::vector<std::string> titles;
    if (inspector_)
        for (const auto& t : inspector_->tabIdentifiers()) titles.push_back(inspector_->displayNameForTab(t));
    const double width = bounds().size.width;
    // A floating strip of one tab keeps its header row free of buttons
    // (shown again while a pane is dragged); the groups take the room.
    const bool buttons = showsButtons();
    matrix_->setHidden(!buttons);
    // Without buttons (one tab in a floating window) the window's title names it.
    label_->setHidden(!buttons);
    label_->setFrame({8, ButtonRowHeight + 2, std::max(0.0, width - 16), LabelRowHeight - 3});
    // Without buttons the line and the label go too, so the groups start at the very top.
    const double top = buttons ? ButtonRowHeight + 1 + LabelRowHeight : 0;
    scroll_->setFrame({0, top, width, std::max(0.0, bounds().size.height - top)});
    matrix_->setFrameSize({width, ButtonRowHeight});
    // The buttons leave a little room at their right: where a pane dropped
    // beside them opens a new tab. They are laid out the same way during a
    // pane drag, so the button the user aims at stays under the pointer.
    const double room = std::max(0.0, width - NewTabRoomWidth);
    // Rounded down to whole points: four tabs in a width of 300 share 272, which is 68 each. With
    // no titles the whole room is taken, which avoids a division by zero.
    double cell = titles.empty() ? room : std::floor(room / double(titles.size()));
    // The stencil tab button, as large as a tab button, takes its place right
    // of them; the room for a new tab stays between.
    const bool stencilButton = buttons && inspector_ && inspector_->showsStencilTabButton();
    if (stencilButton) {
        // One more cell is counted for the stencil button, and its right margin comes off first.
        // With a width of 300 and four tabs: (272 - 8) / 5 = 52.8, so 52. The matrix becomes 240
        // wide, its tabs fill 208, and the stencil button spans 240 to 292.
        cell = std::floor(std::max(0.0, room - StencilTabButtonMargin) / double(titles.size() + 1));
        matrix_->setFrameSize({std::max(0.0, width - StencilTabButtonMargin - cell), ButtonRowHeight});
    }
    matrix_->setTabs(titles, cell);
    stencilButton_->setHidden(!stencilButton);
    stencilButton_->setFrame({std::max(0.0, width - StencilTabButtonMargin - cell), 0, cell, ButtonRowHeight});
    stencilButton_->setControlSize(matrix_->controlSize());
    // Must come last: the stacking reads the scroll view's size, and the stencil browser takes its
    // frame, both set above.
    layoutSelectedTabs();
}

// Also valid while the scroll view is hidden behind the stencil browser, since reloadTabs goes on
// sizing it.
draw::Rect ZDTabbedInspectorView::contentBounds() const { return scroll_->frame(); }

void ZDTabbedInspectorView::openStencilBrowser(kit::Object*) {
    if (inspector_) inspector_->openStencilBrowser();
    // Pressed again while the browser shows: it stays, and so does the button's state.
    if (stencilButton_) stencilButton_->setState(inspector_ && inspector_->isShowingStencilBrowser() ? kit::ControlState::On
                                                                                                   : kit::ControlState::Off);
}

const kit::ActionTable& ZDTabbedInspectorView::actionTable() const {
    // Built once and shared by all instances. It extends the base class's table, and the selector
    // string must match the one the constructor gives the stencil button.
    static const kit::ActionTable table = kit::ActionTable::of<ZDTabbedInspectorView>(
        kit::View::actionTable(), {{"openStencilBrowser:", &ZDTabbedInspectorView::openStencilBrowser}});
    return table;
}

// Called at the start of each layout that has a content view, and may be repeated in either state:
// a browser already in place is only resized, and one already gone is not put aside twice. True
// tells layoutSelectedTabs to go on and stack the groups.
bool ZDTabbedInspectorView::layoutStencilBrowser() {
    const bool showing = inspector_ && inspector_->isShowingStencilBrowser();
    if (stencilButton_) stencilButton_->setState(showing ? kit::ControlState::On : kit::ControlState::Off);
    if (!showing) {
        // A tab laid out again: the browser leaves, the groups come back.
        if (stencilView_) {
            // Ownership passes from the view tree to the callback. If no callback is set, the
            // browser's view is destroyed at the end of this block.
            std::unique_ptr<kit::View> v = stencilView_->removeFromSuperview();
            stencilView_ = nullptr;
            if (putAsideStencilBrowserView) putAsideStencilBrowserView(std::move(v));
        }
        scroll_->setHidden(false);
        return true;
    }
    // Taken only when not already in place. If the callback gives null, the area stays empty and
    // the next layout asks again.
    if (!stencilView_ && takeStencilBrowserView)
        if (std::unique_ptr<kit::View> v = takeStencilBrowserView()) stencilView_ = addSubview(std::move(v));
    // The browser replaces the groups: none stays beneath it, and no tab button is on.
    if (kit::View* content = contentView())
        if (inspector_)
            for (const auto& g : inspector_->groups())
                if (g->isViewLoaded() && g->view()->superview() == content) g->giveBackView(g->view()->removeFromSuperview());
    scroll_->setHidden(true);
    if (stencilView_) {
        stencilView_->setAutoresizingMask(WidthSizable | HeightSizable);
        stencilView_->setFrame(contentBounds());
    }
    if (inspector_)
        for (std::size_t column = 0; column < inspector_->tabIdentifiers().size(); ++column) matrix_->setTabShown(int(column), false);
    // Forgetting the stacked views makes the next stack of groups count as new, so it starts at
    // the top when the browser leaves.
    shownGroups_.clear();
    stackedAny_ = false;
    if (label_ && label_->stringValue() != labelText()) label_->setStringValue(labelText());
    setNeedsDisplay(true);
    return false;
}

// Works on a copy of the selection and leaves the pinned tabs as they are. A column outside the
// tabs is ignored.
void ZDTabbedInspectorView::clickTab(int column, unsigned modifiers) {
    if (!inspector_ || column < 0 || std::size_t(column) >= inspector_->tabIdentifiers().size()) return;
    const std::string& id = inspector_->tabIdentifiers()[std::size_t(column)];
    std::vector<std::string> selected = inspector_->selectedTabIdentifiers();
    if (modifiers & kit::EventModifierFlags::Shift) {
        auto it = std::find(selected.begin(), selected.end(), id);
        if (it != selected.end()) {
            // The last selected tab cannot be taken away; a Shift-click on it leaves the selection
            // unchanged.
            if (selected.size() > 1) selected.erase(it);
        } else {
            // Appended at the end, then sorted by walking the tabs: with tabs A, B, C and C
            // selected, a Shift-click on A gives C, A and then A, C.
            selected.push_back(id);
            // Shown in tab order.
            std::vector<std::string> ordered;
            for (const auto& t : inspector_->tabIdentifiers())
                if (std::find(selected.begin(), selected.end(), t) != selected.end()) ordered.push_back(t);
            selected = std::move(ordered);
        }
    } else {
        selected = {id};
    }
    // Set before the selection changes, so that a layout started from within that call already
    // sees it.
    scrollToTop_ = true;
    inspector_->setSelectedTabIdentifiers(selected, inspector_->pinnedTabIdentifiers());
    // The tabs chosen are part of the arrangement a relaunch restores.
    inspector_->postConfigurationChangeNotification();
}

std::string ZDTabbedInspectorView::labelText() const {
    if (!inspector_) return {};
    if (inspector_->isShowingStencilBrowser()) return fnd::localizedString("Stencils");
    // Selected tabs come before pinned ones, and only the first of the list is named: with Style
    // and Canvas selected the label reads Style.
    const auto& sel = inspector_->selectedTabIdentifiers();
    const auto& pin = inspector_->pinnedTabIdentifiers();
    const std::vector<std::string>& from = sel.empty() ? pin : sel;
    return from.empty() ? std::string() : inspector_->displayNameForTab(from.front());
}

// Places the views by a running y in tab order, whatever their order as subviews. Views that stay
// shown are moved, not taken out and added again. It returns early, without a new laidOut_, when
// the stencil browser takes over.
void ZDTabbedInspectorView::layoutSelectedTabs() {
    kit::View* content = contentView();
    if (!content) return;
    if (!layoutStencilBrowser()) return;
    // Dividers are made anew; group views return to their groups when not shown.
    for (std::size_t i = content->subviews().size(); i-- > 0;) {
        // Goes from last to first, because a removal shifts the views after it. The removed
        // divider is destroyed at once, as nobody keeps the pointer that is returned.
        kit::View* v = content->subviews()[i].get();
        if (dynamic_cast<DividerView*>(v)) v->removeFromSuperview();
    }
    const double width = scroll_->contentSize().width;
    double y = 0;
    bool placed = false;
    stackedAny_ = false;
    if (inspector_) {
        const auto& tabs = inspector_->tabIdentifiers();
        for (std::size_t column = 0; column < tabs.size(); ++column) {
            ZDContainingInspector* g = inspector_->groupWithIdentifier(tabs[column]);
            const auto& sel = inspector_->selectedTabIdentifiers();
            const auto& pin = inspector_->pinnedTabIdentifiers();
            const bool on = std::find(sel.begin(), sel.end(), tabs[column]) != sel.end() ||
                            std::find(pin.begin(), pin.end(), tabs[column]) != pin.end();
            // The button follows the choice, not the stack: a chosen tab whose group has no panes
            // is on, though nothing is stacked for it. A tab both selected and pinned is stacked
            // once.
            matrix_->setTabShown(int(column), on);
            if (!g) continue;
            const bool shown = on && !g->inspectors().empty();
            if (!shown) {
                if (g->isViewLoaded() && g->view()->superview() == content) g->giveBackView(g->view()->removeFromSuperview());
                continue;
            }
            kit::View* gv = g->containingView();
            if (gv->superview() != content) {
                // The view may still sit in another strip's stack; it goes back to its group
                // first, so that takeView can hand it over here.
                if (gv->superview()) g->giveBackView(gv->removeFromSuperview());
                content->addSubview(g->takeView());
            }
            if (placed) {
                // Added only before a second or later group, so there is none at the top or the
                // bottom. Groups of heights 100 and 50 land at 0 and 101 with the divider at 100,
                // and y ends at 151.
                content->addSubview(std::make_unique<DividerView>(draw::Rect{0, y, width, 1}));
                y += 1;
            }
            // Centres a narrower group: 260 in a width of 300 starts at x 20. A wider one keeps
            // its size and starts at 0.
            const double w = std::min(gv->frame().size.width, width);
            gv->setFrameOrigin({std::floor((width - w) / 2), y});
            y += gv->frame().size.height;
            placed = true;
        }
    }
    stackedAny_ = placed;
    // The panes stay where the user scrolled them, as far as the new height
    // allows (a refresh must not jump); other groups, or a tab the user
    // chose, start at the top.
    std::vector<const kit::View*> shownGroups;
    // The pointers serve only for comparison with the last layout and are not followed, so a view
    // destroyed since does no harm.
    for (const auto& v : content->subviews())
        if (!dynamic_cast<DividerView*>(v.get())) shownGroups.push_back(v.get());
    const bool newGroups = shownGroups != shownGroups_;
    shownGroups_ = std::move(shownGroups);
    const double visible = scroll_->contentSize().height;
    const double was = scrollToTop_ || newGroups ? 0.0 : scroll_->contentView()->bounds().origin.y;
    scrollToTop_ = false;
    // At least as high as the visible part, so the background and the summary fill it when the
    // groups are short.
    content->setFrameSize({width, std::max(y, visible)});
    // Groups 900 high in a visible 400 allow at most 500, so an earlier offset of 600 becomes 500;
    // groups that fit give 0.
    const double top = std::clamp(was, 0.0, std::max(0.0, std::max(y, visible) - visible));
    if (scroll_->contentView()->bounds().origin.y != top) scroll_->contentView()->scrollToPoint({0, top});
    content->setNeedsDisplay(true);
    setNeedsDisplay(true);
    // Named once the groups are made (a group of one pane takes that pane's name).
    if (label_ && label_->stringValue() != labelText()) label_->setStringValue(labelText());
    // Taken at the very end, after frames, scroll offset and scrollToTop_ have their final values;
    // taken earlier, it would differ from the next check even if nothing had changed.
    laidOut_ = layoutInputs();
}

// Flattens everything the layout depends on into one list of numbers, so that a single vector
// comparison finds a difference. Anything new that layoutSelectedTabs reads must be added here, or
// layoutSelectedTabsIfChanged will miss its changes. Without a strip or content the list holds
// just the two pointers.
std::vector<double> ZDTabbedInspectorView::layoutInputs() const {
    std::vector<double> in;
    // Pointers stand for identity only. A double holds whole numbers up to 2^53 exactly, so
    // addresses below that stay distinct.
    auto ptr = [&](const void* p) { in.push_back(double(reinterpret_cast<std::uintptr_t>(p))); };
    auto rect = [&](const draw::Rect& r) { in.insert(in.end(), {r.origin.x, r.origin.y, r.size.width, r.size.height}); };
    kit::View* content = contentView();
    ptr(content);
    ptr(inspector_);
    if (!content || !inspector_) return in;
    in.push_back(inspector_->isShowingStencilBrowser());
    // False in the recorded list, as a layout clears it first; a pending tab choice thus forces a
    // new layout.
    in.push_back(scrollToTop_);
    const draw::Size visible = scroll_->contentSize();
    in.insert(in.end(), {visible.width, visible.height});
    rect(content->frame());
    // Includes the scroll offset, so scrolling by the user also counts as a difference; the layout
    // that follows keeps the offset within its limits.
    rect(scroll_->contentView()->bounds());
    in.push_back(double(content->subviews().size()));
    for (const auto& v : content->subviews()) {
        ptr(v.get());
        rect(v->frame());
    }
    const auto& sel = inspector_->selectedTabIdentifiers();
    const auto& pin = inspector_->pinnedTabIdentifiers();
    for (const std::string& tab : inspector_->tabIdentifiers()) {
        ZDContainingInspector* g = inspector_->groupWithIdentifier(tab);
        ptr(g);
        in.push_back(std::find(sel.begin(), sel.end(), tab) != sel.end() || std::find(pin.begin(), pin.end(), tab) != pin.end());
        if (!g) continue;
        in.push_back(g->inspectors().empty());
        in.push_back(g->isViewLoaded());
        if (!g->isViewLoaded()) continue;
        const kit::View* gv = g->containingView();
        ptr(gv);
        ptr(gv->superview());
        rect(gv->frame());
    }
    // With nothing stacked the strip tells how many graphics it shows.
    if (!stackedAny_) in.push_back(double(inspector_->inspectedObjects().size()));
    return in;
}

bool ZDTabbedInspectorView::layoutSelectedTabsIfChanged() {
    // An empty laidOut_ means no stacking pass has finished yet. The label is compared separately,
    // because the list holds no text and a name can change while all the numbers stay equal.
    if (!laidOut_.empty() && laidOut_ == layoutInputs() && (!label_ || label_->stringValue() == labelText())) return false;
    layoutSelectedTabs();
    return true;
}

// Recomputes all frames from the current bounds, so the old size is not needed.
void ZDTabbedInspectorView::resizeSubviewsWithOldSize(draw::Size) { reloadTabs(); }

// Without a strip the row counts as shown.
bool ZDTabbedInspectorView::showsButtons() const { return !inspector_ || inspector_->buttonsShouldShow(); }

void ZDTabbedInspectorView::drawRect(const draw::Rect& dirty, draw::Context& context) {
    context.fillRect(dirty, kit::paletteColor(kit::PaletteRole::Window));
    if (!showsButtons()) return;
    // A floating window's header row, behind its tab buttons.
    if (inspector_ && !inspector_->isEmbedded())
        drawHeaderBackground(context, {0, 0, bounds().size.width, ButtonRowHeight}, window() && window()->isKeyWindow());
    // The one point between buttons and label that reloadTabs allows for. An embedded strip gets
    // this line too, but not the header background.
    context.fillRect(draw::Rect{0, ButtonRowHeight, bounds().size.width, 1}, kit::paletteColor(kit::PaletteRole::Mid));
}

void ZDTabbedInspectorView::drawHeaderBackground(draw::Context& context, const draw::Rect& b, bool key) {
    const auto white = [](double w) { return draw::Color::calibratedGray(w, 1); };
    // Key: a gradient, lighter at the top; otherwise a flat fill, quieter lines.
    context.saveGState();
    if (key) {
        context.clipToRect(b);
        context.drawLinearGradient(draw::Gradient(white(0.91), white(0.79)), {b.origin.x, b.origin.y},
                                   {b.origin.x, b.origin.y + b.size.height});
    } else {
        context.fillRect(b, white(0.96));
    }
    // Ends the clip set for the gradient, so it does not reach the caller's later drawing.
    context.restoreGState();
    context.fillRect({b.origin.x, b.origin.y, b.size.width, 1}, white(key ? 0.96 : 0.98));
    // For a row 32 high this line lies at 29, with two points of the fill below it.
    context.fillRect({b.origin.x, b.origin.y + b.size.height - 3, b.size.width, 1}, white(key ? 0.65 : 0.78));
}

// Draws into the stack's content, not this view. The width less 24 leaves 12 points on either side
// of the text.
void ZDTabbedInspectorView::drawSummary(draw::Context& context) {
    if (stackedAny_ || !inspector_) return;
    // Nothing to stack: what is inspected, in the secondary label size.
    const std::size_t n = inspector_->inspectedObjects().size();
    const std::string detail = n == 0   ? fnd::localizedString("No Selection")
                               : n == 1 ? fnd::localizedString("1 graphic")
                                        : std::to_string(n) + " " + fnd::localizedString("graphics");
    draw::TextAttributes plain = draw::AttributedString::defaultAttributes();
    plain.font = draw::Font::systemFont(11);
    plain.foregroundColor = kit::paletteColor(kit::PaletteRole::PlaceholderText);
    draw::TextLayout body(draw::AttributedString(detail, plain), bounds().size.width - 24);
    context.drawTextLayout(body, {12, 12});
}
