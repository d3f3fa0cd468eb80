// Floating inspector windows in screen coordinates with the origin at the
// bottom left: where a new window starts, the top-left placement of a
// torn-off window, and the fixed width.
#include "InspectorTestSupport.h"

#include "foundation/NotificationCenter.h"
#include "inspectors.subproj/framework/ZDInspectorController.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"

using namespace inspectortest;

namespace {

TEST_F(RegistryTest, ANewFloatingWindowStartsAtItsContentRectAndIsPlacedByItsTopLeft) {
    ZDInspectorController controller("Test", {"com.zorvworks.ZorvDravel.inspectorGroup.object"});
    kit::Window* w = controller.window();
    const draw::Rect content = w->contentRect();
    EXPECT_DOUBLE_EQ(content.origin.x, 500);
    EXPECT_DOUBLE_EQ(content.origin.y, 300) << "300 points above the screen's bottom edge";
    EXPECT_DOUBLE_EQ(content.size.width, 296);
    // The frame holds the content and the title bar above it.
    const draw::Rect frame = w->frame();
    EXPECT_DOUBLE_EQ(frame.origin.y, content.origin.y);
    EXPECT_GE(frame.origin.y + frame.size.height, content.origin.y + content.size.height);
    // Placed by its top-left corner: y grows upwards, so the origin is below the point.
    const struct {
        draw::Point topLeft;
    } cases[] = {{{40, 900}}, {{700.5, 400}}, {{0, frame.size.height}}};
    for (const auto& c : cases) {
        controller.setExpanded(true, c.topLeft);
        const draw::Rect f = w->frame();
        EXPECT_DOUBLE_EQ(f.origin.x, c.topLeft.x);
        EXPECT_DOUBLE_EQ(f.origin.y + f.size.height, c.topLeft.y);
        EXPECT_DOUBLE_EQ(f.size.height, frame.size.height) << "the size is kept";
    }
    // Only the height is free.
    w->setFrame({{100, 100}, {500, 600}}, false);
    EXPECT_DOUBLE_EQ(w->contentRect().size.width, 296);
    EXPECT_DOUBLE_EQ(w->frame().size.height, 600);
}

}  // namespace

namespace {

// A move or resize is stored once it has ended: one notice for a burst of
// frame changes, the stored frame the last one.
TEST_F(RegistryTest, AFloatingWindowsNewFrameIsStoredOnceItHasEnded) {
    registry->controllerStartedRunning();
    const fnd::Value pane(fnd::Dictionary{{"class", fnd::Value("ZDIFill")}});
    ZDInspectorController* made = registry->addANewTabbedInspectorWithInspector(pane);
    ASSERT_NE(made, nullptr);
    kit::Window* w = made->window();
    fnd::RunLoop::main().processPending();
    int notices = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        FloatingInfoConfigurationNotification, made->inspector(), [&](const fnd::Notification&) { ++notices; });
    draw::Rect f = w->frame();
    for (int i = 1; i <= 5; ++i) {
        f.size.height += 20;
        f.origin.x += 10;
        w->setFrame(f, false);
        clock->advance(0.05);
        fnd::RunLoop::main().processPending();
    }
    EXPECT_EQ(notices, 0) << "still moving";
    clock->advance(ZDInspectorController::FrameSettleDelay);
    fnd::RunLoop::main().processPending();
    EXPECT_EQ(notices, 1);
    const fnd::Value& stored = registry->workspace().floatingInspectorConfiguration();
    ASSERT_TRUE(stored.isArray());
    bool found = false;
    for (const auto& c : stored.arrayValue())
        if (c["identifier"] == fnd::Value(made->inspectorIdentifier())) {
            found = true;
            EXPECT_DOUBLE_EQ(c["height"].realValue(), w->frame().size.height);
        }
    EXPECT_TRUE(found);
}

}  // namespace
