// Floating stencil windows stay on the screen: torn off near the top of the
// screen, restored from a larger desktop, or shown again.

#include <gtest/gtest.h>

#include "StencilTestSupport.h"
#include "kit/Screen.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"
#include "stencils/ZDFloatingStencilWindowController.h"
#include "stencils/ZDIAllStencils.h"

using namespace stenciltest;
using draw::Rect;

namespace {

TEST(StencilFloatingWindowScreen, FramesMoveIntoTheVisibleFrame) {
    const Rect screen{0, 0, 1280, 800};
    struct Case {
        Rect frame, expected;
    } cases[] = {
        {{100, 100, 560, 440}, {100, 100, 560, 440}},     // inside: unchanged
        {{100, 810, 560, 440}, {100, 360, 560, 440}},     // above the top: top edge at the top
        {{100, 500, 560, 440}, {100, 360, 560, 440}},     // title bar past the top
        {{-300, -200, 560, 440}, {0, 0, 560, 440}},       // off left and bottom
        {{1100, 100, 560, 440}, {720, 100, 560, 440}},    // off right
        {{0, 0, 1600, 1000}, {0, 0, 1280, 800}},          // larger than the screen: shrunk
        {{5000, 5000, 560, 440}, {720, 360, 560, 440}},   // far away
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZDFloatingStencilWindowController::frameKeptOnScreen(c.frame, screen), c.expected)
            << c.frame.origin.x << "," << c.frame.origin.y;
    // A second screen's visible frame (offset, with a panel at its bottom).
    const Rect second{1280, 40, 1920, 1040};
    EXPECT_EQ(ZDFloatingStencilWindowController::frameKeptOnScreen({3000, 0, 560, 440}, second),
              (Rect{2640, 40, 560, 440}));
    // No screen known: left as it is.
    EXPECT_EQ(ZDFloatingStencilWindowController::frameKeptOnScreen({10, 900, 560, 440}, {}), (Rect{10, 900, 560, 440}));
}

class FloatingWindowOnScreenTest : public StencilTest {
protected:
    static bool inside(const Rect& frame, const Rect& visible) {
        return frame.origin.x >= visible.origin.x && frame.origin.y >= visible.origin.y &&
               frame.maxX() <= visible.maxX() + 0.5 && frame.maxY() <= visible.maxY() + 0.5;
    }
};

TEST_F(FloatingWindowOnScreenTest, TornOffBelowTheScreensTopStaysOnIt) {
    if (!kit::Screen::canPositionWindows()) GTEST_SKIP() << "the desktop places windows itself";
    const Rect visible = kit::Screen::mainScreenVisibleFrame();
    ASSERT_GT(visible.size.height, 0);
    ZDFloatingStencilWindowController browser;
    // The popover's window top at the screen's top edge: below it is off the
    // screen for a window taller than the gap.
    browser.setTopLeftBelowPoint({visible.origin.x + 40, visible.maxY() + 220});
    browser.showWindow();
    const Rect f = browser.window()->frame();
    EXPECT_TRUE(inside(f, visible)) << f.origin.x << "," << f.origin.y << " " << f.size.width << "x" << f.size.height;
    // Its title bar just under the screen's top: the window's top lies that
    // bar's height (this desktop's, or the usual one until the window
    // manager has framed the window) below it.
    const double above = kit::testing::chromeHeightAbove(*browser.window());
    EXPECT_LE(f.maxY() + above, visible.maxY() + 0.5) << "title bar " << above;
    EXPECT_GE(f.maxY() + above, visible.maxY() - 4) << "title bar " << above;
    browser.close();
}

TEST_F(FloatingWindowOnScreenTest, RestoredAndShownAgainStaysOnIt) {
    if (!kit::Screen::canPositionWindows()) GTEST_SKIP() << "the desktop places windows itself";
    const Rect visible = kit::Screen::mainScreenVisibleFrame();
    ZDFloatingStencilWindowController browser;
    browser.window()->setFrame({visible.origin.x + 100, visible.maxY() + 10, 560, 440}, false);
    fnd::Value c = browser.configuration();
    ZDFloatingStencilWindowController restored;
    restored.loadConfiguration(c);
    EXPECT_TRUE(inside(restored.window()->frame(), visible));
    EXPECT_EQ(restored.window()->frame().origin.x, visible.origin.x + 100);
    // Moved off while hidden (a screen went away): shown again on the screen.
    restored.window()->setFrame({visible.maxX() + 400, visible.origin.y - 900, 560, 440}, false);
    restored.showWindow();
    EXPECT_TRUE(inside(restored.window()->frame(), visible));
    restored.close();
}

}  // namespace
