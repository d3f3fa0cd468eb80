// A canvas's size, pages, spacing and automatic layout settings through scripts.

#include "ScriptBridgeTestSupport.h"

namespace {

using kit::JSValue;

TEST_F(ScriptBridgeTest, CanvasSizePagesAndSpacing) {
    run("c.sizeMeasuredInPages = true; c.horizontalPages = 3; c.verticalPages = 2");
    EXPECT_TRUE(first->canvasSizeIsMeasuredInPages());
    EXPECT_EQ(first->horizontalPages(), 3);
    EXPECT_EQ(first->verticalPages(), 2);
    EXPECT_EQ(failure("c.verticalPages = 0"), "6|A canvas is at least one page across and down.");
    run("c.rowAlignment = 'ZTa1'; c.columnAlignment = 'ZTa2'; c.rowSpacing = 7; c.columnSpacing = 9");
    EXPECT_EQ(first->rowAlignment(), 1);
    EXPECT_EQ(first->columnAlignment(), 2);
    EXPECT_EQ(run("c.rowAlignment + ' ' + c.columnAlignment + ' ' + c.rowSpacing + ' ' + c.columnSpacing"),
              JSValue("middle right 7 9"));
    run("c.autoAdjustCanvasSize = true");
    EXPECT_EQ(first->canvasSizingMode(), 1);
    EXPECT_EQ(run("c.pageSize.length"), JSValue(2));
    undoAll();
    EXPECT_FALSE(first->canvasSizeIsMeasuredInPages() && first->horizontalPages() == 3);
    EXPECT_EQ(first->rowAlignment(), 0);
    EXPECT_EQ(first->canvasSizingMode(), 0);
}

TEST_F(ScriptBridgeTest, LayoutSettingsTravelAsCodes) {
    run("var s = c.layoutSettings; s.layoutType = 'ZDl2'; s.layoutDirection = 'ZDd2'; s.hierarchicalRankSeparation = 1.5; "
        "s.forceDirectedShapeRepulsion = 0");
    EXPECT_EQ(first->layoutInfo().layoutEngine(), "twopi");
    EXPECT_EQ(first->layoutInfo().hierarchicalOrientation, 0);
    EXPECT_EQ(first->layoutInfo().dotRankSep, 1.5);
    EXPECT_TRUE(first->layoutInfo().neatoOverlap);
    EXPECT_EQ(run("s.layoutType + ' ' + s.layoutDirection"), JSValue("radial left to right"));
    run("s.forceDirectedShapeRepulsion = 2");
    EXPECT_FALSE(first->layoutInfo().neatoOverlap);
    EXPECT_EQ(failure("s.radialLineLength = -1"), "6|A layout spacing cannot be negative.");
    undoAll();
    EXPECT_EQ(first->layoutInfo().layoutEngine(), "dot");
    EXPECT_EQ(run("s.layoutType + ' ' + s.layoutDirection"), JSValue("hierarchical top to bottom"));
}

}  // namespace
