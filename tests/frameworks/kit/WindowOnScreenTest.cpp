// Every titled window opens wholly inside its screen's visible area, on
// screens of several sizes and at several scale factors: windows placed past
// an edge come inside, windows larger than the area are made smaller (never
// below their minimum, unless the area itself is smaller), and a window that
// fits stays where it was put. Each screen runs in a process of its own (Qt
// reads its screens and QT_SCALE_FACTOR once); the check reads both kit's
// frame and the place Qt gave the window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/Screen.h"
#include "kit/Window.h"
#include "support/ChildProcess.h"

using namespace kit;
using draw::Rect;
using draw::Size;

namespace {

std::string describe(const Rect& r) {
    return "(" + std::to_string(int(r.origin.x)) + ", " + std::to_string(int(r.origin.y)) + ", " +
           std::to_string(int(r.size.width)) + " x " + std::to_string(int(r.size.height)) + ")";
}

bool inside(const Rect& r, const Rect& area) {
    constexpr double slack = 1;  // rounding to whole pixels at a fractional scale
    return r.minX() >= area.minX() - slack && r.maxX() <= area.maxX() + slack && r.minY() >= area.minY() - slack &&
           r.maxY() <= area.maxY() + slack;
}

class WindowOnScreenTest : public kittest::KitTest {};

TEST_F(WindowOnScreenTest, EveryKindOfWindowOpensInsideTheVisibleArea) {
    const struct {
        int width, height;
        const char* scale;
    } screens[] = {{800, 600, "1"}, {1600, 1000, "1"}, {1600, 1000, "2"}, {1366, 768, "1.5"}, {1280, 720, "2"}};
    if (!std::getenv(testsupport::ChildProcessVariable)) {
        for (const auto& s : screens) {
            SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " at " + s.scale);
            const std::string config = (std::filesystem::temp_directory_path() /
                                        ("zd-onscreen-" + std::to_string(::getpid()) + ".json"))
                                           .string();
            auto variables = testsupport::offscreenScreenVariables(config, s.width, s.height, s.scale);
            variables.push_back("ZD_EXPECTED_SCREEN=" + std::to_string(s.width) + "x" + std::to_string(s.height) +
                                "@" + s.scale);
            testsupport::inChildProcess(variables);
            std::filesystem::remove(config);
        }
        return;
    }
    // In the child: the screen is the one asked for, in points.
    const std::string expected = std::getenv("ZD_EXPECTED_SCREEN") ? std::getenv("ZD_EXPECTED_SCREEN") : "";
    const int pw = std::stoi(expected), ph = std::stoi(expected.substr(expected.find('x') + 1));
    const double scale = std::stod(expected.substr(expected.find('@') + 1));
    const Rect v = Screen::mainScreenVisibleFrame();
    ASSERT_NEAR(v.size.width, pw / scale, 1) << "Qt did not take the screen " << expected;
    ASSERT_NEAR(v.size.height, ph / scale, 1);
    SCOPED_TRACE("visible area " + describe(v));

    constexpr unsigned Panel = WindowStyle::Titled | WindowStyle::Closable | WindowStyle::UtilityWindow;
    const struct Kind {
        const char* name;
        unsigned style;
        Rect frame;
        Size minimum;
        bool placedWhileShown;  // a frame restored after the window was shown
    } kinds[] = {
        {"a document window whose minimum may be wider than the screen", WindowStyle::Standard,
         Rect(v.minX() + 20, v.maxY() - 720, 900, 700), Size(865, 300), false},
        {"a panel whose bottom is below the screen", Panel, Rect(v.midX() - 280, v.minY() - 20, 560, 380), Size(), false},
        {"a window past the right edge", WindowStyle::Standard, Rect(v.maxX() - 100, v.midY() - 150, 400, 300), Size(),
         false},
        {"a window past the left edge", WindowStyle::Standard, Rect(v.minX() - 200, v.midY() - 150, 400, 300), Size(),
         false},
        {"a window above the top", WindowStyle::Standard, Rect(v.midX() - 200, v.maxY() - 100, 400, 300), Size(),
         false},
        {"a window larger than the screen", WindowStyle::Standard,
         Rect(v.minX() - 50, v.minY() - 50, v.size.width + 400, v.size.height + 400), Size(200, 150), false},
        {"a frame restored past the right edge while shown", WindowStyle::Standard,
         Rect(v.maxX() - 50, v.minY() + 10, 400, 300), Size(), true},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        Window w(k.placedWhileShown ? Rect(v.minX() + 10, v.minY() + 10, 300, 200) : k.frame, k.style);
        if (k.minimum.width > 0) w.setMinSize(k.minimum);
        w.orderFront();
        if (k.placedWhileShown) w.setFrame(k.frame, false);
        kit::testing::processNativeEvents();
        const Rect f = w.frame();
        EXPECT_TRUE(inside(f, v)) << "frame " << describe(f);
        const Rect shown = kit::testing::nativeContentFrame(w);
        EXPECT_TRUE(inside(shown, v)) << "as Qt shows it " << describe(shown);
        EXPECT_NEAR(shown.size.width, f.size.width, 1);
        // Smaller only as far as the area asks, and never below the minimum
        // where the area has room for it.
        // Where the minimum does not fit, the window takes the whole area
        // (less the window manager's borders).
        constexpr double borders = 12;
        EXPECT_GE(f.size.width, k.minimum.width < v.size.width ? k.minimum.width : v.size.width - borders);
        EXPECT_GE(f.size.height, k.minimum.height < v.size.height ? k.minimum.height : v.size.height - borders);
        if (k.frame.size.width <= v.size.width) {
            EXPECT_NEAR(f.size.width, k.frame.size.width, 1) << "it fitted";
        }
        w.orderOut();
    }
    // A window that fits stays where it was put.
    const Rect fits(v.minX() + 10, v.minY() + 10, 300, 200);
    Window w(fits, WindowStyle::Standard);
    w.orderFront();
    EXPECT_EQ(w.frame(), fits);
    w.orderOut();
}

}  // namespace
