// The tool bar's Tool popover through Qt's input: a press on the Tool
// button opens the list at once, and the same press dragged down into it
// and released on a style picks that style; after a press in its list
// picked a style and closed it, the popover opened again closes on Escape
// and the keys after it reach the canvas.

#include <deque>
#include <functional>
#include <memory>

#include <unistd.h>

#include "ControlTestSupport.h"
#include "DravelShapes/ShapedGraphic.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "foundation/NotificationCenter.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "gadgets.subproj/ZDToolInspectorViewController.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/Popover.h"
#include "kit/QtInputTesting.h"
#include "kit/TableView.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"

using namespace controltest;
namespace qt = kit::qtinput::testing;

namespace {

class ToolInspectorPopoverRealLoop : public ControlTest {};

// The Tool button pressed as the desktop delivers it, then the press's moves
// and release from a script, one step each time a tracking loop has
// nothing to do (the press itself is handled inside such a loop).
class ToolButtonPress : public ToolInspectorPopoverRealLoop {
protected:
    void SetUp() override {
        ToolInspectorPopoverRealLoop::SetUp();
        wc = open(1);
        win = wc->window();
        win->makeKeyAndOrderFront();
        display();
        app->processEvents();
        ZDModeController* modes = wc->modeController();
        modes->switchToTool(modes->toolWithLabel("Shape"), true);
        tool = dynamic_cast<ZDGraphicTool*>(modes->currentTool());
        ASSERT_NE(tool, nullptr);
        // One favourite of its own, told apart by a line wider than the
        // current style's (the tool is the process's one: an earlier test
        // may have picked another).
        stored = fnd::UserDefaults::standardUserDefaults().objectForKey(tool->prototypesDefaultsKey());
        before = tool->prototype()->strokeStyle()->lineWidth();
        width = before + 5;
        auto wide = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 30});
        auto* solid = dynamic_cast<SolidGraphic*>(wide.get());
        solid->setStrokeStyle(solid->strokeStyle()->styleWithLineWidth(width), nullptr);
        tool->addPrototypeFromGraphic(*wide, 1);
        ASSERT_DOUBLE_EQ(tool->prototype()->strokeStyle()->lineWidth(), before);
        kit::Toolbar* bar = kit::windowToolbar(*win);
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->itemWithIdentifier("Tool"), nullptr);
        ASSERT_TRUE(findTheButton());
        watch = fnd::NotificationCenter::defaultCenter().addObserver(
            kit::PopoverDidShowNotification, nullptr,
            [this](const fnd::Notification& n) { shown = static_cast<kit::Popover*>(const_cast<void*>(n.object)); });
        app->setIdleHandler([this] {
            if (steps.empty()) return false;
            auto step = std::move(steps.front());
            steps.pop_front();
            step();
            return true;
        });
    }
    void TearDown() override {
        app->setIdleHandler(nullptr);
        auto& defaults = fnd::UserDefaults::standardUserDefaults();
        if (tool && stored.isNull()) defaults.removeObjectForKey(tool->prototypesDefaultsKey());
        else if (tool) defaults.setObject(tool->prototypesDefaultsKey(), stored);
        ToolInspectorPopoverRealLoop::TearDown();
    }
    // Where the bar shows the Tool button now (it lays its items out anew
    // as their pictures change), in the window's coordinates.
    bool findTheButton() {
        kit::Toolbar* bar = kit::windowToolbar(*win);
        auto place = bar->rectOfItemInContentView(*bar->itemWithIdentifier("Tool"));
        if (place) pressAt = win->contentView()->convertPointToView(place->center(), nullptr);
        return bool(place);
    }
    ZDToolInspectorViewController* inspector() const {
        return shown ? dynamic_cast<ZDToolInspectorViewController*>(shown->contentViewController()) : nullptr;
    }
    // The centre of the favourite's row, in the document window's coordinates.
    draw::Point overTheFavourite() const {
        ZDToolInspectorViewController* c = inspector();
        if (!c || !c->protoTable() || !shown->popoverWindow()) return pressAt;
        kit::TableView* list = c->protoTable();
        for (long r = 0; r < list->numberOfRows(); ++r)
            if (auto g = c->graphicOfRow(r); g && r > 1 && g->strokeStyle()->lineWidth() == width) {
                const draw::Point inList = list->convertPointToView(list->rectOfRow(r).center(), nullptr);
                return win->convertPointFromScreen(shown->popoverWindow()->convertPointToScreen(inList));
            }
        return pressAt;
    }
    void move(draw::Point p) { qt::sendSystemMouse(*win, qt::QtMouse::Move, qt::QtButton::Left, p); }
    void release(draw::Point p) { qt::sendSystemMouse(*win, qt::QtMouse::Release, qt::QtButton::Left, p); }
    // Presses the button and runs what follows until the queue is empty.
    void press() {
        ASSERT_TRUE(findTheButton());
        qt::sendSystemMouse(*win, qt::QtMouse::Press, qt::QtButton::Left, pressAt);
        app->processEvents();
        for (int i = 0; i < 5; ++i) {
            kit::testing::processNativeEvents();
            app->processEvents();
        }
    }

    DravelWindowController* wc = nullptr;
    kit::Window* win = nullptr;
    ZDGraphicTool* tool = nullptr;
    fnd::Value stored;
    double before = 0, width = 0;  // the current style's line, the favourite's
    draw::Point pressAt;
    kit::Popover* shown = nullptr;
    fnd::ObserverToken watch;
    std::deque<std::function<void()>> steps;
};

TEST_F(ToolButtonPress, DraggedDownIntoTheListAndReleasedOnAStyleItPicksItAndCloses) {
    // Base coordinates grow upwards: down is a smaller y.
    long selectedOver = -1, favouriteRow = -2;
    steps = {
        [&] { move({pressAt.x, pressAt.y - 4}); },
        [&] { move({pressAt.x, pressAt.y - 11}); },  // into the list
        [&] { move(overTheFavourite()); },
        [&] {
            // Over the favourite, before the release: its row shows selected.
            kit::TableView* list = inspector() ? inspector()->protoTable() : nullptr;
            if (!list) return;
            selectedOver = list->selectedRow();
            const draw::Point at = list->convertPointFromView(
                shown->popoverWindow()->convertPointFromScreen(win->convertPointToScreen(overTheFavourite())), nullptr);
            favouriteRow = list->rowAtPoint(at);
        },
        [&] { release(overTheFavourite()); },
    };
    press();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(selectedOver, favouriteRow);
    EXPECT_FALSE(shown->isShown());
    ASSERT_NE(inspector(), nullptr);
    EXPECT_FALSE(inspector()->isTracking());
    EXPECT_DOUBLE_EQ(tool->prototype()->strokeStyle()->lineWidth(), width);
}

TEST_F(ToolButtonPress, AClickOrAShortDragLeavesTheListOpenForClicking) {
    for (double down : {0.0, 10.0}) {
        SCOPED_TRACE(down);
        shown = nullptr;
        steps = {
            [&, down] { move({pressAt.x, pressAt.y - down}); },
            [&, down] { release({pressAt.x, pressAt.y - down}); },
        };
        press();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(steps.empty());
        EXPECT_TRUE(shown->isShown());
        EXPECT_FALSE(inspector()->isTracking());
        EXPECT_DOUBLE_EQ(tool->prototype()->strokeStyle()->lineWidth(), before);
        // Then a click on the favourite's row picks it.
        if (down > 0) {
            const draw::Point at = overTheFavourite();
            qt::sendSystemMouse(*win, qt::QtMouse::Press, qt::QtButton::Left, at);
            qt::sendSystemMouse(*win, qt::QtMouse::Release, qt::QtButton::Left, at);
            app->processEvents();
            EXPECT_FALSE(shown->isShown());
            EXPECT_DOUBLE_EQ(tool->prototype()->strokeStyle()->lineWidth(), width);
        } else {
            wc->closePopover();
            app->processEvents();
        }
    }
}

TEST_F(ToolButtonPress, EscapeWhileThePressIsInTheListClosesItAndTheReleasePicksNothing) {
    steps = {
        [&] { move({pressAt.x, pressAt.y - 20}); },
        [&] { move(overTheFavourite()); },
        [&] {
            if (shown && shown->popoverWindow()) qt::sendKey(*shown->popoverWindow(), qt::QtKey::Escape, true, 0);
        },
        // The pop-up's window goes meanwhile; the press goes on over where it was.
        [&] { kit::testing::processNativeEvents(); },
        [&] { move({pressAt.x, pressAt.y - 150}); },
        [&] { release({pressAt.x, pressAt.y - 150}); },
    };
    press();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(shown->isShown());
    EXPECT_DOUBLE_EQ(tool->prototype()->strokeStyle()->lineWidth(), before);
}

TEST_F(ToolInspectorPopoverRealLoop, AfterAPickByDragTheReopenedPopoverClosesOnEscapeAndKeysReachTheCanvas) {
    DravelWindowController* wc = open(1);
    kit::Window* win = wc->window();
    win->makeKeyAndOrderFront();
    display();
    app->processEvents();
    ZDModeController* modes = wc->modeController();
    modes->switchToTool(modes->toolWithLabel("Shape"), true);
    kit::Toolbar* bar = kit::windowToolbar(*win);
    ASSERT_NE(bar, nullptr);
    kit::ToolbarItem* item = bar->itemWithIdentifier("Tool");
    ASSERT_NE(item, nullptr);
    kit::View* button = item->view();
    ASSERT_NE(button, nullptr);

    kit::Popover* shown = nullptr;
    fnd::ObserverToken watch = fnd::NotificationCenter::defaultCenter().addObserver(
        kit::PopoverDidShowNotification, nullptr,
        [&](const fnd::Notification& n) { shown = static_cast<kit::Popover*>(const_cast<void*>(n.object)); });

    // Open it and pick a style with a press that drags down and is released.
    ASSERT_TRUE(qt::clickNativeWidget(*button));
    app->processEvents();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->isShown());
    auto* inspector = dynamic_cast<ZDToolInspectorViewController*>(shown->contentViewController());
    ASSERT_NE(inspector, nullptr);
    kit::TableView* list = inspector->protoTable();
    ASSERT_NE(list, nullptr);
    long row = -1;
    for (long r = 0; r < list->numberOfRows() && row < 0; ++r)
        if (inspector->graphicOfRow(r) && !list->isRowSelected(r)) row = r;
    ASSERT_GE(row, 0);
    kit::Window* first = shown->popoverWindow();
    const draw::Point at = list->convertPointToView(list->rectOfRow(row).center(), nullptr);
    // The press picks the row and closes the popover; the drag and the
    // release after it were sent to the pop-up, which is closed by then.
    qt::sendMouse(*first, qt::QtMouse::Press, qt::QtButton::Left, at, 0);
    first = nullptr;  // it goes once the press is handled
    app->processEvents();
    ASSERT_FALSE(shown->isShown());
    for (int i = 0; i < 5; ++i) {
        kit::testing::processNativeEvents();
        app->processEvents();
    }

    // Open it again; Escape comes from the desktop a moment later.
    shown = nullptr;
    bool escapeSent = false, closedByEscape = false;
    qt::callAfterRealDelay(0.3, [&] {
        if (shown && shown->popoverWindow()) qt::sendKey(*shown->popoverWindow(), qt::QtKey::Escape, true, 0);
        if (shown && shown->popoverWindow()) qt::sendKey(*shown->popoverWindow(), qt::QtKey::Escape, false, 0);
        escapeSent = true;
    });
    // Looked at a while after the Escape, from Qt's loop, wherever it runs
    // then: a loop still waiting for a release is let go with one.
    // The click's handling is over long before this; a loop still waiting
    // for a release there (it would hold back every key) is let go with one.
    bool clickHandled = false, stuck = false;
    qt::callAfterRealDelay(1.0, [&] {
        closedByEscape = shown && !shown->isShown();
        if (!clickHandled) {
            stuck = true;
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, {1, 1}, nullptr));
        }
    });
    // Whatever the mouse does next is not that long-released press going on:
    // a drag well below where it was must not carry it into the new list.
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, {at.x, at.y - 60}, win));
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, {at.x, at.y - 60}, win));
    clock->advance(0.5);  // the new press comes after them
    ASSERT_TRUE(qt::clickNativeWidget(*button));
    clickHandled = true;
    ASSERT_NE(shown, nullptr);
    auto* reopened = dynamic_cast<ZDToolInspectorViewController*>(shown->contentViewController());
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(reopened->isTracking());
    for (int i = 0; i < 200 && !escapeSent; ++i) {
        kit::testing::processNativeEvents();
        app->processEvents();
        usleep(10000);
    }
    for (int i = 0; i < 100; ++i) {
        kit::testing::processNativeEvents();
        app->processEvents();
        usleep(10000);
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(stuck);
    EXPECT_TRUE(closedByEscape);
    EXPECT_FALSE(shown->isShown());

    // A key typed now reaches the canvas: V chooses the selection tool.
    ASSERT_EQ(modes->currentTool()->label(), "Shape");
    qt::sendKey(*win, qt::QtKey::Character, true, 0, "v", 'v');
    qt::sendKey(*win, qt::QtKey::Character, false, 0, "v", 'v');
    app->processEvents();
    EXPECT_EQ(modes->currentTool()->label(), "Selection");
    (void)watch;
}

}  // namespace
