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

// Sends a mouse drag through the application's event queue to a rotation slider and counts the
// undo steps it leaves. The setup puts the main run loop on a steady clock and arms an alarm, and
// the teardown cancels both the alarm and any pending loop work. The test lends the pane's view to
// a window for the drag and gives it back at the end.
class GeometryRealLoopTest : public panetest::PaneFixture {
protected:
    void SetUp() override {
        PaneFixture::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
        registerGeometryInspectorPanes();
    }
    void TearDown() override {
        ::alarm(0);
        // Pending work is dropped before the base teardown, so nothing left over can run on
        // objects that are gone.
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
    undo.endAutomaticGroupIfOpen();

    kit::Window window({100, 100, 320, 260});
    window.contentView()->addSubview(pane->takeView());
    window.makeKeyAndOrderFront();
    kit::Slider* slider = pane->rotationSlider;
    ASSERT_TRUE(slider->isEnabled());
    // Turns a fraction of the slider's width, at half its height, into the window coordinates that
    // mouse events use.
    auto at = [&](double fraction) {
        const draw::Rect f = slider->bounds();
        return slider->convertPointToView({f.origin.x + f.size.width * fraction, f.origin.y + f.size.height / 2}, nullptr);
    };
    kit::Application& app = kit::Application::shared();
    // The whole drag is queued before processing starts, so that the slider finds the moves and
    // the release waiting.
    app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, at(0.1), &window));
    for (double f : {0.2, 0.3, 0.4, 0.5})
        app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, at(f), &window));
    app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, at(0.5), &window));
    app.processEvents();
    undo.endAutomaticGroupIfOpen();

    const double angle = a->rotation();
    // The release is at the middle of the slider. The wide range leaves room for how the track
    // maps to angles.
    EXPECT_GT(angle, 100);
    EXPECT_LT(angle, 260);
    EXPECT_EQ(b->rotation(), angle) << "every graphic turned";
    EXPECT_EQ(undo.undoStackDepth(), 1u) << "one step for the whole drag";
    EXPECT_EQ(undo.undoActionName(), "Rotation");
    undo.undo();
    EXPECT_EQ(a->rotation(), 0);
    EXPECT_EQ(b->rotation(), 0);
    pane->giveBackView(window.contentView()->subviews().back()->removeFromSuperview());
}

}  // namespace
