// The thumbnail of a canvas the window's Duplicate Canvas command made: the
// window makes the copy and tells its sidebar, so this needs a whole one.
#include <algorithm>

#include "DravelShapes/ShapedGraphic.h"
#include "control.subproj/ControlTestSupport.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDSidebarCellViews.h"
#include "sidebar/ZDSidebarImages.h"

using namespace controltest;

namespace {

class SidebarImagesTest : public ControlTest {
protected:
    // Bounded: the worker finishes, then one turn delivers the completions.
    void deliver(ZDSidebarImageRenderer& r) {
        r.waitUntilIdle();
        fnd::RunLoop::main().processPending();
    }
};

// A canvas made by Duplicate Canvas shows its graphics in its thumbnail once
// its row has grown in, without any further change to it.
TEST_F(SidebarImagesTest, ADuplicatedCanvasShowsItsGraphicsInItsThumbnail) {
    DravelWindowController* wc = open(1);
    wc->window()->display();
    ZDModel* a = doc->canvas(0);
    addBox(a, 10, 10);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    fnd::RunLoop::main().processPending();
    ZDSidebarImageRenderer& r = cc->imageRenderer();
    deliver(r);
    clock->advance(r.settleDelay());  // the box's edit settles
    fnd::RunLoop::main().processPending();
    deliver(r);
    wc->duplicateWorksheet(static_cast<kit::Object*>(nullptr));
    deliver(r);
    // The row opens in steps, pictures delivered between them.
    const int before = r.drawingsStarted();
    for (int step = 0; step < 6; ++step) {
        clock->advance(kit::OutlineView::InsertionAnimationDuration / 5);
        fnd::RunLoop::main().processPending();
        wc->window()->displayIfNeeded();
        deliver(r);
    }
    for (int i = 0; i < 3; ++i) deliver(r);
    ASSERT_EQ(doc->portfolio.models().size(), 2u);
    ZDModel* copy = doc->portfolio.models()[1].get();
    // The darkest green of each canvas's thumbnail: the box's outline (256: no
    // thumbnail shown).
    auto darkest = [&](ZDModel* m) {
        auto* cell = dynamic_cast<ZDCanvasSlabCellView*>(o->viewAtColumn(0, o->rowForItem(m), false));
        EXPECT_NE(cell, nullptr);
        if (!cell || !cell->thumbnail()) return 256;
        int least = 255;
        const auto& image = *cell->thumbnail();
        for (int y = 0; y < image.pixelHeight(); ++y)
            for (int x = 0; x < image.pixelWidth(); ++x) {
                const draw::Rgba8 c = image.colorAt(x, y);
                if (c.a > 128) least = std::min<int>(least, c.g);
            }
        return least;
    };
    EXPECT_LT(darkest(a), 230);
    EXPECT_LT(darkest(copy), 230) << "the copy's box is drawn";
    auto* copyCell = dynamic_cast<ZDCanvasSlabCellView*>(o->viewAtColumn(0, o->rowForItem(copy), false));
    ASSERT_NE(copyCell, nullptr);
    ASSERT_NE(copyCell->thumbnail(), nullptr);
    EXPECT_EQ(copyCell->thumbnail()->pixelHeight(), int(copyCell->thumbnailRect().size.height * cc->imageScale()))
        << "drawn at the open row's size";
    EXPECT_LE(r.drawingsStarted() - before, 2) << "not a picture per step of the opening";
    // Only the copy's picture was drawn for it: asking once, not at every size.
    const int drawn = r.drawingsStarted();
    o->tile();
    wc->window()->displayIfNeeded();
    deliver(r);
    EXPECT_EQ(r.drawingsStarted(), drawn) << "laying the rows out again draws nothing";
}

}  // namespace
