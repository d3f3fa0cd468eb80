// The Bézier handles of a line's one selected point: dragging one turns the
// other with it (Option: a corner), onto its point it collapses, and the drag
// is one "Move Handle" step.

#include "support/CanvasHost.h"

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDKnob.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicViewLinePointHandles.h"
#include "foundation/UndoManager.h"

using namespace canvashost;

namespace {

class LinePointHandles : public WindowAreaCanvasHostTest {
protected:
    void SetUp() override {
        WindowAreaCanvasHostTest::SetUp();
        line = LineGraphic::lineWithPoints({{100, 300}, {300, 300}, {500, 300}});
        line->setLineType(StrokeStyleElement::BezierLine, nullptr);
        line->setRelativeControlPoints({{50, 0}, {-50, 0}, {50, 0}, {-50, 0}}, nullptr);
        canvas->addGraphic(line, nullptr);
        sel->clearAndSelectGraphic(line);
        sel->setSelectedKnob({2, ZDKnob::PointKnob});
        endTurn();
        undo->removeAllActions();
    }
    draw::Point handle(std::size_t index) const { return line->controlPointAtIndex(index, line->points()[1]); }
    std::shared_ptr<LineGraphic> line;
};

void expectNear(draw::Point a, draw::Point b) {
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
}

TEST_F(LinePointHandles, TheSelectedMiddlePointShowsBothHandlesAndAnEndOne) {
    auto handles = canvasinteraction::selectedPointHandles(*line, *sel);
    ASSERT_EQ(handles.size(), 2u);
    expectNear(handles[0].position, {250, 300});
    EXPECT_EQ(handles[0].alternateIndex, 2);
    expectNear(handles[1].position, {350, 300});
    sel->setSelectedKnob({1, ZDKnob::PointKnob});
    handles = canvasinteraction::selectedPointHandles(*line, *sel);
    ASSERT_EQ(handles.size(), 1u);  // the tail has only its outgoing handle
    EXPECT_EQ(handles[0].alternateIndex, -1);
    sel->setSelectedKnob({3, ZDKnob::PointKnob}, true);
    EXPECT_TRUE(canvasinteraction::selectedPointHandles(*line, *sel).empty());  // two points: none
    line->setLineType(StrokeStyleElement::StraightLine, nullptr);
    sel->setSelectedKnob({2, ZDKnob::PointKnob});
    EXPECT_TRUE(canvasinteraction::selectedPointHandles(*line, *sel).empty());
}

TEST_F(LinePointHandles, DraggingAHandleTurnsTheOtherAsOneStep) {
    struct Case {
        unsigned flags;
        draw::Point to, otherAfter;
    };
    const Case cases[] = {
        {0, {300, 200}, {300, 400}},                                // up by 90 degrees, twice as long: the other follows
        {kit::EventModifierFlags::Option, {300, 200}, {250, 300}},  // a corner: the other stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        undo->removeAllActions();
        dragPath({350, 300}, {{340, 280}, c.to}, c.flags);
        expectNear(handle(2), c.to);
        expectNear(handle(1), c.otherAfter);
        EXPECT_EQ(line->points()[1], (draw::Point{300, 300}));  // the point stays
        EXPECT_EQ(undo->undoActionName(), "Move Handle");
        EXPECT_TRUE(sel->graphicIsSelected(line.get()));
        undo->undo();
        expectNear(handle(2), {350, 300});
        expectNear(handle(1), {250, 300});
        EXPECT_FALSE(undo->canUndo());
    }
}

TEST_F(LinePointHandles, NearItsPointTheHandleCollapsesAndAClickChangesNothing) {
    click({350, 300});
    expectNear(handle(2), {350, 300});
    EXPECT_FALSE(undo->canUndo());
    EXPECT_TRUE(sel->isKnobSelected({2, ZDKnob::PointKnob}));  // the press kept the point selected
    dragPath({350, 300}, {{320, 300}, {302, 301}});
    expectNear(handle(2), {300, 300});
    expectNear(handle(1), {300, 300});  // both handles on the point
}

}  // namespace
