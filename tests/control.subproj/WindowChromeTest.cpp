// Window frames, window events, toolbar items, the split view of the panes,
// the presentation tips and the window's own classes.
#include "ControlTestSupport.h"
#include "DravelShapes/Group.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "ZorvAppKit/ZAToolbarItem.h"
#include "canvas/GraphicView.h"
#include "control.subproj/DravelWindowControllerImpl.h"
#include "control.subproj/GraphicViewController.h"
#include "control.subproj/core/ZDPaneController.h"
#include "control.subproj/ZDWindowChrome.h"
#include "control.subproj/core/ZDWindowFrames.h"
#include "DravelShapes/ModelNotifications.h"
#include "draw/Image.h"
#include "foundation/NotificationCenter.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDModeController.h"
#include "kit/Button.h"
#include "gadgets.subproj/ZDTool.h"
#include "gadgets.subproj/ZDToolInspectorButton.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Popover.h"
#include "kit/RulerView.h"
#include "kit/TableView.h"
#include "kit/TextField.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "control.subproj/ZDWindowInspectorCoordinator.h"
#include "control.subproj/ZDWindowToolbar.h"

using namespace controltest;

namespace {

// Some tests override who places windows through a static setting. The override is dropped here as
// well, so it does not reach the next test when a failed assertion leaves the body early.
class WindowChromeTest : public ControlTest {
protected:
    void TearDown() override {
        DravelWindowController::setDesktopPositionsWindowsForTesting(std::nullopt);
        ControlTest::TearDown();
    }
};

// The position is fixed because these tests depend on a movement being reported, not on where it
// happens.
kit::Event mouseMove(kit::Window* w) { return kit::Event::mouse(kit::EventType::MouseMoved, {10, 10}, w); }

// ---- frames

TEST_F(WindowChromeTest, NewWindowFrameWithoutAndWithAScreen) {
    // No screen known: the 1024 by 768 area stands for the screen.
    DravelWindowController* wc = open(1);
    // The standard frame serves as the reference for the size, so the expected values follow from
    // it and not from fixed numbers.
    draw::Rect standard = wc->windowWillUseStandardFrame(*wc->window(), {{0, 0}, {400, 400}});
    draw::Rect fresh = wc->defaultWindowFrame();
    // The toolbar goes above the frame, below the top of the area.
    const double tb = wc->toolbarHeight();
    EXPECT_GT(tb, 0);
    EXPECT_EQ(fresh.maxY(), 768 - tb);
    EXPECT_EQ(fresh.size.height, std::min(768.0 - tb, std::floor(standard.size.height)));
    // Never wider than the area, even where the smallest window is.
    EXPECT_EQ(fresh.origin.x, std::floor(512 - std::min(standard.size.width, 1024.0) / 2));
    // The first document is closed before the screen is set, so the second window is opened with
    // the screen already known.
    doc->close();

    // A screen: centred across its visible frame with its top at the top of it.
    const draw::Rect screen{0, 40, 1440, 860};
    DravelWindowController::setScreenFramesForTesting({screen});
    wc = open(1);
    draw::Rect f = wc->defaultWindowFrame();
    // The proposed frame carries the screen's origin. The top of this screen is 40 + 860 = 900 and
    // its middle 720, so a standard width of 1000 would put the left edge at 220.
    draw::Rect r = wc->windowWillUseStandardFrame(*wc->window(), {screen.origin, {400, 400}});
    EXPECT_EQ(f.maxY(), screen.maxY() - wc->toolbarHeight());
    EXPECT_EQ(f.origin.x, std::floor(screen.midX() - r.size.width / 2));
    EXPECT_LE(f.size.height, screen.size.height);
}

TEST_F(WindowChromeTest, ZoomButtonFrameIsTheContentPlusTheChromeWithItsTopKept) {
    DravelWindowController* wc = open(1);
    display();
    kit::Window* w = wc->window();
    // Both sidebars and the toolbar are hidden so that nothing but the canvas and the window's
    // fixed chrome enters the sum below.
    wc->setIsShowingOutlineSidebar(false);
    wc->setIsShowingInspectorSidebar(false);
    wc->setToolbarShown(false);
    // Switched off first so that the size set next is taken as given and not as a number of pages.
    wc->currentModel()->setCanvasSizeIsMeasuredInPages(false, nullptr);
    wc->currentModel()->setCanvasSize({800, 600}, nullptr);
    wc->graphicView()->checkCanvasSize();
    // Low enough not to raise the result; the minimum size gets its own check further down.
    w->setMinSize({100, 100});
    const draw::Rect before = w->frame();
    draw::Rect z = wc->windowWillUseStandardFrame(*w, {});
    // 800 - 3 by 600 + 31: the content of the canvas at 100 % and the window's own chrome.
    EXPECT_EQ(w->contentRectForFrameRect(z).size, (draw::Size{797, 631}));
    // The top and left edges stay where they were, so a change in height moves the bottom edge.
    EXPECT_EQ(z.maxY(), before.maxY());
    EXPECT_EQ(z.origin.x, before.origin.x);

    // The rulers add their thickness; the minimum size raises the frame.
    wc->setRulersShouldBeVisible(true);
    auto* sv = wc->graphicViewController()->graphicViewContainer();
    draw::Rect withRulers = wc->windowWillUseStandardFrame(*w, {});
    // The vertical ruler stands beside the canvas and adds to the width; the horizontal one lies
    // along it and adds to the height.
    EXPECT_EQ(withRulers.size.width, 797 + sv->verticalRulerView()->frame().size.width);
    EXPECT_EQ(withRulers.size.height, 631 + sv->horizontalRulerView()->frame().size.height);
    wc->setRulersShouldBeVisible(false);
    w->setMinSize({900, 700});
    // Compared as the frame's size, not the content's: both sides come out below the minimum and
    // are raised to exactly 900 by 700.
    EXPECT_EQ(wc->windowWillUseStandardFrame(*w, {}).size, (draw::Size{900, 700}));

    // A frame taller than the screen's visible frame is cut to it, top kept.
    DravelWindowController::setScreenFramesForTesting({{0, 0, 1600, 500}});
    // The minimum goes back down, because 700 would otherwise conflict with a screen only 500
    // high.
    w->setMinSize({100, 100});
    draw::Rect cut = wc->windowWillUseStandardFrame(*w, {});
    EXPECT_EQ(cut.size.height, 500);
    EXPECT_EQ(cut.maxY(), w->frame().maxY());
}

// For an autosizing canvas the screen sets the starting size instead of the canvas: four fifths of
// 1000 by 800 is 800 by 640, and the same chrome as in the zoom test, 3 less in width and 31 more
// in height, gives 797 by 671.
TEST_F(WindowChromeTest, AutosizingCanvasStartsFromFourFifthsOfTheScreen) {
    DravelWindowController::setScreenFramesForTesting({{0, 0, 1000, 800}});
    DravelWindowController* wc = open(1);
    display();
    kit::Window* w = wc->window();
    wc->setIsShowingOutlineSidebar(false);
    wc->setIsShowingInspectorSidebar(false);
    wc->setToolbarShown(false);
    w->setMinSize({100, 100});
    wc->currentModel()->setCanvasSizeIsMeasuredInPages(false, nullptr);
    wc->currentModel()->setAutosizingBehavior(1, nullptr);
    wc->viewModel()->setFitInWindow(true);  // no conversion by the zoom
    draw::Rect z = wc->windowWillUseStandardFrame(*w, {});
    EXPECT_EQ(z.size, (draw::Size{800 - 3, 640 + 31}));
}

// The start frame and the floating window share the corner at x 100 and top 800 (200 + 600 and 500
// + 300). The window has to step aside by one cascade step to the right and down and keep its
// size.
TEST_F(WindowChromeTest, CascadingSkipsTheInspectorWindowsAndStaysPutWithoutThem) {
    const draw::Rect screen{0, 0, 1440, 900};
    DravelWindowController::setScreenFramesForTesting({screen});
    DravelWindowController* wc = open(1);
    const draw::Rect start{100, 200, 800, 600};
    // With no inspector on screen there is nothing to avoid, so the frame comes back unchanged.
    EXPECT_EQ(wc->cascadedFrameAvoidingInspectors(start), start);

    // A floating inspector whose top-left corner is where the window would go.
    kit::Window inspector({100, 500, 250, 300}, kit::WindowStyle::Titled);
    // A plain window raised to the floating level is enough to act as an inspector here.
    inspector.setLevel(kit::WindowLevel::Floating);
    inspector.orderFront();
    draw::Rect moved = wc->cascadedFrameAvoidingInspectors(start);
    EXPECT_EQ(moved.size, start.size);
    EXPECT_EQ(moved.origin.x, start.origin.x + ZDWindowFrames::CascadeStep);
    EXPECT_EQ(moved.maxY(), start.maxY() - ZDWindowFrames::CascadeStep);
    inspector.orderOut();
}

// Here an ordinary window at the normal level is enough to cause a step, provided its top-left
// corner is the same. The sizes differ on purpose, which shows that the corner decides and not the
// whole frame.
TEST_F(WindowChromeTest, WhereTheDesktopPlacesWindowsCascadingOnlyAvoidsExactOverlap) {
    // A screen the frames below fit (windows are kept on their screen).
    DravelWindowController::setScreenFramesForTesting({{0, 0, 1440, 900}});
    // Passing false selects the mode this test is about; std::nullopt further down takes the
    // override away again.
    DravelWindowController::setDesktopPositionsWindowsForTesting(false);
    DravelWindowController* wc = open(1);
    const draw::Rect start{100, 200, 800, 600};
    EXPECT_EQ(wc->cascadedFrameAvoidingInspectors(start), start);
    kit::Window other({100, 300, 500, 500}, kit::WindowStyle::Titled);  // the same top-left corner
    other.orderFront();
    draw::Rect moved = wc->cascadedFrameAvoidingInspectors(start);
    EXPECT_EQ(moved.origin.x, start.origin.x + ZDWindowFrames::ExactOverlapCascadeOffset);
    EXPECT_EQ(moved.maxY(), start.maxY() - ZDWindowFrames::ExactOverlapCascadeOffset);
    other.orderOut();
    DravelWindowController::setDesktopPositionsWindowsForTesting(std::nullopt);
}

// The frame is set and then reported by hand, as the window would do. Outside a presentation the
// controller remembers both size and position; during one it takes over the position alone.
TEST_F(WindowChromeTest, ResizesWhilePresentingAreNotRememberedButMovesAre) {
    DravelWindowController* wc = open(1);
    display();
    kit::Window* w = wc->window();
    w->setFrame({50, 60, 1200, 800});
    wc->windowDidResize(*w);
    EXPECT_EQ(wc->currentWindowFrame(), (draw::Rect{50, 60, 1200, 800}));
    wc->showPresentation(nullptr);
    // Read after the presentation has begun, so that anything the switch itself does to the
    // remembered frame is not mistaken for the effect of the resize.
    const draw::Rect remembered = wc->currentWindowFrame();
    w->setFrame({0, 0, 1500, 1000});
    wc->windowDidResize(*w);
    EXPECT_EQ(wc->currentWindowFrame(), remembered);
    w->setFrameOrigin({5, 6});
    wc->windowDidMove(*w);
    // Only the origin is compared, as the move is what must be remembered here.
    EXPECT_EQ(wc->currentWindowFrame().origin, (draw::Point{5, 6}));
    // The same command ends the presentation it began.
    wc->showPresentation(nullptr);
}

// The countdown starts afresh with a movement. With movements at 0 and 1 s, the cursor is still
// there at 3.5 s, 2.5 s after the second, and gone at 4.1 s, 3.1 s after it. A countdown tied to
// the first movement would have hidden it by 3.5 s.
TEST_F(WindowChromeTest, WhilePresentingTheCursorHidesThreeSecondsAfterTheLastMovement) {
    DravelWindowController* wc = open(1);
    display();
    wc->mouseMoved(mouseMove(wc->window()));
    clock->advance(5);
    app->processEvents();
    EXPECT_FALSE(wc->isCursorHidden());  // not presenting: the cursor stays

    wc->showPresentation(nullptr);
    EXPECT_TRUE(wc->isCursorHidden());  // hidden when the presentation starts
    // Counts from its creation, so the movement made before the presentation is left out and the
    // total at the end is 2.
    NotificationCounter moved(ZDMouseMovedNotfication);
    wc->mouseMoved(mouseMove(wc->window()));
    EXPECT_FALSE(wc->isCursorHidden());  // back with the movement
    clock->advance(1);
    app->processEvents();
    wc->mouseMoved(mouseMove(wc->window()));
    clock->advance(2.5);  // 3.5 s after the first movement
    app->processEvents();
    EXPECT_FALSE(wc->isCursorHidden());
    clock->advance(0.6);
    app->processEvents();
    EXPECT_TRUE(wc->isCursorHidden());
    EXPECT_EQ(moved.count, 2);

    wc->showPresentation(nullptr);
    // The timer must go with the presentation, or a late firing could hide the cursor in normal
    // use.
    EXPECT_EQ(wc->presentationModeTimer(), nullptr);
    EXPECT_FALSE(wc->isCursorHidden());  // back when the presentation ends
}

TEST_F(WindowChromeTest, WhereTheDesktopPlacesWindowsOnlyTheStoredSizeCounts) {
    DravelWindowController::setScreenFramesForTesting({{0, 0, 1440, 900}});
    DravelWindowController::setDesktopPositionsWindowsForTesting(false);
    fnd::Value info{fnd::Dictionary{}};
    // The origin lies far outside the 1440 by 900 screen on purpose: if the controller moved the
    // window to a default place, the origin would show it.
    info.set("Frame", ZDStringFromRect({3000, 3000, 900, 500}));
    info.set("ShowInfo", true);
    info.set("Sidebar", true);
    DravelWindowController* wc = open(1, info);
    // Not moved to the default place: the desktop decides where it goes.
    EXPECT_EQ(wc->window()->frame(), (draw::Rect{3000, 3000, 900, 500}));
    DravelWindowController::setDesktopPositionsWindowsForTesting(std::nullopt);
}

TEST_F(WindowChromeTest, RestoredStateGivesTheFocusBackToTheCanvasView) {
    DravelWindowController* wc = open(1);
    // Focus and remembered key view are both cleared first, so finding the canvas view in both
    // places afterwards proves that the call restored them.
    wc->window()->makeFirstResponder(nullptr);
    wc->setLastKeyView(nullptr);
    wc->windowDidDecodeRestorableState(*wc->window());
    EXPECT_EQ(wc->lastKeyView(), wc->graphicView());
    EXPECT_EQ(wc->window()->firstResponder(), wc->graphicView());
}

// ---- toolbar

TEST_F(WindowChromeTest, ToolbarItemsTheWindowMakesItsOwn) {
    DravelWindowController* wc = open(1);
    kit::Toolbar* toolbar = kit::windowToolbar(*wc->window());
    ASSERT_NE(toolbar, nullptr);
    auto tool = wc->toolbarItemForItemIdentifier(*toolbar, "Tool", true);
    ASSERT_NE(tool, nullptr);
    auto* button = dynamic_cast<ZDToolInspectorButton*>(tool->view());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->frame().size, (draw::Size{32, 32}));
    EXPECT_EQ(button->target(), wc);
    EXPECT_EQ(button->action(), kit::Selector("inspectCurrentTool:"));

    // The command items are disabled until validation runs.
    auto lock = wc->toolbarItemForItemIdentifier(*toolbar, "Lock", true);
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->isEnabled());

    // The window controller validates the items of its listed actions, whatever their identifier.
    auto newCanvas = std::dynamic_pointer_cast<ZAToolbarItem>(wc->toolbarItemForItemIdentifier(*toolbar, "NewCanvas", true));
    auto sidebar = std::dynamic_pointer_cast<ZAToolbarItem>(wc->toolbarItemForItemIdentifier(*toolbar, "Sidebar", true));
    auto stencils = std::dynamic_pointer_cast<ZAToolbarItem>(wc->toolbarItemForItemIdentifier(*toolbar, "ShowStencils", true));
    ASSERT_TRUE(newCanvas && sidebar && stencils);
    EXPECT_NE(newCanvas->delegate(), nullptr);
    EXPECT_NE(stencils->delegate(), nullptr);
    EXPECT_EQ(sidebar->delegate(), nullptr);
    EXPECT_EQ(ZDWindowToolbar::toolbarDelegateActions().size(), 20u);
    newCanvas->validate();
    EXPECT_TRUE(newCanvas->isEnabled());
    doc->readOnly = true;
    wc->viewModel()->setReadOnly(true);
    newCanvas->validate();
    EXPECT_FALSE(newCanvas->isEnabled());
}

// The Tool item shows the current tool's prototype as a 20-point picture,
// kept until a tool graphic changes, and no picture for the selection tool.
TEST_F(WindowChromeTest, TheToolButtonShowsTheCurrentToolsPrototype) {
    DravelWindowController* wc = open(1);
    kit::Toolbar* toolbar = kit::windowToolbar(*wc->window());
    auto item = wc->toolbarItemForItemIdentifier(*toolbar, "Tool", true);
    auto* button = dynamic_cast<ZDToolInspectorButton*>(item->view());
    ASSERT_NE(button, nullptr);
    auto* shapeTool = dynamic_cast<ZDGraphicTool*>(wc->modeController()->toolWithLabel("Shape"));
    ASSERT_NE(shapeTool, nullptr);
    wc->modeController()->setCurrentTool(shapeTool);
    // Validation is the step that hands the current tool's picture to the button; choosing the
    // tool does not do it in this test.
    item->validate();
    auto first = button->toolImage();
    ASSERT_NE(first, nullptr);
    // The same object, not an equal copy: the button shares the picture that the tool keeps.
    EXPECT_EQ(first, shapeTool->prototypeToolbarImage());
    EXPECT_EQ(first->size(), (draw::Size{20, 20}));
    // Some of the picture is drawn: the prototype is not invisible.
    bool drawn = false;
    // Both loops stop at the first pixel that is not fully transparent.
    for (int y = 0; y < first->pixelHeight() && !drawn; ++y)
        for (int x = 0; x < first->pixelWidth() && !drawn; ++x) drawn = first->colorAt(x, y).a > 0;
    EXPECT_TRUE(drawn);
    // The button shows it over the popover's triangle, at the bottom centre.
    auto shown = button->image();
    ASSERT_NE(shown, nullptr);
    // Samples the middle column six rows from the bottom, where the triangle is drawn over the
    // tool's picture.
    EXPECT_GT(shown->colorAt(shown->pixelWidth() / 2, shown->pixelHeight() - 6).a, 0);
    item->validate();
    EXPECT_EQ(button->image(), shown);  // kept
    // The notification carries the prototype as its object. The kept picture is given up in
    // response and the next validation supplies a new one.
    fnd::NotificationCenter::defaultCenter().post(ToolGraphicDidChangeNotification, shapeTool->prototype().get());
    item->validate();
    EXPECT_NE(button->toolImage(), nullptr);
    EXPECT_NE(button->toolImage(), first);  // made again
    wc->modeController()->setCurrentTool(wc->modeController()->toolWithLabel("Selection"));
    item->validate();
    EXPECT_EQ(button->image(), nullptr);
}

TEST_F(WindowChromeTest, TheToolButtonOpensNothingForTheSelectionTool) {
    DravelWindowController* wc = open(1);
    kit::Toolbar* toolbar = kit::windowToolbar(*wc->window());
    auto tool = wc->toolbarItemForItemIdentifier(*toolbar, "Tool", true);
    ASSERT_EQ(wc->modeController()->currentTool()->localizedLabel(), "Selection");
    tool->validate();
    EXPECT_FALSE(tool->isEnabled());
    wc->inspectCurrentTool(tool->view());
    EXPECT_EQ(wc->toolbarHelper().toolInspectorPopover(), nullptr);
    wc->closePopover();  // nothing open: nothing happens
}

// A tool that creates graphics from a prototype (as the shape tools do).
class PrototypeTool : public ZDTool {
public:
    PrototypeTool() : ZDTool("Shape") {}
    // Being inspectable is what enables the toolbar item for this tool, in contrast to the
    // selection tool above.
    bool isInspectable() const override { return true; }
};

TEST_F(WindowChromeTest, TheToolButtonOpensTheToolInspectorOnMouseDownOnlyOnce) {
    DravelWindowController* wc = open(1);
    kit::Window* w = wc->window();
    kit::Toolbar* toolbar = kit::windowToolbar(*w);
    auto tool = wc->toolbarItemForItemIdentifier(*toolbar, "Tool", true);
    auto* button = dynamic_cast<ZDToolInspectorButton*>(tool->view());
    ASSERT_NE(button, nullptr);
    // The button sits in a window so the popover has somewhere to show.
    kit::View* host = w->contentView();
    auto owned = std::make_unique<ZDToolInspectorButton>(draw::Rect{10, 10, 32, 32});
    owned->setTarget(wc);
    owned->setAction(kit::Selector("inspectCurrentTool:"));
    ZDToolInspectorButton* placed = host->addSubview(std::move(owned));
    ZDTool* shape = wc->modeController()->addTool(std::make_unique<PrototypeTool>());
    wc->modeController()->setCurrentTool(shape);
    tool->validate();
    EXPECT_TRUE(tool->isEnabled());
    EXPECT_TRUE(button->isEnabled());

    // The press itself opens it: no mouse up is needed.
    placed->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, {20, 20}, w));
    kit::Popover* popover = wc->toolbarHelper().toolInspectorPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isShown());
    EXPECT_EQ(popover->behavior(), kit::PopoverBehavior::Transient);
    auto* inspector = dynamic_cast<ZDToolInspectorViewController*>(popover->contentViewController());
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->theTool(), shape);
    EXPECT_EQ(inspector->currentModel(), wc->currentModel());
    // A second press while it is open opens no second one.
    wc->inspectCurrentTool(placed);
    EXPECT_EQ(wc->toolbarHelper().toolInspectorPopover(), popover);
    wc->closePopover();
    EXPECT_FALSE(popover->isShown());
    // Closed, the next press makes a new one.
    wc->inspectCurrentTool(placed);
    ASSERT_NE(wc->toolbarHelper().toolInspectorPopover(), nullptr);
    EXPECT_TRUE(wc->toolbarHelper().toolInspectorPopover()->isShown());
    wc->closePopover();
    placed->removeFromSuperview();
}

TEST_F(WindowChromeTest, CombinationMenuOpenedTwiceKeepsOneTitleFourCommandsAndOneSeparator) {
    DravelWindowController* wc = open(1);
    wc->toolbarHelper().combineShapesMenu();
    kit::Menu& menu = wc->toolbarHelper().combineShapesMenu();
    ASSERT_EQ(menu.numberOfItems(), 6u);
    EXPECT_EQ(menu.itemAt(0)->title(), "");
    int separators = 0;
    for (std::size_t i = 0; i < menu.numberOfItems(); ++i) separators += menu.itemAt(i)->isSeparatorItem();
    EXPECT_EQ(separators, 1);
    EXPECT_EQ(menu.itemAt(1)->action(), kit::Selector("unionShapes:"));
    EXPECT_EQ(menu.itemAt(5)->action(), kit::Selector("uncombineShapes:"));
}

// ---- the split view of the panes

TEST_F(WindowChromeTest, SidePanesHoldTheirWidthsCollapseAndComeBackAsTheyWere) {
    // Pane 0 is the outline sidebar, pane 1 the canvas area and pane 2 the inspector sidebar.
    // Divider 0 lies between the first two and divider 1 between the last two.
    DravelWindowController* wc = open(1);
    display();
    ZDSplitView* split = wc->splitView();
    kit::View* sidebar = split->paneAt(0);
    kit::View* area = split->paneAt(1);
    kit::View* inspector = split->paneAt(2);
    // A known width, set explicitly, so the later checks do not depend on the default.
    split->setItemThickness(0, 230);
    EXPECT_EQ(sidebar->frame().size.width, 230);
    const double inspectorWidth = inspector->frame().size.width;

    // The window grows: the canvas area takes the difference.
    const double areaBefore = area->frame().size.width;
    draw::Rect f = wc->window()->frame();
    // The window gains 100 in width. Both side panes must keep theirs, so the canvas area has to
    // gain exactly 100.
    wc->window()->setFrame({f.origin, {f.size.width + 100, f.size.height}});
    EXPECT_EQ(sidebar->frame().size.width, 230);
    EXPECT_EQ(inspector->frame().size.width, inspectorWidth);
    EXPECT_EQ(area->frame().size.width, areaBefore + 100);

    // Hidden and shown again: the width it had.
    wc->setIsShowingOutlineSidebar(false);
    // A collapsed pane may be hidden or squeezed to no width; the test accepts either.
    EXPECT_TRUE(sidebar->isHidden() || sidebar->frame().size.width == 0);
    EXPECT_FALSE(wc->isShowingOutlineSidebar());
    wc->setIsShowingOutlineSidebar(true);
    EXPECT_EQ(sidebar->frame().size.width, 230);

    // A divider dragged below the minimum stops there; past half of it the pane collapses.
    split->setPosition(split->bounds().minX() + 100, 0);
    // The test needs 100 to lie between half the minimum width and the minimum, and 40 to lie
    // below half of it. If MinimumSidebarWidth changes, both positions have to be checked against
    // it.
    EXPECT_EQ(sidebar->frame().size.width, DravelWindowController::MinimumSidebarWidth);
    split->setPosition(split->bounds().minX() + 40, 0);
    EXPECT_FALSE(wc->isShowingOutlineSidebar());
    wc->setIsShowingOutlineSidebar(true);
    // Comes back with the width it had just before collapsing, which was the minimum after the
    // first drag and no longer 230.
    EXPECT_EQ(sidebar->frame().size.width, DravelWindowController::MinimumSidebarWidth);
    // The canvas area never collapses.
    split->setPosition(split->positionOfDividerAtIndex(1) + 10000, 1);
    // The divider is pushed far beyond its place to show that even an extreme drag leaves the
    // canvas area open.
    EXPECT_FALSE(split->isSubviewCollapsed(area));
}

// ---- presentation tips

TEST_F(WindowChromeTest, PresentationTipsSitAtTheirEdgesAndAnEarlierHideTakesANewerTipAway) {
    DravelWindowController* wc = open(2);
    display();
    GraphicViewController* area = wc->graphicViewController();
    // One tip window serves the whole application, so text, style and owner carry over from one
    // caller to the next. The test hides its last tip for that reason.
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    wc->window()->setFrame({100, 100, 1000, 700});
    const draw::Rect f = wc->window()->frame();
    area->showPresentationModeToolTip();
    EXPECT_EQ(area->mouseTipText(), "\u2191 \u2193 Canvases, \u2190 \u2192 Artboards");
    EXPECT_EQ(tip.style(), 1);
    EXPECT_EQ(tip.edge(), draw::RectEdge::MaxY);
    // The band starts at half the window's height and is 20 high. For a frame at 100 with a height
    // of 700 its lower edge is 100 + 350 = 450.
    EXPECT_EQ(tip.activeRect(), (draw::Rect{f.origin.x, f.origin.y + f.size.height * 0.5, f.size.width, 20}));

    clock->advance(2);
    app->processEvents();
    wc->viewModel()->setZoomLevel(1.5);
    area->showZoomToolTip();
    EXPECT_EQ(area->mouseTipText(), "150%");
    EXPECT_EQ(tip.edge(), draw::RectEdge::MinY);
    // The zoom tip's band starts 20 above the bottom of the window, at 120 for the frame set
    // above.
    EXPECT_EQ(tip.activeRect(), (draw::Rect{f.origin.x, f.origin.y + 20, f.size.width, 20}));
    // The zoom tip is just 1.1 s old at this point. Showing it does not cancel the hide scheduled
    // for the earlier tip, which falls due at 3 s.
    clock->advance(1.1);  // 3 s after the first tip: its hide takes the newer one too
    app->processEvents();
    EXPECT_EQ(area->mouseTipText(), "");
    EXPECT_EQ(tip.style(), -1);

    // Another owner's tip stays when this controller hides its own.
    tip.setStyle(-1);
    tip.showMouseTipWithTitle("other", {0, 0, 100, 20}, 0, draw::RectEdge::MinY, 0);
    // Ownership decides who may hide the tip: the canvas area's hide finds another owner and
    // leaves it, while the call with the matching owner takes it away.
    tip.setOwner(&tip);
    area->hidePresentationModeToolTip();
    EXPECT_TRUE(tip.isVisible());
    tip.hideMouseTipForOwner(&tip);
    EXPECT_FALSE(tip.isVisible());
}

TEST(MouseTipWindowTest, TitledTipsAreCentredAlongTheirEdgeInsideTheRectangle) {
    const draw::Rect active{100, 200, 400, 20};
    // Centred across the width: 100 + (400 - 100) / 2 = 250. At the upper edge the tip ends at 220
    // and so starts at 220 - 40 = 180; at the lower edge it starts at 200.
    EXPECT_EQ(ZAMouseTipWindow::frameForTip({100, 40}, active, draw::RectEdge::MaxY), (draw::Rect{250, 180, 100, 40}));
    EXPECT_EQ(ZAMouseTipWindow::frameForTip({100, 40}, active, draw::RectEdge::MinY), (draw::Rect{250, 200, 100, 40}));
    // Centred in height: 200 + (20 - 40) / 2 = 190, so a tip taller than the rectangle sticks out
    // by 10 on both sides. At the right edge it starts at 500 - 100 = 400.
    EXPECT_EQ(ZAMouseTipWindow::frameForTip({100, 40}, active, draw::RectEdge::MinX), (draw::Rect{100, 190, 100, 40}));
    EXPECT_EQ(ZAMouseTipWindow::frameForTip({100, 40}, active, draw::RectEdge::MaxX), (draw::Rect{400, 190, 100, 40}));
}

// ---- canvas area

TEST_F(WindowChromeTest, CanvasAreaRulersReadOnlySetUpAndInvalidation) {
    DravelWindowController* wc = open(1);
    GraphicViewController* area = wc->graphicViewController();
    auto* sv = area->graphicViewContainer();
    // Both rulers exist from the start and are merely not shown; having a ruler and seeing it are
    // separate states here.
    EXPECT_TRUE(sv->hasHorizontalRuler());
    EXPECT_TRUE(sv->hasVerticalRuler());
    EXPECT_EQ(sv->pageScroll(), 0);
    EXPECT_FALSE(area->rulersVisible());
    wc->setRulersShouldBeVisible(true);
    EXPECT_TRUE(area->rulersVisible());
    EXPECT_TRUE(sv->rulersVisible());

    NotificationCounter toolPrefs(ActiveToolPreferencesDidChangeNotification);
    wc->viewModel()->setFitInWindow(true);
    // With the canvas fitted to the window there is nothing to scroll to, so the vertical scroller
    // goes, and the fit setting itself is left alone. Without the fit the scroller has to be there
    // even in read-only mode.
    area->setUpForReadOnly(true);
    EXPECT_FALSE(sv->hasVerticalScroller());
    EXPECT_TRUE(wc->viewModel()->fitInWindow());
    wc->viewModel()->setFitInWindow(false);
    area->setUpForReadOnly(true);
    EXPECT_TRUE(sv->hasVerticalScroller());
    // Both set-up calls post the notification, whether or not the canvas is fitted.
    EXPECT_EQ(toolPrefs.count, 2);

    // Invalidating takes the rulers off the scroll view, so code that runs afterwards must expect
    // null for both.
    area->invalidate();
    EXPECT_EQ(sv->horizontalRulerView(), nullptr);
    EXPECT_EQ(sv->verticalRulerView(), nullptr);
}

// ---- selection kept in step with the canvas

TEST_F(WindowChromeTest, ActiveSelectionIsTheSelectionElseTheWholeCanvas) {
    DravelWindowController* wc = open(1);
    ZDModel* canvas = doc->canvas(0);
    auto a = addBox(canvas, 0, 0);
    auto b = addBox(canvas, 100, 0);
    // Nothing is selected yet, so both boxes count as active; selecting one narrows the result to
    // that one.
    EXPECT_EQ(wc->currentlyActiveSelection().size(), 2u);
    wc->viewModel()->currentSelection()->clearAndSelectGraphic(b);
    auto active = wc->currentlyActiveSelection();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0], b);
}

TEST_F(WindowChromeTest, RemovingAGroupDeselectsTheGraphicsInsideIt) {
    DravelWindowController* wc = open(1);
    ZDModel* canvas = doc->canvas(0);
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 50, 40});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {80, 0, 50, 40});
    auto c = addBox(canvas, 200, 0);
    auto group = Group::groupWithGraphics({a, b});
    canvas->addGraphic(group, nullptr);
    // A plain pointer to the selection that the view model holds, so the view model has to keep
    // the same selection object through the removal.
    ZDSelection* sel = wc->viewModel()->currentSelection().get();
    sel->selectGraphic(a);  // a member, as in an open group
    sel->selectGraphic(c);
    // The group is what is removed, while the selection holds its member a. The selection must
    // therefore look inside removed groups; matching removed graphics directly would leave a
    // selected although it is no longer on the canvas.
    canvas->removeGraphics({group.get()}, nullptr);
    ASSERT_EQ(sel->selectedGraphics().size(), 1u);
    EXPECT_EQ(sel->selectedGraphics()[0], c);
}

// ---- the window's own classes

TEST_F(WindowChromeTest, NoTextFieldTakesFocusWhileASheetIsUp) {
    DravelWindowController* wc = open(1);
    auto* w = dynamic_cast<ZDWindow*>(wc->window());
    ASSERT_NE(w, nullptr);
    kit::TextField* field = w->contentView()->addSubview(std::make_unique<kit::TextField>(draw::Rect{0, 0, 100, 22}));
    kit::Window sheet({0, 0, 200, 100}, kit::WindowStyle::Titled);
    w->beginSheet(&sheet, [](kit::ModalResponse) {});
    // The refusal depends on the sheet being attached: the same call with the same field succeeds
    // once the sheet has ended.
    EXPECT_FALSE(w->makeFirstResponder(field));
    w->endSheet(&sheet);
    EXPECT_TRUE(w->makeFirstResponder(field));
    field->removeFromSuperview();
}

// While a click on the sidebar's outline is handled, no text field of the
// window takes the focus (what the click selects may ask for one): the
// outline is found from the canvas view that keeps the focus, and from the
// outline itself when the click gave it the focus. Before and after the
// click a field takes it.
TEST_F(WindowChromeTest, TheSidebarOutlineRefusesATextFieldTheFocusWhileItIsClicked) {
    DravelWindowController* wc = open(3);
    wc->showWindow(nullptr);
    auto* w = dynamic_cast<ZDWindow*>(wc->window());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(wc->isShowingOutlineSidebar());
    ZDCanvasOutlineView* outline = wc->canvasController()->canvasOutlineView();
    ASSERT_NE(outline, nullptr);
    kit::TextField* field = w->contentView()->addSubview(std::make_unique<kit::TextField>(draw::Rect{0, 0, 100, 22}));
    ASSERT_TRUE(w->makeFirstResponder(field));
    ASSERT_TRUE(w->makeFirstResponder(wc->graphicView()));

    struct Attempt {
        kit::Responder* focusBefore;
        bool taken;
    };
    std::vector<Attempt> attempts;
    auto observer = fnd::NotificationCenter::defaultCenter().addObserver(
        kit::TableViewSelectionDidChangeNotification, outline, [&](const fnd::Notification&) {
            kit::Responder* before = w->firstResponder();
            const bool taken = w->makeFirstResponder(field);
            attempts.push_back({before, taken});
            if (taken) w->makeFirstResponder(before);
        });
    const auto clickRow = [&](ZDModel* canvas, int clicks) {
        const long row = outline->rowForItem(canvas);
        ASSERT_GE(row, 0);
        const draw::Rect r = outline->rectOfRow(row);
        kit::Event e = kit::Event::mouse(kit::EventType::LeftMouseDown,
                                         outline->convertPointToView({r.midX(), r.midY()}, nullptr), w);
        e.clickCount = clicks;
        outline->mouseDown(e);
    };
    // A click that only selects another canvas: the canvas view keeps the focus.
    clickRow(doc->canvas(1), 1);
    ASSERT_FALSE(attempts.empty()) << "the click selected nothing";
    EXPECT_EQ(attempts.front().focusBefore, wc->graphicView());
    EXPECT_FALSE(attempts.front().taken);
    EXPECT_NE(w->firstResponder(), field);
    // A double click gives the outline the focus first.
    attempts.clear();
    clickRow(doc->canvas(2), 2);
    ASSERT_FALSE(attempts.empty());
    EXPECT_EQ(attempts.front().focusBefore, outline);
    EXPECT_FALSE(attempts.front().taken);
    // After the click the field takes the focus again.
    observer.reset();
    EXPECT_TRUE(w->makeFirstResponder(field));
    field->removeFromSuperview();
}

TEST_F(WindowChromeTest, FocusOutsideTheRememberedKeyViewForgetsIt) {
    DravelWindowController* wc = open(1);
    kit::Window* w = wc->window();
    wc->setLastKeyView(wc->graphicView());
    w->makeFirstResponder(wc->graphicView());
    w->makeFirstResponder(nullptr);  // from inside the remembered view: kept
    EXPECT_EQ(wc->lastKeyView(), wc->graphicView());
    kit::TextField* field = w->contentView()->addSubview(std::make_unique<kit::TextField>(draw::Rect{0, 0, 100, 22}));
    ASSERT_TRUE(w->makeFirstResponder(field));
    kit::TextField* other = w->contentView()->addSubview(std::make_unique<kit::TextField>(draw::Rect{0, 30, 100, 22}));
    ASSERT_TRUE(w->makeFirstResponder(other));  // the focus was outside it
    EXPECT_EQ(wc->lastKeyView(), nullptr);
    // The canvas view taking the focus is remembered again.
    ASSERT_TRUE(w->makeFirstResponder(wc->graphicView()));
    EXPECT_EQ(wc->lastKeyView(), wc->graphicView());
    field->removeFromSuperview();
    other->removeFromSuperview();
}

struct CornerClient : ZDZoomCornerViewClient {
    void cornerViewHandleMouseDown(kit::View& v, const kit::Event&) override { clicked = &v; }
    kit::View* clicked = nullptr;
};

TEST(ZoomCornerViewTest, ClickReachesTheClientAndTheFrameJoinsTheRuler) {
    ZDZoomCornerView corner({0, 0, 16, 16});
    EXPECT_EQ(corner.toolTip(), "Move Canvas Origin");
    // One unit wider than the view on the left: from -1 to 16, a width of 17, so that its border
    // falls on that of the neighbouring ruler.
    EXPECT_EQ(corner.frameRectangle(), (draw::Rect{-1, 0, 17, 16}));
    kit::Event down = kit::Event::mouse(kit::EventType::LeftMouseDown, {5, 5}, nullptr);
    corner.mouseDown(down);  // no client: nothing
    CornerClient client;
    corner.setClient(&client);
    corner.mouseDown(down);
    EXPECT_EQ(client.clicked, &corner);
}

// The bar's buttons have no kit window: the tool inspector, the stencils
// popover and the combination menu hang below where the bar shows them.
TEST_F(WindowChromeTest, ToolbarButtonsHangPopoversAndMenusBelowWhereTheBarShowsThem) {
    // A screen wide enough for the whole toolbar (the window fits its screen).
    DravelWindowController::setScreenFramesForTesting({{0, 0, 1440, 900}});
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    display();
    kit::Window* w = wc->window();
    kit::View* content = w->contentView();
    kit::Toolbar* toolbar = kit::windowToolbar(*w);
    ASSERT_NE(toolbar, nullptr);
    auto itemOf = [&](const char* identifier) -> kit::ToolbarItem* {
        for (const auto& item : toolbar->items())
            if (item->itemIdentifier() == identifier) return item.get();
        return nullptr;
    };
    kit::ToolbarItem* tool = itemOf("Tool");
    kit::ToolbarItem* combine = itemOf("CombineShapes");
    kit::ToolbarItem* stencils = itemOf("ShowStencils");
    ASSERT_TRUE(tool && combine && stencils);
    ASSERT_TRUE(tool->view() && combine->view());
    EXPECT_EQ(tool->view()->window(), nullptr);

    // The place: the item's rectangle in the content view, the edge below it.
    const auto toolAt = toolbar->rectOfItemInContentView(*tool);
    ASSERT_TRUE(toolAt);
    const auto place = ZDPlaceOfToolbarItemView(*toolbar, tool->view());
    ASSERT_TRUE(place);
    EXPECT_EQ(place->rect, *toolAt);
    EXPECT_EQ(place->content, content);
    const draw::RectEdge below = content->isFlipped() ? draw::RectEdge::MaxY : draw::RectEdge::MinY;
    EXPECT_EQ(place->below, below);
    EXPECT_EQ(place->bottomLeft(), (draw::Point{toolAt->minX(), content->isFlipped() ? toolAt->maxY() : toolAt->minY()}));
    kit::Button stray({0, 0, 20, 20}, "");
    EXPECT_FALSE(ZDPlaceOfToolbarItemView(*toolbar, &stray));

    ZDTool* shape = wc->modeController()->addTool(std::make_unique<PrototypeTool>());
    wc->modeController()->setCurrentTool(shape);
    wc->inspectCurrentTool(&stray);  // not in the bar: nowhere to show it
    EXPECT_EQ(wc->toolbarHelper().toolInspectorPopover(), nullptr);
    wc->inspectCurrentTool(tool->view());
    kit::Popover* popover = wc->toolbarHelper().toolInspectorPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->positioningView(), content);
    EXPECT_EQ(popover->positioningRect(), *toolAt);
    wc->closePopover();

    ASSERT_EQ(wc->inspectorCoordinator().stencilsToolbarButton(), nullptr);
    const auto stencilsAt = toolbar->rectOfItemInContentView(*stencils);
    ASSERT_TRUE(stencilsAt);
    wc->inspectorCoordinator().showStencilsWindow(true);
    ASSERT_NE(wc->currentStencilPopover(), nullptr);
    EXPECT_EQ(wc->currentStencilPopover()->positioningView(), content);
    EXPECT_EQ(wc->currentStencilPopover()->positioningRect(), *stencilsAt);
    wc->currentStencilPopover()->close();

    std::vector<kit::Menu*> shown;
    kit::Menu::setPopUpHandler([&](kit::Menu& m) {
        shown.push_back(&m);
        return -1L;
    });
    wc->combineShapesToolbarAction(&stray);
    EXPECT_TRUE(shown.empty());
    wc->combineShapesToolbarAction(combine->view());
    kit::Menu::setPopUpHandler(nullptr);
    EXPECT_EQ(shown, std::vector<kit::Menu*>{&wc->toolbarHelper().combineShapesMenu()});
}

}  // namespace
