// Text that runs along a shape's outline, dragged along it with the
// selection tool: one "Move" step, the shape itself staying put.

#include "support/CanvasHost.h"

#include "DravelShapes/GraphicTextTransform.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDSelection.h"
#include "foundation/UndoManager.h"

using namespace canvashost;

namespace {

class TextOnCurve : public WindowAreaCanvasHostTest {
protected:
    void SetUp() override {
        WindowAreaCanvasHostTest::SetUp();
        shape = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 200, 100});
        shape->setTextContents("Along", nullptr);
        shape->setTextFlow(TextPositionStyle::FlowOnCurve, nullptr);
        canvas->addGraphic(shape, nullptr);
        other = addBox(canvas, 400, 400);
        sel->clearAndSelectGraphic(other);
        endTurn();
        undo->removeAllActions();
    }
    std::shared_ptr<ShapedGraphic> shape;
    std::shared_ptr<Graphic> other;
};

TEST_F(TextOnCurve, DraggingTheTextSlidesItAlongTheOutlineAsOneMove) {
    // The text sits at the top middle, (200, 100); drag it round to the right edge.
    dragPath({200, 101}, {{250, 90}, {290, 120}, {330, 150}});
    EXPECT_EQ(shape->frame(), (draw::Rect{100, 100, 200, 100}));
    const draw::Point l = shape->textOnCurveLocation();
    EXPECT_NEAR(l.x, 300, 1e-6);
    EXPECT_NEAR(l.y, 150, 1.5);  // the start slid a point towards the pointer
    EXPECT_EQ(undo->undoActionName(), "Move");
    EXPECT_TRUE(sel->graphicIsSelected(shape.get()));
    undo->undo();
    EXPECT_FALSE(shape->textOnCurvePosition());
    EXPECT_TRUE(sel->graphicIsSelected(other.get()));
    EXPECT_FALSE(sel->graphicIsSelected(shape.get()));
    EXPECT_FALSE(undo->canUndo());  // the whole gesture was one step
    undo->redo();
    EXPECT_NEAR(shape->textOnCurveLocation().x, 300, 1e-6);
}

TEST_F(TextOnCurve, OnAFlippedShapeTheTextGoesWhereItIsDropped) {
    // The text reads as on the unflipped shape: where it is drawn and hit.
    for (const bool horizontally : {true, false}) {
        SCOPED_TRACE(horizontally ? "flipped horizontally" : "flipped vertically");
        shape->setTextOnCurvePosition(std::nullopt, nullptr);
        shape->setFlippedHorizontally(horizontally, nullptr);
        shape->setFlippedVertically(!horizontally, nullptr);
        sel->clearAndSelectGraphic(other);  // no knobs of the shape's under the press
        endTurn();
        const auto drawn = [&] {
            return draw::concat(flipTransformOfGraphic(*shape), shape->transform())
                .transformPoint(shape->textOnCurveLocation());
        };
        const draw::Point start = drawn();
        ASSERT_NEAR(start.x, 200, 1e-6);
        ASSERT_NEAR(start.y, 100, 1e-6) << "at the top middle, as on the unflipped shape";
        dragPath({200, 101}, {{250, 90}, {290, 120}, {330, 150}});
        EXPECT_EQ(shape->frame(), (draw::Rect{100, 100, 200, 100}));
        EXPECT_NEAR(drawn().x, 300, 1e-6);
        EXPECT_NEAR(drawn().y, 150, 1.5);
        EXPECT_TRUE(shape->isTextOnCurveHitAtPoint(drawn()));
    }
}

TEST_F(TextOnCurve, APressOffTheTextMovesTheShapeAndAClickLeavesNoStep) {
    // Inside the box, away from the text: an ordinary move.
    dragPath({200, 170}, {{210, 180}, {220, 190}});
    EXPECT_DOUBLE_EQ(shape->frame().x(), 119.25);  // 119 on the 1/64 in (1.125 pt) step
    EXPECT_FALSE(shape->textOnCurvePosition());
    undo->removeAllActions();
    // A click on the text moves nothing and records nothing.
    const draw::Point top = shape->transform().transformPoint(shape->textOnCurveLocation());
    click({top.x, top.y + 1});
    EXPECT_FALSE(shape->textOnCurvePosition());
    EXPECT_FALSE(undo->canUndo());
}

}  // namespace
