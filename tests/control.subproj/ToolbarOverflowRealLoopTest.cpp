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

}  // namespace
