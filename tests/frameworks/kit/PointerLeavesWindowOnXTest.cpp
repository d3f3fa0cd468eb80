// The pointer leaving a window on a real X server: the tracking areas it was
// in are told it exited, whether it went to the desktop or straight into
// another window of the program (which hears it enter). Runs through
// key_window_settles_on_x.sh (xcb platform, with and without a window
// manager); under the offscreen platform, or without xdotool, it is skipped.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "kit/Event.h"
#include "kit/Screen.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using draw::Point;
using draw::Rect;

namespace {

using kittest::shell;

// A view whose tracking area is its whole visible rectangle: it logs what it hears.
class Hovered : public View {
public:
    explicit Hovered(const Rect& frame) : View(frame) {
        TrackingArea area;
        area.options = TrackingAreaOptions::MouseEnteredAndExited | TrackingAreaOptions::InVisibleRect |
                       TrackingAreaOptions::ActiveAlways;
        addTrackingArea(area);
    }
    std::vector<std::string> log;
    void mouseEntered(const Event&) override { log.push_back("entered"); }
    void mouseExited(const Event&) override { log.push_back("exited"); }
};

class PointerLeavesWindowOnX : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        if (!kittest::onRealXServer()) GTEST_SKIP() << "needs a real X server";
        if (shell("command -v xdotool").empty()) GTEST_SKIP() << "needs xdotool";
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    }
    // Runs the loop for half a second of its clock: the server's events come meanwhile.
    void settle() {
        auto& loop = fnd::RunLoop::main();
        const double until = loop.now() + 0.5;
        while (loop.now() < until) app->runFor(0.05);
    }
    // Moves the real pointer to a point of a window (kit coordinates, bottom-left origin).
    void pointTo(Window& window, Point inWindow) {
        const Point p = window.convertPointToScreen(inWindow);
        const double screenHeight = window.screen().frame().size.height;
        shell("xdotool mousemove " + std::to_string(std::lround(p.x)) + " " +
              std::to_string(std::lround(screenHeight - p.y)));
        settle();
    }
    // Window with a hovered view over most of its content.
    static std::unique_ptr<Window> windowWithHovered(const Rect& frame, const char* title, Hovered*& hovered) {
        auto window = std::make_unique<Window>(frame, WindowStyle::Titled | WindowStyle::Closable);
        window->setTitle(title);
        hovered = static_cast<Hovered*>(window->contentView()->addSubview(
            std::make_unique<Hovered>(Rect(10, 10, frame.size.width - 20, frame.size.height - 20))));
        window->orderFront(nullptr);
        return window;
    }
};

TEST_F(PointerLeavesWindowOnX, TheAreaUnderThePointerHearsItLeaveForTheDesktop) {
    Hovered* hovered = nullptr;
    auto window = windowWithHovered(Rect(100, 300, 300, 200), "Pointer leaves for the desktop", hovered);
    window->makeKeyAndOrderFront(nullptr);
    settle();
    pointTo(*window, Point(150, 100));
    ASSERT_EQ(hovered->log, std::vector<std::string>{"entered"});
    // Straight out of the window over the area's edge: no move inside the
    // window outside the area comes before the pointer is gone.
    pointTo(*window, Point(600, 100));
    EXPECT_EQ(hovered->log, (std::vector<std::string>{"entered", "exited"}));
    // Back in: it is entered again.
    pointTo(*window, Point(150, 100));
    EXPECT_EQ(hovered->log, (std::vector<std::string>{"entered", "exited", "entered"}));
}

TEST_F(PointerLeavesWindowOnX, TheAreaHearsItLeaveStraightIntoAnotherWindow) {
    Hovered *first = nullptr, *second = nullptr;
    auto left = windowWithHovered(Rect(100, 300, 300, 200), "Pointer leaves on the left", first);
    auto right = windowWithHovered(Rect(700, 300, 300, 200), "Pointer arrives on the right", second);
    settle();
    pointTo(*left, Point(150, 100));
    ASSERT_EQ(first->log, std::vector<std::string>{"entered"});
    pointTo(*right, Point(150, 100));
    EXPECT_EQ(first->log, (std::vector<std::string>{"entered", "exited"}));
    EXPECT_EQ(second->log, std::vector<std::string>{"entered"});
}

}  // namespace
