// The status bar's selection summary as the user clicks into a group: the
// count follows the group that opens, not only the selection.

#include "tests/control.subproj/canvas/CanvasInteractionSupport.h"

#include "DravelShapes/Group.h"
#include "DravelShapes/ShapedGraphic.h"
#include "control.subproj/GraphicViewController.h"

using namespace controltest;
using namespace interactiontest;

namespace {

using SelectionSummaryClicks = InteractionTest;

TEST_F(SelectionSummaryClicks, OpeningAGroupByClickingAMemberCountsItsMembers) {
    std::vector<std::shared_ptr<Graphic>> members;
    for (int i = 0; i < 3; ++i)
        members.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {40.0 + 80 * i, 40, 50, 40}));
    auto group = Group::groupWithGraphics(members);
    canvas->addGraphic(group, nullptr);
    endTurn();
    GraphicViewController* area = wc->graphicViewController();
    const draw::Point onMember = members[1]->frame().center();
    click(onMember);
    ASSERT_TRUE(sel->graphicIsSelected(group.get()));
    EXPECT_EQ(area->selectionButtonTitle(), "1 of 1 object selected");
    // A second click on the selected group opens it on the member.
    click(onMember);
    ASSERT_EQ(gv->openGroup(), group.get());
    ASSERT_TRUE(sel->graphicIsSelected(members[1].get()));
    EXPECT_EQ(area->selectionButtonTitle(), "1 of 3 objects selected");
}

}  // namespace

namespace {

// Choosing another tool while nothing is selected posts no selection change:
// the summary still follows the tool.
TEST_F(SelectionSummaryClicks, TheSummaryFollowsAChangeOfToolWithNothingSelected) {
    GraphicViewController* area = wc->graphicViewController();
    ASSERT_TRUE(sel->isEmpty());
    ZDTool* shape = modes()->toolWithLabel("Shape");
    ZDTool* line = modes()->toolWithLabel("Line");
    ASSERT_TRUE(shape && line);
    modes()->switchToTool(shape, true);
    ASSERT_TRUE(shape->isInspecting());
    EXPECT_EQ(area->selectionButtonTitle(), shape->localizedLabel() + " tool");
    modes()->switchToTool(line, true);
    ASSERT_TRUE(line->isInspecting());
    EXPECT_EQ(area->selectionButtonTitle(), line->localizedLabel() + " tool");
    // The selection tool inspects nothing: the canvas's summary.
    modes()->switchToSelectionMode();
    EXPECT_EQ(area->selectionButtonTitle(), "Canvas selected");
}

}  // namespace
