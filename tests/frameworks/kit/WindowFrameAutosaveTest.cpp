// Window frames kept by name in the user defaults: saved once the window is
// shown and on every move and resize after, read back by a later window of the
// name, one window per name, unusable stored values ignored, a read-back frame
// never below the window's usable size nor off screen.
#include "KitTestEnvironment.h"
#include "foundation/UserDefaults.h"
#include "kit/ColorPanel.h"
#include "kit/Screen.h"
#include "kit/Window.h"

using namespace kit;

namespace {

// Points the window class at a defaults store owned by the fixture, so tests can plant and inspect
// entries directly. The store is set for the whole class of windows, so it is detached in
// TearDown, before the member is destroyed.
class WindowFrameAutosaveTest : public kittest::KitTest {
protected:
    void SetUp() override {
        kittest::KitTest::SetUp();
        Window::setFrameAutosaveDefaults(&defaults);
    }
    void TearDown() override {
        Window::setFrameAutosaveDefaults(nullptr);
        kittest::KitTest::TearDown();
    }
    fnd::UserDefaults defaults{""};
};

TEST_F(WindowFrameAutosaveTest, FramesAreSavedAndReadBackByName) {
    draw::Rect moved;
    {
        Window a({100, 100, 300, 200});
        a.orderFront();
        ASSERT_TRUE(a.setFrameAutosaveName("Palette"));
        EXPECT_EQ(a.frameAutosaveName(), "Palette");
        EXPECT_TRUE(defaults.objectForKey("ZWindow Frame Palette").isString()) << "a shown window is saved at once";
        Window b({0, 0, 100, 100});
        EXPECT_FALSE(b.setFrameAutosaveName("Palette")) << "one window per name";
        EXPECT_EQ(b.frameAutosaveName(), "");
        a.setFrame({150, 120, 320, 240});
        moved = a.frame();
    }
    Window c({0, 0, 50, 50});
    ASSERT_TRUE(c.setFrameAutosaveName("Palette")) << "free again once the first window is gone";
    EXPECT_EQ(c.frame(), moved);
    c.setFrameAutosaveName("");
    c.setFrame({10, 10, 60, 60});
    Window d({0, 0, 50, 50});
    EXPECT_TRUE(d.setFrameUsingName("Palette"));
    EXPECT_EQ(d.frame(), moved) << "an empty name stops saving";
}

TEST_F(WindowFrameAutosaveTest, UnusableStoredFramesAreIgnored) {
    Window w({100, 100, 200, 100});
    const draw::Rect before = w.frame();
    // Too few numbers, a third number of zero or below, words, a fifth number and a nan: each is
    // refused and the frame stays.
    for (const char* stored : {"", "1 2 3", "1 2 0 5", "1 2 -3 5", "a b c d", "1 2 3 4 5", "nan 1 2 3"}) {
        defaults.setString("ZWindow Frame Bad", stored);
        EXPECT_FALSE(w.setFrameUsingName("Bad")) << '"' << stored << '"';
        EXPECT_EQ(w.frame(), before) << stored;
    }
    // A value that is not a string is refused too.
    defaults.setObject("ZWindow Frame Bad", fnd::Value(3));
    EXPECT_FALSE(w.setFrameUsingName("Bad"));
    Window::removeFrameUsingName("Bad");
    EXPECT_TRUE(defaults.objectForKey("ZWindow Frame Bad").isNull());
}

constexpr unsigned PanelStyle = WindowStyle::Titled | WindowStyle::Closable | WindowStyle::UtilityWindow;

bool inside(const draw::Rect& outer, const draw::Rect& r) {
    return r.minX() >= outer.minX() && r.minY() >= outer.minY() && r.maxX() <= outer.maxX() &&
           r.maxY() <= outer.maxY();
}

// A panel named while still unlaid-out, then laid out and shown, as a panel
// made on first use is: every later session gets it back at its shown size.
TEST_F(WindowFrameAutosaveTest, APanelNamedBeforeItIsShownComesBackAtItsShownSizeInEverySession) {
    for (int session = 0; session < 3; ++session) {
        Window panel({200, 220, 40, 140}, PanelStyle);
        ASSERT_TRUE(panel.setFrameAutosaveName("Fonts"));
        if (session == 0) {
            EXPECT_TRUE(defaults.objectForKey("ZWindow Frame Fonts").isNull()) << "a frame never shown is not kept";
        }
        panel.setContentSize({340, 310});  // its layout
        panel.orderFront();
        panel.makeKeyWindow();
        EXPECT_EQ(panel.frame().size, draw::Size(340, 310)) << "session " << session;
        if (Screen::canPositionWindows()) {
            EXPECT_TRUE(inside(Screen::mainScreenVisibleFrame(), panel.frame())) << "session " << session;
        }
        panel.close();
    }
    Window later({0, 0, 340, 310}, PanelStyle);
    ASSERT_TRUE(later.setFrameUsingName("Fonts"));
    EXPECT_EQ(later.frame().size, draw::Size(340, 310));
}

// Stored frames too small for the window or off the screen, as a damaged or
// older settings file holds them.
TEST_F(WindowFrameAutosaveTest, ReadBackFramesKeepTheWindowsUsableSizeAndLieOnScreen) {
    if (!Screen::canPositionWindows()) GTEST_SKIP() << "this desktop places windows itself";
    const draw::Rect v = Screen::mainScreenVisibleFrame();
    char below[64], right[64], huge[64];
    std::snprintf(below, sizeof below, "200 %g 1 1", v.minY() - 30);
    std::snprintf(right, sizeof right, "%g 100 300 200", v.maxX() - 20);
    std::snprintf(huge, sizeof huge, "10 10 %g %g", v.size.width * 0.5, v.size.height * 3);
    struct Case {
        std::string stored;
        unsigned style;
        draw::Size size;  // the size it comes back at
    } cases[] = {
        {"200 19 1 1", PanelStyle, {340, 310}},
        {below, PanelStyle, {340, 310}},
        {"200 220 40 140", PanelStyle, {340, 310}},
        {right, PanelStyle, {340, 310}},
        {"200 220 40 140", WindowStyle::Standard, {250, 180}},
        {right, WindowStyle::Standard, {300, 200}},
        {below, WindowStyle::Standard, {250, 180}},
    };
    for (const Case& c : cases) {
        defaults.setString("ZWindow Frame Kept", c.stored);
        Window w({300, 300, 340, 310}, c.style);
        w.setMinSize({250, 180});
        if (c.style == PanelStyle) w.setMinSize({0, 0});
        ASSERT_TRUE(w.setFrameUsingName("Kept")) << c.stored;
        EXPECT_EQ(w.frame().size, c.size) << c.stored;
        EXPECT_TRUE(inside(v, w.frame())) << c.stored << " came back at " << w.frame().origin.x << " "
                                          << w.frame().origin.y;
    }
    // Taller than the screen: its title bar still shows.
    defaults.setString("ZWindow Frame Kept", huge);
    Window tall({0, 0, 100, 100});
    ASSERT_TRUE(tall.setFrameUsingName("Kept"));
    EXPECT_LE(tall.frame().maxY(), v.maxY());
    EXPECT_GE(tall.frame().maxY(), v.minY());
}

}  // namespace
