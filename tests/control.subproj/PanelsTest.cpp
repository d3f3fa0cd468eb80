// The inspector sidebar, the floating inspectors and where the stencils show.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ControlTestSupport.h"
#include "DravelShapes/ModelNotifications.h"
#include "canvas/GraphicView.h"
#include "control.subproj/GraphicViewController.h"
#include "helpers.subproj/CanvasCommands.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "gadgets.subproj/ZDModeController.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/framework/ZDInspectorController.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspectorView.h"
#include "ZorvInspector/ZIMatrix.h"
#include "kit/Button.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/ScrollView.h"
#include "support/RealLoopSteps.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "kit/Popover.h"
#include "kit/SegmentedControl.h"
#include "kit/Toolbar.h"
#include "kit/Screen.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "stencils/ZDFloatingStencilWindowController.h"
#include "stencils/ZDIAllStencils.h"
#include "stencils/ZDStencilLibrary.h"
#include "stencils/ZDStencilNavigationController.h"
#include "control.subproj/ZDWindowFind.h"
#include "control.subproj/ZDWindowInspectorCoordinator.h"

using namespace controltest;
namespace fs = std::filesystem;

namespace {

// The floating stencil windows, made as the application has them made.
ZDFloatingStencilWindows stencilWindows;

// Works on the registry shared by the whole process, so it is brought to the same state before and
// after each test: no floating windows, the default sidebar and a stencil folder of its own with
// one stencil. Most tests call open for a window and then display, which lets queued inspector
// updates run before anything is checked.
class PanelsTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
        registry->setStencilWindows(&stencilWindows);
        registry->removeAllFloatingWindows();
        // A null configuration stands for the default, in which the sidebar has its inspectors. An
        // empty array, as in useFloatingWorkspace, means a sidebar with none.
        registry->setSidebarConfiguration(fnd::Value());
        stencils = fs::temp_directory_path() / ("zd-panels-stencils-" + std::to_string(::getpid()));
        fs::create_directories(stencils);
        // Only the name matters to these tests: the browser lists the file as "Network", without
        // its extension. The content is never read as a drawing here.
        std::ofstream(stencils / "Network.dvstencil") << "stencil";
        ZDStencilLibrary::setStencilFolders({stencils.string()});
    }
    void TearDown() override {
        // The floating windows go first, while the stencil files they were opened from still
        // exist.
        registry->removeAllFloatingWindows();
        registry->setSidebarConfiguration(fnd::Value());
        ZDStencilLibrary::setStencilFolders({});
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not stop the rest of the teardown.
        fs::remove_all(stencils, ec);
        ControlTest::TearDown();
    }
    // A floating workspace: no embedded inspectors, two groups.
    void useFloatingWorkspace() {
        registry->setSidebarConfiguration(fnd::Value(fnd::Array{}));
        fnd::Value style{fnd::Dictionary{}};
        style.set("MenuName", "Style");
        style.set("Tabs", fnd::array({"Style"}));
        fnd::Value other{fnd::Dictionary{}};
        other.set("MenuName", "Canvas and Document");
        other.set("Tabs", fnd::array({"Canvas", "Document"}));
        // The order counts: tests reach the groups by index, 0 for Style and 1 for Canvas and
        // Document.
        registry->setFloatingInspectorGroups(fnd::Value(fnd::Array{style, other}));
    }
    ZDInspectorRegistry* registry = nullptr;
    fs::path stencils;
};

// The group views of the sidebar's strip a user can see.
std::vector<std::string> visibleGroups(ZDInspectorViewController& ivc) {
    std::vector<std::string> shown;
    // A group counts only if its view is loaded, is in a window and is hidden neither itself nor
    // through an ancestor. isViewLoaded is asked first, so that the question never touches the
    // view of a group that has not loaded one.
    for (const auto& g : ivc.loadedTabbedInspector()->groups())
        if (g->isViewLoaded() && g->view()->window() && !g->view()->isHiddenOrHasHiddenAncestor())
            shown.push_back(g->identifier());
    return shown;
}

// What the view under a point of the strip is (in the strip's coordinates).
kit::View* hitIn(ZDTabbedInspectorView& strip, draw::Point p) {
    // The test starts at the window's content view, not at the strip, so a view lying over the
    // strip is found as a real click would find it.
    kit::View* root = strip.window()->contentView();
    return root->hitTest(strip.convertPointToView(p, nullptr));
}

// The tab buttons that are on.
std::vector<int> tabsOn(ZDTabbedInspectorView& strip) {
    std::vector<int> on;
    // Collects column numbers, so an empty result means that no tab is on, as while the stencil
    // browser shows.
    for (int c = 0; c < strip.buttonMatrix()->numberOfColumns(); ++c)
        if (strip.buttonMatrix()->isTabShown(c)) on.push_back(c);
    return on;
}

TEST_F(PanelsTest, InspectorSidebarRequestsFollowTheFlagAndThePane) {
    DravelWindowController* wc = open(1);
    display();
    ASSERT_TRUE(wc->isShowingInspectorSidebar());
    // A reference to the live items, so later reads of the thickness see the current pane. The
    // width below is a copy to compare them with.
    auto& items = wc->splitView()->splitViewItems();
    const double width = items.back().thickness;
    // Asked twice: still shown, the pane keeps its width.
    wc->setIsShowingInspectorSidebar(true);
    wc->setIsShowingInspectorSidebar(true);
    EXPECT_TRUE(wc->isShowingInspectorSidebar());
    EXPECT_DOUBLE_EQ(items.back().thickness, width);

    // The pane collapsed by the split view: the flag follows, hiding keeps it
    // collapsed and one request shows it again at its width.
    wc->splitView()->setItemCollapsed(items.size() - 1, true);
    // The collapse comes from the split view, not from the window controller, yet the flag in the
    // view model has to follow. Otherwise the next request to show would look already fulfilled.
    EXPECT_FALSE(wc->viewModel()->isShowingInspectorSidebar());
    // Hiding a pane that is collapsed already must not store its closed state as the width to
    // return to; the last check would show that.
    wc->setIsShowingInspectorSidebar(false);
    EXPECT_FALSE(wc->viewModel()->isShowingInspectorSidebar());
    EXPECT_FALSE(wc->isShowingInspectorSidebar());
    wc->setIsShowingInspectorSidebar(true);
    EXPECT_TRUE(wc->isShowingInspectorSidebar());
    EXPECT_DOUBLE_EQ(items.back().thickness, width);
}

TEST_F(PanelsTest, APaneDraggedClosedOpensWithOneRequest) {
    DravelWindowController* wc = open(1);
    display();
    ASSERT_TRUE(wc->isShowingInspectorSidebar());
    ZDSplitView* sv = wc->splitView();
    const double width = sv->splitViewItems().back().thickness;
    // Divider 1 dragged to the window's edge closes the inspector pane.
    auto dragClosed = [&] {
        // A divider at the full width of the split view leaves the last pane no room, which closes
        // it as a drag to the edge does.
        sv->setPosition(sv->bounds().size.width, 1);
        ASSERT_FALSE(wc->isShowingInspectorSidebar());
        EXPECT_FALSE(wc->viewModel()->isShowingInspectorSidebar());
    };
    dragClosed();
    kit::MenuItem show("Show Inspectors", "toggleInspectorVisibility:");
    // Validation also sets the item's title from the current state, so it has to run before the
    // title is read.
    ASSERT_TRUE(wc->validateMenuItem(show));
    EXPECT_EQ(show.title(), "Show Inspectors");
    wc->toggleInspectorVisibility(&show);
    EXPECT_TRUE(wc->isShowingInspectorSidebar());
    EXPECT_DOUBLE_EQ(sv->splitViewItems().back().thickness, width);

    // A tab item opens it as well, by identifier or by index.
    auto* tabbed = wc->inspectorViewController()->loadedTabbedInspector();
    ASSERT_TRUE(tabbed && !tabbed->tabIdentifiers().empty());
    dragClosed();
    kit::MenuItem byName("Tab", "switchToZDInspector:");
    // An identifier in the represented object names the tab. The second item has none and is
    // resolved through its tag as an index.
    byName.setRepresentedObject(tabbed->tabIdentifiers().back());
    wc->switchToZDInspector(&byName);
    EXPECT_TRUE(wc->isShowingInspectorSidebar());
    EXPECT_DOUBLE_EQ(sv->splitViewItems().back().thickness, width);
    dragClosed();
    kit::MenuItem byIndex("Tab", "switchToZDInspector:");
    // Tag 0 stands for the first tab, so a zero must be taken as a real index and not as no tab
    // given.
    byIndex.setTag(0);
    wc->switchToZDInspector(&byIndex);
    EXPECT_TRUE(wc->isShowingInspectorSidebar());
    EXPECT_DOUBLE_EQ(sv->splitViewItems().back().thickness, width);
}

TEST_F(PanelsTest, EmbeddedInspectorsToggleTheSidebar) {
    DravelWindowController* wc = open(1);
    display();
    ASSERT_TRUE(registry->hasEmbeddedInspectors());
    kit::MenuItem item("Inspectors", "toggleInspectorVisibility:");
    wc->toggleInspectorVisibility(&item);
    EXPECT_FALSE(wc->isShowingInspectorSidebar());
    // The title names what the next use will do: with the sidebar just hidden, it reads "Show
    // Inspectors".
    EXPECT_TRUE(wc->validateMenuItem(item));
    EXPECT_EQ(item.title(), "Show Inspectors");
    wc->toggleInspectorVisibility(&item);
    EXPECT_TRUE(wc->isShowingInspectorSidebar());
    EXPECT_TRUE(wc->validateMenuItem(item));
    EXPECT_EQ(item.title(), "Hide Inspectors");
}

TEST_F(PanelsTest, FloatingInspectorsToggleTogetherAndGetTheSelection) {
    useFloatingWorkspace();
    DravelWindowController* wc = open(1);
    display();
    auto g = addBox(doc->canvas(0), 0, 0);
    // Index 0 is the Style group and index 1 Canvas and Document, in the order in which the
    // workspace lists them.
    const auto& floating = registry->controllers();
    ASSERT_EQ(floating.size(), 2u);

    // The inspectors command hides the sidebar and shows every floating inspector.
    wc->toggleInspectorVisibility(nullptr);
    EXPECT_FALSE(wc->isShowingInspectorSidebar());
    EXPECT_TRUE(floating[0]->isVisible());
    EXPECT_TRUE(floating[1]->isVisible());
    EXPECT_EQ(floating[0]->window()->level(), kit::WindowLevel::Floating);

    wc->viewModel()->currentSelection()->selectGraphic(g);
    display();
    // The selection only queues an inspector update; display lets it run, and the shown group then
    // holds the one selected box.
    EXPECT_EQ(floating[0]->inspector()->inspectedObjects().size(), 1u);
    // Kept to prove later that a hidden group is not updated.
    int updates = floating[1]->updateCount();

    // Hiding one group: it is told nothing to inspect and is not updated.
    kit::MenuItem item("", "toggleFloatingInspector:");
    item.setRepresentedObject(floating[1]);
    EXPECT_TRUE(wc->validateMenuItem(item));
    EXPECT_EQ(item.title(), "Hide \"Canvas and Document\"");
    wc->toggleFloatingInspector(&item);
    EXPECT_FALSE(floating[1]->isVisible());
    EXPECT_TRUE(wc->validateMenuItem(item));
    EXPECT_EQ(item.title(), "Show \"Canvas and Document\"");
    wc->viewModel()->currentSelection()->clearSelection();
    display();
    // A hidden group has no inspection set at all. The shown group below has one that is empty,
    // because nothing is selected. The two states must stay distinct.
    EXPECT_FALSE(floating[1]->inspector()->hasInspectionSet());
    EXPECT_EQ(floating[1]->updateCount(), updates);
    EXPECT_TRUE(floating[0]->inspector()->hasInspectionSet());
    EXPECT_TRUE(floating[0]->inspector()->inspectedObjects().empty());

    // One still shows: the command hides them all; then shows them all again.
    wc->toggleInspectorVisibility(nullptr);
    EXPECT_FALSE(floating[0]->isVisible());
    EXPECT_FALSE(floating[1]->isVisible());
    wc->toggleInspectorVisibility(nullptr);
    EXPECT_TRUE(floating[0]->isVisible());
    EXPECT_TRUE(floating[1]->isVisible());
    // With a floating workspace the command works on the groups, and the sidebar stays hidden
    // through both uses.
    EXPECT_FALSE(wc->isShowingInspectorSidebar());
}

TEST_F(PanelsTest, InspectorTabItemsReachTheFloatingInspectorThatHasTheTab) {
    useFloatingWorkspace();
    DravelWindowController* wc = open(1);
    display();
    const auto& floating = registry->controllers();
    ASSERT_EQ(floating.size(), 2u);
    // "Properties" is only in the sidebar's tabs; "Canvas" also floats, but the sidebar wins.
    kit::MenuItem document("Document", "switchToZDInspector:");
    document.setRepresentedObject(std::string("Document"));
    // The sidebar is hidden first, so that its return shows that the command opened it.
    wc->setIsShowingInspectorSidebar(false);
    wc->switchToZDInspector(&document);
    EXPECT_TRUE(wc->isShowingInspectorSidebar());
    // The floating group has a Document tab too, but stays hidden because the sidebar is asked
    // first.
    EXPECT_FALSE(floating[1]->isVisible());

    // A tab only a floating group has: that group shows with the tab selected.
    auto* ivc = wc->inspectorViewController();
    ivc->loadedTabbedInspector()->setSelectedTabIdentifiers({"Style"}, {});
    fnd::Value onlyFloating{fnd::Dictionary{}};
    onlyFloating.set("MenuName", "Extras");
    onlyFloating.set("Tabs", fnd::array({"Extras", "More"}));
    // Replaces both earlier groups, so the controllers are read from the registry again below.
    registry->setFloatingInspectorGroups(fnd::Value(fnd::Array{onlyFloating}));
    kit::MenuItem more("More", "switchToZDInspector:");
    more.setRepresentedObject(std::string("More"));
    wc->switchToZDInspector(&more);
    ASSERT_EQ(registry->controllers().size(), 1u);
    EXPECT_TRUE(registry->controllers()[0]->isVisible());
    // More is the second tab of its group, so the command has to select the tab and not just show
    // the window.
    EXPECT_EQ(registry->controllers()[0]->inspector()->selectedTabIdentifiers(), std::vector<std::string>{"More"});
    // The sidebar is on Object before and after, so a tab found in a floating group does not move
    // it.
    EXPECT_EQ(ivc->selectedTabIdentifiers(), std::vector<std::string>{"Object"});

    // A tab nobody has changes nothing.
    registry->hideAllInspectors();
    kit::MenuItem none("None", "switchToZDInspector:");
    none.setRepresentedObject(std::string("NoSuchTab"));
    wc->switchToZDInspector(&none);
    EXPECT_FALSE(registry->isAnyFloatingInspectorVisible());
    EXPECT_EQ(ivc->selectedTabIdentifiers(), std::vector<std::string>{"Object"});
}

TEST_F(PanelsTest, FloatingInspectorVisibilityIsRestoredFromTheWorkspace) {
    useFloatingWorkspace();
    registry->showGroup(*registry->controllers()[1]);
    // Showing a group writes the workspace at once; no separate save is needed before reading it.
    const fnd::Value saved = ZIWorkspace::userDefaults().objectForKey(ZIWorkspace::inspectorPreference());
    const fnd::Value& floating = saved["floatingInspectorConfiguration"];
    ASSERT_EQ(floating.size(), 2u);
    // Visibility is stored as the strings "YES" and "NO", one entry per group in group order, so a
    // comparison with a boolean value would not match.
    EXPECT_EQ(floating[0]["visible"], fnd::Value("NO"));
    EXPECT_EQ(floating[1]["visible"], fnd::Value("YES"));

    // A new session reads the same workspace: the groups come back, the second shown.
    ZDInspectorRegistry next;
    next.setStencilWindows(&stencilWindows);
    next.restoreWorkspace();
    ASSERT_EQ(next.controllers().size(), 2u);
    EXPECT_FALSE(next.controllers()[0]->isVisible());
    EXPECT_TRUE(next.controllers()[1]->isVisible());
    EXPECT_FALSE(next.hasEmbeddedInspectors());
    // The fixture's teardown clears only the shared registry, so the windows of this one are
    // removed here.
    next.removeAllFloatingWindows();
}

TEST_F(PanelsTest, StencilsPopoverOpensOnceAndASecondRequestClosesIt) {
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    display();
    // The button's view when the toolbar item has one, else the window's content.
    kit::View* anchor = wc->inspectorCoordinator().stencilsToolbarButton() ? wc->inspectorCoordinator().stencilsToolbarButton() : wc->window()->contentView();
    // True asks for the popover; false, as in the floating browser test, asks for a window.
    wc->toggleStencilWindows(true);
    kit::Popover* pop = wc->currentStencilPopover();
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->behavior(), kit::PopoverBehavior::Transient);
    EXPECT_EQ(pop->positioningView(), anchor);
    auto* browser = dynamic_cast<ZDIAllStencils*>(pop->contentViewController());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->enclosingPopover(), pop);
    // The one entry is the file that SetUp put into the stencil folder.
    ASSERT_EQ(browser->stencils().size(), 1u);
    EXPECT_EQ(browser->stencils()[0].name, "Network");

    // While a popover is being shown, a second request is ignored.
    wc->inspectorCoordinator().setIgnoreStencilWindowPopoverMessages(true);
    // With the flag set the request neither opens a second popover nor closes the first: the
    // pointer stays the same.
    wc->inspectorCoordinator().showStencilsWindow(true);
    EXPECT_EQ(wc->currentStencilPopover(), pop);
    wc->inspectorCoordinator().setIgnoreStencilWindowPopoverMessages(false);

    // A request while it shows closes it, and the floating stencil windows.
    registry->addFloatingStencil((stencils / "Network.dvstencil").string(), {100, 700}, false, true);
    // One request closes both kinds, the popover and the floating stencil window added just
    // before.
    wc->toggleStencilWindows(true);
    EXPECT_EQ(wc->currentStencilPopover(), nullptr);
    EXPECT_FALSE(registry->floatingStencilWindows().front()->isVisible());
    // The flag has to be off again after a toggle, or later requests would be ignored too.
    EXPECT_FALSE(wc->inspectorCoordinator().ignoreStencilWindowPopoverMessages());
}

TEST_F(PanelsTest, WithoutAStencilsButtonThePopoverOpensFromTheContentView) {
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    display();
    if (kit::Toolbar* tb = kit::windowToolbar(*wc->window()))
        while (kit::ToolbarItem* item = tb->itemWithIdentifier("ShowStencils")) tb->removeItem(*item);
    // Confirms the starting point: the toolbar no longer yields a button, so the content view is
    // the only anchor left.
    EXPECT_EQ(wc->inspectorCoordinator().stencilsToolbarButton(), nullptr);
    wc->inspectorCoordinator().showStencilsWindow(true);
    ASSERT_NE(wc->currentStencilPopover(), nullptr);
    EXPECT_EQ(wc->currentStencilPopover()->positioningView(), wc->window()->contentView());
    // Closed here so that no popover stays attached to the window when the teardown takes it down.
    wc->currentStencilPopover()->close();
}

TEST_F(PanelsTest, FloatingStencilBrowserOpensBelowTheButtonAndTogglesClosed) {
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    display();
    // False asks for the browser as a floating window instead of a popover.
    wc->toggleStencilWindows(false);
    ASSERT_TRUE(registry->isMainStencilWindowOpen());
    ZDFloatingStencilWindow* browser = registry->stencilBrowserWindow();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isBrowser());
    EXPECT_EQ(browser->window()->level(), kit::WindowLevel::Floating);
    // Its left edge at the button's origin, its top 10 points below that,
    // moved onto the screen where that is off it.
    kit::View* button = wc->inspectorCoordinator().stencilsToolbarButton();
    kit::View* anchor = button ? button : wc->window()->contentView();
    // Goes from the anchor's own coordinates to the window's, then to the screen's. Screen y grows
    // upwards, so the origin is the lower left corner of the anchor.
    draw::Point at = anchor->window()->convertRectToScreen(anchor->convertRectToView(anchor->bounds(), nullptr)).origin;
    draw::Rect f = browser->window()->frame();
    // The window's origin is its lower edge, so its height is taken off as well. With the anchor
    // at y 700, a gap of 10 and a height of 300, the origin is 390 and the top edge 690.
    draw::Rect hung{at.x, at.y - ZDFloatingStencilWindowController::TopGap - f.size.height, f.size.width, f.size.height};
    // The expected frame goes through the same function as the window's own, so the check holds on
    // any screen size.
    hung = ZDFloatingStencilWindowController::frameKeptOnScreen(hung, kit::Screen::screenForRect(hung).visibleFrame());
    EXPECT_DOUBLE_EQ(f.origin.x, hung.origin.x);
    // Where that is off the screen, its border (two points on the offscreen
    // platform) comes onto it too.
    EXPECT_NEAR(f.origin.y + f.size.height, hung.maxY(), 2);
    ASSERT_NE(browser->stencilBrowser(), nullptr);
    // Its source list shows the one installed stencil under its folder.
    std::vector<std::string> listed;
    // The rows include the folder as well, so only those of the stencil kind are collected.
    for (const auto& row : browser->stencilBrowser()->navigationController().rows())
        if (row.item->kind == ZDStencilSourceItem::Stencil) listed.push_back(row.item->title);
    EXPECT_EQ(listed, std::vector<std::string>{"Network"});

    wc->toggleStencilWindows(false);
    EXPECT_FALSE(registry->isMainStencilWindowOpen());
}

TEST_F(PanelsTest, StencilsInTheSidebarsToggleTheFloatingWindowsTheSecondTime) {
    registerInspectorPanes();  // the groups have panes to show
    DravelWindowController* wc = open(1);
    display();
    // The third argument opens the window with its navigation collapsed and the last one makes it
    // visible, as the checks below show.
    registry->addFloatingStencil((stencils / "Network.dvstencil").string(), {50, 600}, true, true);
    auto& floating = registry->floatingStencilWindows();
    ASSERT_EQ(floating.size(), 1u);
    EXPECT_TRUE(floating[0]->isNavigationCollapsed());
    EXPECT_TRUE(floating[0]->isVisible());

    // Canvas sidebar: the first time it shows the Stencils view, the second toggles the windows.
    wc->setIsShowingOutlineSidebar(false);
    wc->showStencilsInOutlineSidebar();
    EXPECT_TRUE(wc->isShowingOutlineSidebar());
    // View type 4 is the Stencils view of the canvas sidebar.
    EXPECT_EQ(wc->canvasController()->viewType(), 4);
    EXPECT_TRUE(floating[0]->isVisible());
    wc->showStencilsInOutlineSidebar();
    // With the Stencils view already showing, the same request goes to the floating windows
    // instead and leaves the sidebar as it is.
    EXPECT_FALSE(floating[0]->isVisible());
    EXPECT_EQ(wc->canvasController()->viewType(), 4);

    // Inspector sidebar: the first time it opens the browser tab, the second toggles the windows.
    auto* ivc = wc->inspectorViewController();
    wc->setIsShowingInspectorSidebar(false);
    wc->showStencilsInInspectorSidebar();
    EXPECT_TRUE(wc->isShowingInspectorSidebar());
    // The floating windows are still hidden from the step above. This first request only opens the
    // browser tab and does not bring them back.
    EXPECT_TRUE(ivc->loadedTabbedInspector()->isShowingStencilBrowser());
    ASSERT_NE(ivc->stencilBrowser(), nullptr);
    EXPECT_TRUE(ivc->stencilBrowser()->view()->isDescendantOf(ivc->view()));
    // The browser replaces the groups: none of them beneath it, no tab button
    // on; the tab buttons stay, above the browser, and can be clicked.
    ZDTabbedInspectorView* strip = ivc->tabbedInspectorView();
    EXPECT_TRUE(visibleGroups(*ivc).empty());
    EXPECT_TRUE(tabsOn(*strip).empty());
    EXPECT_FALSE(strip->buttonMatrix()->isHiddenOrHasHiddenAncestor());
    const draw::Rect objectButton = strip->buttonMatrix()->cellFrameAtRow(0, 0);
    // The middle of the first tab button is converted from the matrix to the strip, and the hit
    // test must return the matrix: a browser laid over the buttons would be found instead.
    EXPECT_EQ(hitIn(*strip, strip->buttonMatrix()->convertPointToView({objectButton.midX(), objectButton.midY()}, strip)),
              strip->buttonMatrix());
    kit::View* browserView = ivc->stencilBrowser()->view();
    EXPECT_FALSE(browserView->isHiddenOrHasHiddenAncestor());
    // In the strip y grows downwards, so a browser that starts at or beyond the lower edge of the
    // buttons does not cover them.
    EXPECT_GE(browserView->convertRectToView(browserView->bounds(), strip).origin.y,
              strip->buttonMatrix()->frame().maxY()) << "below the buttons, not over them";
    EXPECT_EQ(strip->inspectorLabel()->stringValue(), "Stencils");
    wc->showStencilsInInspectorSidebar();
    // The windows were hidden, so this toggle shows them; in the canvas sidebar the same second
    // request hid them.
    EXPECT_TRUE(floating[0]->isVisible());

    // An update while the browser tab shows keeps it and passes no objects.
    auto g = addBox(doc->canvas(0), 0, 0);
    wc->viewModel()->currentSelection()->selectGraphic(g);
    int opens = ivc->loadedTabbedInspector()->stencilBrowserOpenCount();
    display();
    // The update opens the browser tab once more rather than passing the selected box on, so the
    // count goes up by exactly one.
    EXPECT_EQ(ivc->loadedTabbedInspector()->stencilBrowserOpenCount(), opens + 1);
    EXPECT_TRUE(ivc->loadedTabbedInspector()->inspectedObjects().empty());
    // Choosing a tab puts the inspectors back in place of the browser.
    ivc->setSelectedTabIdentifiers({"Canvas"});
    // The browser's controller is kept, but its view has to leave the sidebar, or it would lie
    // over the groups.
    EXPECT_FALSE(ivc->stencilBrowser()->view()->isDescendantOf(ivc->view()));
    EXPECT_EQ(visibleGroups(*ivc), std::vector<std::string>{"Canvas"});
    EXPECT_FALSE(strip->scrollView()->isHiddenOrHasHiddenAncestor());
    // A click on a tab button of the strip does the same.
    wc->showStencilsInInspectorSidebar();
    ASSERT_TRUE(ivc->loadedTabbedInspector()->isShowingStencilBrowser());
    EXPECT_TRUE(visibleGroups(*ivc).empty());
    // Takes the way of a click on the strip's own button, where the step before called the view
    // controller.
    strip->clickTab(0, 0);
    EXPECT_FALSE(ivc->loadedTabbedInspector()->isShowingStencilBrowser());
    EXPECT_FALSE(ivc->stencilBrowser()->view()->isDescendantOf(ivc->view()));
    EXPECT_EQ(tabsOn(*strip), std::vector<int>{0});
    EXPECT_EQ(visibleGroups(*ivc).size(), 1u);
}

// The sidebar strip's own stencil tab button follows the stencil display
// preference while the window is open: it shows (and the browser with it)
// exactly for "In the inspectors"; any other value hides it, takes the
// browser away and shows the first tab.
TEST_F(PanelsTest, TheStripsStencilTabButtonFollowsThePreference) {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    // Set before the window opens, so the strip starts without its stencil button.
    defaults.setInteger("StencilBrowserDisplayPreference", 0);
    registerInspectorPanes();
    DravelWindowController* wc = open(1);
    display();
    auto* ivc = wc->inspectorViewController();
    ZDTabbedInspectorView* strip = ivc->tabbedInspectorView();
    ZDTabbedInspector* tabbed = ivc->loadedTabbedInspector();
    kit::Button* button = strip->stencilTabButton();
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isHidden());
    // The third tab is selected so that the later return to the first is a change. The call to at
    // needs at least three tabs and throws otherwise.
    tabbed->setSelectedTabIdentifiers({tabbed->tabIdentifiers().at(2)}, {});
    struct Case {
        long value;
        bool buttonShown;
        bool browserShown;
        bool firstTabSelected;
    };
    // The cases run in order on one window, each starting from the state the last one left. This
    // covers the change from hidden to shown and back, and the same value set twice.
    const Case cases[] = {
        {2, true, true, false},
        {2, true, true, false},  // set again: stays
        {1, false, false, true},
        {2, true, true, false},
        {3, false, false, true},
        {0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Setting the preference is the only trigger: the strip must have changed by the next
        // line, with no display in between.
        defaults.setInteger("StencilBrowserDisplayPreference", c.value);
        EXPECT_EQ(!button->isHiddenOrHasHiddenAncestor(), c.buttonShown);
        EXPECT_EQ(tabbed->isShowingStencilBrowser(), c.browserShown);
        EXPECT_EQ(strip->stencilBrowserView() != nullptr, c.browserShown);
        // The button is on exactly while the browser shows, so it acts like a tab of the strip.
        EXPECT_EQ(button->state() == kit::ControlState::On, c.browserShown);
        if (c.browserShown) {
            EXPECT_TRUE(visibleGroups(*ivc).empty());
        }
        if (c.firstTabSelected) {
            EXPECT_EQ(tabbed->selectedTabIdentifiers(), std::vector<std::string>{tabbed->tabIdentifiers().front()});
            // Hiding the button lets go of the browser itself, whereas choosing another tab only
            // takes its view out of the sidebar.
            EXPECT_EQ(ivc->stencilBrowser(), nullptr) << "released";
        }
        if (c.buttonShown) {
            // Level with the tab buttons, 8 points from the right edge, as large as a tab button.
            const draw::Rect f = button->frame();
            EXPECT_DOUBLE_EQ(f.origin.y, strip->buttonMatrix()->frame().origin.y);
            // In a strip 300 points wide the button's right edge is at 292, and it stays at that
            // distance when the strip's width changes.
            EXPECT_DOUBLE_EQ(f.maxX(), strip->bounds().size.width - ZDTabbedInspectorView::StencilTabButtonMargin);
            EXPECT_EQ(f.size, strip->buttonMatrix()->cellSize());
            EXPECT_LE(strip->buttonMatrix()->frame().maxX(), f.origin.x) << "no tab button under it";
        }
    }
    // Its click opens the browser again after a tab was chosen.
    defaults.setInteger("StencilBrowserDisplayPreference", 2);
    // Leaves the browser by way of a tab; the preference is still 2, so the button remains in the
    // strip but is off.
    tabbed->selectTabAtIndex(1);
    EXPECT_FALSE(tabbed->isShowingStencilBrowser());
    EXPECT_EQ(button->state(), kit::ControlState::Off);
    button->performClick(button);
    EXPECT_TRUE(tabbed->isShowingStencilBrowser());
    EXPECT_EQ(button->state(), kit::ControlState::On);
    // A plain toggle button would switch off at the second click. Here it has to stay on, as a
    // selected tab does.
    button->performClick(button);
    EXPECT_TRUE(tabbed->isShowingStencilBrowser()) << "a second click keeps it";
    EXPECT_EQ(button->state(), kit::ControlState::On);
    // Removes the value rather than setting it to 0, so other tests see the default again.
    defaults.removeObjectForKey("StencilBrowserDisplayPreference");
}

// On the real event loop, with the stencils in the inspectors: clicks as the
// window system delivers them on the strip's stencil tab button, then on the
// Object tab button. The browser replaces the groups and leaves again.
TEST_F(PanelsTest, ClickingTheStencilTabThenTheObjectTabOnTheRealLoop) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    ::alarm(30);
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    // Set before the window is opened, so the strip is built with the button.
    defaults.setInteger("StencilBrowserDisplayPreference", 2);
    registerInspectorPanes();
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    auto* ivc = wc->inspectorViewController();
    ZDTabbedInspectorView* strip = ivc->tabbedInspectorView();
    ZDTabbedInspector* tabbed = ivc->loadedTabbedInspector();
    // The preference was set before the window: the strip starts with its button, on the tabs.
    tabbed->selectTabAtIndex(0);
    kit::Window* w = wc->window();
    // Converting to a null view gives window coordinates, in which the simulated clicks are
    // delivered.
    auto middleOf = [](kit::View* v, draw::Rect r) { return v->convertPointToView({r.midX(), r.midY()}, nullptr); };
    std::vector<std::string> groupsWithBrowser, groupsAfter;
    // The starting values are the opposite of what is expected, so a step that never ran fails the
    // checks.
    bool browserShown = false, browserAfter = true, buttonsShown = false;
    std::vector<int> onWithBrowser, onAfter;
    std::vector<testsupport::RealLoopSteps::Step> run;
    // Activation has a step to itself, so the window is active before the first click arrives.
    run.push_back([&] { kit::testing::activateFromWindowSystem(*w); });
    run.push_back([&] {
        ASSERT_FALSE(strip->stencilTabButton()->isHiddenOrHasHiddenAncestor());
        kit::testing::sendWindowSystemClick(*w, middleOf(strip->stencilTabButton(), strip->stencilTabButton()->bounds()));
    });
    // Reads what the first click did, since the loop has handled it by now, and only then sends
    // the second. Reading in the same step as the click could see the state from before it.
    run.push_back([&] {
        browserShown = tabbed->isShowingStencilBrowser() && strip->stencilBrowserView() &&
                       !strip->stencilBrowserView()->isHiddenOrHasHiddenAncestor();
        groupsWithBrowser = visibleGroups(*ivc);
        onWithBrowser = tabsOn(*strip);
        buttonsShown = !strip->buttonMatrix()->isHiddenOrHasHiddenAncestor();
        kit::testing::sendWindowSystemClick(*w, middleOf(strip->buttonMatrix(), strip->buttonMatrix()->cellFrameAtRow(0, 0)));
    });
    run.push_back([&] {
        // Either sign counts: the tab state or a browser view left in the strip.
        browserAfter = tabbed->isShowingStencilBrowser() || strip->stencilBrowserView();
        groupsAfter = visibleGroups(*ivc);
        onAfter = tabsOn(*strip);
    });
    EXPECT_TRUE(testsupport::runRealLoopSteps(app, run));
    ::alarm(0);
    defaults.removeObjectForKey("StencilBrowserDisplayPreference");
    EXPECT_TRUE(browserShown);
    EXPECT_TRUE(groupsWithBrowser.empty()) << "no group beneath the browser";
    EXPECT_TRUE(onWithBrowser.empty());
    EXPECT_TRUE(buttonsShown) << "the tab buttons stay";
    EXPECT_FALSE(browserAfter);
    EXPECT_EQ(groupsAfter, std::vector<std::string>{tabbed->tabIdentifiers().front()});
    EXPECT_EQ(onAfter, std::vector<int>{0});
}

TEST_F(PanelsTest, AnUpdateAskedInsideASelectionChangeIsDropped) {
    DravelWindowController* wc = open(1);
    display();
    auto g = addBox(doc->canvas(0), 0, 0);
    // Runs the update that adding the box may have queued, so the flag checked below starts out
    // clear.
    display();
    ZDSelection* sel = wc->viewModel()->currentSelection().get();
    sel->beginSelectionChange();
    wc->updateInspectorSidebar();
    // The request is dropped, not postponed: while the change is open the selection is not final,
    // and its end asks for an update anyway.
    EXPECT_FALSE(wc->inspectorCoordinator().enqueuedInspectorUpdate());
    sel->selectGraphic(g);
    sel->endSelectionChange();  // the change itself asks once it is over
    EXPECT_TRUE(wc->inspectorCoordinator().enqueuedInspectorUpdate());
}

TEST_F(PanelsTest, NothingIsGatheredWhenNoInspectorShows) {
    DravelWindowController* wc = open(1);
    display();
    wc->setIsShowingInspectorSidebar(false);
    // Lets the updates caused by hiding the sidebar run before the counts are taken.
    display();
    auto* tabbed = wc->inspectorViewController()->loadedTabbedInspector();
    std::size_t told = tabbed->inspectCount();
    int updates = wc->inspectorCoordinator().inspectorUpdateCount();
    auto g = addBox(doc->canvas(0), 0, 0);
    wc->viewModel()->currentSelection()->selectGraphic(g);
    display();
    // The selection did change, but with no inspector in sight neither the pane is told nor the
    // window counts an update.
    EXPECT_EQ(tabbed->inspectCount(), told);
    EXPECT_EQ(wc->inspectorCoordinator().inspectorUpdateCount(), updates);
}

TEST_F(PanelsTest, ToolPreferenceChangesReloadOnlyTheMainWindow) {
    DravelWindowController* first = open(1);
    // A second window on the same document, so the two can differ only in which of them is the
    // main window.
    DravelWindowController* second = attach();
    first->showWindow(nullptr);
    second->showWindow(nullptr);
    second->window()->makeKeyAndOrderFront();
    display();
    ASSERT_TRUE(second->window()->isMainWindow());
    int a = first->inspectorViewController()->styleMatrixUpdateCount();
    int b = second->inspectorViewController()->styleMatrixUpdateCount();
    // Posted without an object, as a change of preference belongs to no window. Each window
    // decides for itself whether to react.
    fnd::NotificationCenter::defaultCenter().post(ToolPreferencesDidChangeNotification, nullptr);
    EXPECT_EQ(first->inspectorViewController()->styleMatrixUpdateCount(), a);
    // One reload for one notification in the main window, while the other window's count stays as
    // it was.
    EXPECT_EQ(second->inspectorViewController()->styleMatrixUpdateCount(), b + 1);
    EXPECT_TRUE(second->inspectorCoordinator().enqueuedInspectorUpdate());
}

TEST_F(PanelsTest, LayerIconsSetTheActiveLayersFlagsWithoutUndo) {
    DravelWindowController* wc = open(1);
    ZDLayer* layer = wc->graphicView()->activeLayer();
    ASSERT_NE(layer, nullptr);
    kit::SegmentedControl icons({0, 0, 90, 24}, 3);
    // With this tracking mode several segments can be on at once, which the three independent
    // flags need.
    icons.setTrackingMode(kit::SegmentSwitchTracking::SelectAny);
    // Segment 0 is visible, 1 printable and 2 locked. The pattern off, on, on gives a hidden layer
    // that prints and is locked.
    icons.setSelected(false, 0);
    icons.setSelected(true, 1);
    icons.setSelected(true, 2);
    wc->tryToPerform("layerIconsDidChange:", &icons);
    EXPECT_FALSE(layer->isVisible());
    EXPECT_TRUE(layer->isPrintable());
    EXPECT_TRUE(layer->isLocked());
    // The flags are set without an undo step, so a click on an icon must leave nothing to undo.
    EXPECT_FALSE(doc->undoManager()->canUndo());
}

// The window answers from the pasteboard, and its canvas view's Paste Style
// follows the window's answer.
TEST_F(PanelsTest, PasteStyleIsEnabledByAStyleOnThePasteboard) {
    // The canvas view's commands have to be installed before it can validate Paste Style.
    installCanvasCommands();
    DravelWindowController* wc = open(1);
    auto box = addBox(doc->canvas(0), 10, 10);
    // A box is selected throughout, so only the content of the pasteboard can change the answer.
    wc->viewModel()->currentSelection()->clearAndSelectGraphics({box});
    kit::MenuItem item("Paste Style", "pasteObjectStyle:");
    kit::Pasteboard& pb = kit::Pasteboard::general();
    struct Case {
        const char* type;
        bool enabled;
    } cases[] = {{nullptr, false}, {kit::PasteboardTypeString, false}, {GraphicStyleType, true}};
    for (const Case& c : cases) {
        pb.clearContents();
        if (c.type) {
            // A type is declared before its data is set, as the pasteboard takes data only for
            // types it has been told of.
            pb.declareTypes({c.type}, nullptr);
            pb.setData(std::string("style"), c.type);
        }
        EXPECT_EQ(wc->pasteStyleEnabled(), c.enabled) << (c.type ? c.type : "empty");
        EXPECT_EQ(wc->graphicView()->validateMenuItem(item), c.enabled) << (c.type ? c.type : "empty");
    }
    // The general pasteboard is shared, so the style must not stay there for other tests.
    pb.clearContents();
}

TEST_F(PanelsTest, AZoomTypedForSeveralSelectedCanvasesReachesTheOthers) {
    DravelWindowController* wc = open(3);
    display();
    DravelViewModel* vm = wc->viewModel();
    // One canvas selected: only the current one changes.
    wc->canvasController()->canvasOutlineView()->selectItems({doc->canvas(0)}, {});
    vm->setZoomLevel(2.0);
    // setZoomLevel changes the current canvas; zoomChanged is the step that hands the value to the
    // others. With one canvas selected there are none, so canvas 1 stays at 1.0.
    wc->zoomChanged(wc->graphicViewController());
    EXPECT_DOUBLE_EQ(vm->zoomLevelForModel(doc->canvas(1)), 1.0);
    wc->canvasController()->canvasOutlineView()->selectItems({doc->canvas(0), doc->canvas(1), doc->canvas(2)}, {});
    vm->setZoomLevel(3.0);
    wc->zoomChanged(wc->graphicViewController());
    // All three canvases are selected now, so the 3.0 of the current canvas reaches the other two.
    EXPECT_DOUBLE_EQ(vm->zoomLevelForModel(doc->canvas(1)), 3.0);
    EXPECT_DOUBLE_EQ(vm->zoomLevelForModel(doc->canvas(2)), 3.0);
}

}  // namespace

#include "DravelDocument/GraphDocument.h"
#include "ZorvAppKit/ZAFlagsChangedQueuedNotification.h"
#include "export/ExportViewController.h"
#include "kit/Event.h"

namespace {

TEST_F(PanelsTest, TheExportSheetKeepsItsSizeAndReportsTheModifierKeysWhenItEnds) {
    auto graph = std::make_shared<GraphDocument>();
    auto made = DravelWindowController::makeFromStoryboard();
    // The plain pointer is taken before ownership moves to the document, since made is empty after
    // the move.
    auto* wc = DravelWindowController::fromWindowController(made.get());
    ASSERT_NE(wc, nullptr);
    graph->addWindowController(std::move(made));
    wc->window()->setFrame({0, 0, 1400, 900});
    NotificationCounter flags(ZAFlagsChangedQueuedNotificationName);

    kit::MenuItem item("Export…", "export:");
    EXPECT_TRUE(wc->validateMenuItem(item));
    ASSERT_TRUE(wc->tryToPerform("export:", &item));
    ExportViewController* sheet = wc->exportViewController();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->document(), graph.get());
    EXPECT_EQ(sheet->model(), wc->currentModel());
    kit::Window* attached = wc->window()->attachedSheet();
    ASSERT_NE(attached, nullptr);
    // The sheet must have the view's own size, whatever the size of the window it hangs from.
    EXPECT_DOUBLE_EQ(attached->contentRect().size.height, ExportViewController::SheetHeight);
    EXPECT_DOUBLE_EQ(attached->contentRect().size.width, ExportViewController::ViewWidth);
    // The window manager shows the sheet under its own name, not the program's.
    EXPECT_EQ(attached->title(), sheet->title());
    EXPECT_EQ(attached->title(), "Export");
    // A second export while the sheet is up opens nothing more.
    wc->tryToPerform("export:", &item);
    EXPECT_EQ(wc->exportViewController(), sheet);

    // Option held while the sheet ends.
    kit::Event option = kit::Event::other(kit::EventType::FlagsChanged, 0, 0, 0, wc->window());
    option.modifierFlags = kit::EventModifierFlags::Option;
    // Tells the application that Option is down, so that the state reported when the sheet ends
    // has something in it.
    app->sendEvent(option);
    fnd::Value seen;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        ZAFlagsChangedQueuedNotificationName, nullptr, [&](const fnd::Notification& n) { seen = n.userInfo; });
    // Taken after the Option event, which may have caused a notification of its own.
    int before = flags.count;
    // Ending the sheet also releases its controller, so the pointer is not used after this line.
    sheet->cancel();
    EXPECT_EQ(wc->window()->attachedSheet(), nullptr);
    EXPECT_EQ(wc->exportViewController(), nullptr);
    // The notification is queued, so it arrives only when events are processed.
    app->processEvents();
    EXPECT_GT(flags.count, before);
    // Tests the Option bit alone, as the value is a mask that can hold other keys too.
    EXPECT_TRUE(seen["ModifierFlags"].integerValue() & kit::EventModifierFlags::Option);
    graph->close();
}

}  // namespace

#include "DravelShapes/Group.h"

namespace {

TEST_F(PanelsTest, SearchMatchesTheTextOfAGroupsMembers) {
    DravelWindowController* wc = open(1);
    ZDModel* m = doc->canvas(0);
    auto inner = addBox(m, 0, 0, "Inner ROUTER");
    auto other = addBox(m, 60, 0, "other");
    auto alone = addBox(m, 200, 0, "nothing");
    // After grouping, the text box is no longer on the canvas by itself but a member of the group.
    auto group = Group::groupGraphics({inner, other}, nullptr);
    ASSERT_NE(group, nullptr);
    wc->startSearch("router");
    // The search ignores case, so "router" finds "Inner ROUTER". The result is the group and not
    // the member, because the group is what can be selected on the canvas.
    EXPECT_EQ(wc->viewModel()->currentSelection()->selectedGraphics(), std::vector<std::shared_ptr<Graphic>>{group});
    // Without the text flag the members' texts are not searched.
    wc->finder().setSearchFlag(4, false);
    wc->startSearch("router");
    EXPECT_TRUE(wc->viewModel()->currentSelection()->isEmpty());
    (void)alone;
}

}  // namespace

namespace {

TEST_F(PanelsTest, TheCanvasSidebarComesBackAtTheWidthItHadWhenHidden) {
    DravelWindowController* wc = open(1);
    display();
    auto& items = wc->splitView()->splitViewItems();
    // Sets a width that the pane is unlikely to have by default, so its return cannot be mistaken
    // for a reset.
    wc->splitView()->setItemThickness(0, 240);
    wc->toggleOutlineSidebar(nullptr);
    EXPECT_FALSE(wc->isShowingOutlineSidebar());
    // The view is hidden as well, not just squeezed to nothing.
    EXPECT_TRUE(wc->canvasController()->view()->isHidden());
    wc->toggleOutlineSidebar(nullptr);
    EXPECT_TRUE(wc->isShowingOutlineSidebar());
    EXPECT_DOUBLE_EQ(items[0].thickness, 240);
    // The split item may remember the width while the view is laid out otherwise, so both are
    // checked.
    EXPECT_DOUBLE_EQ(wc->canvasController()->view()->frame().size.width, 240);
}

}  // namespace

namespace {

TEST_F(PanelsTest, WithTheStencilBrowserFocusedOnlyTheCanvasAndTheDocumentAreInspected) {
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    wc->window()->makeKeyAndOrderFront();
    display();
    auto g = addBox(doc->canvas(0), 0, 0);
    wc->viewModel()->currentSelection()->selectGraphic(g);
    wc->showStencilsInOutlineSidebar();
    ZDIAllStencils* browser = wc->canvasController()->stencilBrowser();
    ASSERT_NE(browser, nullptr);
    ZDShownObjectSet unfocused;
    // The browser shows but does not have the focus yet, so the sidebar's stencils alone do not
    // limit what is inspected.
    wc->addInspectedObjects(unfocused);
    EXPECT_FALSE(unfocused.entries().empty());

    // From here the browser holds the keyboard focus, which is the condition that limits the
    // inspected objects.
    ASSERT_TRUE(wc->window()->makeFirstResponder(browser->view()));
    EXPECT_TRUE(wc->canvasController()->stencilBrowserHasFocus());
    // A new set, because addInspectedObjects adds to the one it is given.
    ZDShownObjectSet focused;
    wc->addInspectedObjects(focused);
    // No graphic, knob or view: the canvas the window shows and its document.
    std::vector<std::pair<ZDShownObjectSet::Kind, const void*>> kinds;
    for (const auto& e : focused.entries()) kinds.emplace_back(ZDShownObjectSet::kindOf(e), e.identity);
    // Entries are compared by kind and address. The document is cast to its kit base class first,
    // since the address of a base can differ from that of the whole object. The order counts too:
    // canvas, then document.
    const std::vector<std::pair<ZDShownObjectSet::Kind, const void*>> expected{
        {ZDShownObjectSet::Kind::Canvas, doc->canvas(0)},
        {ZDShownObjectSet::Kind::Document, static_cast<const kit::Document*>(wc->document())}};
    EXPECT_EQ(kinds, expected);

    // Another view type: the browser no longer counts.
    wc->showList(nullptr);
    EXPECT_FALSE(wc->canvasController()->stencilBrowserHasFocus());
}

}  // namespace

namespace {

TEST_F(PanelsTest, TheInspectorsMenuListsTheTabsAndTheFloatingGroups) {
    // Held by the test alone: the registry does not keep the item alive, which the end of the test
    // relies on.
    auto item = std::make_shared<kit::MenuItem>("Inspectors", kit::Selector(), "");
    registry->setInspectorMainMenu(item);
    ASSERT_NE(item->submenu(), nullptr);
    // Reads the submenu afresh at each call, so it also sees the items of a rebuilt menu.
    auto titlesOf = [&](const char* action) {
        std::vector<std::string> titles;
        for (auto& i : item->submenu()->items())
            if (i->action() == kit::Selector(action)) titles.push_back(i->title());
        return titles;
    };
    EXPECT_EQ(titlesOf("switchToZDInspector:"), (std::vector<std::string>{"Object", "Type", "Properties", "Canvas", "Document"}));
    EXPECT_TRUE(titlesOf("toggleFloatingInspector:").empty());

    useFloatingWorkspace();
    DravelWindowController* wc = open(1);
    display();
    // Called directly, as becoming key is what makes the registry rebuild the menu for this
    // window.
    wc->windowDidBecomeKey(*wc->window());
    // No embedded tabs: the two groups, the second listed by its first tab's
    // name with an item per tab under it.
    EXPECT_EQ(titlesOf("toggleFloatingInspector:"), (std::vector<std::string>{"Style", "Canvas"}));
    EXPECT_EQ(titlesOf("switchToZDInspector:"), (std::vector<std::string>{"Canvas", "Document"}));
    kit::MenuItem* group = nullptr;
    // Keeps the last match, which is the second group, so controllers()[1] is the one that must
    // change.
    for (auto& i : item->submenu()->items())
        if (i->action() == kit::Selector("toggleFloatingInspector:")) group = i.get();
    ASSERT_NE(group, nullptr);
    // The item reaches the window controller and toggles its group.
    ASSERT_TRUE(wc->tryToPerform(group->action(), group));
    EXPECT_TRUE(registry->controllers()[1]->isVisible());
    ASSERT_TRUE(wc->tryToPerform(group->action(), group));
    EXPECT_FALSE(registry->controllers()[1]->isVisible());
    // Once the menu item is gone nothing is rebuilt.
    item.reset();
    // The registry is asked to update with the item already gone and has to return without
    // touching it.
    registry->updateInspectorMainMenuForWindowController(wc);
}

}  // namespace

namespace {

TEST_F(PanelsTest, StatusBarPartsFollowTheirOwnRules) {
    DravelWindowController* wc = open(1);
    display();
    auto* cc = wc->canvasController();
    auto* gvc = wc->graphicViewController();
    auto* ivc = wc->inspectorViewController();
    ASSERT_TRUE(cc->isShowingStatusBar() && gvc->isShowingStatusBar() && ivc->isShowingStatusBar());
    kit::MenuItem item("Status Bar", "toggleStatusBar:");
    // One command reaches the status bars of all three parts: canvas sidebar, canvas and
    // inspectors.
    wc->tryToPerform("toggleStatusBar:", &item);
    EXPECT_FALSE(cc->isShowingStatusBar());
    EXPECT_FALSE(gvc->isShowingStatusBar());
    EXPECT_FALSE(ivc->isShowingStatusBar());
    EXPECT_TRUE(wc->validateMenuItem(item));
    EXPECT_EQ(item.title(), "Show Status Bar");
    // While the canvas sidebar shows stencils its part stays hidden.
    cc->setViewType(4);
    wc->tryToPerform("toggleStatusBar:", &item);
    EXPECT_FALSE(cc->isShowingStatusBar());
    EXPECT_TRUE(gvc->isShowingStatusBar());
    EXPECT_TRUE(ivc->isShowingStatusBar());
    // The window's own state is on although one part stays hidden, so that part's exception does
    // not change what the command does next.
    EXPECT_TRUE(wc->isShowingStatusBar());
}

TEST_F(PanelsTest, PagingActionsReachTheControllerAndTheEndsChangeNothingTwice) {
    DravelWindowController* wc = open(3);
    display();
    NotificationCounter changes(CurrentModelDidChangeNotification, wc->viewModel());
    // Sent as an action without a sender, the way a key binding sends it, and it moves the window
    // on by one canvas.
    ASSERT_TRUE(wc->tryToPerform("scrollPageDown:", nullptr));
    EXPECT_EQ(wc->currentModel(), doc->canvas(1));
    ASSERT_TRUE(wc->tryToPerform("scrollPageUp:", nullptr));
    EXPECT_EQ(wc->currentModel(), doc->canvas(0));
    // The window is back on the first canvas, so going to the beginning has nowhere to go and must
    // post no change.
    int before = changes.count;
    wc->tryToPerform("scrollToBeginningOfDocument:", nullptr);  // already there
    EXPECT_EQ(changes.count, before);
    wc->tryToPerform("scrollToEndOfDocument:", nullptr);
    EXPECT_EQ(wc->currentModel(), doc->canvas(2));
    // Counted again after the move to the last canvas, so only a notification from the repeated
    // request could raise it.
    before = changes.count;
    wc->tryToPerform("scrollToEndOfDocument:", nullptr);
    EXPECT_EQ(changes.count, before);
    EXPECT_EQ(wc->currentModel(), doc->canvas(2));
}

}  // namespace
