// Window frames kept by name in the user defaults: saved on every move and
// resize, read back by a later window of the name, one window per name,
// unusable stored values ignored.
#include "KitTestEnvironment.h"
#include "foundation/UserDefaults.h"
#include "kit/ColorPanel.h"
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
        // The inner scope ends this window's life, which frees the name but leaves its last frame
        // stored.
        Window a({100, 100, 300, 200});
        ASSERT_TRUE(a.setFrameAutosaveName("Palette"));
        EXPECT_EQ(a.frameAutosaveName(), "Palette");
        EXPECT_TRUE(defaults.objectForKey("ZWindow Frame Palette").isString()) << "saved at once";
        Window b({0, 0, 100, 100});
        EXPECT_FALSE(b.setFrameAutosaveName("Palette")) << "one window per name";
        EXPECT_EQ(b.frameAutosaveName(), "");
        a.setFrame({150, 120, 320, 240});
        moved = a.frame();
    }
    Window c({0, 0, 50, 50});
    // Taking the name also applies the stored frame, replacing the 50 by 50 one.
    ASSERT_TRUE(c.setFrameAutosaveName("Palette")) << "free again once the first window is gone";
    EXPECT_EQ(c.frame(), moved);
    // Giving up the name must come before the resize: d then still finds the earlier frame, not 60
    // by 60.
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

}  // namespace
