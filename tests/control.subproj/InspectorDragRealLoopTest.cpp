// The divider between the canvas and the inspector pane dragged in steps to
// the window's right edge on the real event loop, as a user drags it: the pane
// narrows step by step, then closes; Show Inspectors brings it back at its
// width from before the drag, never narrower than a new window gives it.
// An alarm bounds a run that stalls.
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "ControlTestSupport.h"
#include "control.subproj/core/ZDPaneController.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

namespace {

using InspectorDragRealLoopTest = controltest::RealLoopControlTest;

TEST_F(InspectorDragRealLoopTest, APaneDraggedClosedInStepsComesBackAtItsWidth) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    kit::Window* window = wc->window();
    window->makeKeyAndOrderFront(nullptr);
    ZDSplitView* sv = wc->splitView();
    ASSERT_TRUE(sv && sv->splitViewItems().size() > 2);
    const double newWindowWidth = DravelWindowController::InspectorSidebarWidth;
    // The width the pane had at rest before the drag, and the one it comes back at.
    const struct {
        double before, after;
    } cases[] = {{newWindowWidth + 80, newWindowWidth + 80}, {newWindowWidth - 100, newWindowWidth}};
    kit::MenuItem show("Show Inspectors", "toggleInspectorVisibility:");
    std::vector<testsupport::RealLoopSteps::Step> steps;
    for (const auto& c : cases) {
        steps.push_back([&, c] { sv->setItemThickness(sv->splitViewItems().size() - 1, c.before); });
        steps.push_back([&, c] {
            const std::size_t last = sv->splitViewItems().size() - 1;
            ASSERT_TRUE(wc->isShowingInspectorSidebar());
            ASSERT_NEAR(sv->splitViewItems()[last].thickness, c.before, 1);
            // Pressed on the divider, dragged 20 points at a time to the
            // window's right edge (the last pixel inside it), released there.
            const long divider = long(last) - 1;
            const double y = sv->bounds().midY();
            auto at = [&](double px) { return sv->convertPointToView(draw::Point(px, y), nullptr); };
            draw::Point p = at(sv->positionOfDividerAtIndex(divider) + 0.5);
            const double edge = window->contentView()->bounds().maxX() - 1;
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, p, window));
            while (p.x < edge) {
                p.x = std::min(p.x + 20, edge);
                app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, p, window));
            }
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, window));
        });
        steps.push_back([&] {
            ASSERT_FALSE(wc->isShowingInspectorSidebar()) << "width " << sv->splitViewItems().back().thickness;
            ASSERT_TRUE(wc->validateMenuItem(show));
            EXPECT_EQ(show.title(), "Show Inspectors");
            wc->toggleInspectorVisibility(&show);
        });
        steps.push_back([&, c] {
            ASSERT_TRUE(wc->isShowingInspectorSidebar());
            // The width shown, as the pane's view has it.
            const std::size_t last = sv->splitViewItems().size() - 1;
            EXPECT_NEAR(sv->thicknessOfPane(last), c.after, 1) << "before the drag: " << c.before;
            EXPECT_GE(sv->thicknessOfPane(last), newWindowWidth - 1) << "never narrower than in a new window";
            // Toggled closed and open again, it keeps that width.
            wc->toggleInspectorVisibility(&show);
            EXPECT_FALSE(wc->isShowingInspectorSidebar());
            wc->toggleInspectorVisibility(&show);
            EXPECT_NEAR(sv->thicknessOfPane(last), c.after, 1);
        });
    }
    testsupport::runRealLoopSteps(app, steps);
}

}  // namespace
