// A double click on a stencil's cell, delivered through the application's
// event queue on the real loop as a pointer delivers it (down, up, down with
// a click count of two, up), opens the cell's metadata popover in each host
// of the browser and leaves it open.
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "StencilTestSupport.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "kit/Event.h"
#include "kit/Popover.h"
#include "kit/QtInputTesting.h"
#include "kit/Window.h"
#include "stencils/ZDFloatingStencilWindowController.h"
#include "stencils/ZDIAllStencils.h"
#include "stencils/ZDStencilDetailController.h"
#include "kit/Screen.h"
#include "stencils/ZDStencilDetailView.h"
#include "stencils/ZDStencilGridRowView.h"
#include "stencils/ZDStencilLibrary.h"
#include "stencils/ZDStencilMetadataPopover.h"
#include "stencils/ZDStencilNavigationController.h"
#include "support/RealLoopSteps.h"

using namespace stenciltest;

namespace {

// The floating stencil windows, made as the application has them made.
ZDFloatingStencilWindows stencilWindows;

// Each test builds a list of steps first and hands it to runRealLoopSteps at the end, so nothing
// in a step happens while the list is being filled. An ASSERT in a step returns from that step's
// lambda only, not from the test body.
class StencilMetadataRealLoop : public StencilTest {
protected:
    void SetUp() override {
        StencilTest::SetUp();
        // Set after the base SetUp, so this clock is the one in place when the test body starts.
        // The alarm that follows ends a process whose loop hangs: SIGALRM arrives after 30 seconds
        // unless TearDown cancels it with alarm(0).
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(30);
        fs::create_directories(root / "Stencils");
        // Two shapes, because the second test clicks the cell at index 1 as well as the one at
        // index 0.
        writeStencil(root / "Stencils" / "Arrows.dvstencil", {{"Arrows", {{"Left"}, {"Right"}}}});
        ZDStencilLibrary::setStencilFolders({(root / "Stencils").string()});
    }
    void TearDown() override {
        // The metadata popover and the inspector registry are shared objects that outlive a test,
        // so what a test left open in them is closed here, before the stencil folders are reset
        // and the base class tears down.
        ZDStencilMetadataPopover::sharedMetadataPopover().close();
        ZDInspectorRegistry::inspectorRegistryForMainWindow()->removeAllFloatingWindows();
        ZDStencilLibrary::setStencilFolders({});
        ::alarm(0);
        StencilTest::TearDown();
    }

    // Functions rather than pointers, because the answers change while the loop runs: the popover
    // host's window is asked for only after show() has opened the popover.
    struct Host {
        const char* name;
        std::function<void()> show;
        std::function<kit::Window*()> window;
        std::function<ZDIAllStencils*()> browser;
    };

    // The first cell of the first grid row, in the window's coordinates.
    static bool firstCell(ZDIAllStencils& b, draw::Point& at) {
        ZDStencilDetailView* view = b.detailView();
        if (!view) return false;
        // The cell's frame is relative to its row, so row.y is added to reach the view's
        // coordinates; the 30 points put the position inside the cell instead of on its corner.
        // Rows of other kinds are skipped. With no view or no grid row the result is false and the
        // point is left untouched.
        for (const auto& row : view->controller().rows())
            if (row.kind == ZDStencilDetailController::Row::Grid) {
                const draw::Rect cell = ZDStencilGridRowView::frameOfCell(0);
                at = view->convertPointToView({cell.origin.x + 30, row.y + 30}, nullptr);
                return true;
            }
        return false;
    }

    // Appends three steps for one host: show and select, click, check. The steps keep a reference
    // to the host, so the Host passed in must live until the loop has run them; a temporary would
    // not do.
    void doubleClickIn(Host& host, std::vector<testsupport::RealLoopSteps::Step>& steps) {
        steps.push_back([&] {
            // Closes the popover the host before left open, so that it cannot be taken for this
            // host's.
            ZDStencilMetadataPopover::sharedMetadataPopover().close();
            host.show();
            ZDIAllStencils* b = host.browser();
            ASSERT_TRUE(b && host.window());
            b->navigationController().selectRows({0});
        });
        steps.push_back([&] {
            kit::Window* w = host.window();
            draw::Point at;
            ASSERT_TRUE(firstCell(*host.browser(), at)) << host.name << ": no grid row";
            auto& app = kit::Application::shared();
            // Posting only queues the four events; they are handled after this step returns, which
            // is why the result is looked at in a step of its own.
            for (int clicks : {1, 2}) {
                app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, at, w, 0, clicks));
                app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, at, w, 0, clicks));
            }
        });
        steps.push_back([&] {
            SCOPED_TRACE(host.name);
            // Counted before the assertions, so the total tells how many checks were reached, not
            // how many passed.
            ++checked;
            kit::Popover* shown = ZDStencilMetadataPopover::sharedMetadataPopover().previouslyPresentedPopover();
            ASSERT_NE(shown, nullptr) << "the double click asked for no popover";
            EXPECT_TRUE(shown->isShown()) << "the popover closed at the click that opened it";
            // Beside the cell, clear of it, and on screen: on its left where the
            // screen has room there (the sidebar's cells lie near the screen's
            // left edge), else on its right.
            ZDStencilDetailView* view = host.browser()->detailView();
            draw::Rect cell;
            // The isEmpty() test does the work of a break: once the first grid row has filled in
            // the cell, later grid rows no longer match.
            for (const auto& row : view->controller().rows())
                if (row.kind == ZDStencilDetailController::Row::Grid && cell.isEmpty()) {
                    cell = ZDStencilGridRowView::frameOfCell(0);
                    cell.origin.y += row.y;
                }
            // From the view to the window, then to the screen, because the bubble and the screen
            // frame it is compared with are in screen coordinates.
            cell = view->window()->convertRectToScreen(view->convertRectToView(cell, nullptr));
            const draw::Rect bubble = shown->bubbleFrame();
            const draw::Rect screen = kit::Screen::mainScreenFrame();
            EXPECT_FALSE(draw::intersectsRect(bubble, cell)) << "the popover covers its cell";
            EXPECT_TRUE(draw::containsRect(screen, bubble)) << "the popover is off screen";
            // The left side needs the bubble's width plus 20 points. With a bubble 300 wide on a
            // screen starting at 0, a cell at x 420 leaves 100 and expects MinX; a cell at x 110
            // gives -210 and expects MaxX.
            const bool roomOnTheLeft = cell.minX() - bubble.size.width - 20 >= screen.minX();
            EXPECT_EQ(shown->shownEdge(), roomOnTheLeft ? draw::RectEdge::MinX : draw::RectEdge::MaxX);
            // The cell's middle must fall within the bubble's height: for a bubble 200 tall, the
            // two middles may differ by less than 100.
            EXPECT_LT(std::abs(bubble.midY() - cell.midY()), bubble.size.height / 2) << "level with its cell";
        });
    }

    int checked = 0;
};

TEST_F(StencilMetadataRealLoop, ADoubleClickOnACellOpensItsMetadataInEachHost) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    std::vector<testsupport::RealLoopSteps::Step> steps;
    auto inSidebar = std::make_shared<ZDIAllStencils>();
    kit::Window window({100, 100, 760, 520});
    kit::View* pane = window.contentView()->addSubview(std::make_unique<kit::View>(draw::Rect{0, 0, 300, 520}));
    std::unique_ptr<kit::View> v = inSidebar->takeView();
    // The frame is set before the view is handed to the pane, since v is empty after the move.
    // inSidebar keeps the controller alive for the steps.
    v->setFrame(pane->bounds());
    pane->addSubview(std::move(v));
    Host sidebar{"sidebar", [&] { window.makeKeyAndOrderFront(); }, [&] { return &window; },
                 [&] { return inSidebar.get(); }};
    doubleClickIn(sidebar, steps);

    auto inPopover = std::make_shared<ZDIAllStencils>();
    auto popover = std::make_shared<kit::Popover>();
    popover->setBehavior(kit::PopoverBehavior::Transient);
    popover->setContentViewController(inPopover);
    popover->setDelegate(inPopover.get());
    inPopover->setEnclosingPopover(popover.get());
    Host popped{"popover",
                [&] {
                    // The window comes to the front first, as the popover is anchored to a
                    // rectangle in its content view, starting where the 300 wide sidebar pane
                    // ends.
                    window.makeKeyAndOrderFront();
                    if (popover->isShown()) return;
                    inPopover->setEnclosingPopover(popover.get());
                    popover->showRelativeToRect({300, 480, 40, 40}, window.contentView(), draw::RectEdge::MinY);
                },
                [&] { return popover->popoverWindow(); }, [&] { return inPopover.get(); }};
    doubleClickIn(popped, steps);

    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    // The registry is given the window maker before it is asked to open a browser window. It gets
    // a plain pointer, and stencilWindows has namespace scope, so it outlives the test body.
    registry->setStencilWindows(&stencilWindows);
    ZDFloatingStencilWindow* floating = registry->openStencilBrowserWindowAtPoint({100, 600});
    ASSERT_TRUE(floating);
    Host floats{"floating window", [&] { floating->window()->makeKeyAndOrderFront(nullptr); },
                [&] { return floating->window(); }, [&] { return floating->stencilBrowser(); }};
    doubleClickIn(floats, steps);

    // Runs the nine steps, three for each host in the order they were added. The hosts, windows
    // and controllers they refer to are locals of this test, still alive during this call.
    testsupport::runRealLoopSteps(&kit::Application::shared(), std::move(steps));
    EXPECT_TRUE(kit::Application::shared().hasTerminated());
    // Catches a loop that ended early: steps that never ran would otherwise fail nothing.
    EXPECT_EQ(checked, 3) << "each host was clicked and checked";
    popover->close();
}

// With one cell's popover open, a double click on another cell outside it
// closes that popover and leaves one open, for the second cell.
TEST_F(StencilMetadataRealLoop, ADoubleClickOnASecondCellMovesThePopoverToIt) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    auto browser = std::make_shared<ZDIAllStencils>();
    // Far enough from the screen's left edge that the popover opens on the
    // cells' left, clear of the second cell.
    kit::Window window({420, 100, 320, 520});
    kit::View* pane = window.contentView()->addSubview(std::make_unique<kit::View>(draw::Rect{0, 0, 300, 520}));
    std::unique_ptr<kit::View> v = browser->takeView();
    v->setFrame(pane->bounds());
    pane->addSubview(std::move(v));
    // Gives the whole cell in window coordinates. The index is counted within the first grid row,
    // as only that row's y is added; it is not checked against the number of shapes.
    auto cellAt = [&](long index, draw::Rect& inWindow) {
        ZDStencilDetailView* view = browser->detailView();
        if (!view) return false;
        for (const auto& row : view->controller().rows())
            if (row.kind == ZDStencilDetailController::Row::Grid) {
                draw::Rect cell = ZDStencilGridRowView::frameOfCell(index);
                cell.origin.y += row.y;
                inWindow = view->convertRectToView(cell, nullptr);
                return true;
            }
        return false;
    };
    // Returns nothing, as ASSERT_TRUE requires in the function it is used in; cellAt therefore
    // reports failure through its bool and leaves the assertion to its callers.
    auto doubleClick = [&](long index) {
        draw::Rect cell;
        ASSERT_TRUE(cellAt(index, cell)) << "no grid row";
        const draw::Point at{cell.midX(), cell.midY()};
        auto& app = kit::Application::shared();
        for (int clicks : {1, 2}) {
            app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, at, &window, 0, clicks));
            app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, at, &window, 0, clicks));
        }
    };
    auto& shared = ZDStencilMetadataPopover::sharedMetadataPopover();
    // These two carry the first popover's state from one step to the next. The frame is kept as a
    // copy, so the last step can compare against it without touching the first popover again.
    kit::Popover* first = nullptr;
    draw::Rect firstBubble;
    std::vector<testsupport::RealLoopSteps::Step> steps;
    steps.push_back([&] {
        window.makeKeyAndOrderFront();
        browser->navigationController().selectRows({0});
    });
    steps.push_back([&] { doubleClick(0); });
    steps.push_back([&] {
        first = shared.previouslyPresentedPopover();
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(first->isShown());
        draw::Rect second;
        ASSERT_TRUE(cellAt(1, second));
        firstBubble = first->bubbleFrame();
        // A precondition of the next step: a bubble lying over the second cell would take the
        // click meant for that cell.
        ASSERT_FALSE(draw::intersectsRect(firstBubble, window.convertRectToScreen(second)))
            << "the first popover covers the second cell";
    });
    // The second double click as Qt delivers it while the pop-up shows: its
    // first press goes to the pop-up (outside it), the second comes to the
    // window as a double click.
    steps.push_back([&] {
        draw::Rect cell;
        ASSERT_TRUE(cellAt(1, cell));
        const draw::Point at{cell.midX(), cell.midY()};
        // Checked again because the loop ran since the last step; the popover's window is
        // dereferenced just below.
        ASSERT_TRUE(first->isShown() && first->popoverWindow());
        using namespace kit::qtinput::testing;
        sendMouseWhilePopupShows(*first->popoverWindow(), window, QtMouse::Press, at);
        sendMouse(window, QtMouse::Release, QtButton::Left, at, 0);
        sendMouse(window, QtMouse::DoubleClick, QtButton::Left, at, 0);
        sendMouse(window, QtMouse::Release, QtButton::Left, at, 0);
    });
    steps.push_back([&] {
        ++checked;
        kit::Popover* shown = shared.previouslyPresentedPopover();
        ASSERT_NE(shown, nullptr) << "the second double click asked for no popover";
        ASSERT_TRUE(shown->isShown()) << "no popover shows after the second double click";
        // Being shown is not enough, since the first popover staying open would pass that test
        // too. A frame differing from the saved one, level with the second cell and clear of it,
        // tells that the popover moved.
        EXPECT_NE(shown->bubbleFrame(), firstBubble) << "the popover shown is the first cell's";
        draw::Rect second;
        ASSERT_TRUE(cellAt(1, second));
        second = window.convertRectToScreen(second);
        EXPECT_LT(std::abs(shown->bubbleFrame().midY() - second.midY()), shown->bubbleFrame().size.height / 2);
        EXPECT_FALSE(draw::intersectsRect(shown->bubbleFrame(), second));
    });
    testsupport::runRealLoopSteps(&kit::Application::shared(), std::move(steps));
    // The last step is the only one that counts, so 1 means the sequence was run to its end.
    EXPECT_EQ(checked, 1);
}

}  // namespace
