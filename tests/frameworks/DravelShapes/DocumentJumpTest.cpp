// Jumps hold their canvas and graphic weakly: deleting either leaves the jump
// harmless instead of pointing at freed memory.

#include <gtest/gtest.h>

#include "DravelShapes/Link.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"

namespace {

TEST(DocumentJump, ForgetsADeletedCanvas) {
    auto model = ZDModel::makeModel();
    // The three factories cover a whole canvas, a point on it and a rectangle on it, and each must
    // give a jump that tracks the same canvas.
    auto toCanvas = DocumentJump::jumpWithModel(model.get());
    auto toPoint = DocumentJump::jumpWithViewPoint({3, 4}, model.get());
    auto toRect = DocumentJump::jumpWithZoomRect({0, 0, 10, 10}, model.get());
    for (const auto& j : {toCanvas, toPoint, toRect}) {
        EXPECT_EQ(j->model(), model.get());
        EXPECT_TRUE(j->isValid());
    }
    // The test holds the canvas through this one pointer, so resetting it destroys the canvas
    // while the three jumps live on.
    model.reset();
    for (const auto& j : {toCanvas, toPoint, toRect}) {
        EXPECT_EQ(j->model(), nullptr);
        EXPECT_FALSE(j->isValid());
    }
}

TEST(DocumentJump, ForgetsACanvasDeletedFromItsPortfolioWithoutUndo) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    portfolio->addModelAtIndex(0, nullptr);
    portfolio->addModelAtIndex(1, nullptr);
    ZDModel* second = portfolio->models()[1].get();
    auto jump = DocumentJump::jumpWithModel(second);
    ASSERT_TRUE(jump->isValid());
    // The last argument is a null undo manager, so no undo record keeps the removed canvas alive
    // and the jump's weak reference can expire. The raw pointer in second must not be dereferenced
    // after this call.
    portfolio->deleteModels({second}, {}, nullptr);
    EXPECT_EQ(jump->model(), nullptr);
    EXPECT_FALSE(jump->isValid());
}

TEST(DocumentJump, ForgetsADeletedGraphic) {
    auto model = ZDModel::makeModel();
    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 20, 20});
    model->addGraphic(shape, nullptr);
    auto jump = DocumentJump::jumpWithSelectedGraphic(shape.get(), model.get());
    EXPECT_EQ(jump->graphic(), shape.get());
    EXPECT_TRUE(jump->isValid());
    // The canvas and the local pointer both own the shape, so the graphic goes away only after
    // this removal and the reset below.
    model->removeGraphics({shape.get()}, nullptr);
    shape.reset();
    EXPECT_EQ(jump->graphic(), nullptr);
    EXPECT_FALSE(jump->isValid());
    EXPECT_EQ(jump->model(), model.get()) << "the canvas is still there";
}

TEST(DocumentJump, RestoreBindsTheArchivedCanvasWeakly) {
    // The archive names its canvas by position only, so the jump stays invalid until restore
    // receives the list of canvases. Index 1 then picks b.
    auto jump = DocumentJump::fromPropertyList(fnd::dict({{"JumpType", 6}, {"ModelIndex", 1}}));
    ASSERT_TRUE(jump);
    EXPECT_FALSE(jump->isValid());
    auto a = ZDModel::makeModel(), b = ZDModel::makeModel();
    jump->restore({a.get(), b.get()}, nullptr);
    EXPECT_EQ(jump->model(), b.get());
    b.reset();
    EXPECT_FALSE(jump->isValid());
    // An index beyond the canvases binds nothing.
    auto far = DocumentJump::fromPropertyList(fnd::dict({{"JumpType", 6}, {"ModelIndex", 7}}));
    far->restore({a.get()}, nullptr);
    EXPECT_EQ(far->model(), nullptr);
}

}  // namespace
