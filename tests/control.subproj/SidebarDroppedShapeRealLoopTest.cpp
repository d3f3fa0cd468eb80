// Two windows on one document, on the real event loop: a shape both
// windows' sidebars list is taken off its layer (as the pen once dropped its
// unfinished shape, or a script removes one) and freed at the end of that
// turn. The windows are drawn then, before the sidebars' reload passes of
// the next one, and no row may read the freed shape. An alarm bounds a run
// that stalls.
#include <unistd.h>

#include <memory>
#include <vector>

#include "tests/control.subproj/canvas/CanvasInteractionSupport.h"

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "foundation/NotificationCenter.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "support/RealLoopSteps.h"

namespace {

using Steps = testsupport::RealLoopSteps;
using T = kit::EventType;

class SidebarDroppedShapeRealLoopTest : public interactiontest::InteractionTest {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(60);
    }
    void TearDown() override {
        ::alarm(0);
        InteractionTest::TearDown();
    }
    static ZDCanvasOutlineView* outline(DravelWindowController* w) { return w->canvasController()->canvasOutlineView(); }
};

TEST_F(SidebarDroppedShapeRealLoopTest, AShapeTakenOffItsLayerIsReadByNoRowOfEitherWindow) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    DravelWindowController* wc2 = attach();
    wc2->showWindow(nullptr);
    wc2->setIsShowingInspectorSidebar(false);
    display();
    ZDLayer* layer = canvas->layers().front().get();
    const std::vector<DravelWindowController*> windows{wc, wc2};
    for (DravelWindowController* w : windows) {
        ASSERT_TRUE(w->isShowingOutlineSidebar());
        outline(w)->expandItem(canvas);
        outline(w)->expandItem(layer);
        ASSERT_TRUE(outline(w)->isItemExpanded(layer));
    }
    {
        auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 300, 80, 60});
        layer->addGraphic(shape, nullptr);
    }

    // The shape's removal marks both sidebars for drawing, as any change
    // beside them may: they are drawn at the end of the turn that dropped it.
    // Only its address is kept (a weak reference would keep its storage).
    const Graphic* dropped = nullptr;
    int removals = 0;
    const fnd::ObserverToken removed = fnd::NotificationCenter::defaultCenter().addObserver(
        ModelRemovedGraphicsNotification, canvas, [&](const fnd::Notification&) {
            ++removals;
            for (DravelWindowController* w : windows) outline(w)->setNeedsDisplay(true);
        });
    // At the end of that turn, before the drawing: the canvas's list of
    // graphics is read again (a thumbnail, a hit test), so the last hold on
    // the shape goes. The rows still standing for it until the passes give
    // no graphic to read.
    int staleRows = 0, readableStaleRows = 0;
    bool checked = false;
    const fnd::ObserverToken turns =
        fnd::RunLoop::main().addTurnObserver(fnd::TurnPhase::TurnEnd, [&](std::string_view) {
            if (removals == 0 || checked) return;
            checked = true;
            (void)canvas->graphics();
            for (DravelWindowController* w : windows) {
                ZDCanvasOutlineView* o = outline(w);
                for (long row = 0; row < o->numberOfRows(); ++row) {
                    if (o->itemAtRow(row) != dropped) continue;
                    ++staleRows;
                    if (o->graphicOfItem(o->itemAtRow(row)) || o->isExpandable(o->itemAtRow(row))) ++readableStaleRows;
                }
            }
        });
    const Graphic* const listed = layer->graphics().front().get();
    dropped = listed;
    long passesAtEscape[2] = {0, 0};
    auto rowsShowIt = [&] {
        if (!dropped) return false;
        for (DravelWindowController* w : windows)
            if (outline(w)->rowForItem(dropped) < 0) return false;
        return true;
    };
    const bool ran = testsupport::runRealLoopSteps(
        app,
        {// Both sidebars list the shape.
         Steps::until(rowsShowIt, "the shape's row in both sidebars",
                      [&] {
                          for (std::size_t i = 0; i < windows.size(); ++i)
                              passesAtEscape[i] = windows[i]->canvasController()->reloadPasses();
                          layer->removeGraphics({const_cast<Graphic*>(dropped)}, nullptr);
                      }),
         Steps::until([&] { return checked; }, "the shape freed"),
         Steps::until(
             [&] {
                 for (DravelWindowController* w : windows)
                     if (w->canvasController()->isPreparingToReload()) return false;
                 return true;
             },
             "both sidebars' passes",
             [&] {
                 for (DravelWindowController* w : windows) w->window()->display();
             })},
        0.05, {std::string(fnd::CommonModes)});
    EXPECT_TRUE(ran);
    EXPECT_TRUE(app->hasTerminated());
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(staleRows, 2) << "each sidebar kept the shape's row until its pass";
    EXPECT_EQ(readableStaleRows, 0) << "a row read the dropped shape";
    EXPECT_TRUE(layer->graphics().empty());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "the drawing window" : "the other window");
        ZDCanvasOutlineView* o = outline(windows[i]);
        EXPECT_GT(windows[i]->canvasController()->reloadPasses(), passesAtEscape[i]);
        // The layer's row is back to no children: no row of the shape is left.
        EXPECT_GE(o->rowForItem(layer), 0);
        EXPECT_TRUE(o->childrenOfItem(layer).empty());
        for (long row = 0; row < o->numberOfRows(); ++row)
            EXPECT_NE(o->kindOfItem(o->itemAtRow(row)), ZDSidebarItemKind::Graphic) << "row " << row;
    }
    if (wc2->window()) wc2->window()->orderOut();
}

}  // namespace
