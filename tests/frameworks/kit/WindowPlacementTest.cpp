// Window placement on the offscreen platform: a titled window's title bar
// and menu bar stay below the top of the screen's visible area, and leaving
// full screen puts the window back exactly where it was.

#include <memory>

#include "KitTestEnvironment.h"
#include "kit/Menu.h"
#include "kit/QtBridge.h"
#include "kit/QtInputTesting.h"
#include "kit/Screen.h"
#include "kit/TextField.h"
#include "kit/Window.h"

using namespace kit;
using draw::Rect;
namespace qt = kit::qtinput::testing;

namespace {

class WindowPlacement : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // Titled windows carry the menu bar above their content.
        auto bar = std::make_shared<Menu>("Main");
        auto file = std::make_shared<Menu>("File");
        file->addItem("Close", "performClose:", "w");
        bar->addItem("File", {})->setSubmenu(file);
        app->setMainMenu(bar);
        visible = Screen::mainScreenVisibleFrame();
    }
    void TearDown() override {
        app->setMainMenu(nullptr);
        KitTest::TearDown();
    }
    void settle() {
        qtbridge::processQtEvents();
        app->processEvents();
    }
    Rect visible;
};

TEST_F(WindowPlacement, ATitledWindowsTitleBarStaysBelowTheTopOfTheScreen) {
    struct Case {
        const char* name;
        double topAboveScreenTop;  // the content's top edge, from the visible area's top
        bool moves;
    };
    const Case cases[] = {
        {"content top at the screen top", 0, true},
        {"content top far above the screen", 250, true},
        {"a little room, less than the chrome", -5, true},
        {"well below the top", -150, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect asked(60, visible.maxY() + c.topAboveScreenTop - 200, 300, 200);
        Window w(asked, WindowStyle::Standard);
        w.makeKeyAndOrderFront(nullptr);
        settle();
        const double chrome = qtbridge::chromeHeightAbove(w.nativeWindow());
        ASSERT_GT(chrome, 0) << "the menu bar is above the content";
        EXPECT_LE(w.frame().maxY() + chrome, visible.maxY() + 0.5);
        EXPECT_EQ(w.frame().size, asked.size);
        EXPECT_EQ(w.frame().origin.x, asked.origin.x);
        if (c.moves) { EXPECT_DOUBLE_EQ(w.frame().maxY() + chrome, visible.maxY()) << "moved down only as far as needed"; }
        else EXPECT_EQ(w.frame(), asked);

        // Moved up while on screen: the same holds.
        w.setFrameOrigin({60, visible.maxY() + 100});
        EXPECT_LE(w.frame().maxY() + chrome, visible.maxY() + 0.5);
        w.orderOut(nullptr);
    }
}

TEST_F(WindowPlacement, AWindowTallerThanTheScreenIsMadeShorterSoItsBottomShows) {
    Window w(Rect(40, visible.origin.y, 300, 200), WindowStyle::Standard);
    w.setMinSize({100, 120});
    w.makeKeyAndOrderFront(nullptr);
    settle();
    const double chrome = qtbridge::chromeHeightAbove(w.nativeWindow());
    const double room = visible.size.height - chrome - qtbridge::chromeHeightBelow(w.nativeWindow());
    w.setFrame(Rect(40, visible.origin.y - 300, 300, visible.size.height + 300), false);
    EXPECT_DOUBLE_EQ(w.frame().size.height, room);
    EXPECT_GE(w.frame().origin.y, visible.origin.y - 0.5) << "the bottom edge is on the screen";
    EXPECT_LE(w.frame().maxY() + chrome, visible.maxY() + 0.5);
    EXPECT_EQ(w.frame().size.width, 300);
    // A window that fits keeps its size.
    w.setFrame(Rect(40, visible.origin.y + 10, 300, room - 20), false);
    EXPECT_DOUBLE_EQ(w.frame().size.height, room - 20);
    w.orderOut(nullptr);
}

TEST_F(WindowPlacement, AWindowWiderThanTheScreenIsMadeNarrowerNeverBelowItsMinimum) {
    // As a document window at a large scale factor: wider than the visible area.
    const double W = visible.size.width;
    struct Case {
        const char* name;
        double width, minimumWidth, expected;
    };
    // As wide as the visible area less the window manager's borders (the
    // offscreen platform draws two points a side); where the minimum does
    // not fit either, the minimum gives way to the screen.
    const Case cases[] = {
        {"a little wider", W + 130, 200, W},
        {"twice as wide", 2 * W, 200, W},
        {"fits", W - 100, 200, W - 100},
        {"a minimum that does not fit", W + 200, W + 100, W},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w(Rect(visible.origin.x + 30, visible.origin.y + 40, c.width, 200), WindowStyle::Standard);
        w.setMinSize({c.minimumWidth, 100});
        w.makeKeyAndOrderFront(nullptr);
        settle();
        if (c.expected == W) { EXPECT_NEAR(w.frame().size.width, c.expected, 4); }
        else EXPECT_DOUBLE_EQ(w.frame().size.width, c.expected);
        if (c.expected == W) {
            // Its left edge where the visible area starts (the window manager's
            // border, known once the window is framed, may still add a little).
            EXPECT_NEAR(w.frame().minX(), visible.minX(), 4);
        }
        w.orderOut(nullptr);
    }
}

TEST_F(WindowPlacement, AWindowBelowTheScreensBottomIsMovedUpUntilItsBottomShows) {
    // As the console was placed: its bottom edge (its entry field) under the screen.
    Window w(Rect(visible.origin.x + 50, visible.origin.y - 60, 400, 300), WindowStyle::Standard);
    w.makeKeyAndOrderFront(nullptr);
    settle();
    const double below = qtbridge::chromeHeightBelow(w.nativeWindow());
    // The window manager's border is known only once the window is framed.
    EXPECT_GE(w.frame().minY() - below, visible.minY() - 4);
    EXPECT_EQ(w.frame().size, draw::Size(400, 300)) << "a window that fits keeps its size";
    // Moved there later by the program: the same holds.
    w.setFrameOrigin({visible.origin.x + 50, visible.origin.y - 100});
    EXPECT_GE(w.frame().minY() - qtbridge::chromeHeightBelow(w.nativeWindow()), visible.minY() - 0.5);
    w.orderOut(nullptr);
}

TEST_F(WindowPlacement, LeavingFullScreenRestoresTheExactFrame) {
    enum Way { Kit, Desktop };
    struct Case {
        const char* name;
        Way in, out;
        Rect frame;
    };
    const Case cases[] = {
        {"kit in and out", Kit, Kit, Rect(73, 41, 417, 263)},
        {"desktop in and out", Desktop, Desktop, Rect(121, 87, 333, 211)},
        {"kit in, desktop out", Kit, Desktop, Rect(10, 15, 500, 300)},
        {"desktop in, kit out", Desktop, Kit, Rect(211, 5, 257, 199)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w(c.frame, WindowStyle::Standard);
        w.makeKeyAndOrderFront(nullptr);
        settle();
        ASSERT_EQ(w.frame(), c.frame);
        if (c.in == Kit) w.toggleFullScreen(nullptr);
        else qt::setFullScreenByDesktop(w, true);
        settle();
        ASSERT_TRUE(w.isFullScreen());
        EXPECT_NE(w.frame(), c.frame);
        if (c.out == Kit) w.toggleFullScreen(nullptr);
        else qt::setFullScreenByDesktop(w, false);
        settle();
        EXPECT_FALSE(w.isFullScreen());
        EXPECT_EQ(w.frame(), c.frame);
        w.orderOut(nullptr);
    }
}

}  // namespace

namespace {

TEST_F(WindowPlacement, AMaximumWidthKeepsTheWindowNarrowWhileItsHeightChanges) {
    Window w(Rect(40, visible.origin.y + 20, 296, 300), WindowStyle::Titled | WindowStyle::Resizable);
    w.setContentMinSize({296, 100});
    w.setContentMaxSize({296, 0});
    w.orderFront(nullptr);
    settle();
    struct Case {
        double width, height, expectedWidth, expectedHeight;
    } cases[] = {
        {500, 250, 296, 250},  // wider: the width stays
        {200, 400, 296, 400},  // narrower than the minimum
        {296, 50, 296, 100},   // lower than the minimum
    };
    for (const auto& c : cases) {
        w.setFrame(Rect(40, visible.origin.y + 20, c.width, c.height), false);
        EXPECT_EQ(w.frame().size.width, c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(w.frame().size.height, c.expectedHeight) << c.width << " x " << c.height;
    }
    EXPECT_EQ(w.contentMaxSize().width, 296);
    EXPECT_EQ(w.contentMaxSize().height, 0);
    w.orderOut(nullptr);
}

// A native control is placed from the window's top. When the window changes
// height while its content view keeps the frame its owner gave it (a pane
// sized to its controls, set back while the window held a passing size),
// the control still follows the window's top.
struct PlacementRecordingField : TextField {
    using TextField::TextField;
    int placedY = -1;
    void nativeWidgetPlaced(int x, int y, int width, int height) override {
        TextField::nativeWidgetPlaced(x, y, width, height);
        placedY = y;
    }
};

TEST_F(WindowPlacement, NativeControlsFollowTheWindowsTopWhenOnlyItsHeightChanged) {
    Window w(Rect(200, 100, 400, 300), WindowStyle::Titled | WindowStyle::Closable);
    auto* field = w.contentView()->addSubview(std::make_unique<PlacementRecordingField>(Rect(20, 250, 100, 20), "x"));
    w.makeKeyAndOrderFront(nullptr);
    settle();
    ASSERT_NE(field->nativeWidget(), nullptr);
    EXPECT_EQ(field->placedY, 30);  // 300 - (250 + 20)
    // A passing taller size, the content view set back to its own size meanwhile.
    w.setFrame(Rect(200, 100, 400, 500));
    w.contentView()->setFrameSize(draw::Size(400, 300));
    w.setFrame(Rect(200, 100, 400, 300));
    settle();
    EXPECT_EQ(w.contentView()->frame(), Rect(0, 0, 400, 300));
    EXPECT_EQ(field->placedY, 30) << "placed for the window's height now";
    w.orderOut(nullptr);
}

}  // namespace
