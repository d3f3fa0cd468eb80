// Groups in direct editing: the members' action badges are drawn with the
// group's, a locked group passes no text-tool click to its members, and a
// group resized by a knob is one step that undo takes back to the members
// as they were.

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include "DravelShapes/Group.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "draw/Context.h"
#include "draw/Targets.h"
#include "foundation/UndoManager.h"


namespace {

// Two labelled boxes grouped through the undo manager. The fixture keeps its own hold on both
// members, so a test can still read each one's frame while the group is what gets clicked, resized
// or undone.
class GroupEditing : public canvashost::ToolCanvasHostTest {
protected:
    void SetUp() override {
        ToolCanvasHostTest::SetUp();
        a = canvashost::addBox(canvas, 100, 100, "Alpha");
        b = canvashost::addBox(canvas, 300, 100, "Beta");
        group = Group::groupGraphics({a, b}, undo);
        ASSERT_TRUE(group);
        endTurn();
        // The turn is ended first so that the grouping's own step is closed before the stack is
        // emptied. Undo and redo in a test then see nothing but the test's actions.
        undo->removeAllActions();
    }
    // A snapshot of the group as a plain value, which lets equality cover more of its state than
    // the frames alone.
    fnd::Value plist() const { return group->propertyListRepresentation(nullptr); }
    std::shared_ptr<Graphic> a, b;
    std::shared_ptr<Group> group;
};

TEST_F(GroupEditing, AMembersActionBadgeIsDrawnWithTheGroups) {
    b->setLink(Link::linkWithURLString("https://example.org/"), nullptr);
    canvas->portfolio()->setLinksVisible(true, nullptr);
    const draw::Rect badge = gv->linkDrawingBoundsInView(*b);
    draw::BitmapOptions options;
    options.flipped = true;
    options.background = draw::Color::whiteColor();
    auto target = draw::BitmapTarget::create(badge.size, options);
    ASSERT_TRUE(target);
    draw::Context& cx = (*target)->context();
    // Shifts the badge's corner to the bitmap's zero point, so the pixel read below can be worked
    // out from the badge's size alone.
    cx.translate(-badge.origin.x, -badge.origin.y);
    gv->drawActionBadges(badge, cx);
    const draw::Rgba8 middle = (*target)->pixelAt(int(badge.width() / 2) - 5, int(badge.height() / 2) + 5);
    EXPECT_GT(middle.b, 200);  // the blue disc
    EXPECT_LT(middle.r, 100);
}

TEST_F(GroupEditing, ALockedGroupPassesNoTextToolClickToItsMembers) {
    struct Case {
        bool locked;
        bool editsMember;
    };
    // The unlocked case comes first and shows that this click does reach the member; the refusal
    // in the second case is then the lock's doing.
    for (Case c : {Case{false, true}, Case{true, false}}) {
        // The first case leaves the member in editing, which would spoil the second case's answer.
        gv->endEditing();
        group->setIsLocked(c.locked, nullptr);
        key('t');
        click(a->frame().center());
        EXPECT_EQ(gv->editingGraphic() == a.get(), c.editsMember) << c.locked;
    }
}

TEST_F(GroupEditing, AGroupResizedByAKnobIsOneStepBackToItsMembers) {
    sel->clearAndSelectGraphic(group);
    endTurn();
    const fnd::Value before = plist();
    const draw::Rect a0 = a->frame(), b0 = b->frame();
    const draw::Point corner = group->pointForKnob(5);
    // Two drag positions before the release, yet a single undo must reach the starting frames: the
    // position on the way may leave no step of its own.
    dragPath(corner, {{corner.x + 20, corner.y + 20}, {corner.x + 60, corner.y + 40}});
    EXPECT_NE(a->frame(), a0);
    EXPECT_EQ(undo->undoActionName(), "Resize");
    const fnd::Value after = plist();
    undo->undo();
    EXPECT_EQ(a->frame(), a0);
    EXPECT_EQ(b->frame(), b0);
    EXPECT_EQ(plist(), before);
    undo->redo();
    EXPECT_EQ(plist(), after);
    EXPECT_FALSE(undo->canRedo());
}

}  // namespace
