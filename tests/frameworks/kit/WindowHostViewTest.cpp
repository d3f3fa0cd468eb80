// Views shown where only a Qt widget fits (a tool bar item): the tree draws
// and takes clicks in a window of its own inside the bar. An item the bar
// has no room for waits in its overflow, hidden, not drawn over the others.

#include <chrono>
#include <thread>

#include "KitTestEnvironment.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/QtInputTesting.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"
#include "kit/WindowHostView.h"

using namespace kit;

namespace {

struct Pressed : View {
    using View::View;
    int presses = 0;
    bool acceptsFirstMouse(const Event*) const override { return false; }
    void mouseDown(const Event&) override { ++presses; }
};

struct Items : ToolbarDelegate {
    std::vector<std::string> ids;
    std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) override { return ids; }
    std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar&) override { return ids; }
    std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar&, const std::string& id, bool) override {
        auto item = std::make_shared<ToolbarItem>(id);
        item->setLabel(id);
        if (id == "Hosted") {
            item->setView(std::make_unique<WindowHostView>(std::make_unique<Pressed>(draw::Rect{0, 0, 200, 40})));
            item->setMinSize({200, 40});
            item->setMaxSize({200, 40});
        }
        return item;
    }
};

struct WindowHostViewTest : kittest::KitTest {
    // The bar lays out again once it has shown or hidden its widgets.
    void settle() {
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            app->processEvents();
        }
    }
};

TEST_F(WindowHostViewTest, AHostedTreeInTheBarDrawsAndTakesClicksAndWaitsHiddenWhenThereIsNoRoom) {
    struct Case {
        double width;
        bool fits;
    };
    for (const Case c : {Case{700, true}, Case{260, false}}) {
        SCOPED_TRACE(c.width);
        Items items;
        items.ids = {"One", "Two", "Three", "Hosted"};
        auto window = std::make_unique<Window>(draw::Rect(100, 100, c.width, 300));
        window->makeKeyAndOrderFront();
        auto bar = std::make_shared<Toolbar>("Hosting");
        bar->setDelegate(&items);
        setWindowToolbar(*window, bar);
        app->processEvents();
        ToolbarItem* item = bar->itemWithIdentifier("Hosted");
        auto* host = item ? dynamic_cast<WindowHostView*>(item->view()) : nullptr;
        ASSERT_NE(host, nullptr);
        auto* pressed = dynamic_cast<Pressed*>(host->hostedView());
        ASSERT_NE(pressed, nullptr);
        ASSERT_NE(pressed->window(), nullptr);
        EXPECT_TRUE(pressed->window()->isVisible()) << "the hosted tree does not count as shown";
        EXPECT_EQ(kit::testing::nativeWidgetState(*host).visible, c.fits);
        EXPECT_EQ(bar->rectOfItemInContentView(*item).has_value(), c.fits);
        if (c.fits) {
            // A press on the widget reaches the view, at once: the hosted window is never key.
            using namespace qtinput::testing;
            sendMouse(*pressed->window(), QtMouse::Press, QtButton::Left, {20, 20}, 0);
            sendMouse(*pressed->window(), QtMouse::Release, QtButton::Left, {20, 20}, 0);
            app->processEvents();
            EXPECT_EQ(pressed->presses, 1);
            EXPECT_TRUE(window->isKeyWindow()) << "the bar's window lost the keys";
        }
        setWindowToolbar(*window, nullptr);
    }
}

// The overflow opened on a hosted item that has no room in the bar: a drag
// started on the item takes the pointer from the bar while it is still over
// the bar, and the overflow stays open for the drop; the pointer moved off
// the bar closes it.
TEST_F(WindowHostViewTest, AnOpenOverflowStaysOpenWhileThePointerIsOverTheBar) {
    struct Case {
        const char* what;
        bool overTheBar;
        bool staysOpen;
    };
    for (const Case c : {Case{"a drag starts on the item", true, true}, Case{"the pointer moves off the bar", false, false}}) {
        SCOPED_TRACE(c.what);
        Items items;
        items.ids = {"One", "Two", "Three", "Hosted"};
        auto window = std::make_unique<Window>(draw::Rect(100, 100, 260, 300));
        window->makeKeyAndOrderFront();
        auto bar = std::make_shared<Toolbar>("Hosting");
        bar->setDelegate(&items);
        setWindowToolbar(*window, bar);
        app->processEvents();
        ToolbarItem* item = bar->itemWithIdentifier("Hosted");
        auto* host = item ? dynamic_cast<WindowHostView*>(item->view()) : nullptr;
        ASSERT_NE(host, nullptr);
        ASSERT_FALSE(kit::testing::nativeWidgetState(*host).visible);
        ASSERT_TRUE(qtinput::testing::openToolbarOverflow(*window));
        ASSERT_TRUE(kit::testing::nativeWidgetState(*host).visible) << "the overflow shows the item";
        // Over the item's place in the opened bar, or well below the bar.
        qtinput::testing::toolbarToldPointerLeft(*window, c.overTheBar ? draw::Point{20, 70} : draw::Point{20, 280});
        EXPECT_EQ(kit::testing::nativeWidgetState(*host).visible, c.staysOpen);
        setWindowToolbar(*window, nullptr);
    }
}

}  // namespace

namespace {
// The Styles shelf: an item much taller than the bar's buttons.
struct TallItems : Items {
    std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar& bar, const std::string& id, bool insert) override {
        auto item = Items::toolbarItemForItemIdentifier(bar, id, insert);
        if (id == "Hosted") {
            item->setView(std::make_unique<WindowHostView>(std::make_unique<Pressed>(draw::Rect{0, 0, 200, 110})));
            item->setMinSize({200, 110});
            item->setMaxSize({200, 110});
        }
        return item;
    }
};
}  // namespace

// A tall item makes the bar tall only where it is shown: in the bar when
// there is room, in the opened overflow when there is not; waiting in the
// closed overflow it leaves the bar the height of its buttons.
TEST_F(WindowHostViewTest, ATallItemInTheOverflowLeavesTheBarItsButtonsHeight) {
    TallItems items;
    items.ids = {"One", "Two", "Three", "Hosted"};
    // Added to a bar with no room for it, as when the user adds it.
    auto window = std::make_unique<Window>(draw::Rect(100, 100, 260, 400));
    window->makeKeyAndOrderFront();
    auto bar = std::make_shared<Toolbar>("Hosting");
    bar->setDelegate(&items);
    setWindowToolbar(*window, bar);
    settle();
    auto* host = dynamic_cast<WindowHostView*>(bar->itemWithIdentifier("Hosted")->view());
    ASSERT_NE(host, nullptr);
    ASSERT_FALSE(kit::testing::nativeWidgetState(*host).visible);
    EXPECT_LT(qtinput::testing::toolbarHeight(*window), 80) << "added to the overflow, it makes the bar tall";

    window->setFrame({100, 100, 700, 400});
    settle();
    ASSERT_TRUE(kit::testing::nativeWidgetState(*host).visible);
    EXPECT_GE(qtinput::testing::toolbarHeight(*window), 110) << "room for the item: the bar holds it";

    window->setFrame({100, 100, 260, 400});
    settle();
    ASSERT_FALSE(kit::testing::nativeWidgetState(*host).visible);
    EXPECT_LT(qtinput::testing::toolbarHeight(*window), 80) << "the item in the closed overflow makes the bar tall";

    ASSERT_TRUE(qtinput::testing::openToolbarOverflow(*window));
    ASSERT_TRUE(kit::testing::nativeWidgetState(*host).visible);
    EXPECT_GE(kit::testing::nativeWidgetState(*host).geometry.height(), 110) << "the opened overflow cuts the item";

    qtinput::testing::toolbarToldPointerLeft(*window, {20, 380});
    settle();
    ASSERT_FALSE(qtinput::testing::toolbarOverflowIsOpen(*window));
    EXPECT_LT(qtinput::testing::toolbarHeight(*window), 80) << "closed again";

    window->setFrame({100, 100, 700, 400});
    settle();
    EXPECT_TRUE(kit::testing::nativeWidgetState(*host).visible);
    EXPECT_GE(qtinput::testing::toolbarHeight(*window), 110) << "widened: the item is back in the bar at its height";
    setWindowToolbar(*window, nullptr);
}

// A drag from an item in the open overflow keeps it open for the drop; once
// the drag is over with the pointer away from the bar, the overflow closes
// without the pointer having to come back and leave again.
TEST_F(WindowHostViewTest, TheOverflowClosesOnceADragFromItEndsAwayFromTheBar) {
    Items items;
    items.ids = {"One", "Two", "Three", "Hosted"};
    auto window = std::make_unique<Window>(draw::Rect(100, 100, 260, 300));
    window->makeKeyAndOrderFront();
    auto bar = std::make_shared<Toolbar>("Hosting");
    bar->setDelegate(&items);
    setWindowToolbar(*window, bar);
    app->processEvents();
    ASSERT_TRUE(qtinput::testing::openToolbarOverflow(*window));
    // The drag starts over the item: the bar is told the pointer left.
    qtinput::testing::toolbarToldPointerLeft(*window, {20, 70});
    ASSERT_TRUE(qtinput::testing::toolbarOverflowIsOpen(*window));
    // The drop lands on the canvas, well below the bar; nothing more tells the bar.
    qtinput::testing::movePointerAsADragDoes(*window, {20, 280});
    for (int i = 0; i < 50 && qtinput::testing::toolbarOverflowIsOpen(*window); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        app->processEvents();
    }
    EXPECT_FALSE(qtinput::testing::toolbarOverflowIsOpen(*window));
    setWindowToolbar(*window, nullptr);
}
