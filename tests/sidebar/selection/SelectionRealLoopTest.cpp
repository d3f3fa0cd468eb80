// The Selection view on the real event loop and clock: the program's own
// run, ended by a timer; a hard bound (an alarm signal) ends a run that
// stalls. A click in the grid selects on the canvas, a canvas selection
// shows in the grid, each through one coalesced update.
#include <unistd.h>

#include "DravelShapes/StyleElements.h"
#include "ZorvFoundation/ZFPreference.h"
#include "tests/sidebar/SidebarHost.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "sidebar/selection/ZDSelectionSlabHelper.h"
#include "sidebar/selection/ZDSelectionViewController.h"
#include "support/RealLoopSteps.h"

using canvashost::addBox;

namespace {

// The fixture puts a live selection controller, with its view in a real window, beside a
// one-canvas document, and the test drives both from steps run on the application's loop. Each
// step reads what the previous one caused and then triggers the next change, so the grid and the
// canvas have loop turns in between to catch up. Results are kept in locals and checked once the
// loop has ended.
class SelectionRealLoop : public sidebarhost::SidebarHostTest {
protected:
    void SetUp() override {
        SidebarHostTest::SetUp();
        ZFPreference::preferenceForKey(SelectionFilterPreferenceKey)->restoreDefaultValue();
        open(1);
        // The real clock from here: the host starts on the manual one.
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
        window()->makeKeyAndOrderFront();
        controller = std::make_unique<ZDSelectionViewController>();
        controller->setDocumentWindow(host);
        window()->contentView()->addSubview(controller->takeView());
        controller->viewWillAppear();
        controller->viewDidAppear();
    }
    void TearDown() override {
        ::alarm(0);
        // The controller is null if setup stopped early. It is invalidated while the host still
        // exists, since the base teardown comes next; the object itself goes later, with the
        // fixture.
        if (controller) controller->invalidate();
        SidebarHostTest::TearDown();
    }
    // Indexes of the cells that are on, in ascending order, so a lone second cell gives {1}.
    std::vector<int> onCells() {
        std::vector<int> out;
        auto cells = controller->selectionMatrix()->cells();
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (cells[i]->state()) out.push_back(int(i));
        return out;
    }
    std::unique_ptr<ZDSelectionViewController> controller;
};

TEST_F(SelectionRealLoop, AGridClickSelectsOnTheCanvasAndACanvasSelectionShowsInTheGrid) {
    std::vector<std::shared_ptr<Graphic>> boxes;
    for (int i = 0; i < 3; ++i) {
        auto g = addBox(canvasAt(0), 60.0 * i, 10);
        auto f = g->fillStyle() ? g->fillStyle() : std::make_shared<const FillStyleElement>();
        // Grays 0, 0.25 and 0.5 give each box a fill of its own, so the three fall into three
        // bins.
        g->setFillStyle(f->styleWithColor(draw::Color::calibratedGray(i / 4.0, 1))->styleWithDraws(true), nullptr);
        boxes.push_back(g);
    }
    auto& loop = fnd::RunLoop::main();
    GraphicMatrix* grid = controller->selectionMatrix();
    auto selection = [&] { return (&host.model)->selectionForModel(canvasAt(0)); };
    // Looks the cell up at call time without a range check, so callers first make sure there are
    // three bins.
    auto sampleOf = [&](int cell) { return grid->cells()[std::size_t(cell)]->bin()->sharedSampleGraphic(); };
    std::size_t binsAtStart = 0;
    bool clickSelected = false, clickOnlyOne = false;
    std::vector<int> afterClick, afterCanvas;
    long littleBefore = 0, littleAfter = 0;
    const double start = loop.now();
    testsupport::runRealLoopSteps(app, {
        [&] {
            binsAtStart = controller->selectionHelper().selectionBins().size();
            // Leaves without indexing a missing cell; the assertion on binsAtStart after the run
            // reports the failure.
            if (binsAtStart < 3) return;
            const draw::Rect f = grid->cellFrameAtRow(0, 1);
            const draw::Point p = grid->convertPointToView({f.midX(), f.midY() - 10}, nullptr);
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, p, window()));
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, window()));
        },
        [&] {
            if (binsAtStart < 3) return;
            clickSelected = selection()->graphicIsSelected(sampleOf(1).get());
            clickOnlyOne = selection()->count() == 1;
            afterClick = onCells();
            // Read after the click has settled, so the click's own updates stay out of the count.
            littleBefore = controller->littleUpdates();
            // Two changes in one turn: one update.
            selection()->clearSelection();
            selection()->selectGraphic(sampleOf(2));
        },
        [&] {
            afterCanvas = onCells();
            littleAfter = controller->littleUpdates();
        },
    }, 0.1);
    ASSERT_TRUE(app->hasTerminated());
    // Both readings come from the steady clock installed in setup.
    EXPECT_LT(loop.now() - start, 10.0);
    ASSERT_EQ(binsAtStart, 3u);
    EXPECT_TRUE(clickSelected);
    EXPECT_TRUE(clickOnlyOne);
    EXPECT_EQ(afterClick, std::vector<int>{1});
    EXPECT_EQ(afterCanvas, std::vector<int>{2});
    // Clearing and selecting are two changes; one update for each would give littleBefore + 2.
    EXPECT_EQ(littleAfter, littleBefore + 1);
}

}  // namespace
