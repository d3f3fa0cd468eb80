// A stencil browser set up as an inspector hosts a style widget of its own:
// it counts as shown only while the browser's window is on screen and shows
// the styles of the shapes handed to it.

#include <gtest/gtest.h>

#include "DravelShapes/ShapedGraphic.h"
#include "app/ZDStencilStyleWidget.h"
#include "foundation/OperationQueue.h"
#include "foundation/RunLoop.h"
#include "inspectors.subproj/ZDStyleWidgetController.h"
#include "inspectors.subproj/controls/ZDStyleCell.h"
#include "inspectors.subproj/controls/ZDStyleMatrix.h"
#include "kit/Application.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "stencils/ZDIAllStencils.h"

namespace {

class StencilStyleWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        ZDStencilStyleWidget::install();
    }
    void TearDown() override {
        deliver();
        ZDStencilStyleWidget::uninstall();
    }
    static void deliver() {
        ZDStyleWidgetController::cellStyleOperationQueue().waitUntilAllOperationsAreFinished();
        fnd::RunLoop::main().runUntil([] { return false; }, fnd::DefaultRunLoopMode, 0.01, 0.05);
    }
};

TEST_F(StencilStyleWidgetTest, HostedWidgetShowsOnlyInAVisibleWindow) {
    auto browser = std::make_shared<ZDIAllStencils>();
    kit::Window window({100, 100, ZDIAllStencils::PreferredWidth, ZDIAllStencils::PreferredHeight});
    window.setContentView(browser->takeView());
    browser->setupAsInspector(true);
    auto* widget = dynamic_cast<ZDStencilStyleWidget*>(browser->styleWidget());
    ASSERT_NE(widget, nullptr);
    ZDStyleWidgetController& controller = widget->controller();
    EXPECT_TRUE(controller.isHosted());
    EXPECT_EQ(controller.view()->superview(), browser->styleWidgetView());
    // The window not on screen: not shown, nothing classified.
    EXPECT_FALSE(controller.isShowing());
    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 30});
    widget->updateGraphics({shape}, &window);
    deliver();
    EXPECT_EQ(controller.classificationCount(), 0u);

    window.orderFront();
    EXPECT_TRUE(controller.isShowing());
    widget->updateGraphics({shape}, &window);
    deliver();
    EXPECT_EQ(controller.classificationCount(), 1u);
    ZDStyleCell* all = controller.allStylesMatrixView()->chitAtRow(0, 0);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->cellStyle(), ZDStyleKind::All);
    EXPECT_EQ(all->graphic(), shape);

    // The area hidden (the host set the browser up otherwise): not shown.
    browser->styleWidgetView()->setHidden(true);
    EXPECT_FALSE(controller.isShowing());
    browser->styleWidgetView()->setHidden(false);
    window.orderOut();
    EXPECT_FALSE(controller.isShowing());
}

TEST_F(StencilStyleWidgetTest, AViewHandedAwayLeavesThePanelEmptyAndIsHandedOnce) {
    ZDStyleWidgetController controller;
    EXPECT_FALSE(controller.isHosted());
    auto view = controller.takeView();
    ASSERT_TRUE(view);
    EXPECT_TRUE(controller.isHosted());
    EXPECT_FALSE(controller.takeView());
    // Not in a window: not shown.
    EXPECT_FALSE(controller.isShowing());
    // Once the panel holds the view, it is not handed away.
    ZDStyleWidgetController panelled;
    panelled.panel();
    EXPECT_FALSE(panelled.takeView());
    EXPECT_FALSE(panelled.isHosted());
}

}  // namespace
