// The tool host's view takes presses through the real selection tool: a
// click selects the graphic under it and a drag moves it as one undo step.

#include <gtest/gtest.h>

#include "tests/gadgets.subproj/ToolCanvasHost.h"

namespace {

class ToolCanvasHost : public canvashost::ToolCanvasHostTest {};

TEST_F(ToolCanvasHost, ClickSelectsAndDragMovesThroughTheSelectionTool) {
    ASSERT_EQ(toolLabel(), "Selection");
    auto g = canvashost::addBox(canvas, 100, 100);
    click({120, 120});
    ASSERT_EQ(sel->count(), 1u);
    dragPath({120, 120}, {{130, 125}, {160, 140}});
    // The start point gives way by the drag's slop: within a point of the drag.
    EXPECT_NEAR(g->bounds().origin.x, 140, 1);
    EXPECT_NEAR(g->bounds().origin.y, 120, 1);
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(g->bounds().origin, (draw::Point{100, 100}));
}

}  // namespace
