// A connected shape's end knobs attach its ends to graphics and free them
// again (snapped to the grid, Option never attaching), and its side knobs
// widen an attached shape without moving its ends; each drag is one
// "Reshape" that undo takes back whole.

#include "support/CanvasHost.h"

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicViewInteraction.h"
#include "foundation/PropertyList.h"
#include "foundation/UndoManager.h"


namespace {

// Drags the knobs of a connected shape and checks its ends, its thickness and what undo restores.
// The fixture puts a target rectangle and a free shape, running from (100, 300) to (300, 300), on
// the canvas, selects the shape and empties the undo stack, so an undo in a test reaches the drag
// and not the setup. Knob 2 is the tail, knob 6 the head and knob 4 a side. Tests that need an
// attached head attach it themselves and clear the stack again.
class ConnectedShapeKnobs : public canvashost::CanvasHostTest {
protected:
    void SetUp() override {
        CanvasHostTest::SetUp();
        target = ShapedGraphic::graphicWithShapeName("Rectangle", {400, 100, 100, 100});
        canvas->addGraphic(target, nullptr);
        shape = std::make_shared<ConnectedGraphic>();
        shape->setTailPoint({100, 300}, {300, 300}, nullptr);
        shape->setThickness(30, nullptr);
        canvas->addGraphic(shape, nullptr);
        sel->clearAndSelectGraphic(shape);
        // The turn ends before the stack is cleared, so work left for the end of the turn can't
        // add an action afterwards.
        endTurn();
        undo->removeAllActions();
    }
    // Reads the shape's current knobs on each call, so a position taken before a drag is out of
    // date after it.
    draw::Point knob(int n) const { return shape->resizeKnobPoints()[static_cast<std::size_t>(n)]; }
    fnd::Value plist() const { return shape->propertyListRepresentation(nullptr); }
    std::shared_ptr<ShapedGraphic> target;
    std::shared_ptr<ConnectedGraphic> shape;
};

TEST_F(ConnectedShapeKnobs, TheTailDroppedOnAShapeAttachesAndUndoFreesIt) {
    const fnd::Value before = plist();
    // The drag passes over empty canvas and ends at (450, 150), the centre of the target.
    dragPath(knob(2), {{200, 250}, {450, 150}});
    EXPECT_EQ(shape->tailGraphic(), target.get());
    EXPECT_EQ(shape->headGraphic(), nullptr);
    EXPECT_EQ(shape->headPoint(), (draw::Point{300, 300}));  // the other end stayed
    EXPECT_EQ(undo->undoActionName(), "Reshape");
    // Kept so that the redo can be compared with the whole state after the drag, not just with the
    // attachment.
    const fnd::Value after = plist();
    undo->undo();
    EXPECT_EQ(shape->tailGraphic(), nullptr);
    EXPECT_EQ(plist(), before);
    undo->redo();
    EXPECT_EQ(shape->tailGraphic(), target.get());
    EXPECT_EQ(plist(), after) << fnd::writeOpenStepPropertyList(plist()).value() << "\n----\n"
                              << fnd::writeOpenStepPropertyList(after).value();
}

TEST_F(ConnectedShapeKnobs, AnEndDraggedOffItsShapeIsFreedOnTheGrid) {
    shape->setHead(target->createConnectionAtPoint(target->center(), 0), nullptr);
    undo->removeAllActions();
    ASSERT_EQ(shape->headGraphic(), target.get());
    GridInfo grid = canvas->gridInfo();
    grid.gridSpacing = 10;
    grid.snapsToGrid = true;
    // Set without an undo manager, so the single undo below takes back the drag and not the grid.
    canvas->setGridInfo(grid, nullptr);
    // With a spacing of 10, the release at (363, 347) rounds to (360, 350).
    dragPath(knob(6), {{360, 330}, {363, 347}});
    EXPECT_EQ(shape->headGraphic(), nullptr);
    EXPECT_EQ(shape->headPoint(), (draw::Point{360, 350}));
    undo->undo();
    EXPECT_EQ(shape->headGraphic(), target.get());  // undo attaches it again
}

TEST_F(ConnectedShapeKnobs, WithOptionAnEndNeverAttaches) {
    // The drop is on the target's centre, where the tail attaches in the first test, so Option
    // alone makes the difference. The grid isn't switched on here, and the end lands exactly at
    // (450, 150).
    dragPath(knob(6), {{420, 160}, {450, 150}}, kit::EventModifierFlags::Option);
    EXPECT_EQ(shape->headGraphic(), nullptr);
    EXPECT_EQ(shape->headPoint(), (draw::Point{450, 150}));
}

TEST_F(ConnectedShapeKnobs, AClickOnAnEndKnobChangesNothing) {
    click(knob(2));
    endTurn();
    // Even an empty "Reshape" step would fail this.
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(shape->tailPoint(), (draw::Point{100, 300}));
}

TEST_F(ConnectedShapeKnobs, AnEndRefusesAGraphicHangingOnThatSameEnd) {
    // A line whose tail hangs on this shape with target info 1 (knob 2 - 1).
    auto other = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto c = shape->createConnectionAtPoint(shape->tailPoint(), 1);
    auto hanging = std::make_shared<ConnectedGraphic>();
    hanging->setTailPoint({0, 0}, {50, 50}, nullptr);
    canvas->addGraphic(hanging, nullptr);
    hanging->setTail(c, nullptr);
    ASSERT_EQ(c->dependent(), hanging.get());
    // Accepting would make a loop: this tail would follow the line, whose own tail follows this
    // one.
    EXPECT_TRUE(canvasinteraction::rejectsConnectionTarget(*shape, hanging.get(), 2));
    EXPECT_FALSE(canvasinteraction::rejectsConnectionTarget(*shape, hanging.get(), 6));  // the head may take it
    EXPECT_FALSE(canvasinteraction::rejectsConnectionTarget(*shape, other.get(), 2));
    // No graphic under the knob is not a refusal; the end is simply free there.
    EXPECT_FALSE(canvasinteraction::rejectsConnectionTarget(*shape, nullptr, 2));
}

TEST_F(ConnectedShapeKnobs, ASideKnobWidensAnAttachedShapeAboutItsMiddleAndItsEndsStay) {
    shape->setHead(target->createConnectionAtPoint(target->center(), 0), nullptr);
    undo->removeAllActions();
    const draw::Point tail = shape->tailPoint(), head = shape->headPoint();
    const double thick = shape->thickness();
    // Saved first, because both points of the path are offsets from where the knob started.
    const draw::Point side = knob(4);
    dragPath(side, {{side.x, side.y + 10}, {side.x + 2, side.y + 20}});
    EXPECT_EQ(shape->tailPoint(), tail);
    EXPECT_EQ(shape->headPoint(), head);
    // Checks just the growth, leaving the exact amount per dragged distance open.
    EXPECT_GT(shape->thickness(), thick);
    undo->undo();
    EXPECT_DOUBLE_EQ(shape->thickness(), thick);
}

}  // namespace
