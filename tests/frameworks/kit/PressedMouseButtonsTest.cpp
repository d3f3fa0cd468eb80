// The mouse buttons the application reports as held: those the desktop's
// window system last reported pressed and not yet released.

#include <memory>

#include "KitTestEnvironment.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/QtInputTesting.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using namespace kit::qtinput::testing;

namespace {

class PressedMouseButtons : public kittest::KitTest {
protected:
    void TearDown() override {
        // Leftover events are dropped while their window still exists.
        Application::shared().discardEventsMatchingMask(EventMasks::Any);
        window.reset();
        kittest::KitTest::TearDown();
    }
    std::unique_ptr<Window> window;
};

TEST_F(PressedMouseButtons, FollowTheButtonsTheDesktopHolds) {
    window = std::make_unique<Window>(draw::Rect(100, 100, 300, 200));
    window->makeKeyAndOrderFront();
    Application& app = Application::shared();
    app.processEvents();
    // The steps build on each other, so they must start with nothing held.
    ASSERT_EQ(app.pressedMouseButtons(), 0u);
    struct Step {
        QtMouse kind;
        QtButton button;
        // The expected mask after the step: left is 1, right 2, middle 4.
        unsigned held;
    };
    // Pressing right while left is held gives 1 + 2 = 3, and releasing left leaves 2. Middle then
    // makes 6, and the last two releases give 4 and 0. A move names no button and must leave the
    // mask alone.
    const Step steps[] = {
        {QtMouse::Press, QtButton::Left, 1},   {QtMouse::Move, QtButton::None, 1},
        {QtMouse::Press, QtButton::Right, 3},  {QtMouse::Release, QtButton::Left, 2},
        {QtMouse::Press, QtButton::Middle, 6}, {QtMouse::Release, QtButton::Right, 4},
        {QtMouse::Release, QtButton::Middle, 0},
    };
    int i = 0;
    for (const Step& s : steps) {
        // Each step lands 10 points further right, from 50 to 110, still inside the window.
        sendSystemMouse(*window, s.kind, s.button, {50 + 10.0 * i, 50});
        app.processEvents();
        EXPECT_EQ(app.pressedMouseButtons(), s.held) << "step " << i;
        ++i;
    }
}

}  // namespace
