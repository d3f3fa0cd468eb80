// A window moved by a drag on its background, on a real X server under a
// window manager: however far the pointer goes, the window's title bar stays
// inside the screen's visible area. Runs through key_window_settles_on_x.sh
// (xcb platform, under openbox); elsewhere, or without xdotool, it is skipped.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "KitTestEnvironment.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Screen.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using draw::Point;
using draw::Rect;

namespace {

using kittest::shell;

// A background that moves its window from the first drag of a press.
struct MovingBackground : View {
    using View::View;
    bool mouseDownCanMoveWindow() const override { return true; }
    void mouseDown(const Event& press) override { window()->performWindowDragWithEvent(press); }
};

class WindowDragOnX : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        if (!kittest::onRealXServer()) GTEST_SKIP() << "needs a real X server";
        if (shell("command -v xdotool").empty() || shell("command -v xprop").empty())
            GTEST_SKIP() << "needs xdotool and xprop";
        if (shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos)
            GTEST_SKIP() << "needs a window manager";
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    }
    // Runs the loop for that long of its clock: the window manager and the pointer act meanwhile.
    void settle(double seconds = 0.5) {
        auto& loop = fnd::RunLoop::main();
        const double until = loop.now() + seconds;
        while (loop.now() < until) app->runFor(0.05);
    }
};

TEST_F(WindowDragOnX, TheTitleBarStaysOnScreenWhereverThePointerTakesTheWindow) {
    // Screen 1280 x 800, bottom-left origin: the window from (300, 200) to (900, 600).
    Window window(Rect(300, 200, 600, 400), WindowStyle::Standard);
    window.setTitle("Window drag test");
    window.setContentView(std::make_unique<MovingBackground>(Rect(0, 0, 600, 400)));
    window.makeKeyAndOrderFront(nullptr);
    settle();
    const Rect visible = window.screen().visibleFrame();
    ASSERT_FALSE(visible.isEmpty());
    // Pressed near the bottom-right corner (x 850, y 550 from the top of the
    // screen), then dragged to each corner of the screen and released there.
    struct Case {
        const char* what;
        int x, y;  // the pointer's last place, from the top left
    } cases[] = {
        {"the top-left corner", 0, 0},
        {"the bottom-right corner", 1279, 799},
        {"the top-right corner", 1279, 0},
        {"the bottom-left corner", 0, 799},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.setFrameOrigin({300, 200});
        settle(0.3);
        const std::string to = std::to_string(c.x) + " " + std::to_string(c.y);
        shell("(xdotool mousemove 850 550 mousedown 1 sleep 0.3 mousemove 700 500 sleep 0.2 mousemove " + to +
              " sleep 0.3 mousemove " + to + " sleep 0.3 mouseup 1) >/dev/null 2>&1 &");
        settle(2.0);
        const Rect f = window.frame();
        EXPECT_GE(f.minX(), visible.minX()) << f.minX();
        EXPECT_LE(f.maxX(), visible.maxX()) << f.maxX();
        EXPECT_LE(f.maxY(), visible.maxY()) << "the title bar's bottom is at " << f.maxY();
        EXPECT_GE(f.minY(), visible.minY()) << f.minY();
        EXPECT_NE(f.origin, Point(300, 200)) << "the window follows the pointer";
        EXPECT_EQ(window.windowDragCount(), int(&c - cases) + 1);
    }
}

}  // namespace
