// A colour dragged over a stroked outline: the target highlight is the
// segment under the pointer alone, following it from segment to segment.

#include "support/CanvasHost.h"

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "canvas/GraphicViewDragging.h"
#include "canvas/GraphicViewInteraction.h"
#include "canvas/ZDAbstractDrawingView.h"

using namespace canvashost;

namespace {

using TargetSegment = WindowAreaCanvasHostTest;

// Asks the hit function first, with no view involved, then sets drop targets on the view's
// dragging object and reads back the path it keeps, so a failure shows which of the two layers
// broke.
TEST_F(TargetSegment, TheSegmentUnderThePointerIsTheHighlight) {
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 200, 100});
    canvas->addGraphic(box, nullptr);
    endTurn();
    struct Case {
        draw::Point at;
        draw::Rect expected;  // the segment's bounds; empty: none
    };
    // The box spans x 100 to 300 and y 100 to 200. With a reach of 2, (200, 100.5) is half a point
    // from the top edge and (101, 170) one point from the left, while (200, 150) is 50 from the
    // nearest edge and hits nothing.
    for (const Case& c : {Case{{300, 150}, {300, 100, 0, 100}}, Case{{200, 100.5}, {100, 100, 200, 0}},
                          Case{{101, 170}, {100, 100, 0, 100}}, Case{{200, 150}, {}}}) {
        std::size_t segment = 0;
        const draw::BezierPath p = canvasinteraction::outlineSegmentAtPoint(*box, c.at, 2, &segment);
        // A straight edge has zero width or zero height, so only a rectangle with both at zero
        // stands for no segment.
        EXPECT_EQ(p.isEmpty(), c.expected.isEmpty() && c.expected.width() == 0 && c.expected.height() == 0) << c.at.x;
        if (!p.isEmpty()) {
            EXPECT_NEAR(p.bounds().x(), c.expected.x(), 1e-9) << c.at.x << "," << c.at.y;
            EXPECT_NEAR(p.bounds().y(), c.expected.y(), 1e-9);
            EXPECT_NEAR(p.bounds().width(), c.expected.width(), 1e-9);
            EXPECT_NEAR(p.bounds().height(), c.expected.height(), 1e-9);
            // Zero is the value set before the call, so this also proves that a hit writes the
            // index.
            EXPECT_GT(segment, 0u);
        }
    }
    // Through the view: the segment follows the pointer; the whole-graphic mode has none.
    gv->dragging().setDropTargetGraphic(box, ZDTargetHighlightStrokeSegment, {300, 150});
    EXPECT_NEAR(gv->dragging().targetSegmentPath().bounds().x(), 300, 1e-9);
    // Same graphic and mode, only the point differs: width 200 means the top edge replaced the
    // right one, whose width is 0.
    gv->dragging().setDropTargetGraphic(box, ZDTargetHighlightStrokeSegment, {200, 100.5});
    EXPECT_NEAR(gv->dragging().targetSegmentPath().bounds().width(), 200, 1e-9);
    gv->dragging().setDropTargetGraphic(box, ZDTargetHighlightOutline, {200, 150});
    EXPECT_TRUE(gv->dragging().targetSegmentPath().isEmpty());
    EXPECT_EQ(gv->targetHighlightMode(), ZDTargetHighlightOutline);
    gv->dragging().setDropTargetGraphic(nullptr);
    EXPECT_TRUE(gv->dragging().targetSegmentPath().isEmpty());
}

}  // namespace
