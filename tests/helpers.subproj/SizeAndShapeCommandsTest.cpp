// Make same size, flips, grid fitting and the shape booleans.
#include "CanvasCommandsTestSupport.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDGuide.h"
#include "helpers.subproj/TextAlignHelper.h"
#include "DravelShapes/ZDPortfolio.h"
#include "draw/PathBoolean.h"

using namespace helperstest;

namespace {

using SizeCommandsTest = CanvasCommandsTest;

// small takes its size from the locked reference and not from other, which is 30 x 30. The lock
// does not rule a graphic out as the model, but it does keep its own bounds from changing, so both
// are checked after the command.
TEST_F(SizeCommandsTest, MakeSameSizeTakesALockedReferenceAndKeepsTheAlignedEdges) {
    struct Case {
        int rowAlignment, columnAlignment;
        draw::Rect expected;  // of the 20 x 10 box at (100, 100)
    };
    // small spans 100 to 120 across and 100 to 110 down. Alignment 0 keeps the low edges, so the
    // origin stays. Alignment 2 keeps the high edges: 120 - 80 = 40 and 110 - 60 = 50. Alignment 1
    // keeps the centre at (110, 105): 110 - 40 = 70 and 105 - 30 = 75.
    const Case cases[] = {
        {0, 0, {100, 100, 80, 60}},
        {2, 2, {40, 50, 80, 60}},
        {1, 1, {70, 75, 80, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rowAlignment);
        // gtest has run SetUp before the body and runs TearDown after it, so a pass tears down
        // first and then builds anew. In this order the calls stay paired, and the canvas and the
        // undo depth checked below carry nothing over from the pass before.
        TearDown();
        SetUp();
        openCanvas();
        canvas->setRowAlignment(c.rowAlignment, nullptr);
        canvas->setColumnAlignment(c.columnAlignment, nullptr);
        auto small = box(100, 100, 20, 10), reference = box(0, 0, 80, 60), other = box(300, 0, 30, 30);
        reference->setIsLocked(true, nullptr);
        select({small, reference, other});
        settle();
        EXPECT_EQ(validate("makeSameSize:"), 1u);
        perform("makeSameSize:");
        EXPECT_EQ(small->geometricBounds(), c.expected);
        EXPECT_EQ(reference->geometricBounds(), (draw::Rect{0, 0, 80, 60}));
        EXPECT_EQ(um->undoStackDepth(), 1u);
        EXPECT_EQ(um->undoActionName(), "Make Same Size");
        um->undo();
        EXPECT_EQ(small->geometricBounds(), (draw::Rect{100, 100, 20, 10}));
        EXPECT_EQ(other->geometricBounds(), (draw::Rect{300, 0, 30, 30}));
    }
}

TEST_F(SizeCommandsTest, FlipAndGridFittingAreOneNamedStep) {
    openCanvas();
    GridInfo grid = canvas->gridInfo();
    grid.gridSpacing = 10;
    canvas->setGridInfo(grid, nullptr);
    // With a spacing of 10 the origin (3, 14) goes to (0, 10) and the size 26 x 18 to 30 x 20.
    // That puts the centre at (15, 20): y is on the grid already, and 15, halfway between two
    // lines, goes up to 20. The commands build on one another, so another start rect or order
    // changes the later numbers.
    auto a = box(3, 14, 26, 18);
    select({a});
    settle();
    perform("flipSelectionHorizontally:");
    EXPECT_TRUE(a->flippedHorizontally());
    EXPECT_EQ(um->undoActionName(), "Flip");
    perform("gridSelectedGraphicsAction:");
    EXPECT_EQ(origin(a), (draw::Point{0, 10}));
    EXPECT_EQ(um->undoActionName(), "Align Objects to Grid");
    perform("sizeToGridSelectedGraphicsAction:");
    EXPECT_EQ(a->geometricBounds().size, (draw::Size{30, 20}));
    perform("gridCenters:");
    EXPECT_EQ(a->center(), (draw::Point{20, 20}));
    EXPECT_EQ(um->undoActionName(), "Grid Centers");
    // Taken after the first gridCenters:, so that the second one, with nothing left to move, is
    // caught if it pushes an empty step.
    const std::size_t steps = um->undoStackDepth();
    perform("gridCenters:");  // already on the grid
    EXPECT_EQ(um->undoStackDepth(), steps);
}

// Validation writes the canvas's setting into the item's state, and the action takes its direction
// from the state of the item passed as sender: Off turns snapping on, On and Mixed turn it off.
// The validation between the two performs is therefore needed, since the second perform reads the
// state it left.
TEST_F(SizeCommandsTest, SnapToGridFollowsTheMenuItemsCheckMark) {
    openCanvas();
    kit::MenuItem item("Snap to Grid", "snapsToGridMenuAction:");
    EXPECT_TRUE(gv->validateMenuItem(item));
    EXPECT_EQ(item.state(), kit::ControlState::Off);
    gv->perform("snapsToGridMenuAction:", &item);
    EXPECT_TRUE(canvas->gridInfo().snapsToGrid);
    gv->validateMenuItem(item);
    EXPECT_EQ(item.state(), kit::ControlState::On);
    gv->perform("snapsToGridMenuAction:", &item);
    EXPECT_FALSE(canvas->gridInfo().snapsToGrid);
    // An item in the mixed state turns snapping off, whatever the canvas does now.
    for (bool snapping : {false, true}) {
        GridInfo info = canvas->gridInfo();
        info.snapsToGrid = snapping;
        canvas->setGridInfo(info, nullptr);
        kit::MenuItem mixed("Snap to Grid", "snapsToGridMenuAction:");
        mixed.setState(kit::ControlState::Mixed);
        // With snapping off beforehand, a plain toggle of the canvas would end up on here. The
        // expected false in both passes shows that the item's state decides.
        gv->perform("snapsToGridMenuAction:", &mixed);
        EXPECT_FALSE(canvas->gridInfo().snapsToGrid) << snapping;
    }
}

using ShapeCommandsTest = CanvasCommandsTest;

TEST_F(ShapeCommandsTest, BooleansReplaceTheShapesByTheBackMostOneAndUndo) {
    struct Case {
        const char* action;
        const char* undo;
        double area;  // two 100 x 100 squares overlapping by 50 x 100
    };
    // The squares have 10000 each and share 5000. The union is 10000 + 10000 - 5000 = 15000, the
    // intersection the shared 5000, and the subtraction leaves 10000 - 5000 = 5000 of the back
    // square.
    const Case cases[] = {
        {"unionShapes:", "Union", 15000},
        {"intersectShapes:", "Intersection", 5000},
        {"subtractShapes:", "Subtraction", 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        TearDown();
        SetUp();
        openCanvas();
        auto back = box(0, 0, 100, 100), front = box(50, 0, 100, 100);
        // front is named first on purpose: the survivor has to follow from the stacking order,
        // where back lies lowest, and not from the order of selection.
        select({front, back});
        settle();
        EXPECT_EQ(validate(c.action), 1u);
        perform(c.action);
        ASSERT_EQ(canvas->graphics().size(), 1u);
        // Compared as pointers: the back shape itself takes on the new outline and stays on the
        // canvas, no new graphic stands in for it. The selection check and the undo checks below
        // rely on that identity.
        EXPECT_EQ(canvas->graphics().front(), back);
        EXPECT_NEAR(draw::pathArea(back->solidPath()), c.area, 1);
        EXPECT_TRUE(selection()->graphicIsSelected(back.get()));
        EXPECT_EQ(um->undoStackDepth(), 1u);
        EXPECT_EQ(um->undoActionName(), c.undo);
        // Two things have to come back in the one step: the removed front shape, and the original
        // outline of back, whose area is again 10000.
        um->undo();
        ASSERT_EQ(canvas->graphics().size(), 2u);
        EXPECT_NEAR(draw::pathArea(back->solidPath()), 10000, 1);
        EXPECT_EQ(back->geometricBounds(), (draw::Rect{0, 0, 100, 100}));
    }
}

// Lines and groups selected with the shapes take no part: the shapes are
// combined, the line and the group stay as they were.
TEST_F(ShapeCommandsTest, BooleansLeaveSelectedLinesAndGroupsOut) {
    for (const char* action : {"unionShapes:", "intersectShapes:", "subtractShapes:"}) {
        SCOPED_TRACE(action);
        TearDown();
        SetUp();
        openCanvas();
        // The same overlapping squares as in the test above, so the areas 15000 and 5000 hold here
        // too. The line at y = 50 crosses both of them; were it taken as an operand, the result or
        // the line itself would change.
        auto back = box(0, 0, 100, 100), front = box(50, 0, 100, 100);
        auto member1 = box(0, 300, 40, 40), member2 = box(60, 300, 40, 40);
        auto group = Group::groupGraphics({member1, member2}, nullptr);
        ASSERT_NE(group, nullptr);
        auto line = LineGraphic::lineWithPoints({{20, 50}, {130, 50}});
        canvas->addGraphic(line, nullptr);
        // Recorded before the command, as the group and the line are compared with their own
        // earlier state and not with fixed numbers.
        const draw::Rect groupBounds = group->geometricBounds();
        const std::vector<draw::Point> linePoints = line->points();
        // The line comes first and the group stands between the two shapes, so code that took the
        // first or neighbouring selected graphics as operands would fail here.
        select({line, back, group, front});
        settle();
        perform(action);
        // Four graphics stood on the canvas, with the group counted as one: back, front, group and
        // line. Without front three are left.
        ASSERT_EQ(canvas->graphics().size(), 3u) << "the two shapes became one";
        EXPECT_EQ(line->model(), canvas);
        EXPECT_EQ(line->points(), linePoints);
        EXPECT_EQ(group->model(), canvas);
        EXPECT_EQ(group->graphics().size(), 2u);
        EXPECT_EQ(group->geometricBounds(), groupBounds);
        EXPECT_EQ(draw::pathArea(member1->solidPath()), 1600);
        const double expected = std::string(action) == "unionShapes:" ? 15000 : 5000;
        EXPECT_NEAR(draw::pathArea(back->solidPath()), expected, 1);
    }
}

// A result without area is refused as a whole: a beep, no undo step, and the three boxes still on
// the canvas. a ends at x = 100 and b begins at 300, so they share nothing; flat is 100 wide but 0
// high.
TEST_F(ShapeCommandsTest, ABooleanWithNoAreaBeepsAndChangesNothing) {
    openCanvas();
    auto a = box(0, 0, 100, 100), b = box(300, 0, 100, 100), flat = box(0, 200, 100, 0);
    // The beeps are compared with a count taken here, so the test does not depend on the counter
    // starting at zero.
    int beeps = app->beepCount();
    select({a, b});
    settle();
    perform("intersectShapes:");  // disjoint
    select({flat, b});
    perform("intersectShapes:");  // one operand without area
    EXPECT_EQ(app->beepCount(), beeps + 2);
    EXPECT_EQ(canvas->graphics().size(), 3u);
    EXPECT_EQ(um->undoStackDepth(), 0u);
}

TEST_F(ShapeCommandsTest, GraphicsAScriptRemovedAreLeftAlone) {
    openCanvas();
    auto a = box(0, 0, 100, 100), b = box(50, 0, 100, 100);
    select({a, b});
    // b leaves the canvas after it was selected, and the test still holds it through its shared
    // pointer. The commands then have a as the one selected graphic on the canvas, too few for a
    // union. The two commands together give one beep, and neither may move a or record a step.
    canvas->removeGraphics({b.get()}, nullptr);
    settle();
    int beeps = app->beepCount();
    perform("unionShapes:");
    perform("alignLeftEdges:");
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_EQ(um->undoStackDepth(), 0u);
    EXPECT_EQ(a->geometricBounds(), (draw::Rect{0, 0, 100, 100}));
}

}  // namespace

namespace {

using GuideCommandsTest = CanvasCommandsTest;

TEST_F(GuideCommandsTest, NewGuidesGoToTheMiddleOfTheViewAndClearGuidesRemovesThemAll) {
    openCanvas();
    ZDPortfolio* p = canvas->portfolio();
    // Hidden first, so that the check of showGuides() below proves that adding a guide makes the
    // guides visible again.
    p->setShowGuides(false, nullptr);
    EXPECT_EQ(validate("clearGuides:"), 0u);
    // Read before the commands run, since the expected positions are computed from the part of the
    // canvas in view at that moment.
    const draw::Rect visible = gv->visibleRect();
    perform("newHorizontalGuide:");
    perform("newVerticalGuide:");
    EXPECT_TRUE(p->showGuides());
    ASSERT_EQ(canvas->horizontalGuides().size(), 1u);
    EXPECT_DOUBLE_EQ(canvas->horizontalGuides().front()->position(), visible.midY());
    EXPECT_DOUBLE_EQ(canvas->verticalGuides().front()->position(), visible.midX());
    perform("newHorizontalGuide:");
    // The middle is taken by the first horizontal guide, so the second goes to a quarter of the
    // height. In a view from 0 to 400 the first would lie at 200 and the second at 100; placed on
    // top of the first it could not be told apart.
    EXPECT_DOUBLE_EQ(canvas->horizontalGuides().back()->position(), visible.minY() + visible.size.height / 4);
    settle();
    EXPECT_EQ(validate("clearGuides:"), 1u);
    perform("clearGuides:");
    EXPECT_TRUE(canvas->horizontalGuides().empty());
    EXPECT_TRUE(canvas->verticalGuides().empty());
    // The three guides were added by commands before settle(), yet the depth is one: it counts
    // clearGuides: alone. That single step has to bring back the guides of both directions, two
    // horizontal and one vertical.
    EXPECT_EQ(um->undoStackDepth(), 1u);
    um->undo();
    EXPECT_EQ(canvas->horizontalGuides().size(), 2u);
    EXPECT_EQ(canvas->verticalGuides().size(), 1u);
}

TEST_F(GuideCommandsTest, TheSmartGuideSwitchesAndTheirCheckMarks) {
    openCanvas();
    ZDPortfolio* p = canvas->portfolio();
    struct Case {
        bool smart, distance, expected;
    };
    // The command sets both switches to one value instead of flipping them separately. In the
    // first case, smart on and distance off, separate flips would turn the distance guides on;
    // expected is off for both. Both off gives both on, and both on gives both off.
    for (Case c : {Case{true, false, false}, Case{false, false, true}, Case{true, true, false}}) {
        p->setSmartGuidesEnabled(c.smart, nullptr);
        p->setDistanceGuidesEnabled(c.distance, nullptr);
        perform("toggleSmartAndDistanceGuides:");
        EXPECT_EQ(p->smartGuidesEnabled(), c.expected);
        EXPECT_EQ(p->distanceGuidesEnabled(), c.expected);
    }
    kit::MenuItem lock("Lock Guides", "lockGuides:");
    // The item says what it will do, it carries no check mark.
    EXPECT_TRUE(gv->validateMenuItem(lock));
    EXPECT_EQ(lock.title(), "Lock Guides");
    perform("lockGuides:");
    EXPECT_TRUE(gv->validateMenuItem(lock));
    EXPECT_EQ(lock.title(), "Unlock Guides");
    EXPECT_EQ(lock.state(), kit::ControlState::Off);
    // The title comes from the portfolio's state at validation and not from a count of clicks, so
    // after the undo the next validation has to bring the first title back.
    um->undo();
    EXPECT_FALSE(p->guidesLocked());
    gv->validateMenuItem(lock);
    EXPECT_EQ(lock.title(), "Lock Guides");
    // Guides, grid and page breaks sit indented under their heading.
    for (const char* action : {"showGuides:", "showsGridMenuAction:", "togglePageBreaks:"}) {
        // The item is fresh, so the indentation checked here is one that validateMenuItem has set.
        kit::MenuItem item("x", action);
        gv->validateMenuItem(item);
        EXPECT_EQ(item.indentationLevel(), 2) << action;
    }
}

}  // namespace

namespace {

using TextAlignCommandsTest = CanvasCommandsTest;

// Gives null for a graphic of another kind. The callers use the result without a check, so pass it
// graphics known to be solid, such as those from box().
std::shared_ptr<SolidGraphic> solid(const std::shared_ptr<Graphic>& g) { return std::dynamic_pointer_cast<SolidGraphic>(g); }

TEST_F(TextAlignCommandsTest, AlignmentAndPlacementOfWholeGraphicsAreOneStep) {
    openCanvas();
    auto a = box(0, 0, 100, 50), b = box(200, 0, 100, 50);
    a->textArea()->setTextContents("one", nullptr);
    b->textArea()->setTextContents("two", nullptr);
    select({a, b});
    settle();
    struct Case {
        const char* action;
        int alignment;
    };
    // The order counts: alignLeft: stands right before alignCenter:, so undoing the last pass has
    // to return from 1 to the 0 set by the pass before.
    for (Case c : {Case{"alignRight:", 2}, Case{"alignJustified:", 3}, Case{"alignLeft:", 0}, Case{"alignCenter:", 1}}) {
        perform(c.action);
        EXPECT_EQ(solid(a)->horizontalAlignment(), c.alignment) << c.action;
        EXPECT_EQ(solid(b)->horizontalAlignment(), c.alignment) << c.action;
        EXPECT_EQ(um->undoActionName(), "Alignment");
    }
    um->undo();
    EXPECT_EQ(solid(a)->horizontalAlignment(), 0);

    perform("alignBottom:");
    EXPECT_EQ(solid(b)->textPositionStyle()->textPlacement(), 2);
    settle();
    // At this point a has alignment 0 from the undo and placement 2 from alignBottom:, so this
    // command has to change both values to 1. The depth of one, counted after settle(), shows that
    // the two changes share a step.
    perform("alignMiddleCenter:");
    EXPECT_EQ(solid(a)->textPositionStyle()->textPlacement(), 1);
    EXPECT_EQ(solid(a)->horizontalAlignment(), 1);
    EXPECT_EQ(um->undoStackDepth(), 1u);
}

TEST_F(TextAlignCommandsTest, PlacementGoesThroughUnlockedGroupsAndSkipsLockedOnes) {
    openCanvas();
    auto a = box(0, 0), b = box(100, 0), c = box(0, 100), d = box(100, 100);
    select({a, b});
    perform("group:");
    // group: leaves the new group selected, which is how the test gets hold of it.
    auto open = selection()->selectedGraphics().front();
    select({c, d});
    perform("group:");
    auto locked = selection()->selectedGraphics().front();
    locked->setIsLocked(true, nullptr);
    select({open, locked});
    // One unlocked group is enough to enable the command. Performed, it reaches a inside the open
    // group, while c in the locked group keeps the placement 1 it started with. With the locked
    // group alone nothing is left to place, and validation gives 0.
    EXPECT_EQ(validate("alignTop:"), 1u);
    perform("alignTop:");
    EXPECT_EQ(solid(a)->textPositionStyle()->textPlacement(), 0);
    EXPECT_EQ(solid(c)->textPositionStyle()->textPlacement(), 1);
    select({locked});
    EXPECT_EQ(validate("alignTop:"), 0u);
    auto line = LineGraphic::lineWithPoints({{0, 0}, {50, 50}});
    canvas->addGraphic(line, nullptr);
    select({line});
    // A line cannot be placed either: the helper refuses it and the menu command is off.
    EXPECT_FALSE(TextAlignHelper::canPlaceGraphics({line}));
    EXPECT_EQ(validate("alignLeft:"), 0u);
}

}  // namespace

namespace {

using UncombineTest = CanvasCommandsTest;

TEST_F(UncombineTest, AUnionKeepsItsShapesAndLinesAndUncombiningGivesThemBack) {
    openCanvas();
    auto back = box(0, 0, 100, 100), front = box(50, 0, 100, 100), other = box(400, 0, 40, 40);
    auto line = LineGraphic::lineWithPoints({other->center(), front->center()});
    canvas->addGraphic(line, nullptr);
    // The head is attached to front, the shape that the union takes off the canvas. Without a move
    // to the surviving shape the line would keep pointing at a graphic that is gone.
    line->setTail(other.get(), nullptr);
    line->setHead(front.get(), nullptr);
    select({back, front});
    EXPECT_EQ(validate("uncombineShapes:"), 0u);
    perform("unionShapes:");
    auto united = std::dynamic_pointer_cast<ShapedGraphic>(back);
    EXPECT_EQ(united->combinedShapes().size(), 2u);
    EXPECT_EQ(line->headGraphic(), back.get());  // the line moved to the result
    // The kept shapes travel with the graphic (and so in the file).
    auto copied = std::dynamic_pointer_cast<ShapedGraphic>(back->copy());
    EXPECT_EQ(copied->combinedShapes().size(), 2u);

    settle();
    // Exactly one graphic: the combined shape with another beside it is refused.
    select({back, other});
    EXPECT_EQ(validate("uncombineShapes:"), 0u);
    select({back});
    EXPECT_EQ(validate("uncombineShapes:"), 1u);
    perform("uncombineShapes:");
    EXPECT_EQ(um->undoActionName(), "Uncombine");
    ASSERT_EQ(selection()->count(), 2u);
    // The parts are graphics of their own again and the combined shape leaves the canvas, so the
    // line's head, which was attached to it, becomes free instead of going to one of the parts.
    EXPECT_EQ(back->model(), nullptr);
    EXPECT_EQ(line->headGraphic(), nullptr);
    double area = 0;
    for (const auto& g : selection()->selectedGraphics()) area += draw::pathArea(g->solidPath());
    // Two full squares of 10000 each. The parts come back uncut; pieces of the union would add up
    // to 15000.
    EXPECT_NEAR(area, 20000, 1);
    // The two parts, other and the line. After the undo the combined shape stands in for the
    // parts, which makes three.
    EXPECT_EQ(canvas->graphics().size(), 4u);
    um->undo();
    EXPECT_EQ(back->model(), canvas);
    EXPECT_EQ(line->headGraphic(), back.get());
    EXPECT_EQ(canvas->graphics().size(), 3u);
    // The redo has to detach the head once more, as the undo has just attached it to back again.
    um->redo();
    EXPECT_EQ(line->headGraphic(), nullptr);
    EXPECT_EQ(canvas->graphics().size(), 4u);
}

// The parts of a combined shape take its place in the stacking order: what
// lay below it stays below them, what lay above stays above.
TEST_F(UncombineTest, ThePartsTakeTheCombinedShapesPlaceInTheStackingOrder) {
    openCanvas();
    // Boxes made later lie further in front, so bottom, the pair and top are created in the order
    // of their stacking. The test rests on this, and the assertion before the uncombining checks
    // it.
    auto bottom = box(300, 300, 40, 40);
    auto back = box(0, 0, 100, 100), front = box(50, 0, 100, 100);
    auto top = box(400, 300, 40, 40);
    select({back, front});
    perform("unionShapes:");
    ASSERT_EQ(canvas->graphics().size(), 3u);
    ASSERT_EQ(canvas->graphics()[1], back) << "the union took the back shape's place";
    // Graphics are listed front first.
    const auto indexOf = [&](const std::shared_ptr<Graphic>& g) {
        const auto& all = canvas->graphics();
        return std::find(all.begin(), all.end(), g) - all.begin();
    };
    ASSERT_LT(indexOf(top), indexOf(bottom));
    settle();
    select({back});
    perform("uncombineShapes:");
    const auto& all = canvas->graphics();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all.front(), top);
    EXPECT_EQ(all.back(), bottom);
    // Strictly between the two neighbours. For a graphic not on the canvas indexOf gives the
    // length of the list, 4, which is beyond bottom at 3, so a missing part fails here too.
    for (const auto& part : selection()->selectedGraphics())
        EXPECT_TRUE(indexOf(part) > indexOf(top) && indexOf(part) < indexOf(bottom));
    um->undo();
    ASSERT_EQ(canvas->graphics().size(), 3u);
    EXPECT_EQ(canvas->graphics()[1], back) << "undo puts the combined shape back in its place";
}

}  // namespace

namespace {

using PointEditingTest = CanvasCommandsTest;

TEST_F(PointEditingTest, StockShapesBecomeEditableAndMergedGroupsCombined) {
    openCanvas();
    auto a = oval(0, 0, 100, 100);
    select({a});
    EXPECT_EQ(validate("toggleShapePointsEditable:"), 1u);
    settle();
    perform("toggleShapePointsEditable:");
    auto shape = std::dynamic_pointer_cast<ShapedGraphic>(a);
    EXPECT_TRUE(std::dynamic_pointer_cast<const BezierShape>(shape->shape()));
    EXPECT_EQ(um->undoActionName(), "Make Editable");
    EXPECT_EQ(validate("toggleShapePointsEditable:"), 1u);  // now editable: Make Custom Shape
    um->undo();
    EXPECT_FALSE(std::dynamic_pointer_cast<const BezierShape>(shape->shape()));

    // A merged intersection group becomes the intersection for good.
    auto b = box(200, 0, 100, 100), c = box(250, 0, 100, 100);
    // b covers 200 to 300 and c 250 to 350, so they share 50 x 100 = 5000, the area expected of
    // the one shape that replaces the group.
    select({b, c});
    perform("group:");
    auto group = std::dynamic_pointer_cast<Group>(selection()->selectedGraphics().front());
    group->setDrawMergedType(2, nullptr);
    group->setDrawMerged(true, nullptr);
    perform("toggleShapePointsEditable:");
    ASSERT_EQ(selection()->count(), 1u);
    EXPECT_NEAR(draw::pathArea(selection()->selectedGraphics().front()->solidPath()), 5000, 1);
    // Two stock shapes at once; then an editable shape with a stock one: a beep.
    int beeps = app->beepCount();
    // a is a stock shape again after the undo above, so d and a can be converted together. d is
    // then editable, and paired with the stock box e it makes the mixed selection that is refused:
    // d stays editable, e stays stock. The single extra beep also shows that the first conversion
    // was silent.
    auto d = box(0, 300);
    select({d, a});
    perform("toggleShapePointsEditable:");
    EXPECT_TRUE(std::dynamic_pointer_cast<const BezierShape>(std::dynamic_pointer_cast<ShapedGraphic>(d)->shape()));
    auto e = box(0, 500);
    select({d, e});
    perform("toggleShapePointsEditable:");
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<const BezierShape>(std::dynamic_pointer_cast<ShapedGraphic>(d)->shape()));
    EXPECT_FALSE(std::dynamic_pointer_cast<const BezierShape>(std::dynamic_pointer_cast<ShapedGraphic>(e)->shape()));
}

}  // namespace

namespace {

TEST_F(PointEditingTest, RemoveExtraPointsStraightensLinesAndChangesNothingOnShapes) {
    openCanvas();
    // (50, 0) lies on the straight run from (0, 0) to (100, 0) and can go without changing the
    // line; (100, 0) is the bend and has to stay. Four points become three.
    auto line = LineGraphic::lineWithPoints({{0, 0}, {50, 0}, {100, 0}, {100, 50}});
    canvas->addGraphic(line, nullptr);
    auto shape = box(0, 100);
    select({shape});
    settle();
    EXPECT_FALSE(enabled("removePointsAction:"));
    // perform sends the action although the item is disabled, so the command itself has to leave a
    // shape alone and record nothing.
    perform("removePointsAction:");
    EXPECT_EQ(um->undoStackDepth(), 0u);
    // A shape among the lines refuses the menu item; the rules leave it open.
    select({line, shape});
    EXPECT_EQ(validate("removePointsAction:"), 2u);
    EXPECT_FALSE(enabled("removePointsAction:"));
    // The same pair in the other order: a check that looked at just the first selected graphic
    // would pass one of the two.
    select({shape, line});
    EXPECT_FALSE(enabled("removePointsAction:"));
    // A locked shape does not count.
    shape->setIsLocked(true, nullptr);
    EXPECT_TRUE(enabled("removePointsAction:"));
    shape->setIsLocked(false, nullptr);
    select({line});
    EXPECT_TRUE(enabled("removePointsAction:"));
    perform("removePointsAction:");
    EXPECT_EQ(line->pointCount(), 3u);
    EXPECT_EQ(um->undoActionName(), "Remove Points");
    um->undo();
    EXPECT_EQ(line->pointCount(), 4u);
}

TEST_F(PointEditingTest, RemoveExtraPointsIsOfferedForLinesThatHaveSomethingToLose) {
    openCanvas();
    auto straight = LineGraphic::lineWithPoints({{0, 0}, {100, 0}});
    canvas->addGraphic(straight, nullptr);
    auto bent = LineGraphic::lineWithPoints({{0, 50}, {50, 50}, {100, 80}});
    canvas->addGraphic(bent, nullptr);
    auto orthogonal = LineGraphic::lineWithPoints({{0, 200}, {100, 260}});
    canvas->addGraphic(orthogonal, nullptr);
    // An orthogonal line has no extra point to lose here, but its bar can be moved by hand, and
    // that is what the command can take back.
    orthogonal->setLineType(2, nullptr);
    auto locked = LineGraphic::lineWithPoints({{0, 300}, {50, 300}, {100, 330}});
    canvas->addGraphic(locked, nullptr);
    locked->setIsLocked(true, nullptr);
    settle();
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Graphic>> selected;
        bool handPlacedBar;
        bool enabled;
    };
    const Case cases[] = {
        {"a straight two-point line", {straight}, false, false},
        {"a line with a bend", {bent}, false, true},
        {"a straight line beside a bent one", {straight, bent}, false, true},
        {"an orthogonal line with its bar in its automatic place", {orthogonal}, false, false},
        {"an orthogonal line with its bar placed by hand", {orthogonal}, true, true},
        {"a locked bent line", {locked}, false, false},
        {"nothing", {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew in each pass, because the rows share one line and a bar placed by hand would
        // otherwise last into the next row.
        orthogonal->setAutomaticBarPosition(!c.handPlacedBar, nullptr);
        if (c.handPlacedBar) orthogonal->setOrthogonalBarPosition(0.25, nullptr);
        select(c.selected);
        // The answer 2 is the same for every row, even with nothing selected. It leaves the
        // decision open, and the enabled state checked next makes it from the selection.
        EXPECT_EQ(validate("removePointsAction:"), 2u);
        EXPECT_EQ(enabled("removePointsAction:"), c.enabled);
    }
    // The hand-placed bar goes back to its automatic place, as one step.
    orthogonal->setOrthogonalBarPosition(0.25, nullptr);
    // The last row left the bar automatic. Giving it a position is enough to make it hand-placed,
    // and without that the command below would have nothing to take back.
    ASSERT_FALSE(orthogonal->isAutomaticBarPosition());
    select({orthogonal});
    settle();
    perform("removePointsAction:");
    EXPECT_TRUE(orthogonal->isAutomaticBarPosition());
    EXPECT_EQ(um->undoActionName(), "Remove Points");
    um->undo();
    EXPECT_FALSE(orthogonal->isAutomaticBarPosition());
}

}  // namespace

#include "DravelShapes/ImageReference.h"
#include "draw/Targets.h"

namespace {

TEST_F(SizeCommandsTest, ImagesGiveTheirSizeAndLockedOnesStay) {
    openCanvas();
    auto bitmap = draw::BitmapTarget::create({30, 20}, draw::BitmapOptions{});
    ASSERT_TRUE(bitmap);
    auto pictured = box(10, 10, 100, 100), locked = box(200, 10, 100, 100), plain = box(400, 10);
    for (const auto& g : {pictured, locked})
        solid(g)->setImageReference(ImageReference::referenceWithImage(*(*bitmap)->makeImage()), nullptr);
    locked->setIsLocked(true, nullptr);
    select({plain});
    EXPECT_EQ(validate("sizeToFitImage:"), 0u);
    EXPECT_EQ(validate("makeNaturalSize:"), 0u) << "a shape without an image has no natural size";
    // One graphic with an image is enough for makeNaturalSize:, though the plain one beside it has
    // none.
    select({pictured, plain});
    EXPECT_EQ(validate("makeNaturalSize:"), 1u);
    select({locked});
    EXPECT_EQ(validate("sizeToFitImage:"), 1u);  // enabled for a locked image
    EXPECT_EQ(validate("makeNaturalSize:"), 0u);
    // Chosen with only the locked image, nothing is sized, and the beep says so.
    settle();
    kit::Application& app = kit::Application::shared();
    int beeps = app.beepCount();
    perform("sizeToFitImage:");
    EXPECT_EQ(locked->geometricBounds().size, (draw::Size{100, 100}));
    EXPECT_FALSE(um->canUndo());
    EXPECT_EQ(app.beepCount(), beeps + 1);
    // An image that already has its size is no failure.
    select({pictured});
    // The first call brings pictured to its image's size. The second then finds nothing to change
    // and must stay silent, unlike the locked case above, where a sizing was asked for and could
    // not be done.
    perform("sizeToFitImage:");
    select({pictured});
    beeps = app.beepCount();
    perform("sizeToFitImage:");
    EXPECT_EQ(app.beepCount(), beeps);
    // Takes pictured back to 100 x 100, so that the mixed selection below has something to size
    // and its own undo can be checked against that size.
    um->undo();
    select({pictured, locked, plain});
    settle();
    perform("sizeToFitImage:");
    // The expected size is read from the reference, so the check holds whatever originalSize()
    // makes of the 30 x 20 bitmap. The origin stays at (10, 10).
    const draw::Size image = std::dynamic_pointer_cast<SolidGraphic>(pictured)->imageFill()->imageReference()->originalSize();
    EXPECT_EQ(pictured->geometricBounds(), (draw::Rect{10, 10, image.width, image.height}));
    EXPECT_EQ(locked->geometricBounds().size, (draw::Size{100, 100}));
    EXPECT_EQ(um->undoActionName(), "Size to Fit Image");
    um->undo();
    EXPECT_EQ(pictured->geometricBounds().size, (draw::Size{100, 100}));
}

}  // namespace

namespace {

TEST_F(ShapeCommandsTest, ALineBecomesTheShapeItsStrokeCovers) {
    openCanvas();
    auto line = LineGraphic::lineWithPoints({{0, 50}, {100, 50}});
    canvas->addGraphic(line, nullptr);
    const double width = line->strokeStyle()->lineWidth();
    select({line});
    settle();
    EXPECT_EQ(validate("convertLineToShape:"), 1u);
    perform("convertLineToShape:");
    ASSERT_EQ(selection()->count(), 1u);
    // Held by a shared pointer, so the shape can still be asked for its model after the undo has
    // taken it off the canvas.
    auto shape = selection()->selectedGraphics().front();
    EXPECT_TRUE(shape->isShapedGraphic());
    EXPECT_EQ(line->model(), nullptr);
    EXPECT_NEAR(draw::pathArea(shape->solidPath()), 100 * width, 0.05 * 100 * width + 1);
    EXPECT_EQ(um->undoStackDepth(), 1u);
    um->undo();
    EXPECT_EQ(line->model(), canvas);
    EXPECT_EQ(shape->model(), nullptr);
}

}  // namespace
