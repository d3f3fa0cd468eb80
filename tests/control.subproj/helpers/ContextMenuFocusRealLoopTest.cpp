// The canvas's context menu takes the keyboard from the sidebar, on the real
// event loop and clock: after a click in the canvas list, a right-click on a
// shape, Escape closing its menu and Delete remove the shape, not the canvas.
// An alarm bounds a run that stalls.
#include "CanvasCommandsTestSupport.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "support/OnRealLoop.h"
#include "support/RealLoopSteps.h"

using namespace canvastest;

namespace {

class ContextMenuFocusRealLoop : public testsupport::OnRealLoop<CanvasCommandsTest> {
protected:
    void TearDown() override {
        kit::Menu::setPopUpHandler(nullptr);
        OnRealLoop::TearDown();
    }
    void postMouse(kit::EventType type, draw::Point inWindow) {
        app->postEvent(kit::Event::mouse(type, inWindow, wc->window()));
    }
    void postKey(const std::string& s) {
        for (auto type : {kit::EventType::KeyDown, kit::EventType::KeyUp})
            app->postEvent(kit::Event::key(type, s, s, 0, 0, false, wc->window()));
    }
};

TEST_F(ContextMenuFocusRealLoop, DeleteAfterARightClickRemovesTheShapeNotTheCanvasTheSidebarShowed) {
    // The real loop runs once a process: its end is the program's end.
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    wc = open(2);
    gv = wc->graphicView();
    canvas = doc->canvas(0);
    um = doc->undoManager();
    auto shape = box(200, 200);
    auto other = box(300, 200);
    wc->showWindow(nullptr);
    wc->window()->makeKeyAndOrderFront(nullptr);
    wc->window()->makeFirstResponder(gv);
    wc->window()->display();
    settle();
    ZDCanvasOutlineView* outline = wc->canvasController()->canvasOutlineView();
    ASSERT_NE(outline, nullptr);
    // The menu, while it is open, takes the Escape that closes it.
    kit::Responder* responderAtMenu = nullptr;
    kit::Menu::setPopUpHandler([&](kit::Menu&) {
        responderAtMenu = wc->window()->firstResponder();
        (void)app->nextEventMatchingMask(kit::EventMasks::KeyDown, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        (void)app->nextEventMatchingMask(kit::EventMasks::KeyUp, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        return -1L;
    });
    kit::Responder* afterRowClick = nullptr;
    std::vector<Graphic*> selectedAtDelete;
    testsupport::runRealLoopSteps(app, {
        [&] {
            const draw::Rect r = outline->rectOfRow(outline->rowForItem(canvas));
            const draw::Point p = outline->convertPointToView({r.midX(), r.midY()}, nullptr);
            postMouse(kit::EventType::LeftMouseDown, p);
            postMouse(kit::EventType::LeftMouseUp, p);
        },
        [&] {
            afterRowClick = wc->window()->firstResponder();
            const draw::Point p = gv->convertPointToView(shape->frame().center(), nullptr);
            postMouse(kit::EventType::RightMouseDown, p);
            postMouse(kit::EventType::RightMouseUp, p);
            postKey("\x1b");
        },
        [&] {
            for (const auto& g : selection()->selectedGraphics()) selectedAtDelete.push_back(g.get());
            postKey("\x7f");
        },
    });
    ASSERT_TRUE(app->hasTerminated());
    ASSERT_EQ(afterRowClick, outline) << "the row click gives the sidebar the keyboard";
    EXPECT_EQ(responderAtMenu, gv) << "the canvas has the keyboard before its menu is built";
    EXPECT_EQ(wc->window()->firstResponder(), gv);
    EXPECT_EQ(selectedAtDelete, std::vector<Graphic*>{shape.get()});
    EXPECT_EQ(doc->portfolio.models().size(), 2u);
    ASSERT_EQ(canvas->graphics().size(), 1u);
    EXPECT_EQ(canvas->graphics().front(), other);
    EXPECT_NE(um->undoActionName(), "Delete Canvas");
    um->undo();
    EXPECT_EQ(canvas->graphics().size(), 2u);
}

}  // namespace
