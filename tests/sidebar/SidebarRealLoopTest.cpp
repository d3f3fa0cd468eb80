// The sidebar on the real event loop (real clock, bounded waits): a model
// change comes back as one reload pass, and a thumbnail drawn on the worker
// arrives in its row.
#include "control.subproj/ControlTestSupport.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDSidebarCellViews.h"
#include "sidebar/ZDSidebarImages.h"

using namespace controltest;

namespace {

class SidebarRealLoopTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    }
};

TEST_F(SidebarRealLoopTest, AChangeReloadsOnceAndTheThumbnailArrives) {
    DravelWindowController* wc = open(1);
    wc->window()->display();
    ZDModel* a = doc->canvas(0);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    const long passes = cc->reloadPasses();
    addBox(a, 10, 10);
    addBox(a, 90, 10);
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return !cc->isPreparingToReload(); }, fnd::DefaultRunLoopMode, 5, 5));
    EXPECT_EQ(cc->reloadPasses(), passes + 1);
    o->tile();
    auto* cell = dynamic_cast<ZDCanvasSlabCellView*>(o->viewAtColumn(0, o->rowForItem(a), true));
    ASSERT_NE(cell, nullptr);
    cell->update();
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return cell->thumbnail() != nullptr; }, fnd::DefaultRunLoopMode, 5, 5));
}

}  // namespace
