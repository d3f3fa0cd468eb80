// A window asked for more than the screen holds, shown for the first time:
// it comes up at the size that fits with the window manager's borders, so
// its first display pass is its only whole one (framing it does not make it
// smaller and draw it all again).
// A shown window given a new frame under a window manager, on a real X
// server: kit's frame is the content area, so the window (with its menu bar)
// is asked for the content's frame plus the chrome around it. The frame
// kit keeps takes no passing size on the way, and the content ends on the
// screen exactly where kit's frame says. Runs through
// key_window_settles_on_x.sh (xcb platform, under openbox); under the
// offscreen platform, or without a window manager and xwininfo, it is skipped.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "kit/Menu.h"
#include "kit/Screen.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"

using namespace kit;

namespace {

using kittest::shell;

// Every size the window's frame takes.
struct SizeLog : WindowDelegate {
    Window* window = nullptr;
    std::vector<draw::Size> sizes;
    void windowDidResize(Window&) override { sizes.push_back(window->frame().size); }
};

class WindowFrameOnX : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        if (!kittest::onRealXServer()) GTEST_SKIP() << "needs a real X server";
        if (shell("command -v xwininfo").empty() || shell("command -v xprop").empty())
            GTEST_SKIP() << "needs xwininfo and xprop";
        if (shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos)
            GTEST_SKIP() << "needs a window manager";
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    }
    void settle(double seconds) {
        auto& loop = fnd::RunLoop::main();
        const double until = loop.now() + seconds;
        while (loop.now() < until) app->runFor(0.05);
    }
    // One number of xwininfo's report of the window titled so.
    static int geometryOf(const std::string& title, const std::string& field) {
        const std::string text = shell("xwininfo -name '" + title + "'");
        const std::size_t at = text.find(field + ":");
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + field.size() + 1);
    }
};

TEST_F(WindowFrameOnX, AShownWindowTakesTheFrameItIsGivenWithoutPassingSizes) {
    auto bar = std::make_shared<Menu>("Main");
    auto file = std::make_shared<Menu>("File");
    file->addItem("Close", "performClose:", "w");
    bar->addItem("File", {})->setSubmenu(file);
    app->setMainMenu(bar);

    Window window(draw::Rect(200, 150, 500, 400), WindowStyle::Standard);
    window.setTitle("Frame test window");
    window.setContentView(std::make_unique<View>(draw::Rect(0, 0, 500, 400)));
    window.makeKeyAndOrderFront(nullptr);
    settle(0.3);
    SizeLog log;
    log.window = &window;
    window.setDelegate(&log);
    const double screenHeight = window.screen().frame().height();

    // Screen 1280 x 800, bottom-left origin. Each time another window is
    // shown meanwhile, as a program opens its windows.
    const draw::Rect frames[] = {{300, 100, 700, 600}, {250, 150, 640, 500}, {320, 80, 720, 620}};
    std::vector<std::unique_ptr<Window>> others;
    for (const draw::Rect& wanted : frames) {
        SCOPED_TRACE(std::to_string(int(wanted.width())) + " x " + std::to_string(int(wanted.height())));
        log.sizes.clear();
        window.setFrame(wanted, true);
        window.makeKeyAndOrderFront(nullptr);
        others.push_back(std::make_unique<Window>(draw::Rect(20, 20, 200, 200), WindowStyle::Standard));
        others.back()->setTitle("Frame test other");
        others.back()->setContentView(std::make_unique<View>(draw::Rect(0, 0, 200, 200)));
        others.back()->makeKeyAndOrderFront(nullptr);
        settle(1.2);

        for (const draw::Size& s : log.sizes)
            EXPECT_EQ(s, wanted.size) << "the frame passed through " << s.width << " x " << s.height;
        EXPECT_EQ(window.frame(), wanted);
        // On the screen: the window (menu bar and content) ends where the content's frame ends.
        const int top = geometryOf("Frame test window", "Absolute upper-left Y");
        const int height = geometryOf("Frame test window", "Height");
        ASSERT_GT(height, 0);
        EXPECT_EQ(top + height, int(screenHeight - wanted.minY())) << "the content's bottom edge";
        EXPECT_GT(height, int(wanted.height())) << "the menu bar above the content";
    }
    window.setDelegate(nullptr);
    app->setMainMenu(nullptr);
}

TEST_F(WindowFrameOnX, AWindowLargerThanTheScreenIsNotDrawnWholeAgainOnceFramed) {
    auto bar = std::make_shared<Menu>("Main");
    auto file = std::make_shared<Menu>("File");
    file->addItem("Close", "performClose:", "w");
    bar->addItem("File", {})->setSubmenu(file);
    app->setMainMenu(bar);
    const draw::Rect screen = Screen::mainScreen().frame();
    struct Case {
        const char* name;
        double width, height;
    };
    const Case cases[] = {
        {"wider than the screen", screen.width() + 40, 500},
        {"as wide as the screen", screen.width(), 500},
        {"taller than the screen", 700, screen.height() + 40},
        {"both", screen.width() + 200, screen.height() + 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_unique<Window>(draw::Rect(0, 0, c.width, c.height), WindowStyle::Standard);
        window->setTitle(std::string("Large window ") + c.name);
        window->setContentView(std::make_unique<View>(draw::Rect(0, 0, c.width, c.height)));
        kit::testing::DisplayLog log(*window);
        window->makeKeyAndOrderFront(nullptr);
        // The size it is shown at, kept inside the screen with the borders
        // the window manager will draw.
        const draw::Size shown = window->frame().size;
        // Framed, kept on screen, and the run loop's passes after it; each
        // whole pass with the size the window had when it was drawn.
        std::vector<draw::Size> whole;
        auto& loop = fnd::RunLoop::main();
        for (const double until = loop.now() + 1.5; loop.now() < until;) {
            app->runFor(0.02);
            const draw::Size now = window->frame().size;
            for (const auto& pass : log.take()) {
                if (pass.empty()) continue;
                draw::Rect box = pass.front();
                for (const draw::Rect& r : pass) box = draw::unionRect(box, r);
                if (box.minX() <= 0 && box.minY() <= 0 && box.maxX() >= now.width && box.maxY() >= now.height)
                    whole.push_back(now);
            }
        }
        const draw::Size framed = window->frame().size;
        EXPECT_LE(framed.width, screen.width()) << "kept on screen";
        EXPECT_EQ(framed, shown) << "made " << framed.width << " x " << framed.height << " once framed, from "
                                 << shown.width << " x " << shown.height;
        ASSERT_FALSE(whole.empty()) << "drawn as shown";
        EXPECT_EQ(whole.back(), shown) << "drawn whole at another size last";
        window->orderOut(nullptr);
        settle(0.2);
    }
    app->setMainMenu(nullptr);
}

}  // namespace
