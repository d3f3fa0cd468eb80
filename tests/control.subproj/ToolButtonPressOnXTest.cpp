// The tool bar's Tool button on a real X server, driven by xdotool as a user
// drives it: the press opens the list of the tool's styles at once, and the
// same press dragged down into the list and released on a style picks it and
// closes the list (Qt's pop-up takes the pointer meanwhile); pressed, dragged
// in, then Escape, the list closes and the release picks nothing. Runs
// through key_window_settles_on_x.sh (xcb platform, with and without
// openbox); elsewhere, or without xdotool, it is skipped.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ControlTestSupport.h"
#include "DravelShapes/ShapedGraphic.h"
#include "foundation/NotificationCenter.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDToolInspectorViewController.h"
#include "kit/Popover.h"
#include "kit/QtInputTesting.h"
#include "kit/Screen.h"
#include "kit/TableView.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"

using namespace controltest;
namespace qt = kit::qtinput::testing;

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

class ToolButtonPressOnX : public RealLoopControlTest {
protected:
    void SetUp() override {
        RealLoopControlTest::SetUp();
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!platform || std::string(platform) != "xcb" || !std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a real X server";
        if (shell("command -v xdotool").empty()) GTEST_SKIP() << "needs xdotool";
        wc = open(1);
        win = wc->window();
        win->makeKeyAndOrderFront();
        settle(1.0);
        ZDModeController* modes = wc->modeController();
        modes->switchToTool(modes->toolWithLabel("Shape"), true);
        tool = dynamic_cast<ZDGraphicTool*>(modes->currentTool());
        ASSERT_NE(tool, nullptr);
        // A favourite of its own, told apart by a line wider than the current style's.
        before = tool->prototype()->strokeStyle()->lineWidth();
        width = before + 5;
        auto wide = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 30});
        auto* solid = dynamic_cast<SolidGraphic*>(wide.get());
        solid->setStrokeStyle(solid->strokeStyle()->styleWithLineWidth(width), nullptr);
        tool->addPrototypeFromGraphic(*wide, 1);
        settle(0.5);
        watch = fnd::NotificationCenter::defaultCenter().addObserver(
            kit::PopoverDidShowNotification, nullptr,
            [this](const fnd::Notification& n) { shown = static_cast<kit::Popover*>(const_cast<void*>(n.object)); });
    }
    void settle(double seconds) {
        auto& loop = fnd::RunLoop::main();
        const double until = loop.now() + seconds;
        while (loop.now() < until) app->runFor(0.05);
    }
    // A point of the screen as X has it (top-left origin) from kit's (bottom-left).
    std::string onX(draw::Point screen) const {
        const double height = win->screen().frame().size.height;
        return std::to_string(int(screen.x)) + " " + std::to_string(int(height - screen.y));
    }
    std::string theButton() const {
        kit::Toolbar* bar = kit::windowToolbar(*win);
        auto place = bar ? bar->rectOfItemInContentView(*bar->itemWithIdentifier("Tool")) : std::nullopt;
        if (!place) return {};
        return onX(win->convertPointToScreen(win->contentView()->convertPointToView(place->center(), nullptr)));
    }
    std::string belowTheButton(double by) const {
        kit::Toolbar* bar = kit::windowToolbar(*win);
        auto place = bar->rectOfItemInContentView(*bar->itemWithIdentifier("Tool"));
        draw::Point p = win->contentView()->convertPointToView(place->center(), nullptr);
        p.y -= by;
        return onX(win->convertPointToScreen(p));
    }
    // The favourite's row on the screen, once the list shows.
    std::string theFavourite() const {
        auto* c = shown ? dynamic_cast<ZDToolInspectorViewController*>(shown->contentViewController()) : nullptr;
        kit::TableView* list = c ? c->protoTable() : nullptr;
        if (!list || !list->window()) return {};
        for (long r = 2; r < list->numberOfRows(); ++r)
            if (auto g = c->graphicOfRow(r); g && g->strokeStyle()->lineWidth() == width)
                return onX(list->window()->convertPointToScreen(
                    list->convertPointToView(list->rectOfRow(r).center(), nullptr)));
        return {};
    }
    void xdotool(const std::string& args) { shell("xdotool " + args + " >/dev/null 2>&1"); }

    DravelWindowController* wc = nullptr;
    kit::Window* win = nullptr;
    ZDGraphicTool* tool = nullptr;
    double before = 0, width = 0;
    kit::Popover* shown = nullptr;
    fnd::ObserverToken watch;
};

TEST_F(ToolButtonPressOnX, APressDraggedIntoTheListPicksTheStyleReleasedOnAndEscapeCancels) {
    const std::string button = theButton();
    ASSERT_FALSE(button.empty());
    // Each step runs from Qt's loop, also inside the press's tracking loops.
    std::string favourite;
    qt::callAfterRealDelay(0.0, [&] { xdotool("mousemove " + button + " mousedown 1"); });
    qt::callAfterRealDelay(0.6, [&] { xdotool("mousemove " + belowTheButton(4)); });
    qt::callAfterRealDelay(0.8, [&] { xdotool("mousemove " + belowTheButton(30)); });
    qt::callAfterRealDelay(1.2, [&] {
        favourite = theFavourite();
        if (!favourite.empty()) xdotool("mousemove " + favourite);
    });
    qt::callAfterRealDelay(1.6, [&] { xdotool("mouseup 1"); });
    settle(2.6);
    ASSERT_NE(shown, nullptr) << "the press opened no list";
    EXPECT_FALSE(favourite.empty());
    EXPECT_FALSE(shown->isShown());
    EXPECT_DOUBLE_EQ(tool->prototype()->strokeStyle()->lineWidth(), width);

    // Back to the first style, then Escape in the middle of the press.
    tool->setCurrentPrototype(*tool->favorites().back());
    settle(0.5);
    const double current = tool->prototype()->strokeStyle()->lineWidth();
    ASSERT_NE(current, width);
    shown = nullptr;
    favourite.clear();
    const std::string again = theButton();
    qt::callAfterRealDelay(0.0, [&] { xdotool("mousemove " + again + " mousedown 1"); });
    qt::callAfterRealDelay(0.6, [&] { xdotool("mousemove " + belowTheButton(30)); });
    qt::callAfterRealDelay(1.0, [&] {
        favourite = theFavourite();
        if (!favourite.empty()) xdotool("mousemove " + favourite);
    });
    qt::callAfterRealDelay(1.4, [&] { xdotool("key Escape"); });
    qt::callAfterRealDelay(1.8, [&] { xdotool("mousemove " + belowTheButton(200)); });
    qt::callAfterRealDelay(2.0, [&] { xdotool("mouseup 1"); });
    settle(3.0);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(favourite.empty());
    EXPECT_FALSE(shown->isShown());
    EXPECT_DOUBLE_EQ(tool->prototype()->strokeStyle()->lineWidth(), current);
    // The press is over: the next one opens the list again.
    shown = nullptr;
    const std::string third = theButton();
    qt::callAfterRealDelay(0.0, [&] { xdotool("mousemove " + third + " click 1"); });
    settle(1.0);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isShown());
    wc->closePopover();
    settle(0.3);
}

}  // namespace
