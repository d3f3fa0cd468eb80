// A shown window on a real X server whose native window Qt makes anew: X
// reports the old native window destroyed, and that is not the window's own
// end (it is neither closed nor destroyed and shown again over and over).
// Runs through key_window_settles_on_x.sh (xcb platform); under the offscreen
// platform it is skipped.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "KitTestEnvironment.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/Window.h"

using namespace kit;

namespace {

class NativeWindowOnX : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!platform || std::string(platform) != "xcb" || !std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a real X server";
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    }
    // Runs the loop for half a second of its clock: X's notices arrive meanwhile.
    void settle() {
        auto& loop = fnd::RunLoop::main();
        const double until = loop.now() + 0.5;
        while (loop.now() < until) app->runFor(0.05);
    }
};

TEST_F(NativeWindowOnX, AWindowGivenANewNativeWindowStaysOpenOnIt) {
    Window window(draw::Rect(100, 100, 400, 300), WindowStyle::Standard);
    window.setTitle("Native window made anew");
    window.makeKeyAndOrderFront(nullptr);
    settle();
    const unsigned long first = kit::testing::currentNativeWindowId(window);
    ASSERT_NE(first, 0u);
    // Staying on top or not is a new native window on X: Qt makes it anew
    // as it shows the window again.
    window.setLevel(WindowLevel::Floating);
    settle();
    const unsigned long remade = kit::testing::currentNativeWindowId(window);
    ASSERT_NE(remade, 0u);
    ASSERT_NE(remade, first) << "Qt made a new native window";
    EXPECT_TRUE(window.isVisible()) << "the old native window's end closed the window";
    // The window keeps the native window it has: none is destroyed and made anew again.
    EXPECT_EQ(kit::testing::currentNativeWindowId(window), remade);
    settle();
    EXPECT_EQ(kit::testing::currentNativeWindowId(window), remade);
    EXPECT_TRUE(window.isVisible());
    // And back at the normal level.
    window.setLevel(WindowLevel::Normal);
    settle();
    settle();
    EXPECT_TRUE(window.isVisible());
    const unsigned long back = kit::testing::currentNativeWindowId(window);
    settle();
    EXPECT_EQ(kit::testing::currentNativeWindowId(window), back);
}

}  // namespace
