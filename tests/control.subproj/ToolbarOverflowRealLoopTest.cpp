// The toolbar's overflow in a narrow document window, on the real event
// loop: the row of the items the bar has no room for opens over the top of
// the window's content, and Escape closes it without reaching the canvas,
// which keeps the keyboard focus and its selection. The next Escape is the
// canvas's again. An alarm bounds a run that stalls.
#include <unistd.h>

#include "ControlTestSupport.h"
#include "canvas/GraphicView.h"
#include "kit/QtInputTesting.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

namespace {

namespace qt = kit::qtinput::testing;

using ToolbarOverflowRealLoopTest = controltest::RealLoopControlTest;

TEST_F(ToolbarOverflowRealLoopTest, EscapeClosesTheOpenedOverflowAndLeavesTheFocusWhereItWas) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    kit::Window* window = wc->window();
    // Too narrow for the bar's items: some wait in the overflow.
    window->setFrame({100, 100, 420, 500}, false);
    GraphicView* view = wc->graphicView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(kit::windowToolbar(*window));
    auto shape = controltest::addBox(doc->canvas(0), 100, 100);
    auto escape = [&] {
        qt::sendKey(*window, qt::QtKey::Escape, true, 0);
        qt::sendKey(*window, qt::QtKey::Escape, false, 0);
    };
    // The bar's height tells the opened row from the closed one.
    double closedHeight = 0, openedHeight = 0, heightAfterEscape = 0;
    bool opened = false, openAfterEscape = true, canvasFocusedBefore = false, canvasFocusedAfter = false;
    std::size_t selectedAfterFirst = 0, selectedAfterSecond = 1;
    testsupport::runRealLoopSteps(
        app, {[&] {
                  kit::testing::activateAsTheDesktop(*window);
                  window->makeFirstResponder(view);
                  view->selection()->clearAndSelectGraphic(shape);
              },
              [&] {
                  canvasFocusedBefore = window->firstResponder() == view;
                  closedHeight = qt::toolbarHeight(*window);
                  opened = qt::openToolbarOverflow(*window) && qt::toolbarOverflowIsOpen(*window);
                  openedHeight = qt::toolbarHeight(*window);
                  escape();
              },
              [&] {
                  openAfterEscape = qt::toolbarOverflowIsOpen(*window) || kit::windowToolbar(*window)->isOverflowOpen();
                  heightAfterEscape = qt::toolbarHeight(*window);
                  canvasFocusedAfter = window->firstResponder() == view;
                  selectedAfterFirst = view->selection()->selectedGraphics().size();
                  escape();
              },
              [&] { selectedAfterSecond = view->selection()->selectedGraphics().size(); }},
        0.5);
    ASSERT_TRUE(app->hasTerminated());
    ASSERT_TRUE(canvasFocusedBefore);
    ASSERT_TRUE(opened) << "the narrow window's bar has an overflow to open";
    ASSERT_GT(openedHeight, closedHeight) << "the opened row makes the bar taller";
    EXPECT_FALSE(openAfterEscape) << "Escape left the overflow open";
    EXPECT_EQ(heightAfterEscape, closedHeight) << "the row is still laid over the content";
    EXPECT_TRUE(canvasFocusedAfter);
    EXPECT_EQ(selectedAfterFirst, 1u) << "the Escape that closed the overflow reached the canvas";
    EXPECT_EQ(selectedAfterSecond, 0u) << "with the overflow closed, Escape is the canvas's";
}

// A search typed into the row's Search field and dropped with Escape: the
// row closes and the keys go back to the canvas that had them before the
// row opened, not to the field now hidden. Clicks and keys are delivered as
// the desktop delivers them, so Qt's own focus decides where they land.
TEST_F(ToolbarOverflowRealLoopTest, EscapeFromTheSearchFieldInTheOverflowGivesTheKeysBackToTheCanvas) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    kit::Window* window = wc->window();
    window->setFrame({100, 100, 420, 500}, false);
    GraphicView* view = wc->graphicView();
    ASSERT_TRUE(view);
    kit::Toolbar* toolbar = kit::windowToolbar(*window);
    ASSERT_TRUE(toolbar);
    kit::View* field = nullptr;
    for (auto& item : toolbar->items())
        if (item->itemIdentifier() == "Search") field = item->view();
    ASSERT_TRUE(field);
    auto shape = controltest::addBox(doc->canvas(0), 100, 100);
    bool opened = false, clicked = false, fieldFocused = false, typed = false, escapeSent = false;
    bool openAfterEscape = true, canvasFocusedAfter = false, fieldFocusedAfter = true, arrowSent = false;
    double xBefore = 0, xAfterArrow = 0;
    testsupport::runRealLoopSteps(
        app, {[&] {
                  kit::testing::activateAsTheDesktop(*window);
                  window->makeFirstResponder(view);
                  view->selection()->clearAndSelectGraphic(shape);
              },
              [&] {
                  opened = qt::openToolbarOverflow(*window) && qt::toolbarOverflowIsOpen(*window);
                  clicked = qt::clickNativeWidgetAsTheDesktop(*field);
              },
              [&] {
                  fieldFocused = qt::hasKeyboardFocus(*field);
                  typed = qt::typeIntoFocusedWidget("Bo");
              },
              [&] { escapeSent = qt::pressAndReleaseKeyToFocus(qt::QtKey::Escape, 0); },
              [&] {
                  openAfterEscape = toolbar->isOverflowOpen();
                  canvasFocusedAfter = window->firstResponder() == view;
                  fieldFocusedAfter = qt::hasKeyboardFocus(*field);
                  // The next key, a nudge of the selected shape, is the canvas's.
                  view->selection()->clearAndSelectGraphic(shape);
                  xBefore = shape->geometricBounds().origin.x;
                  arrowSent = qt::pressAndReleaseKeyToFocus(qt::QtKey::Right, 0);
              },
              [&] { xAfterArrow = shape->geometricBounds().origin.x; }},
        0.5);
    ASSERT_TRUE(app->hasTerminated());
    ASSERT_TRUE(opened) << "the narrow window's bar has an overflow to open";
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(fieldFocused) << "the click put the focus into the row's Search field";
    ASSERT_TRUE(typed && escapeSent && arrowSent);
    EXPECT_FALSE(openAfterEscape) << "Escape left the overflow open";
    EXPECT_FALSE(fieldFocusedAfter) << "the focus stayed in the hidden field";
    EXPECT_TRUE(canvasFocusedAfter);
    EXPECT_GT(xAfterArrow, xBefore) << "the arrow key after the row closed did not reach the canvas";
}

}  // namespace
