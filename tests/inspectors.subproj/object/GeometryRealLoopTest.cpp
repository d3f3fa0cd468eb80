// The Position pane's rotation slider dragged on the real event loop and
// clock: the whole drag, every angle applied live, is one undo step. A hard
// bound (an alarm signal) ends a run that stalls.
#include <unistd.h>

#include "../PaneTestSupport.h"
#include "DravelScale/ZDScale.h"
#include "foundation/RunLoop.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/object/ZDIGeometry.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Slider.h"
#include "kit/Window.h"

namespace {

// Queues a press, drags and a release for the rotation slider, lets the application process them
// with the run loop on a steady clock, and checks how the resulting rotation is grouped and named
// on the undo stack. The fixture changes the shared main loop before a test and clears its pending
// work afterwards. A test builds an inspector group, gives it graphics, lends the pane's view to a
// window and sends the events. The automatic undo group has to be closed before the stack is read,
// and the view goes back to the pane at the end.
class GeometryRealLoopTest : public panetest::PaneFixture {
protected:
    // The base setup runs first, so the steady clock set here is the one the loop keeps for the
    // test. The alarm allows 20 seconds; by default SIGALRM ends the whole test process, not just
    // the current test.
    void SetUp() override {
        PaneFixture::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
        registerGeometryInspectorPanes();
    }
    // The alarm is cancelled first so it cannot go off in a later test. Pending loop work is
    // dropped before the base fixture is torn down, as the loop outlives this test.
    void TearDown() override {
        ::alarm(0);
        fnd::RunLoop::main().removeAllPending();
        PaneFixture::TearDown();
    }
};

TEST_F(GeometryRealLoopTest, ARotationDragIsOneUndoStep) {
    auto group = ZDContainingInspector::fromDictionary(panetest::groupDictionary(
        "com.zorvworks.ZorvDravel.inspectorGroup.object",
        {fnd::dict({{"class", "ZDIGeometry"}, {"identifier", "com.zorvworks.ZorvDravel.PositionInspector"}})}));
    auto* pane = dynamic_cast<ZDIGeometry*>(group->inspectors().at(0).get());
    ASSERT_TRUE(pane);
    auto a = shape();
    auto b = shape();
    group->inspectObjects(setOf({a, b}));
    // Closes any group opened while the graphics were being set up, so the drag's changes go into
    // a group of their own.
    undo.endAutomaticGroupIfOpen();

    kit::Window window({100, 100, 320, 260});
    window.contentView()->addSubview(pane->takeView());
    window.makeKeyAndOrderFront();
    kit::Slider* slider = pane->rotationSlider;
    ASSERT_TRUE(slider->isEnabled());
    // Turns a fraction of the slider's width into a point at mid-height for the window's events:
    // with bounds 200 wide starting at 0, 0.1 gives x = 20 before conversion.
    auto at = [&](double fraction) {
        const draw::Rect f = slider->bounds();
        return slider->convertPointToView({f.origin.x + f.size.width * fraction, f.origin.y + f.size.height / 2}, nullptr);
    };
    kit::Application& app = kit::Application::shared();
    app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, at(0.1), &window));
    for (double f : {0.2, 0.3, 0.4, 0.5})
        app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, at(f), &window));
    app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, at(0.5), &window));
    app.processEvents();
    undo.endAutomaticGroupIfOpen();

    const double angle = a->rotation();
    // The bounds are loose, so the exact mapping from pixels to degrees does not matter; the two
    // graphics must still agree exactly.
    EXPECT_GT(angle, 100);
    EXPECT_LT(angle, 260);
    EXPECT_EQ(b->rotation(), angle) << "every graphic turned";
    EXPECT_EQ(undo.undoStackDepth(), 1u) << "one step for the whole drag";
    EXPECT_EQ(undo.undoActionName(), "Rotation");
    undo.undo();
    EXPECT_EQ(a->rotation(), 0);
    EXPECT_EQ(b->rotation(), 0);
    // The pane's view was added last, so back() finds it; it is returned before the window goes
    // out of scope.
    pane->giveBackView(window.contentView()->subviews().back()->removeFromSuperview());
}

// A drag after another step (a Duplicate) is a step of its own named
// "Rotation"; the step before it keeps its name. A press and release on the
// knob where it stands (no turn) names no earlier step either.
TEST_F(GeometryRealLoopTest, ADragNamesItsOwnStepAndNeverTheOneBefore) {
    struct Case {
        const char* name;
        double from, to;
        bool turns;
    } cases[] = {{"a drag", 0.1, 0.5, true}, {"a press on the knob", 0.0, 0.0, false}};
    for (const Case& c : cases) {
        // Both cases share the fixture's undo manager, so each starts from an empty stack for the
        // depths to hold.
        undo.removeAllActions();
        auto group = ZDContainingInspector::fromDictionary(panetest::groupDictionary(
            "com.zorvworks.ZorvDravel.inspectorGroup.object",
            {fnd::dict({{"class", "ZDIGeometry"}, {"identifier", "com.zorvworks.ZorvDravel.PositionInspector"}})}));
        auto* pane = dynamic_cast<ZDIGeometry*>(group->inspectors().at(0).get());
        ASSERT_TRUE(pane);
        auto a = shape();
        group->inspectObjects(setOf({a}));
        undo.endAutomaticGroupIfOpen();
        // The earlier step.
        a->setBounds({200, 200, 40, 30}, &undo);
        undo.setActionName("Duplicate");
        undo.endAutomaticGroupIfOpen();
        ASSERT_EQ(undo.undoStackDepth(), 1u);

        kit::Window window({100, 100, 320, 260});
        window.contentView()->addSubview(pane->takeView());
        window.makeKeyAndOrderFront();
        kit::Slider* slider = pane->rotationSlider;
        ASSERT_TRUE(slider->isEnabled());
        auto at = [&](double fraction) {
            const draw::Rect f = slider->bounds();
            return slider->convertPointToView({f.origin.x + f.size.width * fraction, f.origin.y + f.size.height / 2},
                                              nullptr);
        };
        kit::Application& app = kit::Application::shared();
        app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, at(c.from), &window));
        // From 0.1 to 0.5 this posts drags at 0.2, 0.3, 0.4 and 0.5; from 0.0 to 0.0 it posts
        // none, leaving a bare press and release.
        for (double f = c.from; f < c.to; f += 0.1)
            app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, at(f + 0.1), &window));
        app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, at(c.to), &window));
        app.processEvents();
        undo.endAutomaticGroupIfOpen();

        if (c.turns) {
            EXPECT_GT(a->rotation(), 100) << c.name;
            EXPECT_EQ(undo.undoStackDepth(), 2u) << c.name << ": one step of its own";
            EXPECT_EQ(undo.undoActionName(), "Rotation") << c.name;
            undo.undo();
            EXPECT_EQ(a->rotation(), 0) << c.name;
        } else if (undo.undoStackDepth() == 2u) {
            // A press without a turn may leave a step or none. If it left one, that step must
            // carry its own name and is undone, so the checks below meet the same stack either
            // way.
            EXPECT_EQ(undo.undoActionName(), "Rotation") << c.name;
            undo.undo();
        }
        EXPECT_EQ(undo.undoStackDepth(), 1u) << c.name;
        EXPECT_EQ(undo.undoActionName(), "Duplicate") << c.name << ": the step before was renamed";
        EXPECT_EQ(a->geometricBounds(), (draw::Rect{200, 200, 40, 30})) << c.name;
        pane->giveBackView(window.contentView()->subviews().back()->removeFromSuperview());
    }
}

}  // namespace
