// Bézier shape knob editing and the adjust handles of parametric shapes.

#include <cmath>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/PropertyListContext.h"
#include "draw/Targets.h"
#include "DravelShapes/ZDAdjustableShapes.h"
#include "ModelTestSupport.h"

namespace {

// Starts from the library rectangle and converts it, with no undo manager, so the conversion
// leaves nothing on a test's undo stack.
std::shared_ptr<ShapedGraphic> bezierSquare(draw::Rect r) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", r);
    g->convertToBezierShapeWithUndoManager(nullptr);
    return g;
}

// The cast is unchecked, so the graphic must already have been converted to a Bézier shape. The
// tests call this again after an edit instead of relying on a reference taken before it.
const BezierShape& bezierOf(const ShapedGraphic& g) { return static_cast<const BezierShape&>(*g.shape()); }

// Elements are laid out as point, control point leaving it, control point arriving at the next
// point, so the kind is the index modulo 3. Point 3 therefore has its first control at 4 and its
// second at 2, while point 0 finds its second at 11, the last element. Asking for a control point
// of an element that is not a point, such as 1, gives -1.
TEST(BezierShapeElements, RunsOfThreeAndTheirControlPointHelpers) {
    auto g = bezierSquare({0, 0, 100, 100});
    const auto& s = bezierOf(*g);
    ASSERT_EQ(s.unitPointSubpaths().size(), 1u);
    ASSERT_EQ(s.elementCount(), 12u);  // four points, each with two control points
    EXPECT_EQ(s.elementKind(0), 0);
    EXPECT_EQ(s.elementKind(1), 1);
    EXPECT_EQ(s.elementKind(2), 2);
    EXPECT_EQ(s.firstControlPointIndex(3), 4);
    EXPECT_EQ(s.secondControlPointIndex(3), 2);
    EXPECT_EQ(s.secondControlPointIndex(0), 11);  // wraps to the closing segment
    EXPECT_EQ(s.centerKnobPoint(11), 0);
    EXPECT_EQ(s.centerKnobPoint(4), 3);
    EXPECT_EQ(s.alternateControlPoint(4), 2);
    EXPECT_EQ(s.alternateControlPoint(11), 1);
    EXPECT_EQ(s.firstControlPointIndex(1), -1);
    // A square converted keeps straight edges (and its pixel snapping).
    draw::BezierPath outline = s.unitPath();
    // Although the shape stores two control points for each corner, the path it hands out must
    // contain no curve elements while the edges are straight.
    for (const auto& e : outline.elements()) EXPECT_NE(e.type, draw::PathElementType::CurveTo);
}

// Gives each test its own converted square, already added to an owner before the test body runs,
// with the undo manager coming from the fixture.
struct BezierEditing : UndoFixture {
    TestOwner owner;
    std::shared_ptr<ShapedGraphic> g = bezierSquare({0, 0, 100, 100});
    void SetUp() override { owner.add(g); }
};

TEST_F(BezierEditing, MovingAPointKnobTakesItsHandlesAndIsOneUndoStep) {
    // The bottom-right corner: find its knob by its position.
    auto k = g->knobUnderPoint({100, 100}, 1, true);
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(k->knobType, ZDKnob::PointKnob);
    // moveKnob takes an offset, not a destination: the corner goes from (100, 100) to (150, 120),
    // and the bounds grow to 150 by 120 with it.
    g->moveKnob(*k, {50, 20}, &um);
    endEvent();
    EXPECT_TRUE(draw::nearlyEqual(g->geometricBounds(), draw::Rect{0, 0, 150, 120}, 1e-9));
    EXPECT_TRUE(draw::nearlyEqual(g->pointForKnob(*k), draw::Point{150, 120}, 1e-9));
    // The neighbouring corners stay on the screen.
    EXPECT_TRUE(g->isHitByPoint({100, 0}, 0.5, true));
    // The bounds changed, so points kept relative to them must be recomputed. Left at their old
    // fractions, (100, 0) would land on (150, 0) and (0, 100) on (0, 120).
    EXPECT_TRUE(g->isHitByPoint({0, 100}, 0.5, true));
    EXPECT_EQ(um.undoStackDepth(), 1u);
    um.undo();
    EXPECT_EQ(g->geometricBounds(), (draw::Rect{0, 0, 100, 100}));
}

// Changing the bounds of a rotated graphic also moves its centre, which would shift the other
// corners unless the edit makes up for it. The test compares corner positions as the graphic
// places them, before and after.
TEST_F(BezierEditing, ARotatedShapeKeepsItsUnmovedPointsInPlace) {
    g->setRotation(30, nullptr);
    const auto& s = bezierOf(*g);
    std::vector<draw::Point> before;
    // Steps by three to visit the points and skip their control points. The positions are copied
    // out, so they do not depend on the shape after the edit.
    for (std::size_t e = 0; e < s.elementCount(); e += 3) before.push_back(s.pointAtIndex(e, *g));
    // Knob numbers start at 11 for element 0, so this moves the first point. The offset is in the
    // graphic's outer coordinates and is not turned by the 30 degrees, as the last check shows.
    g->moveBezierKnobs({11}, {-40, -10}, nullptr);
    const auto& t = bezierOf(*g);
    // Begins at element 3 because element 0 is the point that was moved. The index i follows along
    // in the saved list, one entry for every three elements.
    for (std::size_t e = 3, i = 1; e < t.elementCount(); e += 3, ++i)
        EXPECT_TRUE(draw::nearlyEqual(t.pointAtIndex(e, *g), before[i], 1e-6)) << "point " << i;
    EXPECT_TRUE(draw::nearlyEqual(t.pointAtIndex(0, *g), before[0] + draw::Point{-40, -10}, 1e-6));
}

// The frame after a move of points is the bounds of the outline the moved
// points make, to the last bit: its straight segments' points, its curves'
// extremes, an open subpath's ends without a closing segment.
TEST(BezierEditingBounds, AMovedOutlineIsFramedByItsOutline) {
    auto polygon = [](std::initializer_list<draw::Point> pts, bool close) {
        draw::BezierPath p;
        bool first = true;
        for (const draw::Point& q : pts) {
            if (first) p.moveTo(q);
            else p.lineTo(q);
            first = false;
        }
        if (close) p.closePath();
        return p;
    };
    draw::BezierPath twoOutlines = polygon({{0, 0}, {40, 3}, {35, 50}}, true);
    twoOutlines.append(polygon({{60.25, 70}, {90, 71.5}, {75, 99.125}}, false));
    draw::BezierPath curved = polygon({{0, 0}, {100, 0}}, false);
    curved.curveTo({0, 80}, {130, 90}, {-30, 100});
    curved.closePath();
    struct Case {
        const char* what;
        draw::BezierPath path;
        std::vector<int> knobs;  // knob numbers (element + 11)
        draw::Point by;
    };
    const Case cases[] = {
        {"a closed polygon, a point pulled out", polygon({{10, 10}, {110.5, 12}, {97, 80.3}, {12, 75}}, true), {11 + 3}, {37.3, -21.7}},
        {"a closed polygon, two points pulled in", polygon({{10, 10}, {110.5, 12}, {97, 80.3}, {12, 75}}, true), {11, 11 + 6}, {5.3, 3.1}},
        {"an open polyline, its last point", polygon({{0, 0}, {50, 10}, {100, -20}}, false), {11 + 6}, {20, 45}},
        {"an open polyline, its first point past the last", polygon({{0, 0}, {50, 10}, {100, -20}}, false), {11}, {130, -40}},
        {"two outlines, one open", twoOutlines, {11 + 3, 11 + 9 + 3}, {-12.5, 33}},
        {"a curve bulging past its points", curved, {11 + 3}, {-7, 9}},
        {"a control point moved alone", polygon({{0, 0}, {100, 0}, {50, 60}}, true), {11 + 1}, {30, -80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto g = std::make_shared<ShapedGraphic>();
        g->setShape(BezierShape::shapeWithPath(c.path, c.path.bounds()), c.path.bounds(), nullptr);
        const auto& before = bezierOf(*g);
        // The moved elements in canvas points, as the outline is after the move.
        std::vector<ZDSubpathPoints> moved = before.pointSubpathsByApplyingGraphicTransform(*g);
        std::vector<bool> shifts(before.elementCount(), false);
        for (int k : c.knobs) {
            const std::size_t e = static_cast<std::size_t>(k - 11);
            shifts[e] = true;
            if (before.elementKind(e) == 0) {
                shifts[static_cast<std::size_t>(before.firstControlPointIndex(e))] = true;
                shifts[static_cast<std::size_t>(before.secondControlPointIndex(e))] = true;
            }
        }
        std::size_t e = 0;
        for (auto& sp : moved)
            for (auto& p : sp) {
                if (shifts[e]) p += c.by;
                ++e;
            }
        const draw::Rect expected = BezierShape(moved, before.closedSubpaths()).unitPath().bounds();
        g->moveBezierKnobs(c.knobs, c.by, nullptr);
        EXPECT_EQ(g->geometricBounds(), expected);
    }
}

// A moved shape's outline is the path its runs make, element for element
// and bit for bit, through a chain of moves: points pulled, a control pulled
// off its point (the straight segment turns into a curve) and back onto it,
// curves, open and several subpaths.
TEST(BezierEditingBounds, EveryMoveLeavesThePathItsRunsMake) {
    draw::BezierPath outlines;
    outlines.moveTo({0, 0});
    outlines.lineTo({40, 3});
    outlines.curveTo({35, 50}, {60, 10}, {50, 45});
    outlines.closePath();
    outlines.moveTo({60.25, 70});
    outlines.lineTo({90, 71.5});
    outlines.lineTo({75, 99.125});
    struct Move {
        std::vector<int> knobs;
        draw::Point by;
    };
    const Move moves[] = {
        {{11 + 3}, {5.3, 3.1}},          // a point of the closed outline, straight beside it
        {{11 + 3, 11 + 9 + 6}, {-2, 7}}, // points of both
        {{11 + 1}, {0, -20}},            // the first point's control: its segment curves
        {{11 + 1}, {0, 20}},             // and straightens again
        {{11 + 6}, {30, 0}},             // the curve's end
        {{11 + 9}, {-70.5, -80}},        // the open outline's start, past the other's
        {{11 + 9 + 8}, {3, 3}},          // an open outline's unused closing control
    };
    auto g = std::make_shared<ShapedGraphic>();
    g->setShape(BezierShape::shapeWithPath(outlines, outlines.bounds()), outlines.bounds(), nullptr);
    int step = 0;
    for (int round = 0; round < 2; ++round)
        for (const Move& m : moves) {
            SCOPED_TRACE(step++);
            g->moveBezierKnobs(m.knobs, m.by, nullptr);
            const auto& now = bezierOf(*g);
            const draw::BezierPath made = BezierShape(now.unitPointSubpaths(), now.closedSubpaths()).unitPath();
            const draw::BezierPath kept = now.unitPath();
            ASSERT_EQ(kept.elementCount(), made.elementCount());
            for (std::size_t e = 0; e < made.elementCount(); ++e) {
                SCOPED_TRACE(e);
                EXPECT_EQ(kept.elementAt(e).type, made.elementAt(e).type);
                for (std::size_t q = 0; q < 3; ++q) EXPECT_EQ(kept.elementAt(e).points[q], made.elementAt(e).points[q]);
            }
        }
}

TEST_F(BezierEditing, MovingAControlKnobBendsTheEdge) {
    // This is element 1, which leaves the corner (0, 0) along the top edge. With that control
    // point 60 above the edge and the other one on it, a cubic curve peaks at 4/9 of the distance,
    // about 26.7, well past the limit of -1 checked below. The corner itself must stay put.
    g->moveKnob(ZDKnob::knobWithNumber(11, ZDKnob::FirstControlKnob), {0, -60}, &um);
    const auto& s = bezierOf(*g);
    EXPECT_LT(g->geometricBounds().minY(), -1);  // the top edge now bulges upward
    EXPECT_TRUE(draw::nearlyEqual(s.pointAtIndex(0, *g), draw::Point{0, 0}, 1e-6));
}

TEST_F(BezierEditing, InsertingAKnobSplitsTheEdgeWithoutChangingTheOutline) {
    // The point lies half a unit off the edge, within reach of the outline, and the new knob is
    // placed on the edge itself at (50, 0). Splitting adds one point with two control points, so
    // 12 elements become 15 and the new point is element 3, knob 14.
    int knob = g->insertKnobAtPoint({50, 0.5}, &um);
    ASSERT_EQ(knob, 14);  // after the first point and its two control points
    EXPECT_EQ(bezierOf(*g).elementCount(), 15u);
    EXPECT_TRUE(draw::nearlyEqual(g->pointForKnob(knob), draw::Point{50, 0}, 1e-6));
    EXPECT_EQ(g->geometricBounds(), (draw::Rect{0, 0, 100, 100}));
    EXPECT_EQ(g->insertKnobAtPoint({50, 50}, &um), -1);  // inside, not on the outline
    g->moveKnob(ZDKnob::knobWithNumber(knob, ZDKnob::PointKnob), {0, -30}, &um);
    EXPECT_TRUE(g->isHitByPoint({50, -30}, 0.5, true));
    endEvent();
    // The insertion and the move happened before the same endEvent, so a single undo takes back
    // both and the count returns to 12.
    um.undo();
    EXPECT_EQ(bezierOf(*g).elementCount(), 12u);
    auto plain = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 10, 10});
    // The point (5, 0) does lie on the circle's outline; the insertion is refused because this
    // graphic was not converted to a Bézier shape.
    EXPECT_EQ(plain->insertKnobAtPoint({5, 0}, nullptr), -1);
}

// The canvas places of a shape's elements: every point and handle.
std::vector<draw::Point> elementPlaces(const ShapedGraphic& g) {
    std::vector<draw::Point> out;
    const auto& s = bezierOf(g);
    for (std::size_t e = 0; e < s.elementCount(); ++e) out.push_back(s.pointAtIndex(e, g));
    return out;
}

void expectPlaces(const std::vector<draw::Point>& got, const std::vector<draw::Point>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(draw::nearlyEqual(got[i], want[i], 1e-6)) << "element " << i << ": " << got[i].x << ", " << got[i].y;
}

TEST_F(BezierEditing, DeletingPointsJoinsTheEdgesBesideThemAndLeavesTheRestInPlace) {
    // Turned and with a bent edge, so the handles and the turn are checked too.
    g->setRotation(30, nullptr);
    g->moveKnob(ZDKnob::knobWithNumber(11, ZDKnob::FirstControlKnob), {10, -25}, nullptr);
    g->moveKnob(ZDKnob::knobWithNumber(17, ZDKnob::SecondControlKnob), {-5, -20}, nullptr);
    const std::vector<draw::Point> e = elementPlaces(*g);
    ASSERT_EQ(e.size(), 12u);
    const std::shared_ptr<const Shape> before = g->shape();
    const draw::Rect bounds = g->geometricBounds();
    struct Case {
        std::vector<int> knobs;
        std::vector<std::size_t> places;  // the elements left, as indexes into e; empty: refused
    };
    const Case cases[] = {
        // The second point: the first point's outgoing handle meets the third point's incoming one.
        {{14}, {0, 1, 5, 6, 7, 8, 9, 10, 11}},
        // The first point: the closing edge runs from the last point to the second.
        {{11}, {3, 4, 5, 6, 7, 8, 9, 10, 2}},
        // Two neighbours: one edge from the last point to the third.
        {{11, 14}, {6, 7, 8, 9, 10, 5}},
        // Two apart, in any order, once each.
        {{20, 14, 20}, {0, 1, 5, 6, 7, 11}},
        // Three of four: an outline keeps two points.
        {{11, 14, 17}, {}},
        // A handle's element is no point.
        {{12}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.knobs));
        const bool deleted = g->deleteKnobs(c.knobs, &um);
        endEvent();
        EXPECT_EQ(deleted, !c.places.empty());
        if (c.places.empty()) {
            EXPECT_EQ(g->shape(), before);
            EXPECT_FALSE(um.canUndo());
            continue;
        }
        std::vector<draw::Point> want;
        for (std::size_t i : c.places) want.push_back(e[i]);
        expectPlaces(elementPlaces(*g), want);
        EXPECT_EQ(g->rotation(), 30);
        EXPECT_EQ(um.undoStackDepth(), 1u);
        um.undo();
        EXPECT_TRUE(g->shape()->isEqualToShape(*before));
        EXPECT_TRUE(draw::nearlyEqual(g->geometricBounds(), bounds, 1e-9));
        um.removeAllActions();
    }
    // A locked shape keeps its points.
    g->setIsLocked(true, nullptr);
    EXPECT_FALSE(g->deleteKnobs({14}, &um));
    g->setIsLocked(false, nullptr);
    // A stock shape's points are those it has as a Bézier shape: it becomes
    // one, and undo gives the stock shape back.
    auto plain = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 100, 100});
    owner.add(plain);
    const std::shared_ptr<const Shape> circle = plain->shape();
    auto converted = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 100, 100});
    converted->convertToBezierShapeWithUndoManager(nullptr);
    const std::size_t circleElements = bezierOf(*converted).elementCount();
    ASSERT_TRUE(plain->deleteKnobs({14}, &um));
    endEvent();
    ASSERT_NE(std::dynamic_pointer_cast<const BezierShape>(plain->shape()), nullptr);
    EXPECT_EQ(bezierOf(*plain).elementCount(), circleElements - 3);
    EXPECT_EQ(bezierOf(*plain).pointAtIndex(0, *plain), bezierOf(*converted).pointAtIndex(0, *converted));
    EXPECT_EQ(um.undoStackDepth(), 1u);
    um.undo();
    EXPECT_EQ(plain->shape(), circle);
}

TEST_F(BezierEditing, DeletingAnEndOfAnOpenOutlineShortensIt) {
    // Four points along a zigzag, not closed.
    const std::vector<ZDSubpathPoints> runs{{{0, 0}, {0, 0}, {0.5, 1}, {0.5, 1}, {0.5, 1}, {1, 0}, {1, 0}, {1, 0}, {1, 1},
                                            {1, 1}, {1, 1}, {0, 0}}};
    g->setShape(std::make_shared<BezierShape>(runs, std::vector<bool>{false}), {0, 0, 90, 60}, nullptr);
    const std::vector<draw::Point> e = elementPlaces(*g);
    struct Case {
        std::vector<int> knobs;
        std::vector<draw::Point> points;  // the points left, in order
    };
    const Case cases[] = {
        {{20}, {e[0], e[3], e[6]}},
        {{11}, {e[3], e[6], e[9]}},
        {{11, 20}, {e[3], e[6]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.knobs));
        ASSERT_TRUE(g->deleteKnobs(c.knobs, &um));
        endEvent();
        const auto& s = bezierOf(*g);
        ASSERT_EQ(s.closedSubpaths(), std::vector<bool>{false});
        ASSERT_EQ(s.elementCount(), 3 * c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i)
            EXPECT_TRUE(draw::nearlyEqual(s.pointAtIndex(3 * i, *g), c.points[i], 1e-6)) << "point " << i;
        // Its path has no edge back to the start.
        const auto path = s.unitPath();
        for (const auto& el : path.elements()) EXPECT_NE(el.type, draw::PathElementType::ClosePath);
        um.undo();
        EXPECT_EQ(bezierOf(*g).elementCount(), 12u);
        um.removeAllActions();
    }
}

TEST(AdjustableShapes, HandlesChangeTheirValuesAndSurviveArchiving) {
    // The undo manager is tied to a run loop, so its group for the current event stays open until
    // the loop is processed further down. The manual clock keeps real time out of it.
    fnd::RunLoop loop{std::make_shared<fnd::ManualClock>()};
    fnd::NotificationCenter center;
    fnd::UndoManager um{&loop, &center};
    auto star = ShapedGraphic::graphicWithShapeName("AdjustableStar", {0, 0, 100, 100});
    auto knobs = star->handleKnobs();
    ASSERT_EQ(knobs.size(), 2u);
    // The inner corner dragged halfway out: inner radius 0.8.
    draw::Point inner = knobs[1].second;
    draw::Point dir = inner - draw::Point{50, 50};
    double len = std::hypot(dir.x, dir.y);
    // moveAdjustableKnob takes a destination, unlike moveKnob. The target is 40 from the centre
    // along the handle's own direction, and the outer radius is 50, so the ratio becomes 40 / 50 =
    // 0.8. Knob 12 is the second handle, knobs[1].
    EXPECT_TRUE(star->moveAdjustableKnob(12, draw::Point{50, 50} + dir * (40 / len), &um));
    EXPECT_NEAR(static_cast<const ZDAdjustableStarShape&>(*star->shape()).innerRadius(), 0.8, 1e-9);
    // The tip handle a sixth of a turn from the top: six points.
    EXPECT_TRUE(star->moveAdjustableKnob(11, {50 + 50 * std::sin(M_PI / 3), 50 - 50 * std::cos(M_PI / 3)}, &um));
    EXPECT_EQ(static_cast<const ZDAdjustableStarShape&>(*star->shape()).starPoints(), 6);
    // Repeating the same drag changes nothing, and the result false reports that.
    EXPECT_FALSE(star->moveAdjustableKnob(11, {50 + 50 * std::sin(M_PI / 3), 50 - 50 * std::cos(M_PI / 3)}, &um));
    auto copy = star->copy();
    auto* copied = dynamic_cast<ShapedGraphic*>(copy.get());
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->shape()->isEqualToShape(*star->shape()));
    // Ends the event and so closes the undo group; undo then brings the star back to its five
    // default points.
    loop.processPending(fnd::DefaultRunLoopMode);
    um.undo();
    EXPECT_EQ(static_cast<const ZDAdjustableStarShape&>(*star->shape()).starPoints(), 5);

    auto wedge = ShapedGraphic::graphicWithShapeName("AdjustableWedge", {0, 0, 100, 100});
    // The angle is measured at the centre (50, 50) with y growing downward, so a point straight
    // below it is at 90 and not at 270.
    EXPECT_TRUE(wedge->moveAdjustableKnob(11, {50, 100}, nullptr));  // straight down: 90 degrees
    EXPECT_NEAR(static_cast<const ZDAdjustableWedgeShape&>(*wedge->shape()).startAngle(), 90, 1e-9);
    // The start angle is brought into one turn, -90 + 360 = 270, while an end angle beyond 360 is
    // kept as 400 so that it stays larger than the start.
    ZDAdjustableWedgeShape w(-90, 400);
    EXPECT_EQ(w.startAngle(), 270);
    EXPECT_EQ(w.endAngle(), 400);

    auto arrow = ShapedGraphic::graphicWithShapeName("AdjustableArrow", {0, 0, 200, 100});
    // An adjust knob can also go through moveKnob, and then it takes an offset. The values
    // expected below therefore depend on where the default arrow has its handle.
    arrow->moveKnob(ZDKnob::knobWithNumber(11, ZDKnob::AdjustKnob), {-30, 10}, nullptr);
    const auto& a = static_cast<const ZDAdjustableArrowShape&>(*arrow->shape());
    EXPECT_NEAR(a.arrowWidth(), 0.5, 1e-9);
    EXPECT_NEAR(a.shaftHeightRatio(), 0.3, 1e-9);
}

TEST(HandleDrawing, ControlPointsAndAdjustHandlesAreDrawnOnlyWhenSelected) {
    draw::BitmapOptions o;
    o.flipped = true;
    o.background = draw::Color::whiteColor();
    auto t = draw::BitmapTarget::create({200, 120}, o);
    ASSERT_TRUE(t.ok());
    auto& target = **t;
    ZDDrawingViewProperties props;
    props.drawSelection = true;
    auto g = bezierSquare({20, 20, 60, 60});
    // With fill and stroke off, the graphics themselves leave no marks at the tested pixels, so
    // whatever colour appears there comes from the handles.
    g->setFillStyleDraws(false, nullptr);
    g->setStrokeStyleDraws(false, nullptr);
    // Bend the top edge: its handle leaves the outline.
    g->moveKnob(ZDKnob::knobWithNumber(11, ZDKnob::FirstControlKnob), {10, -10}, nullptr);
    draw::Point handle = bezierOf(*g).pointAtIndex(1, *g);
    auto star = ShapedGraphic::graphicWithShapeName("AdjustableStar", {110, 20, 60, 60});
    star->setFillStyleDraws(false, nullptr);
    star->setStrokeStyleDraws(false, nullptr);
    draw::Point adjust = star->handleKnobs()[1].second;
    // Leaves a little room below 255, so rounding in the bitmap does not make the background count
    // as drawn.
    auto white = [](draw::Rgba8 c) { return c.r > 245 && c.g > 245 && c.b > 245; };
    // The unselected pass must come first, because both passes draw into the same bitmap and it is
    // not cleared between them. drawSelection stays on throughout, so isSelected alone makes the
    // difference.
    props.isSelected = [](const Graphic&) { return false; };
    g->drawWithViewSettings(target.context(), props);
    star->drawWithViewSettings(target.context(), props);
    EXPECT_TRUE(white(target.colorAtPoint(handle)));
    EXPECT_TRUE(white(target.colorAtPoint(adjust)));
    props.isSelected = [](const Graphic&) { return true; };
    g->drawWithViewSettings(target.context(), props);
    star->drawWithViewSettings(target.context(), props);
    EXPECT_FALSE(white(target.colorAtPoint(handle))) << "control point";
    // High red and green with low blue means a yellowish mark, which tells the adjust handle from
    // white and from darker or bluish marks.
    auto a = target.colorAtPoint(adjust);
    EXPECT_TRUE(a.r > 200 && a.g > 150 && a.b < 80) << "adjust handle";
}

}  // namespace
