// Floating windows on a real X server under a window manager: a window of
// the floating level stays above a document window the user clicks, and a
// window of fixed width keeps it when the window manager is asked for
// another size. Runs through key_window_settles_on_x.sh (xcb platform,
// under openbox); under the offscreen platform, or without a window manager
// and xdotool, it is skipped.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "kit/Window.h"

using namespace kit;

namespace {

std::string shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    return out;
}

class FloatingWindowOnX : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!platform || std::string(platform) != "xcb" || !std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a real X server";
        if (shell("command -v xdotool").empty() || shell("command -v xprop").empty())
            GTEST_SKIP() << "needs xdotool and xprop";
        if (shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos)
            GTEST_SKIP() << "needs a window manager";
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    }
    // The window manager's client titled so (0 when there is none).
    static unsigned long windowTitled(const std::string& title) {
        const std::vector<unsigned long> clients = stacking();
        std::istringstream in(shell("xdotool search --name '^" + title + "$'"));
        std::string line;
        while (std::getline(in, line))
            if (unsigned long id = std::strtoul(line.c_str(), nullptr, 10); indexOf(clients, id) >= 0) return id;
        return 0;
    }
    // The window manager's clients, bottom first.
    static std::vector<unsigned long> stacking() {
        // "_NET_CLIENT_LIST_STACKING: window id # 0x400006, 0x600006"
        std::string list = shell("xprop -root -notype _NET_CLIENT_LIST_STACKING");
        std::vector<unsigned long> out;
        const std::size_t eq = list.find('#');
        if (eq == std::string::npos) return out;
        std::istringstream in(list.substr(eq + 1));
        std::string item;
        while (std::getline(in, item, ','))
            if (unsigned long id = std::strtoul(item.c_str(), nullptr, 16)) out.push_back(id);
        return out;
    }
    static long indexOf(const std::vector<unsigned long>& list, unsigned long id) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == id) return long(i);
        return -1;
    }
    // Runs the loop for half a second of its clock: the window manager answers meanwhile.
    void settle() {
        auto& loop = fnd::RunLoop::main();
        const double until = loop.now() + 0.5;
        while (loop.now() < until) app->runFor(0.05);
    }
};

TEST_F(FloatingWindowOnX, AFloatingWindowStaysAboveTheDocumentWindowTheUserClicks) {
    // Screen 1280 x 800; bottom-left origin. The document from y 300 to 700
    // (from the top), the panel over its left part.
    Window document(draw::Rect(100, 100, 600, 400), WindowStyle::Standard);
    document.setTitle("Floating test document");
    Window panel(draw::Rect(150, 250, 296, 200),
                 WindowStyle::Titled | WindowStyle::Closable | WindowStyle::Resizable | WindowStyle::UtilityWindow);
    panel.setTitle("Floating test panel");
    panel.setLevel(WindowLevel::Floating);
    document.makeKeyAndOrderFront(nullptr);
    settle();
    panel.orderFront(nullptr);
    settle();
    const unsigned long doc = windowTitled("Floating test document"), floating = windowTitled("Floating test panel");
    ASSERT_NE(doc, 0u);
    ASSERT_NE(floating, 0u);
    // A click on the document's part that the panel does not cover raises the document.
    shell("xdotool mousemove 600 650 click 1");
    settle();
    const std::vector<unsigned long> order = stacking();
    ASSERT_GE(indexOf(order, doc), 0);
    ASSERT_GE(indexOf(order, floating), 0);
    EXPECT_GT(indexOf(order, floating), indexOf(order, doc)) << "the panel is above the document";
    // The same after the document is made key by the program.
    document.makeKeyAndOrderFront(nullptr);
    settle();
    EXPECT_GT(indexOf(stacking(), floating), indexOf(stacking(), doc));
}

TEST_F(FloatingWindowOnX, AWindowOfFixedWidthKeepsItWhenTheWindowManagerResizesIt) {
    Window panel(draw::Rect(150, 250, 296, 300),
                 WindowStyle::Titled | WindowStyle::Closable | WindowStyle::Resizable | WindowStyle::UtilityWindow);
    panel.setTitle("Fixed width panel");
    panel.setLevel(WindowLevel::Floating);
    panel.setContentMinSize({296, 100});
    panel.setContentMaxSize({296, 0});
    panel.orderFront(nullptr);
    settle();
    const unsigned long id = windowTitled("Fixed width panel");
    ASSERT_NE(id, 0u);
    shell("xdotool windowsize " + std::to_string(id) + " 500 500");
    settle();
    const std::string geometry = shell("xdotool getwindowgeometry " + std::to_string(id));
    EXPECT_NE(geometry.find("Geometry: 296x"), std::string::npos)
        << geometry << shell("xprop -id " + std::to_string(id) + " WM_NORMAL_HINTS");
    EXPECT_EQ(panel.frame().size.width, 296);
    EXPECT_GT(panel.frame().size.height, 300) << "the height follows: " << geometry;

    // Without a maximum the window takes the size asked for.
    Window free(draw::Rect(500, 250, 296, 300), WindowStyle::Titled | WindowStyle::Resizable);
    free.setTitle("Free panel");
    free.setContentMinSize({200, 100});
    free.orderFront(nullptr);
    settle();
    const unsigned long other = windowTitled("Free panel");
    ASSERT_NE(other, 0u);
    shell("xdotool windowsize " + std::to_string(other) + " 500 500");
    settle();
    EXPECT_EQ(free.frame().size.width, 500);
}

}  // namespace
