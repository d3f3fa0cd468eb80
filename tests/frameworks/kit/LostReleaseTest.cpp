// A press the window system delivered whose release never reaches the
// program: the window of the press went away under it, or (on a real X
// server) a pop-up menu took the pointer and the release went to it. The
// tracking loop waiting for that release ends as if released where the
// pointer was last seen, and the window system's own release, should it
// still come, reaches nobody a second time. What Qt's events or the focus
// say about the buttons changes nothing, and neither does a window going
// away while no loop waits for a release. The X cases run through
// key_window_settles_on_x.sh (xcb platform); elsewhere they are skipped.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/QtInputTesting.h"
#include "kit/Screen.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using namespace kit::qtinput::testing;
using draw::Point;
using draw::Rect;

namespace {

// Takes the drags and the release of its press in a nested loop with no
// deadline, or (tracks off) leaves the release to ordinary delivery.
class PressTrackingView : public View {
public:
    using View::View;
    bool tracks = true;
    std::vector<std::string> log;
    Point releasedAt;
    int mouseUps = 0;
    void mouseDown(const Event&) override {
        log.push_back("down");
        if (!tracks) return;
        Application& app = Application::shared();
        for (;;) {
            auto e = app.nextEventMatchingMask(EventMasks::LeftMouseUp | EventMasks::LeftMouseDragged, std::nullopt,
                                               fnd::EventTrackingRunLoopMode, true);
            if (!e) {
                log.push_back("none");  // nothing could end the wait
                return;
            }
            if (e->type == EventType::LeftMouseUp) {
                releasedAt = convertPointFromView(e->locationInWindow, nullptr);
                log.push_back("up");
                return;
            }
            log.push_back("drag");
        }
    }
    void mouseUp(const Event&) override { ++mouseUps; }
};

class LostRelease : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
        view = window->contentView()->addSubview(std::make_unique<PressTrackingView>(Rect(50, 50, 200, 100)));
        window->makeKeyAndOrderFront();
        app->processEvents();
    }
    void TearDown() override {
        app->discardEventsMatchingMask(EventMasks::Any);
        window.reset();
        KitTest::TearDown();
    }
    std::unique_ptr<Window> window;
    PressTrackingView* view = nullptr;
};

TEST_F(LostRelease, ATrackingLoopEndsWhenThePressWindowGoesAwayAndOnlyThen) {
    struct Case {
        const char* what;
        bool tracks;
        std::function<void(Window&)> meanwhile;  // after a drag to (90, 80)
        bool hidden;  // the window is hidden meanwhile: the release reaches it only once shown again
        std::vector<std::string> log;
        int mouseUps;  // the releases ordinary delivery hands to the view
    };
    const Case cases[] = {
        {"the window is hidden under the press", true, [](Window& w) { w.orderOut(nullptr); }, true,
         {"down", "drag", "up"}, 0},
        // Nothing made up from anything else: the window system's release ends the loop.
        {"a move that reports no button held", true,
         [](Window& w) { sendMouse(w, QtMouse::Move, QtButton::None, {90, 80}, 0); }, false,
         {"down", "drag", "up"}, 0},
        {"the program loses the focus", true, [](Window& w) { kit::testing::deactivateFromWindowSystem(w); }, false,
         {"down", "drag", "up"}, 0},
        // No loop waits for the release: it goes to the view as ever.
        {"the window is hidden while no loop waits", false, [](Window& w) { w.orderOut(nullptr); }, true, {"down"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->tracks = c.tracks;
        view->log.clear();
        view->mouseUps = 0;
        view->releasedAt = {};
        window->makeKeyAndOrderFront();
        kit::testing::activateFromWindowSystem(*window);
        app->processEvents();
        sendSystemMouse(*window, QtMouse::Press, QtButton::Left, {60, 60});
        int step = 0;
        app->setIdleHandler([&] {
            switch (++step) {
            case 1: sendSystemMouse(*window, QtMouse::Move, QtButton::Left, {90, 80}); return true;
            case 2: c.meanwhile(*window); return true;
            case 3:
                if (c.hidden) return false;
                sendSystemMouse(*window, QtMouse::Release, QtButton::Left, {90, 80});
                return true;
            default: return false;
            }
        });
        app->processEvents();
        app->setIdleHandler(nullptr);
        EXPECT_EQ(view->log, c.log);
        if (c.tracks) {
            EXPECT_EQ(view->releasedAt, Point(40, 30));
        }
        if (c.hidden) {
            // The window system's own release comes late.
            window->makeKeyAndOrderFront();
            app->processEvents();
            sendSystemMouse(*window, QtMouse::Release, QtButton::Left, {130, 95});
            app->processEvents();
        }
        EXPECT_EQ(view->mouseUps, c.mouseUps);
        // The next click is the window system's own, press and release.
        view->tracks = true;
        view->log.clear();
        sendSystemMouse(*window, QtMouse::Press, QtButton::Left, {70, 70});
        app->setIdleHandler([&, sent = false]() mutable {
            if (sent) return false;
            sent = true;
            sendSystemMouse(*window, QtMouse::Release, QtButton::Left, {70, 70});
            return true;
        });
        app->processEvents();
        app->setIdleHandler(nullptr);
        EXPECT_EQ(view->log, (std::vector<std::string>{"down", "up"}));
        EXPECT_EQ(view->releasedAt, Point(20, 20));
        EXPECT_EQ(app->queuedEventCount(), 0u);
    }
}

using kittest::shell;

class LostReleaseOnX : public LostRelease {
protected:
    void SetUp() override {
        LostRelease::SetUp();
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!platform || std::string(platform) != "xcb" || !std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a real X server";
        if (shell("command -v xdotool").empty()) GTEST_SKIP() << "needs xdotool";
#if defined(__SANITIZE_ADDRESS__)
        // Under the address sanitizer's slow allocations the press xdotool
        // sends through a window manager never reaches the view here (it
        // does without one, and in the plain build with one).
        if (shell("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos)
            GTEST_SKIP() << "not run under a window manager in the sanitizer build";
#endif
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        window->makeKeyAndOrderFront();
        // Shown (a slow build takes a while), then where a window manager
        // framed and put it: the press goes where the view stays.
        const std::string visible = "xdotool search --onlyvisible --pid " + std::to_string(::getpid()) + " 2>/dev/null";
        for (int i = 0; i < 100 && shell(visible).empty(); ++i) settle(0.1);
        settle(0.3);
        std::string last;
        for (int same = 0, i = 0; same < 3 && i < 50; ++i) {
            const std::string now = onScreen({20, 20});
            same = now == last ? same + 1 : 0;
            last = now;
            settle(0.2);
        }
    }
    void settle(double seconds) {
        auto& loop = fnd::RunLoop::main();
        const double until = loop.now() + seconds;
        while (loop.now() < until) app->runFor(0.05);
    }
    // A point of the view as xdotool takes it: screen pixels from the top left.
    std::string onScreen(Point p) {
        const Point s = window->convertPointToScreen(view->convertPointToView(p, nullptr));
        const double top = window->screen().frame().maxY();
        return std::to_string(int(s.x)) + " " + std::to_string(int(top - s.y));
    }
    // The same point from the top left of the window's content, as the X
    // server has it wherever a window manager put the window.
    std::string inWindow(Point p) {
        const Point s = window->convertPointToScreen(view->convertPointToView(p, nullptr));
        const draw::Rect c = window->contentRect();
        return std::to_string(int(s.x - c.minX())) + " " + std::to_string(int(c.maxY() - s.y));
    }
};

// A pop-up menu opened while the press is dragged takes the pointer: the
// release goes to the menu, Escape closes it. The X server says the button
// is up, and the loop ends, well before the rescue that stands for the
// user's next click.
TEST_F(LostReleaseOnX, APressWhoseReleaseAPopUpMenuTookEndsOnceTheButtonIsUp) {
    Menu menu;
    menu.addItem("Nothing", "");
    auto& loop = fnd::RunLoop::main();
    const double began = loop.now();
    bool poppedUp = false, rescued = false;
    auto watch = loop.scheduleTimer(
        0.05, true,
        [&](fnd::Timer&) {
            if (view->log.size() < 2 || view->log.back() != "drag") return;
            if (!poppedUp) {
                poppedUp = true;
                Menu::popUpContextMenu(menu, Event::mouse(EventType::RightMouseDown, {300, 250}, window.get()),
                                       nullptr);
                return;
            }
            if (loop.now() - began < 8 || rescued) return;
            rescued = true;
            app->postEvent(Event::mouse(EventType::LeftMouseUp, {10, 10}, window.get()));
        },
        fnd::CommonModes);
    const std::string ours = shell("xdotool search --onlyvisible --pid " + std::to_string(::getpid()) + " 2>/dev/null | tail -n 1");
    ASSERT_FALSE(ours.empty()) << "the window did not show";
    shell("xdotool mousemove --sync --window " + ours.substr(0, ours.find('\n')) + " " + inWindow({20, 20}));
    settle(0.3);
    shell("xdotool mousedown 1 sleep 0.3 mousemove_relative 10 10 sleep 1 mouseup 1 sleep 0.5 key Escape "
          ">/dev/null 2>&1 &");
    while (loop.now() - began < 12 && (view->log.empty() || view->log.back() != "up")) app->runFor(0.05);
    const double ended = loop.now() - began;
    settle(0.3);
    watch->invalidate();
    EXPECT_TRUE(poppedUp);
    EXPECT_FALSE(rescued) << "the loop waited for a release that never came";
    EXPECT_LT(ended, 5.0);
    ASSERT_FALSE(view->log.empty());
    EXPECT_EQ(view->log.back(), "up");
    EXPECT_EQ(view->mouseUps, 0);
}

}  // namespace
