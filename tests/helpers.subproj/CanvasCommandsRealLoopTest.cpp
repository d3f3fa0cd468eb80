// A menu item chosen in an offscreen window of a canvas view on the real event loop
// and clock: the command reaches the canvas view through the key window's
// responder chain and becomes one undo step when the event ends. An alarm
// bounds a run that stalls.
#include "CanvasCommandsTestSupport.h"
#include "kit/Window.h"
#include "support/OnRealLoop.h"
#include "support/RealLoopSteps.h"

using namespace helperstest;

namespace {

class CanvasCommandsRealLoopTest : public testsupport::OnRealLoop<CanvasCommandsTest> {};

TEST_F(CanvasCommandsRealLoopTest, AlignLeftEdgesFromAMenuIsOneNamedStep) {
    // The real loop runs once a process: its end is the program's end.
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    openCanvas();
    auto a = box(100, 0), b = box(20, 100), c = box(300, 200);
    select({a, b, c});
    window()->makeKeyAndOrderFront(nullptr);
    window()->makeFirstResponder(gv);
    settle();

    kit::Menu menu("Arrange");
    menu.addItem("Align Left Edges", "alignLeftEdges:");
    menu.addItem("Lock", "lock:");
    bool enabled = false;
    testsupport::runRealLoopSteps(app, {
        [&] {
            menu.update();
            enabled = menu.itemAt(0)->isEnabled();
            menu.performActionForItemAt(0);
        },
        [&] { menu.performActionForItemAt(1); },
    });
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_TRUE(enabled);
    for (const auto& g : {a, b, c}) EXPECT_DOUBLE_EQ(g->trueFrame().minX(), 100);
    // Two events, two steps: the last one locks.
    EXPECT_EQ(um->undoStackDepth(), 2u);
    EXPECT_EQ(um->undoActionName(), "Lock");
    EXPECT_TRUE(a->isLocked());
    um->undo();
    um->undo();
    EXPECT_DOUBLE_EQ(b->trueFrame().minX(), 20);
    EXPECT_DOUBLE_EQ(c->trueFrame().minX(), 300);
}

}  // namespace
