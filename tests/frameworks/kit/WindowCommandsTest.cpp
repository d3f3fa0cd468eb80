// The window's menu commands reached through the responder chain: Close,
// Minimize, Zoom, and Undo / Redo of the window's undo manager with the
// action name in the item's title.

#include <functional>

#include "KitTestEnvironment.h"
#include "foundation/UndoManager.h"
#include "kit/Menu.h"
#include "kit/Screen.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using draw::Rect;

namespace {

// Drives one key window through its commands in three ways: performing menu items that name only
// an action, calling the window's methods directly, and validating probe items. The fixture's
// delegate counts close requests and answers with a settable flag, so a test can refuse a close
// and then allow it. Items live in a menu the fixture owns, and the undo test calls its update()
// before reading titles and enabled states.
class CountingDelegate : public WindowDelegate {
public:
    bool allowClose = true;
    int asked = 0;
    bool windowShouldClose(Window&) override {
        ++asked;
        return allowClose;
    }
};

struct WindowCommands : kittest::KitTest {
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 300, 200));
        window->setDelegate(&delegate);
        window->makeKeyAndOrderFront();
        menu = std::make_shared<Menu>("Window");
    }
    void TearDown() override {
        window.reset();
        KitTest::TearDown();
    }
    MenuItem* item(const char* title, const char* action) { return menu->addItem(title, Selector(action)); }
    // Declared before the window, which holds its address, so that it is destroyed after the
    // window.
    CountingDelegate delegate;
    std::unique_ptr<Window> window;
    std::shared_ptr<Menu> menu;
};

TEST_F(WindowCommands, TheWindowAnswersItsMenuCommands) {
    for (const char* action : {"performClose:", "performMiniaturize:", "performZoom:", "undo:", "redo:"}) {
        EXPECT_TRUE(window->respondsTo(Selector(action))) << action;
        EXPECT_EQ(app->targetForAction(Selector(action)), window.get()) << action;
    }
}

TEST_F(WindowCommands, CloseFromTheMenuAsksTheDelegate) {
    MenuItem* close = item("Close", "performClose:");
    delegate.allowClose = false;
    // A true result means the action found a target that took it, not that the window closed: here
    // the delegate refuses.
    ASSERT_TRUE(close->performAction());
    EXPECT_EQ(delegate.asked, 1);
    EXPECT_TRUE(window->isVisible());
    delegate.allowClose = true;
    ASSERT_TRUE(close->performAction());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowCommands, MinimizeHidesUntilOrderedFrontAgain) {
    MenuItem* minimize = item("Minimize", "performMiniaturize:");
    ASSERT_TRUE(Menu::validateItem(*minimize));
    ASSERT_TRUE(minimize->performAction());
    EXPECT_TRUE(window->isMiniaturized());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isKeyWindow());
    window->makeKeyAndOrderFront();
    EXPECT_FALSE(window->isMiniaturized());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(WindowCommands, ZoomFillsTheScreenAndGoesBack) {
    const Rect user = window->frame();
    window->performZoom(nullptr);
    EXPECT_TRUE(window->isZoomed());
    const Rect zoomed = window->frame();
    EXPECT_GT(zoomed.size.width, user.size.width);
    // One point of slack for the width.
    EXPECT_LE(zoomed.size.width, window->screen().visibleFrame().size.width + 1);
    window->performZoom(nullptr);
    EXPECT_FALSE(window->isZoomed());
    EXPECT_EQ(window->frame(), user);
}

TEST_F(WindowCommands, ItemsOfWindowsWithoutTheButtonAreDisabled) {
    // Titled alone, so the style lacks what the three commands need; the fixture's window passes
    // the same probes.
    Window panel(Rect(0, 0, 100, 100), WindowStyle::Titled);
    for (const char* action : {"performClose:", "performMiniaturize:", "performZoom:"}) {
        MenuItem probe("x", Selector(action));
        EXPECT_FALSE(panel.validateMenuItem(probe)) << action;
        EXPECT_TRUE(window->validateMenuItem(probe)) << action;
    }
    const Rect before = panel.frame();
    // Direct calls skip item validation, so the methods themselves must leave such a window alone.
    panel.performZoom(nullptr);
    panel.performMiniaturize(nullptr);
    EXPECT_EQ(panel.frame(), before);
    EXPECT_FALSE(panel.isMiniaturized());
}

TEST_F(WindowCommands, UndoAndRedoCarryTheActionName) {
    fnd::UndoManager* um = window->undoManager();
    ASSERT_TRUE(um);
    um->setGroupsByEvent(false);
    int value = 0;
    // Each call registers its own inverse. set(1) registers set(0); undoing runs set(0), which
    // registers set(1) again, and that becomes the redo. The registered block refers to set and
    // value by reference, so it may run only while this test's body is active.
    std::function<void(int)> set = [&](int v) {
        const int old = value;
        value = v;
        um->registerUndo(&value, [&set, old] { set(old); });
    };
    // With grouping by event off, this pair marks out the undo step, and the name is set while the
    // group is still open.
    um->beginUndoGrouping();
    set(1);
    um->setActionName("Move");
    um->endUndoGrouping();

    MenuItem* undo = item("Undo", "undo:");
    MenuItem* redo = item("Redo", "redo:");
    menu->update();
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->title(), "Undo Move");
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_EQ(redo->title(), "Redo");

    ASSERT_TRUE(undo->performAction());
    EXPECT_EQ(value, 0);
    // The names swap sides: with nothing left to undo, the title falls back to the plain "Undo".
    menu->update();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->title(), "Undo");
    EXPECT_TRUE(redo->isEnabled());
    EXPECT_EQ(redo->title(), "Redo Move");
    ASSERT_TRUE(redo->performAction());
    EXPECT_EQ(value, 1);
}

}  // namespace
