// The edge knobs of a table add and remove whole columns and rows while the
// opposite edge stays, turn over at the opposite edge, and end as one
// "Resize" step.

#include "support/CanvasHost.h"

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/ZDKnob.h"
#include "canvas/GraphicViewInteraction.h"

using namespace canvashost;

namespace {

class TableKnobs : public WindowAreaCanvasHostTest {
protected:
    void SetUp() override {
        WindowAreaCanvasHostTest::SetUp();
        std::vector<std::shared_ptr<Graphic>> cells;
        for (int i = 0; i < 6; ++i) cells.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 30, 20}));
        table = TableGroup::tableWithGraphics(cells, {200, 200, 90, 40}, 2, {20, 20}, 3, {30, 30, 30});
        ASSERT_NE(table, nullptr);
        canvas->addGraphic(table, nullptr);
        sel->clearAndSelectGraphic(table);
        endTurn();
        undo->removeAllActions();
    }
    std::shared_ptr<TableGroup> table;
};

TEST_F(TableKnobs, EdgeKnobsAddAndRemoveWholeColumnsAndRowsKeepingTheOppositeEdge) {
    struct Case {
        int knob;
        draw::Point to;
        int rows, columns;
        draw::Rect bounds;
    };
    const Case cases[] = {
        {2, {140, 220}, 2, 5, {140, 200, 150, 40}},  // the left edge out by two columns, the right edge stays
        {2, {262, 220}, 2, 1, {260, 200, 30, 40}},   // in: one column is left
        {6, {350, 220}, 2, 5, {200, 200, 150, 40}},  // the right edge out, the left stays
        {8, {245, 160}, 4, 3, {200, 160, 90, 80}},   // the top edge up: the bottom row stays
        {4, {245, 262}, 3, 3, {200, 200, 90, 60}},   // the bottom edge down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        const draw::Point k = table->pointForKnob(c.knob);
        dragPath(k, {{(k.x + c.to.x) / 2, (k.y + c.to.y) / 2}, c.to});
        EXPECT_EQ(table->rows(), c.rows);
        EXPECT_EQ(table->columns(), c.columns);
        EXPECT_EQ(table->geometricBounds(), c.bounds);
        EXPECT_EQ(undo->undoActionName(), "Resize");
        undo->undo();
        EXPECT_EQ(table->rows(), 2);
        EXPECT_EQ(table->columns(), 3);
        EXPECT_EQ(table->geometricBounds(), (draw::Rect{200, 200, 90, 40}));
    }
}

TEST_F(TableKnobs, TheLeftEdgeDraggedPastTheRightEdgeGoesOnFromThere) {
    const draw::Point k = table->pointForKnob(2);
    dragPath(k, {{300, 220}, {352, 220}});
    // Anchored at the old right edge (290), growing to the right.
    EXPECT_DOUBLE_EQ(table->geometricBounds().minX(), 290);
    EXPECT_DOUBLE_EQ(table->geometricBounds().maxX(), 350);
    EXPECT_EQ(table->columns(), 2);
}

}  // namespace

namespace {

TEST_F(TableKnobs, ACornerDraggedAcrossTheOppositeCornerStaysAgainstItsOldEdges) {
    const draw::Point k = table->pointForKnob(5);  // bottom right
    dragPath(k, {{250, 220}, {150, 170}});
    const draw::Rect b = table->geometricBounds();
    EXPECT_NEAR(b.maxX(), 200, 1e-6);
    EXPECT_NEAR(b.maxY(), 200, 1e-6);
    EXPECT_GT(b.width(), 0);
    EXPECT_EQ(undo->undoActionName(), "Resize");
    undo->undo();
    EXPECT_TRUE(draw::nearlyEqual(table->geometricBounds(), {200, 200, 90, 40}, 1e-9));
}

TEST_F(TableKnobs, EachEdgeFixesTheRowOrColumnOnTheOtherSide) {
    struct Case {
        int knob;
        draw::Point to;
        int fixedRow, fixedColumn;
    };
    const Case cases[] = {
        {2, {170, 220}, -1, 3},  // the left edge: the last column stays
        {6, {320, 220}, -1, 0},  // the right edge: the first column stays
        {8, {245, 180}, 2, -1},  // the top edge: the bottom row stays
        {4, {245, 260}, 0, -1},  // the bottom edge: the top row stays
        {2, {330, 220}, -1, 0},  // the left edge past the right one turns into a right-edge drag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        std::vector<std::shared_ptr<Graphic>> cells;
        for (int i = 0; i < 6; ++i) cells.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 30, 20}));
        auto t = TableGroup::tableWithGraphics(cells, {200, 200, 90, 40}, 2, {20, 20}, 3, {30, 30, 30});
        ASSERT_NE(t, nullptr);
        ZDKnobTrackingState state;
        state.setKnob(c.knob);
        ASSERT_TRUE(canvasinteraction::trackTableEdgeKnob(*t, state, c.to, nullptr));
        EXPECT_EQ(state.fixedRow(), c.fixedRow);
        EXPECT_EQ(state.fixedColumn(), c.fixedColumn);
    }
}

}  // namespace
