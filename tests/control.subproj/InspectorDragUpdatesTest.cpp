// The sidebar's panes during a drag on the canvas: they read the changes at
// most once every DragPanesInterval seconds while the pointer moves, catch up
// when it rests, and after the release show what reading them afresh shows.
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "draw/BezierPath.h"
#include "canvas/GraphicView.h"
#include "control.subproj/ZDWindowInspectorCoordinator.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/object/ZDIGeometry.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace {

using InspectorDragUpdatesTest = controltest::ControlTest;

struct Fields {
    std::string x, y, w, h;
    bool operator==(const Fields&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Fields& f) {
    return os << "(" << f.x << ", " << f.y << ", " << f.w << " x " << f.h << ")";
}

TEST_F(InspectorDragUpdatesTest, PanesFollowADragAtTheirIntervalAndShowWhatAFreshReadShowsAfterIt) {
    using Coordinator = ZDWindowInspectorCoordinator;
    registerGeometryInspectorPanes();
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    ZDContainingInspector* group =
        controltest::loadObjectPanes(*wc, {{"ZDIGeometry", "com.zorvworks.ZorvDravel.GeometryInspector"}});
    ASSERT_NE(group, nullptr);
    auto* geometry = dynamic_cast<ZDIGeometry*>(group->inspectorWithIdentifier("com.zorvworks.ZorvDravel.GeometryInspector").get());
    ASSERT_NE(geometry, nullptr);
    geometry->view();
    ASSERT_NE(geometry->xTextField, nullptr);
    auto fields = [&] {
        return Fields{geometry->xTextField->stringValue(), geometry->yTextField->stringValue(),
                      geometry->widthTextField->stringValue(), geometry->heightTextField->stringValue()};
    };
    // What the pane shows when it reads the selection now.
    auto fresh = [&] {
        const Fields shown = fields();
        group->setNeedsUpdate();
        const Fields now = fields();
        return std::pair{shown, now};
    };

    GraphicView* gv = wc->graphicView();
    kit::Window* window = wc->window();
    window->makeFirstResponder(gv);
    Coordinator& co = wc->inspectorCoordinator();
    auto post = [&](kit::EventType type, draw::Point canvasPoint) {
        app->postEvent(kit::Event::mouse(type, gv->convertPointToView(canvasPoint, nullptr), window));
    };
    const double frame = 1.0 / 60;

    struct Case {
        const char* what;
        int steps;
        int restAt;  // the step after which the pointer rests (no event) for a while; -1: none
    };
    const Case cases[] = {
        {"a drag of 60 steps", 60, -1},
        {"a drag that rests halfway", 40, 20},
        {"a drag of two steps", 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A square of four points; its first point (top left) is dragged.
        draw::BezierPath square;
        square.moveTo({100, 100});
        square.lineTo({180, 100});
        square.lineTo({180, 160});
        square.lineTo({100, 160});
        square.closePath();
        auto box = std::make_shared<ShapedGraphic>();
        box->setShape(BezierShape::shapeWithPath(square, square.bounds()), square.bounds(), nullptr);
        doc->canvas(0)->addGraphic(box, nullptr);
        ZDSelection* sel = wc->viewModel()->currentSelection().get();
        sel->clearAndSelectGraphic(box);
        sel->setSelectedKnob({11, 1}, false);
        app->processEvents();
        display();
        ASSERT_EQ(fields(), fresh().second) << "the pane shows the box before the drag";
        const Fields before = fields();

        // One frame an idle call: the clock moves on, a turn of the drag's
        // loop (its display pass) runs, and the next drag comes.
        std::vector<double> updatedAt;  // the clock at each update of the panes during the drag
        int step = 0, lastCount = co.inspectorUpdateCount();
        bool rested = false;
        std::pair<Fields, Fields> atRest;
        app->setIdleHandler([&] {
            clock->advance(frame);
            fnd::RunLoop::main().processPending(fnd::EventTrackingRunLoopMode);
            if (co.inspectorUpdateCount() != lastCount) {
                lastCount = co.inspectorUpdateCount();
                updatedAt.push_back(clock->now());
            }
            if (step == c.restAt && !rested) {
                // The pointer rests: no event for three intervals.
                for (int i = 0; i < 18; ++i) {
                    clock->advance(frame);
                    fnd::RunLoop::main().processPending(fnd::EventTrackingRunLoopMode);
                }
                rested = true;
                atRest = fresh();
                lastCount = co.inspectorUpdateCount();
            }
            if (step == c.steps) {
                post(kit::EventType::LeftMouseUp, {100.0 - 3 * step, 100.0 - 2 * step});
                ++step;
                return true;
            }
            if (step > c.steps) return false;
            ++step;
            post(kit::EventType::LeftMouseDragged, {100.0 - 3 * step, 100.0 - 2 * step});
            return true;
        });
        gv->directEditing().trackBezierPointKnob(
            *box, 0, kit::Event::mouse(kit::EventType::LeftMouseDown, gv->convertPointToView({100, 100}, nullptr), window));
        app->processEvents();
        app->setIdleHandler(nullptr);
        ASSERT_GT(step, c.steps) << "the drag ran to its release";
        EXPECT_NE(box->frame().origin.x, 100) << "the point moved";

        // During the drag the panes followed it, never sooner than their interval.
        if (c.steps >= 30) EXPECT_GE(updatedAt.size(), 3u) << "the panes followed the drag";
        for (std::size_t i = 1; i < updatedAt.size(); ++i)
            EXPECT_GE(updatedAt[i] - updatedAt[i - 1], Coordinator::DragPanesInterval - 1e-9)
                << "updates " << i - 1 << " and " << i << " during the drag";
        if (c.restAt >= 0) {
            EXPECT_EQ(atRest.first, atRest.second) << "at rest the pane shows the box where it is";
            EXPECT_NE(atRest.first, before);
        }
        // After the release and the turns that follow it the pane shows what a fresh read shows.
        app->processEvents();
        display();
        EXPECT_FALSE(co.panesHeldForDrag());
        const auto [shown, now] = fresh();
        EXPECT_EQ(shown, now) << "the pane after the drag";
        EXPECT_NE(shown, before);
        doc->canvas(0)->removeGraphics({box.get()}, nullptr);
        app->processEvents();
        display();
    }
}

}  // namespace
