// The selection tool's handles on their own: which of the eight a handle
// turned with its graphic is, and the cursor picture of each.

#include <gtest/gtest.h>

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDKnob.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "kit/Cursor.h"

namespace {

TEST(SelectionToolHandles, TurnWithTheGraphicInStepsOfFortyFiveDegreesFromThirty) {
    struct Case {
        int type, number;
        double rotation;
        int expected;
    };
    const Case cases[] = {
        {ZDKnob::ResizeKnob, 1, 0, 1},
        {ZDKnob::ResizeKnob, 1, 29, 1},
        {ZDKnob::ResizeKnob, 1, 30, 8},
        {ZDKnob::ResizeKnob, 1, 74, 8},
        {ZDKnob::ResizeKnob, 1, 75, 7},
        {ZDKnob::ResizeKnob, 2, 30, 1},
        {ZDKnob::ResizeKnob, 8, 344, 1},
        {ZDKnob::ResizeKnob, 8, 345, 8},  // a whole turn back
        {ZDKnob::ResizeKnob, 5, 180, 1},
        {ZDKnob::FixedResizeKnob, 3, 30, 2},
        // Turns beyond one, or the other way, point as their part of a turn.
        {ZDKnob::ResizeKnob, 8, -100, 2},  // as 260
        {ZDKnob::ResizeKnob, 1, 400, 8},   // as 40
        {ZDKnob::ResizeKnob, 1, 720 + 29, 1},
        {ZDKnob::ResizeKnob, 9, 0, -2},  // no such handle
        {ZDKnob::OrthogonalBarKnob, 100, 75, 100},
        {ZDKnob::OrthogonalBarStartKnob, 3, 75, 3},
        {ZDKnob::OrthogonalBarEndKnob, 4, 200, 4},
        {ZDKnob::PointKnob, 1, 0, -2},
        {ZDKnob::MoveKnob, 1, 0, -2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZDSelectionTool::adjustedKnob(ZDKnob::knobWithNumber(c.number, c.type), c.rotation), c.expected)
            << "type " << c.type << " knob " << c.number << " at " << c.rotation;
    // Every rotation gives a handle of the eight.
    for (double r = -720; r <= 720; r += 7.5)
        for (int n = 1; n <= 8; ++n) {
            const int a = ZDSelectionTool::adjustedKnob(ZDKnob::knobWithNumber(n, ZDKnob::ResizeKnob), r);
            EXPECT_TRUE(a >= 1 && a <= 8) << n << " at " << r << " gave " << a;
        }
}

TEST(SelectionToolHandles, PicturesByHandleAndWhetherTheGraphicTurns) {
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 30});
    auto line = LineGraphic::lineWithPoints({{0, 0}, {50, 50}});
    ASSERT_TRUE(box->canRotate());
    ASSERT_FALSE(line->canRotate());
    const char* resize[] = {"ResizeDiagonallyDownhill", "ResizeHorizontally", "ResizeDiagonallyUphill",
                            "ResizeVertically", "ResizeDiagonallyDownhill", "ResizeHorizontally",
                            "ResizeDiagonallyUphill", "ResizeVertically"};
    const char* rotate[] = {"RotateNW", "RotateW", "RotateSW", "RotateS", "RotateSE", "RotateE", "RotateNE", "RotateN"};
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(ZDSelectionTool::imageNameForKnob(n, box.get(), false), resize[n - 1]) << n;
        EXPECT_EQ(ZDSelectionTool::imageNameForKnob(n, box.get(), true), rotate[n - 1]) << n;
        EXPECT_EQ(ZDSelectionTool::imageNameForKnob(n, line.get(), true), resize[n - 1]) << n;
    }
    EXPECT_EQ(ZDSelectionTool::imageNameForKnob(100, box.get(), true), "ResizeHorizontally");
    EXPECT_EQ(ZDSelectionTool::imageNameForKnob(101, box.get(), false), "ResizeVertically");
    EXPECT_EQ(ZDSelectionTool::imageNameForKnob(102, box.get(), false), "BiDirectional");
    EXPECT_EQ(ZDSelectionTool::imageNameForKnob(-2, box.get(), false), "BiDirectional");

    // Each picture is a cursor with its hot spot at the centre, made once.
    for (const char* name : {"RotateNW", "RotateN", "ResizeVertically", "ResizeDiagonallyUphill", "BiDirectional"}) {
        auto c = ZDSelectionTool::newCursorForKnobWithImageName(name);
        ASSERT_TRUE(c) << name;
        EXPECT_EQ(c->imageName(), name);
        EXPECT_EQ(c->hotSpot(), (draw::Point{8, 8})) << name;
        ASSERT_TRUE(c->imageAtScale(2)) << name;
    }
    EXPECT_FALSE(ZDSelectionTool::newCursorForKnobWithImageName("NoSuchCursorPicture"));

    // No handle: the arrow; a shape's handle with no direction: the arrow;
    // the move and adjust handles: both ways.
    EXPECT_EQ(ZDSelectionTool::cursorForKnob(nullptr, box.get(), false), kit::Cursor::arrow());
    const ZDKnob point = ZDKnob::knobWithNumber(2, ZDKnob::PointKnob);
    EXPECT_EQ(ZDSelectionTool::cursorForKnob(&point, box.get(), false), kit::Cursor::arrow());
    for (int type : {ZDKnob::MoveKnob, ZDKnob::AdjustKnob}) {
        const ZDKnob k = ZDKnob::knobWithNumber(1, type);
        auto c = ZDSelectionTool::cursorForKnob(&k, box.get(), true);
        ASSERT_TRUE(c) << type;
        EXPECT_EQ(c->imageName(), "BiDirectional") << type;
    }
    // A line's point handle points nowhere, but it is no shape: both ways.
    auto c = ZDSelectionTool::cursorForKnob(&point, line.get(), false);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->imageName(), "BiDirectional");
    // The rotation turns the picture.
    box->setRotation(30, nullptr);
    const ZDKnob corner = ZDKnob::knobWithNumber(1, ZDKnob::ResizeKnob);
    c = ZDSelectionTool::cursorForKnob(&corner, box.get(), false);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->imageName(), "ResizeVertically");
}

}  // namespace
