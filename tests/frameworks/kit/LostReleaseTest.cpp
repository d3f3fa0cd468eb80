// A press the window system delivered whose release never reaches the
// program (another window took the pointer, the window went away, the
// program lost the focus): the tracking loop of the press ends as if
// released, and the window system's own release, should it still come,
// reaches nobody a second time.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/QtInputTesting.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using namespace kit::qtinput::testing;
using draw::Point;
using draw::Rect;

namespace {

// Takes the drags and the release of its press in a nested loop with no deadline.
class PressTrackingView : public View {
public:
    using View::View;
    std::vector<std::string> log;
    Point releasedAt;
    int mouseUps = 0;
    void mouseDown(const Event&) override {
        log.push_back("down");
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

TEST_F(LostRelease, ATrackingLoopEndsWhenTheWindowSystemSaysThePressIsOver) {
    struct Case {
        const char* what;
        std::function<void(Window&)> meanwhile;  // while the loop waits, after a drag to (90, 80)
        bool released;  // the window system delivers the release afterwards
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"a move that reports no button held",
         [](Window& w) { sendMouse(w, QtMouse::Move, QtButton::None, {120, 90}, 0); }, false, {"down", "drag", "up"}},
        {"a press of another button without the left one",
         [](Window& w) { sendMouse(w, QtMouse::Press, QtButton::Right, {120, 90}, 0); }, false,
         {"down", "drag", "up"}},
        {"the program loses the focus", [](Window& w) { kit::testing::deactivateFromWindowSystem(w); }, false,
         {"down", "drag", "up"}},
        {"the window is hidden", [](Window& w) { w.orderOut(nullptr); }, false, {"down", "drag", "up"}},
        // The button still held: the drag goes on and the release ends it.
        {"a move that reports the button held",
         [](Window& w) { sendSystemMouse(w, QtMouse::Move, QtButton::Left, {120, 90}); }, true,
         {"down", "drag", "drag", "up"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->log.clear();
        view->mouseUps = 0;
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
                if (!c.released) return false;
                sendSystemMouse(*window, QtMouse::Release, QtButton::Left, {120, 90});
                return true;
            default: return false;
            }
        });
        app->processEvents();
        app->setIdleHandler(nullptr);
        EXPECT_EQ(view->log, c.log);
        if (!c.released) {
            EXPECT_EQ(view->releasedAt, Point(40, 30)) << "released where the pointer was last seen";
        }
        if (!c.released) {
            // The window system's own release comes late: nobody hears it again.
            if (!window->isVisible()) window->makeKeyAndOrderFront();
            sendSystemMouse(*window, QtMouse::Release, QtButton::Left, {130, 95});
            sendMouse(*window, QtMouse::Release, QtButton::Right, {130, 95}, 0);
            app->processEvents();
        }
        EXPECT_EQ(view->mouseUps, 0);
        EXPECT_EQ(app->queuedEventCount(), 0u);
    }
}

}  // namespace
