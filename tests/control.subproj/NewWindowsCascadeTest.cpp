// A new document window where the desktop lets programs place windows: it
// does not lie exactly on another window (a second new document would hide
// the first), with or without inspector windows to avoid, and it stays on
// the screen, also when it is as large as the screen.

#include <cmath>

#include "ControlTestSupport.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/DravelWindowControllerImpl.h"
#include "control.subproj/core/ZDWindowFrames.h"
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

    // The window manager put the earlier window below its title bar, a
    // little off the frame it was given: the new one still moves off it.
    kit::Window placed({start.origin.x + 1, start.origin.y - 20, 800, 600}, kit::WindowStyle::Standard);
    placed.orderFront();
    moved = wc->cascadedFrameAvoidingInspectors(start);
    EXPECT_GE(moved.origin.x - placed.frame().origin.x, step);
    EXPECT_GE(placed.frame().maxY() - moved.maxY(), step);
    placed.orderOut();
    DravelWindowController::setScreenFramesForTesting({});
}

bool onScreen(const draw::Rect& r, const draw::Rect& screen) {
    return r.minX() >= screen.minX() && r.minY() >= screen.minY() && r.maxX() <= screen.maxX() &&
           r.maxY() <= screen.maxY();
}

// A window that fills the screen: the next one is offset from it and made
// smaller so that it stays on the screen.
TEST_F(NewWindowsCascadeTest, AWindowAsLargeAsTheScreenIsFollowedByAnOffsetOneOnTheScreen) {
    const draw::Rect screen{0, 0, 1440, 900};
    DravelWindowController::setScreenFramesForTesting({screen});
    DravelWindowController* wc = open(1);
    kit::Window first(screen, kit::WindowStyle::Standard);
    first.orderFront();
    const double step = ZDWindowFrames::ExactOverlapCascadeOffset;
    const draw::Rect moved = wc->cascadedFrameAvoidingInspectors(screen);
    EXPECT_GE(moved.origin.x - first.frame().origin.x, step);
    EXPECT_GE(first.frame().maxY() - moved.maxY(), step);
    EXPECT_TRUE(onScreen(moved, screen)) << moved.origin.x << "," << moved.origin.y << " " << moved.size.width << "x"
                                         << moved.size.height;
    first.orderOut();
    DravelWindowController::setScreenFramesForTesting({});
}

// A screen narrower than the smallest document window (a 1600 by 1000
// screen at a scale of 2): the new window, shown, fits on it, and the
// window's smallest size never pushes it off.
TEST_F(NewWindowsCascadeTest, OnASmallScreenTheNewWindowFitsOnIt) {
    const draw::Rect screen{0, 0, 800, 500};
    DravelWindowController::setScreenFramesForTesting({screen});
    DravelWindowController* wc = open(1);
    wc->window()->orderFront();
    const draw::Rect f = wc->window()->frame();
    EXPECT_TRUE(onScreen(f, screen)) << f.origin.x << "," << f.origin.y << " " << f.size.width << "x" << f.size.height;
    EXPECT_LE(wc->window()->minSize().width, screen.size.width);
    EXPECT_LE(wc->window()->minSize().height, screen.size.height);
    wc->window()->orderOut();
    DravelWindowController::setScreenFramesForTesting({});
}

// Two drawings from the same template, whose stored frame (with the room
// for the sidebars) is wider than the screen: the second window opens
// offset from the first, both on the screen.
TEST_F(NewWindowsCascadeTest, TwoDrawingsFromOneTemplateOpenOffsetAndOnTheScreen) {
    const draw::Rect screen{0, 0, 1280, 800};
    DravelWindowController::setScreenFramesForTesting({screen});
    fnd::Value info{fnd::Dictionary{}};
    info.set("Frame", ZDStringFromRect({40, 60, 1100, 700}));
    info.set("CascadeFrame", true);
    DravelWindowController* first = open(1, info);
    first->window()->orderFront();
    auto firstDoc = doc;
    DravelWindowController* second = open(1, info);
    second->window()->orderFront();
    const draw::Rect a = first->window()->frame(), b = second->window()->frame();
    EXPECT_TRUE(onScreen(a, screen));
    EXPECT_TRUE(onScreen(b, screen)) << b.origin.x << "," << b.origin.y << " " << b.size.width << "x" << b.size.height;
    EXPECT_GE(std::abs(b.origin.x - a.origin.x), ZDWindowFrames::ExactOverlapCascadeOffset / 2)
        << "the second window lies on the first";
    EXPECT_GE(std::abs(b.maxY() - a.maxY()), ZDWindowFrames::ExactOverlapCascadeOffset / 2);
    second->window()->orderOut();
    first->window()->orderOut();
    firstDoc.reset();
    DravelWindowController::setScreenFramesForTesting({});
}

// The window manager framed the first window: it moved it below its title
// bar and made it shorter to keep the frame on the screen. The second new
// window, which asks for the same default place, still opens offset.
TEST_F(NewWindowsCascadeTest, ASecondNewWindowMovesOffAFirstTheWindowManagerFramed) {
    const draw::Rect screen{0, 0, 1280, 800};
    DravelWindowController::setScreenFramesForTesting({screen});
    DravelWindowController* first = open(1);
    first->window()->orderFront();
    const draw::Rect given = first->window()->frame();
    first->window()->setFrame({given.origin.x + 1, given.origin.y, given.size.width, given.size.height - 28}, false);
    auto firstDoc = doc;
    DravelWindowController* second = open(1);
    second->window()->orderFront();
    const draw::Rect b = second->window()->frame();
    EXPECT_GE(b.origin.x - given.origin.x, ZDWindowFrames::ExactOverlapCascadeOffset)
        << b.origin.x << "," << b.origin.y << " " << b.size.width << "x" << b.size.height;
    EXPECT_GE(given.maxY() - b.maxY(), ZDWindowFrames::ExactOverlapCascadeOffset);
    EXPECT_TRUE(onScreen(b, screen));
    second->window()->orderOut();
    first->window()->orderOut();
    firstDoc.reset();
    DravelWindowController::setScreenFramesForTesting({});
}

}  // namespace
