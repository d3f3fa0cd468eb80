// A shown window on a real X server whose native window Qt makes anew: X
// reports the old native window destroyed, and that is not the window's own
// end (it is neither closed nor destroyed and shown again over and over).
// Such a window, framed again by the window manager, is still kept on screen
// with its borders. Runs through key_window_settles_on_x.sh (xcb platform,
// with and without openbox); under the offscreen platform it is skipped.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/Screen.h"
#include "kit/Window.h"

using namespace kit;

namespace {

using kittest::shell;

// The numbers of a window or root-window property ("NAME(CARDINAL) = 1, 2, 3, 4").
std::vector<long> cardinals(const std::string& command) {
    const std::string text = shell(command);
    std::vector<long> out;
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) return out;
    std::istringstream in(text.substr(eq + 1));
    std::string item;
    while (std::getline(in, item, ',')) out.push_back(std::strtol(item.c_str(), nullptr, 10));
    return out;
}

class NativeWindowOnX : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        if (!kittest::onRealXServer()) GTEST_SKIP() << "needs a real X server";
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

namespace {

// A window shown again after Qt made its native window anew is framed by
// the window manager once more; until it is, kit does not know its borders.
// Once framed, the whole frame lies inside the work area, as for a window
// that kept its first native window.
TEST_F(NativeWindowOnX, AWindowGivenANewNativeWindowIsKeptOnScreenWhenFramed) {
    if (shell("command -v xwininfo").empty() || shell("command -v xprop").empty())
        GTEST_SKIP() << "needs xwininfo and xprop";
    if (shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos)
        GTEST_SKIP() << "needs a window manager";
    const std::vector<long> area = cardinals("xprop -root _NET_WORKAREA");
    ASSERT_GE(area.size(), 4u);
    const draw::Rect visible = Screen::mainScreen().visibleFrame();
    for (const bool madeAnew : {false, true}) {
        SCOPED_TRACE(madeAnew ? "native window made anew" : "first native window");
        Window window(draw::Rect(200, 300, 400, 300), WindowStyle::Standard);
        window.setTitle(madeAnew ? "Framed again made anew" : "Framed again");
        window.makeKeyAndOrderFront(nullptr);
        settle();
        const unsigned long first = kit::testing::currentNativeWindowId(window);
        ASSERT_NE(first, 0u);
        if (madeAnew) {
            window.setLevel(WindowLevel::Floating);
            settle();
            ASSERT_NE(kit::testing::currentNativeWindowId(window), first) << "Qt made a new native window";
        }
        // Hidden, its borders are not known: its content is put down to the
        // bottom of the visible area, and the border below it goes past it
        // once the window manager frames it again.
        window.orderOut(nullptr);
        settle();
        window.setFrame(draw::Rect(200, visible.minY(), 400, 300), true);
        window.makeKeyAndOrderFront(nullptr);
        settle();
        settle();
        const unsigned long id = kit::testing::currentNativeWindowId(window);
        ASSERT_NE(id, 0u);
        const std::string geometry = shell("xwininfo -id " + std::to_string(id));
        auto number = [&geometry](const std::string& label) {
            const std::size_t at = geometry.find(label + ":");
            return at == std::string::npos ? -1L : std::strtol(geometry.c_str() + at + label.size() + 1, nullptr, 10);
        };
        const long top = number("Absolute upper-left Y"), height = number("Height");
        ASSERT_GT(height, 0) << geometry;
        const std::vector<long> extents = cardinals("xprop -id " + std::to_string(id) + " _NET_FRAME_EXTENTS");
        ASSERT_EQ(extents.size(), 4u) << "framed by the window manager";
        EXPECT_GT(extents[3], 0) << "a border below the content";
        EXPECT_TRUE(window.isVisible());
        EXPECT_LE(top + height + extents[3], area[1] + area[3]) << "the border below is on screen\n" << geometry;
        EXPECT_GE(top - extents[2], area[1]) << "the title bar is on screen\n" << geometry;
    }
}

}  // namespace
