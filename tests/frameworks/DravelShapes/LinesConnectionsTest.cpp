// Lines, connections, magnets and labels: connected lines follow their
// shapes in the same undo step, positions along lines, point editing.

#include <cmath>

#include "DravelShapes/Connection.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "ModelTestSupport.h"

namespace {

// Checks that lines and connected shapes keep their ends on the graphics they join while those
// graphics move, turn, resize, collapse or go away, and that labels, magnets and line points
// behave along with them. The fixture adds two squares and a line between their centres to an
// owner, then attaches the line with a null undo manager, so the setup leaves no undo step behind.
// The tests built on it make a change with the fixture's undo manager, call endEvent() and then
// read the line's ends, often followed by an undo and a second reading. The tests further down
// need no scene and build their lines or shapes on the spot, with a run loop of their own where
// undo is tested.
struct ConnectedScene : UndoFixture {
    TestOwner owner;
    std::shared_ptr<ShapedGraphic> a = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 100});
    std::shared_ptr<ShapedGraphic> b = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 0, 100, 100});
    std::shared_ptr<LineGraphic> line = LineGraphic::lineWithPoints({{50, 50}, {350, 50}});
    void SetUp() override {
        owner.add(a);
        owner.add(b);
        owner.add(line);
        line->setTail(a.get(), nullptr);
        line->setHead(b.get(), nullptr);
    }
};

// Compares each coordinate with an absolute tolerance, for points that come out of outline or
// curve arithmetic. Routes and points expected to be exact are compared with EXPECT_EQ instead.
void expectNear(draw::Point p, draw::Point q, double tol = 1e-6) {
    EXPECT_NEAR(p.x, q.x, tol);
    EXPECT_NEAR(p.y, q.y, tol);
}

// The line was made from centre to centre, (50, 50) to (350, 50). Attaching pulls its ends back to
// the outlines: the tail to a's right side at x = 100, the head to b's left side at x = 300.
TEST_F(ConnectedScene, AttachedEndsSitOnTheOutlinesFacingEachOther) {
    EXPECT_EQ(line->tailGraphic(), a.get());
    EXPECT_EQ(line->headGraphic(), b.get());
    expectNear(line->tailPoint(), {100, 50});
    expectNear(line->headPoint(), {300, 50});
    EXPECT_EQ(a->connectedGraphics(), std::vector<Graphic*>{line.get()});
}

TEST_F(ConnectedScene, LineFollowsAMovedShapeAndOneUndoPutsBothBack) {
    um.beginUndoGrouping();
    // Only the shape is moved here. The line's new ends have to come from the connection and land
    // in the same undo group, which the stack depth of 1 checks below.
    b->moveBy(0, 200, &um);
    um.endUndoGrouping();
    endEvent();
    // The head faces the tail's shape from the new place.
    Graphic* head = line->headGraphic();
    ASSERT_EQ(head, b.get());
    EXPECT_TRUE(b->isHitByPoint(line->headPoint(), 0.5, false));
    // The moved square spans y from 200 to 300, so every point of its outline passes this limit,
    // while a head left behind at y = 50 fails it.
    EXPECT_GT(line->headPoint().y, 199);
    EXPECT_EQ(um.undoStackDepth(), 1u);
    um.undo();
    expectNear(b->geometricBounds().origin, {300, 0});
    expectNear(line->headPoint(), {300, 50});
    expectNear(line->tailPoint(), {100, 50});
    um.redo();
    EXPECT_GT(line->headPoint().y, 199);
}

TEST_F(ConnectedScene, LineFollowsARotatedShape) {
    // A tall shape rotated a quarter turn presents its long side.
    b->setBounds({325, -50, 50, 200}, nullptr);
    line->setPoints(line->points(), nullptr);
    expectNear(line->headPoint(), {325, 50});
    // The box is 50 by 200 about its centre (350, 50). After a quarter turn it reaches 100 to each
    // side of the centre, so its left side lies at 350 - 100 = 250.
    b->setRotation(90, &um);
    endEvent();
    expectNear(line->headPoint(), {250, 50});
    um.undo();
    expectNear(line->headPoint(), {325, 50});
    EXPECT_EQ(b->rotation(), 0);
}

// A line that loses its shape keeps its end where it was and becomes unattached there. The
// fixture's own pointer keeps b alive after it leaves the owner, so its connections can still be
// read and the undo checked against the same object.
TEST_F(ConnectedScene, DeletingAShapeDetachesTheLineInTheSameUndoStep) {
    draw::Point headBefore = line->headPoint();
    b->deleteGraphicWithUndoManager(&um);
    endEvent();
    EXPECT_EQ(line->headGraphic(), nullptr);
    EXPECT_TRUE(b->connections().empty());
    expectNear(line->headPoint(), headBefore);
    EXPECT_EQ(owner.graphics.size(), 2u);
    EXPECT_EQ(um.undoStackDepth(), 1u);
    um.undo();
    EXPECT_EQ(owner.graphics.size(), 3u);
    EXPECT_EQ(line->headGraphic(), b.get());
    // Attached again: it follows the shape once more.
    b->moveBy(0, 10, nullptr);
    // The shape has just moved 10 down without being recorded. A head that was merely put back at
    // its old place would still read y = 50, so a larger y shows that the connection works again.
    EXPECT_NEAR(line->headPoint().x, 300, 1e-6);
    EXPECT_GT(line->headPoint().y, 50);
}

// Follows a whole knob drag: begin, update with the size from before the drag, end. The update and
// the end are given the same undo manager and must add up to one step.
TEST_F(ConnectedScene, ResizingByAKnobMovesTheLineAndEndTrackingIsOneUndoStep) {
    ZDKnob knob = ZDKnob::knobWithNumber(2, ZDKnob::ResizeKnob);
    b->beginTrackingKnob(knob);
    ZDKnobTrackingState state;
    state.setKnob(2);
    state.setOriginalSize(b->geometricBounds().size);
    b->updateGraphicByTrackingKnob(state, {250, 60}, &um);
    b->endTrackingKnobWithUndoManager(&um);
    endEvent();
    // The left side followed the pointer to x = 250, and the head with it. The pointer's y of 60
    // leaves the head at 50.
    expectNear(line->headPoint(), {250, 50});
    EXPECT_EQ(um.undoStackDepth(), 1u);
    um.undo();
    expectNear(b->geometricBounds().origin, {300, 0});
    expectNear(line->headPoint(), {300, 50});
}

TEST_F(ConnectedScene, ConnectionToAMagnetAndToAnOutsidePoint) {
    b->setMagnets(ZDMagneticGraphic::cardinalMagnetsForTag(3), nullptr);
    // Starts at a value the search is not expected to give, so the 3 below must have been written
    // by the call.
    int info = -2;
    Graphic* target = Graphic::connectionUnderPoint({350, 99}, owner.graphics, &info, 1, false);
    EXPECT_EQ(target, b.get());
    EXPECT_EQ(info, 3);  // the bottom middle: magnet index 2, plus one
    // The connection carries the magnet's number, counted from one. The head therefore goes to the
    // bottom middle (350, 100), although the left side is the one facing the tail.
    line->setHead(b->createConnectionAtPoint({350, 99}, info), &um);
    expectNear(line->headPoint(), {350, 100});
    // With no magnet named, the line meets the outline toward the other end.
    line->setHead(a.get(), &um);
    // The outside point lies straight above the centre (50, 50), so the way to it leaves the
    // square at the middle of its top side, (50, 0).
    auto pt = a->connectionPointForOutsidePoint({50, -200}, nullptr);
    expectNear(pt, {50, 0});
    // Disallowed connections are skipped unless overridden.
    b->setAllowConnections(false, nullptr);
    // The list holds just b, so no other graphic can answer in its place. The last argument is the
    // override.
    EXPECT_EQ(Graphic::connectionUnderPoint({350, 50}, {b}, &info, 1, false), nullptr);
    EXPECT_EQ(Graphic::connectionUnderPoint({350, 50}, {b}, &info, 1, true), b.get());
}

TEST(GroupConnections, AGroupThatAllowsNoConnectionsTakesNoneAtItsMembersUnlessOverridden) {
    // Two boxes grouped, lines connecting to the members; the group inside
    // another group too. Switching connections off on a group (the
    // inspector switches every selected graphic's) leaves its members' own
    // switches on.
    auto left = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 100});
    auto right = ShapedGraphic::graphicWithShapeName("Rectangle", {200, 0, 100, 100});
    auto inner = Group::groupWithGraphics({left, right});
    auto outside = ShapedGraphic::graphicWithShapeName("Rectangle", {400, 0, 100, 100});
    auto outer = Group::groupWithGraphics({inner, outside});
    // atLeft is the graphic expected at (50, 50), inside left, and atOutside the one at (450, 50),
    // inside outside. Null means that no connection is taken there.
    struct Case {
        const char* name;
        bool innerAllows, outerAllows, innerToTheGroup, override;
        Graphic *atLeft, *atOutside;
    };
    // A refusing group hides what it contains and nothing beside it: inner's refusal leaves
    // outside reachable, while outer's refusal covers both places. A group that takes connections
    // for itself answers in its member's place, but when it also refuses, the refusal wins.
    const Case cases[] = {
        {"both allow", true, true, false, false, left.get(), outside.get()},
        {"inner allows none", false, true, false, false, nullptr, outside.get()},
        {"inner allows none, overridden", false, true, false, true, left.get(), outside.get()},
        {"outer allows none", true, false, false, false, nullptr, nullptr},
        {"outer allows none, overridden", true, false, false, true, left.get(), outside.get()},
        {"inner to the group", true, true, true, false, inner.get(), outside.get()},
        {"inner to the group, allows none", false, true, true, false, nullptr, outside.get()},
    };
    for (const Case& c : cases) {
        // Each case sets all three switches again, so no case depends on the one before. The
        // members' own switches are left alone, which is why a null answer must come from a group.
        inner->setAllowConnections(c.innerAllows, nullptr);
        outer->setAllowConnections(c.outerAllows, nullptr);
        inner->setOnlyConnectToTheGroup(c.innerToTheGroup, nullptr);
        int info = -2;
        EXPECT_EQ(Graphic::connectionUnderPoint({50, 50}, {outer}, &info, 1, c.override), c.atLeft) << c.name;
        EXPECT_EQ(Graphic::connectionUnderPoint({450, 50}, {outer}, &info, 1, c.override), c.atOutside) << c.name;
    }
}

TEST_F(ConnectedScene, AConnectedShapeStretchesBetweenTheShapesItConnects) {
    auto arrow = std::make_shared<ConnectedGraphic>();
    owner.add(arrow);
    arrow->setTailPoint({0, 0}, {10, 0}, nullptr);
    // With -1 no magnet is named, so the ends are free to slide along the outlines as the shapes
    // move.
    arrow->setTail(a->createConnectionAtPoint({50, 50}, -1), nullptr);
    arrow->setHead(b->createConnectionAtPoint({350, 50}, -1), nullptr);
    expectNear(arrow->tailPoint(), {100, 50});
    expectNear(arrow->headPoint(), {300, 50});
    b->moveBy(0, 300, &um);
    endEvent();
    EXPECT_NEAR(arrow->rotation(), 45, 1e-6);  // centre to centre: (50, 50) to (350, 350)
    EXPECT_TRUE(b->isHitByPoint(arrow->headPoint(), 0.5, false));
    um.undo();
    expectNear(arrow->headPoint(), {300, 50});
    EXPECT_NEAR(arrow->rotation(), 0, 1e-9);
    // Both the arrow and the fixture's line have their tail on a, so one deletion has to detach
    // two graphics.
    a->deleteGraphicWithUndoManager(&um);
    EXPECT_EQ(arrow->tailGraphic(), nullptr);
    EXPECT_EQ(line->tailGraphic(), nullptr);
}

// The ends of an orthogonal line sit at the middles of the facing sides, not where a slanting line
// between the centres would cross them. With b 40 lower, the route leaves a at y = 50, changes
// height at x = 200, halfway between 100 and 300, and enters b at y = 90.
TEST_F(ConnectedScene, OrthogonalLinesLeaveFromTheFacingSide) {
    line->setLineType(StrokeStyleElement::OrthogonalLine, nullptr);
    b->moveBy(0, 40, nullptr);
    expectNear(line->tailPoint(), {100, 50});
    expectNear(line->headPoint(), {300, 90});
    EXPECT_EQ(line->routedPoints(), (std::vector<draw::Point>{{100, 50}, {200, 50}, {200, 90}, {300, 90}}));
    b->moveBy(-300, 300, nullptr);  // now below a
    // b now fills {0, 340, 100, 100}. The facing sides have changed from right and left to a's
    // bottom at y = 100 and b's top at y = 340.
    expectNear(line->tailPoint(), {50, 100});
    expectNear(line->headPoint(), {50, 340});
}

TEST_F(ConnectedScene, EndsOnAMemberOfACollapsedSubgraphGoToItsBackground) {
    auto bg = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    // b leaves the owner before it joins the subgraph, so it has one place in the scene. The
    // line's connection to it must survive the change of container.
    owner.takeOutGraphic(*b, nullptr);
    auto sub = std::make_shared<Subgraph>();
    owner.add(sub);
    sub->setGraphics({b}, nullptr);
    sub->setBackgroundGraphic(bg, nullptr);
    line->setPoints(line->points(), nullptr);
    expectNear(line->headPoint(), {300, 50});
    sub->collapseWithUndoManager(&um);
    endEvent();
    // The collapsed background (72 x 36 about the old centre (350, 50)).
    expectNear(line->headPoint(), {314, 50});
    // Undoing the collapse brings the member back, and the head returns from the background's side
    // at 350 - 36 = 314 to b's own side at 300.
    um.undo();
    expectNear(line->headPoint(), {300, 50});
}

TEST(Magnets, CardinalSetsTagsAddRemoveAndConstrainedCreation) {
    auto s = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 50});
    // The first flag adds to the magnets already there and the second takes the given ones away;
    // with neither, the set is replaced. Four magnets plus four others make eight, and removing
    // the first four leaves exactly the second set.
    s->setNewMagnets(ZDMagneticGraphic::cardinalMagnetsForTag(3), false, false, nullptr);
    EXPECT_EQ(s->magnetTag(), 3);
    EXPECT_EQ(s->magnetLocations()[1], (draw::Point{100, 25}));
    s->setNewMagnets(ZDMagneticGraphic::cardinalMagnetsForTag(4), true, false, nullptr);
    EXPECT_EQ(s->magnets().size(), 8u);
    s->setNewMagnets(ZDMagneticGraphic::cardinalMagnetsForTag(3), false, true, nullptr);
    EXPECT_EQ(s->magnets(), ZDMagneticGraphic::cardinalMagnetsForTag(4));
    // These positions are fractions of the size measured from the centre, so (0, -0.5) is the top
    // middle whatever the shape's size. magnetLocations() gives them in the shape's surroundings
    // instead, as with (100, 25) above.
    EXPECT_EQ(s->magnetsWithTag(12).size(), 4u);
    EXPECT_EQ(s->magnetsWithTag(12)[0], (draw::Point{0, -0.5}));
    // Near the outline the new magnet lands on it; inside it stays inside.
    fnd::RunLoop loop{std::make_shared<fnd::ManualClock>()};
    fnd::NotificationCenter center;
    fnd::UndoManager um{&loop, &center};
    // The point is 3 below the top side, close enough to be drawn up to y = 0 with its x kept. The
    // next one, at the centre, stays where it is put.
    int i = s->createMagnetAtViewLocation({30, 3}, &um);
    expectNear(s->magnetLocations()[static_cast<std::size_t>(i)], {30, 0});
    int j = s->createMagnetAtViewLocation({50, 25}, &um);
    expectNear(s->magnetLocations()[static_cast<std::size_t>(j)], {50, 25});
    // Running the loop ends the event, so both new magnets form one undo group and a single undo
    // takes the count from six back to four.
    loop.processPending(fnd::DefaultRunLoopMode);
    um.undo();
    EXPECT_EQ(s->magnets().size(), 4u);
}

TEST_F(ConnectedScene, LabelsStayOnTheLineAsItChanges) {
    auto label = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 20, 10});
    owner.add(label);
    auto c = line->createConnectionAtPoint({150, 50}, -1);
    // The line runs from x = 100 to 300, so position 0.25 is x = 150. The offset of 8 moves the
    // label's centre off the line to y = 58.
    c->setPosition(0.25);
    c->setOffset(8);
    label->setLabelConnection(c, &um);
    endEvent();
    EXPECT_TRUE(label->isLineLabel());
    EXPECT_EQ(label->labelConnectionLine(), line.get());
    expectNear(label->center(), {150, 58});
    // The line bends: the label rides along at the same position.
    b->moveBy(0, 200, &um);
    draw::Point on = line->getPointForPosition(0.25, 8);
    expectNear(label->center(), on, 1e-6);
    // Turning a position into a point and back is compared loosely, at 1e-3. The offset is 0 here
    // so that the point lies on the line itself.
    EXPECT_NEAR(line->getPositionForPoint(line->getPointForPosition(0.25, 0)), 0.25, 1e-3);
    // Rotation type 2 turns the label parallel to the line.
    c->setRotationType(Connection::RotationParallel);
    label->placeOnLabelConnection(&um);
    EXPECT_NEAR(label->rotation(), line->angleAtPosition(0.25), 1e-9);
    endEvent();
    // The shape's move and the label's turn happened within one event, so one undo takes back
    // both.
    um.undo();
    expectNear(label->center(), {150, 58});
    EXPECT_EQ(label->rotation(), 0);
    // Undoable placement along the line.
    std::vector<Graphic*> labels;
    line->addLabelGraphics(labels);
    EXPECT_EQ(labels, std::vector<Graphic*>{label.get()});
    c->setPosition(0.75, &um);
    // The connection's position has just been changed with the undo manager; the label is then
    // placed from it by this separate call.
    label->computeLabelLocation();
    expectNear(label->center(), line->getPointForPosition(0.75, 8));
    endEvent();
    um.undo();
    EXPECT_DOUBLE_EQ(c->position(), 0.25);
    std::vector<Graphic*> outgoing, incoming;
    // True asks for lines that leave the shape and false for lines that arrive. The fixture's line
    // has its tail on a, so it counts as leaving.
    a->addConnectedLinesToSet(outgoing, true);
    a->addConnectedLinesToSet(incoming, false);
    EXPECT_EQ(outgoing, std::vector<Graphic*>{line.get()});
    EXPECT_TRUE(incoming.empty());
    EXPECT_EQ(b->connectedLinelikeGraphics(), std::vector<Graphic*>{line.get()});
    auto made = line->createLabel(nullptr);
    EXPECT_TRUE(made->isLineLabel());
    expectNear(made->center(), line->getPointForPosition(0.5, 0));
}

TEST(LinePoints, InsertRemoveMoveAndRefusals) {
    auto line = LineGraphic::lineWithPoints({{0, 0}, {100, 0}});
    // The result is the new point's index, or -1 when nothing was inserted. The point goes onto
    // the line at (50, 0), not to the given (50, 1): moving it by (0, 30) below brings it to
    // exactly (50, 30).
    EXPECT_EQ(line->insertKnobAtPoint({50, 1}, nullptr), 1);
    EXPECT_EQ(line->pointCount(), 3u);
    EXPECT_EQ(line->insertKnobAtPoint({50, 40}, nullptr), -1);  // off the line
    // Point knobs are numbered from one, so knob 2 is the point at index 1.
    line->moveKnob(ZDKnob::knobWithNumber(2, ZDKnob::PointKnob), {0, 30}, nullptr);
    expectNear(line->pointAtIndex(1), {50, 30});
    line->setLineType(StrokeStyleElement::OrthogonalLine, nullptr);
    EXPECT_EQ(line->insertKnobAtPoint({25, 0}, nullptr), -1);
    line->setLineType(StrokeStyleElement::StraightLine, nullptr);
    line->setIsLocked(true, nullptr);
    // The point (25, 15) lies on the first segment, from (0, 0) to (50, 30), so the refusal comes
    // from the lock and not from missing the line.
    EXPECT_EQ(line->insertKnobAtPoint({25, 15}, nullptr), -1);
    line->setIsLocked(false, nullptr);
    // Lays all four points along y = 0. The two inner ones then add nothing to the line's shape,
    // and removeExtraPoints() drops them.
    line->setPoint({50, 0}, 1, nullptr);
    line->insertPoint({75, 0}, 2, nullptr);
    line->removeExtraPoints(nullptr);
    EXPECT_EQ(line->points(), (std::vector<draw::Point>{{0, 0}, {100, 0}}));
    line->removePointAtIndex(0, nullptr);  // a line keeps two points
    EXPECT_EQ(line->pointCount(), 2u);
}

// The point is projected onto the nearest of the eight directions, so its distance from the origin
// may shrink: (50, 52) becomes (51, 51), the average of both coordinates on the diagonal.
TEST(LinePoints, ConstrainPointSnapsToEighthTurns) {
    struct Case { draw::Point in, expect; } cases[] = {
        {{100, 3}, {100, 0}}, {{3, -100}, {0, -100}}, {{50, 52}, {51, 51}}, {{-80, 79}, {-79.5, 79.5}}};
    for (auto& c : cases) expectNear(LineGraphic::constrainPoint(c.in, {0, 0}), c.expect);
}

TEST(LineTypes, OrthogonalBarCurvedAndBezierPaths) {
    auto line = LineGraphic::lineWithPoints({{0, 0}, {100, 40}});
    line->setLineType(StrokeStyleElement::OrthogonalLine, nullptr);
    EXPECT_EQ(line->routedPoints(), (std::vector<draw::Point>{{0, 0}, {50, 0}, {50, 40}, {100, 40}}));
    line->setOrthogonalBarPosition(0.25, nullptr);
    EXPECT_EQ(line->routedPoints()[1], (draw::Point{25, 0}));
    // Curved lines pass through their points.
    auto curve = LineGraphic::lineWithPoints({{0, 0}, {50, 50}, {100, 0}});
    curve->setLineType(StrokeStyleElement::CurvedLine, nullptr);
    EXPECT_TRUE(curve->isHitByPoint({50, 50}, 0.5, false));
    EXPECT_FALSE(curve->isHitByPoint({50, 20}, 0.5, false));
    // Bézier lines start with handles that keep the shape, then bend.
    auto bez = LineGraphic::lineWithPoints({{0, 0}, {90, 0}});
    bez->setLineType(StrokeStyleElement::BezierLine, nullptr);
    ASSERT_EQ(bez->relativeControlPoints().size(), 2u);
    EXPECT_TRUE(bez->isHitByPoint({45, 0}, 0.5, false));
    bez->setControlPoint({30, 60}, bez->pointAtIndex(0), 0, nullptr);
    bez->setControlPoint({60, 60}, bez->pointAtIndex(1), 1, nullptr);
    // The curve has the points (0, 0), (30, 60), (60, 60) and (90, 0). Halfway, its height is 3/8
    // × 60 + 3/8 × 60 = 45, and by symmetry that is also half of its length.
    EXPECT_NEAR(bez->getPointForPosition(0.5, 0).y, 45, 0.5);
}

TEST(LineTypes, OrthogonalBarPointAndAutomaticPlacement) {
    fnd::RunLoop loop{std::make_shared<fnd::ManualClock>()};
    fnd::NotificationCenter center;
    fnd::UndoManager um{&loop, &center};
    auto line = LineGraphic::lineWithPoints({{0, 0}, {100, 40}});
    line->setLineType(StrokeStyleElement::OrthogonalLine, nullptr);
    EXPECT_TRUE(line->isAutomaticBarPosition());
    EXPECT_EQ(line->orthogonalBarPoint(), (draw::Point{50, 20}));
    // Just the x of the point counts for this upright bar: 80 of a span of 100 gives 0.8, and the
    // y of 999 has no effect.
    line->setOrthogonalBarPoint({80, 999}, &um);
    EXPECT_NEAR(line->orthogonalBarPosition(), 0.8, 1e-12);
    EXPECT_EQ(line->routedPoints()[1], (draw::Point{80, 0}));
    line->setOrthogonalBarPoint({500, 0}, &um);  // limited to the span
    EXPECT_EQ(line->orthogonalBarPosition(), 1.0);
    line->setAutomaticBarPosition(true, &um);
    EXPECT_TRUE(line->isAutomaticBarPosition());
    loop.processPending(fnd::DefaultRunLoopMode);
    um.undo();
    EXPECT_TRUE(line->isAutomaticBarPosition());
    auto s = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto c1 = s->createConnectionAtPoint({}, -1), c2 = s->createConnectionAtPoint({}, -1);
    // Both connections lead to the same shape. A line of two points may not have both its ends
    // there, one of four points may, and an end without a partner is accepted.
    EXPECT_FALSE(line->areCompatibleHead(c1.get(), c2.get(), 2));
    EXPECT_TRUE(line->areCompatibleHead(c1.get(), c2.get(), 4));
    EXPECT_TRUE(line->areCompatibleHead(c1.get(), nullptr, 2));
}

TEST(LinePositions, SegmentHitIsOneBasedAndHopsBendOverCrossings) {
    auto line = LineGraphic::lineWithPoints({{0, 0}, {100, 0}, {100, 100}});
    double pos = -1;
    // Segments count from one, which leaves 0 to mean that nothing was hit. The position is a
    // share of the whole length: 50 of 200 gives 0.25.
    EXPECT_EQ(line->segmentHitByPoint({50, 1}, &pos, 2), 1);
    EXPECT_NEAR(pos, 0.25, 1e-3);
    EXPECT_EQ(line->segmentHitByPoint({101, 50}, &pos, 2), 2);
    EXPECT_EQ(line->segmentHitByPoint({50, 50}, &pos, 2), 0);
    auto other = LineGraphic::lineWithPoints({{50, -50}, {50, 50}});
    line->setHopType(1, nullptr);
    draw::BezierPath hopped = line->bezierPathWithHopsOverLines({other.get()});
    EXPECT_GT(hopped.elementCount(), line->bezierPath().elementCount());
    // The line itself has no point above y = 0, so a negative top edge can come only from the hop
    // over the crossing at x = 50.
    EXPECT_LT(hopped.bounds().minY(), -2.5);
}

TEST_F(ConnectedScene, ConnectionsSurviveAPropertyListRoundTrip) {
    auto label = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 20, 10});
    owner.add(label);
    auto c = line->createConnectionAtPoint({200, 50}, -1);
    c->setOffset(4);
    label->setLabelConnection(c, nullptr);
    b->setMagnets(ZDMagneticGraphic::cardinalMagnetsForTag(3), nullptr);
    line->setHead(b->createConnectionAtPoint({300, 50}, 4), nullptr);  // magnet index 3, the left middle
    PropertyListExportContext out;
    std::vector<fnd::Value> lists;
    for (auto& g : owner.graphics) lists.push_back(g->propertyListRepresentation(&out));
    PropertyListImportContext in;
    TestOwner copyOwner;
    // One import context serves all the graphics, and finishModelImport() is called once every one
    // has been read, before any connection is looked at. The owner's order is kept, so the indices
    // below stand for a, b, line and label, and the cast to LineGraphic relies on that.
    for (auto& v : lists) copyOwner.add(Graphic::graphicWithPropertyListRepresentation(v, &in, true));
    in.finishModelImport();
    auto* a2 = copyOwner.graphics[0].get();
    auto* b2 = copyOwner.graphics[1].get();
    auto* l2 = static_cast<LineGraphic*>(copyOwner.graphics[2].get());
    auto* label2 = copyOwner.graphics[3].get();
    EXPECT_EQ(l2->tailGraphic(), a2);
    EXPECT_EQ(l2->headGraphic(), b2);
    EXPECT_EQ(l2->head()->targetInfo(), 4);
    EXPECT_EQ(label2->labelConnectionLine(), l2);
    EXPECT_DOUBLE_EQ(label2->labelConnection()->offset(), 4);
    // Moves the copied shape to show that the read connection is live: the left middle magnet goes
    // from (300, 50) to (300, 80) and takes the head along.
    b2->moveBy(0, 30, nullptr);
    expectNear(l2->headPoint(), {300, 80});
}

}  // namespace
