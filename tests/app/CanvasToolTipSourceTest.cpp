// The notes pop-up's source over a canvas view: the hit test it asks for,
// the views it answers for, and the mouse-tip window it shows in.

#include <gtest/gtest.h>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "app/ZDCanvasToolTipSource.h"
#include "canvas/GraphicView.h"
#include "kit/DocumentController.h"

namespace {

// The boxes in these tests carry no fill or text settings; they only need a known rectangle for
// the hit test to find.
std::shared_ptr<ShapedGraphic> box(draw::Rect r) { return ShapedGraphic::graphicWithShapeName("Rectangle", r); }

TEST(CanvasToolTipSource, FindsMasterLockedLayerAndLockedGraphicsButNotHiddenOnes) {
    ZDPortfolio portfolio;
    auto model = portfolio.addModelAtIndex(0, nullptr);
    auto master = portfolio.addMasterModelWithUndoManager(nullptr);
    auto onMaster = box({0, 0, 50, 50});
    master->layers()[0]->addGraphic(onMaster, nullptr);
    model->addMasterModel(master, 0, nullptr);
    // The boxes are 50 wide and start 100 apart, so a test point at x = 25, 125, 225 or 325 falls
    // inside exactly one of them and its answer speaks for that box's state alone.
    auto locked = box({100, 0, 50, 50});
    locked->setIsLocked(true, nullptr);
    model->layers().back()->addGraphic(locked, nullptr);
    auto lockedLayer = model->addLayerAtCombinedIndex(0, nullptr);
    auto onLockedLayer = box({200, 0, 50, 50});
    lockedLayer->addGraphic(onLockedLayer, nullptr);
    lockedLayer->setIsLocked(true, nullptr);
    auto hiddenLayer = model->addLayerAtCombinedIndex(0, nullptr);
    hiddenLayer->addGraphic(box({300, 0, 50, 50}), nullptr);
    hiddenLayer->setIsVisible(false, nullptr);

    GraphicView view({0, 0, 600, 600});
    view.setGraphModel(model.get());
    ZDCanvasToolTipSource source;
    // This is the same point that finds onMaster two lines further on, so the null comes from the
    // missing view and not from an empty spot.
    EXPECT_EQ(source.graphicUnderPoint({25, 25}), nullptr);  // no view yet
    source.setView(&view);
    EXPECT_EQ(source.graphicUnderPoint({25, 25}), onMaster);
    EXPECT_EQ(source.graphicUnderPoint({125, 25}), locked);
    EXPECT_EQ(source.graphicUnderPoint({225, 25}), onLockedLayer);
    EXPECT_EQ(source.graphicUnderPoint({325, 25}), nullptr);
    EXPECT_EQ(source.editedGraphicAncestor(), nullptr);
}

TEST(CanvasToolTipSource, NoPointerOutsideAWindowAndNoSourceWithoutADocument) {
    GraphicView view({0, 0, 100, 100});
    ZDCanvasToolTipSource source;
    EXPECT_FALSE(source.pointerInView());
    source.setView(&view);
    EXPECT_FALSE(source.pointerInView());

    // The document controller is shared by the whole process. A document left open by another test
    // would give the checks below a front canvas, so the test stops here instead.
    ASSERT_EQ(kit::DocumentController::shared().currentDocument(), nullptr);
    EXPECT_EQ(ZDCanvasToolTipSource::frontCanvasView(), nullptr);
    EXPECT_EQ(source.attachToFrontCanvas(), nullptr);
    // Attaching with no front canvas also drops the view set above, so the source does not go on
    // answering for a canvas that is not in front.
    EXPECT_EQ(source.view(), nullptr);
}

TEST(CanvasToolTipSource, HidesOnlyItsOwnTip) {
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    ZDCanvasToolTipSource source;
    source.showTip(draw::AttributedString("Notes"), {200, 200});
    EXPECT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.text(), "Notes");
    source.hideTip();
    EXPECT_FALSE(tip.isVisible());

    // A drag's tip replaced the notes: it stays.
    source.showTip(draw::AttributedString("Notes"), {200, 200});
    // This goes straight to the shared window, past the source, which has to notice that the text
    // on show is no longer its own.
    tip.showTextAtPoint("x: 10 pt", {200, 200});
    source.hideTip();
    EXPECT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.text(), "x: 10 pt");
    // Nothing of ours shown: nothing hidden.
    source.hideTip();
    EXPECT_TRUE(tip.isVisible());
    // The window outlives the test, so it is left hidden for whichever test runs next.
    tip.hide();
}

}  // namespace
