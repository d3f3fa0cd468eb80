// A new document window where the desktop lets programs place windows: it
// does not lie exactly on another window (a second new document would hide
// the first), with or without inspector windows to avoid.

#include "ControlTestSupport.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/ZDWindowFrames.h"
#include "kit/Window.h"

using namespace controltest;

namespace {

using NewWindowsCascadeTest = ControlTest;

TEST_F(NewWindowsCascadeTest, ANewWindowMovesOffAWindowWithTheSameTopLeftCorner) {
    DravelWindowController::setScreenFramesForTesting({draw::Rect{0, 0, 1440, 900}});
    DravelWindowController* wc = open(1);
    const draw::Rect start{100, 200, 800, 600};
    EXPECT_EQ(wc->cascadedFrameAvoidingInspectors(start), start) << "nothing to avoid";

    // Two earlier document windows: the first at the start frame, the second one step further.
    kit::Window first({100, 300, 800, 500}, kit::WindowStyle::Standard);
    first.orderFront();
    const double step = ZDWindowFrames::ExactOverlapCascadeOffset;
    draw::Rect moved = wc->cascadedFrameAvoidingInspectors(start);
    EXPECT_EQ(moved.size, start.size);
    EXPECT_EQ(moved.origin.x, start.origin.x + step);
    EXPECT_EQ(moved.maxY(), start.maxY() - step);

    kit::Window second(draw::Rect{moved.origin.x, moved.maxY() - 400, 800, 400}, kit::WindowStyle::Standard);
    second.orderFront();
    moved = wc->cascadedFrameAvoidingInspectors(start);
    EXPECT_EQ(moved.origin.x, start.origin.x + 2 * step);
    EXPECT_EQ(moved.maxY(), start.maxY() - 2 * step);
    second.orderOut();
    first.orderOut();
    DravelWindowController::setScreenFramesForTesting({});
}

}  // namespace
