// The tool bar's Tool popover through Qt's input: after a press in its list
// picked a style and closed it (the press dragged on and released), the
// popover opened again closes on Escape and the keys after it reach the canvas.

#include <memory>

#include <unistd.h>

#include "ControlTestSupport.h"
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
