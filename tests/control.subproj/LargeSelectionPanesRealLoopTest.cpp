// Select All of a large drawing on the real event loop: the sidebar's panes
// read the new selection after the canvas, in stages, but from the turn of
// the change on none of them shows the selection before (one shape 2 pt
// wide): the stroke pane's width field is empty and off until its stage,
// then shows what reading the pane at once shows. An alarm bounds a run
// that stalls.
#include <string>

#include "ControlTestSupport.h"
#include "DravelShapes/StyleElements.h"
#include "canvas/GraphicView.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/object/ZDIStroke.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/Window.h"
#include "control.subproj/ZDWindowInspectorCoordinator.h"
#include "support/RealLoopSteps.h"

namespace {

using LargeSelectionPanesRealLoopTest = controltest::RealLoopControlTest;

TEST_F(LargeSelectionPanesRealLoopTest, NoPaneShowsTheSelectionBeforeWhileTheNewOneWaitsForItsStages) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    using Coordinator = ZDWindowInspectorCoordinator;
    registerStyleInspectorPanes();
    registerGeometryInspectorPanes();
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    ZDContainingInspector* group =
        controltest::loadObjectPanes(*wc, {{"ZDIFill", "com.zorvworks.ZorvDravel.FillInspector"},
                                           {"ZDIStroke", "com.zorvworks.ZorvDravel.StrokeInspector"},
                                           {"ZDIGeometry", "com.zorvworks.ZorvDravel.GeometryInspector"}});
    ASSERT_NE(group, nullptr);
    auto* stroke = dynamic_cast<ZDIStroke*>(group->inspectorWithIdentifier("com.zorvworks.ZorvDravel.StrokeInspector").get());
    ASSERT_NE(stroke, nullptr);
    stroke->view();
    UnitTextField* width = stroke->lineWidthTextField;
    ASSERT_NE(width, nullptr);

    const std::size_t count = Coordinator::PanesFollowTheCanvasCount + 200;
    std::shared_ptr<Graphic> wide;
    for (std::size_t i = 0; i < count; ++i) {
        auto g = controltest::addBox(doc->canvas(0), double(i % 40) * 60, double(i / 40) * 50);
        if (!wide) {
            wide = g;
            g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(2), nullptr);
        }
    }
    Coordinator& co = wc->inspectorCoordinator();
    struct Shown {
        std::string text;
        bool enabled = true;
    };
    auto shown = [&] { return Shown{width->stringValue(), width->isEnabled()}; };
    Shown one, beforeDisplay, nextTurn, afterStages, atOnce;
    bool stagedAtChange = false;
    const bool finished = testsupport::runRealLoopSteps(
        app, {
        [&] {
            kit::testing::activateFromWindowSystem(*wc->window());
            wc->window()->makeFirstResponder(wc->graphicView());
            wc->viewModel()->currentSelection()->selectGraphic(wide);
        },
        testsupport::RealLoopSteps::until([&] { return !co.enqueuedInspectorUpdate() && width->stringValue() == "2 pt"; },
                                          "the one shape's width shown"),
        [&] {
            one = shown();
            wc->graphicView()->selectAll(nullptr);
            // After the coordinator's own work before the display pass, the
            // pass draws the sidebar as it is then; and on the turn after.
            fnd::RunLoop::main().performBeforeNextDisplay([&] {
                beforeDisplay = shown();
                stagedAtChange = co.panesFollowTheCanvas();
                fnd::RunLoop::main().performOnNextTurn([&] { nextTurn = shown(); });
            });
        },
        testsupport::RealLoopSteps::until(
            [&] { return !co.enqueuedInspectorUpdate() && !co.panesFollowTheCanvas() && !group->hasStagedPanes(); },
            "the panes read in their stages"),
        [&] {
            afterStages = shown();
            group->setNeedsUpdate();
            atOnce = shown();
        },
    });
    ASSERT_TRUE(finished);
    EXPECT_EQ(one.text, "2 pt");
    EXPECT_TRUE(one.enabled);
    ASSERT_TRUE(stagedAtChange) << "the panes follow the canvas";
    EXPECT_EQ(beforeDisplay.text, "") << "the display pass of the change shows no width";
    EXPECT_FALSE(beforeDisplay.enabled);
    EXPECT_EQ(nextTurn.text, "");
    EXPECT_FALSE(nextTurn.enabled);
    EXPECT_EQ(afterStages.text, atOnce.text);
    EXPECT_EQ(afterStages.enabled, atOnce.enabled);
    EXPECT_TRUE(afterStages.enabled);
    EXPECT_NE(afterStages.text, "2 pt");
    EXPECT_EQ(wc->viewModel()->currentSelection()->selectedGraphics().size(), count);
}

}  // namespace
