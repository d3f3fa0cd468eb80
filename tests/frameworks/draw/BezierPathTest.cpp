#include <gtest/gtest.h>

#include <cairo.h>
#include <cmath>
#include <numbers>

#include "draw/BezierPath.h"
#include "draw/PathBoolean.h"

using namespace draw;

namespace {

constexpr double Pi = std::numbers::pi;

BezierPath circle(Point c, double r) { return BezierPath::oval({c.x - r, c.y - r, 2 * r, 2 * r}); }

// A square with a square hole; the hole runs the same way as the outside,
// so only the even-odd rule leaves it empty.
BezierPath squareWithHole() {
    BezierPath p = BezierPath::rect({0, 0, 100, 100});
    p.appendRect({25, 25, 50, 50});
    return p;
}

}  // namespace

TEST(BezierPath, ConstructionAndElements) {
    BezierPath p;
    EXPECT_TRUE(p.isEmpty());
    EXPECT_FALSE(p.hasCurrentPoint());
    p.moveTo({0, 0});
    p.lineTo({10, 0});
    p.curveTo({10, 10}, {15, 0}, {15, 10});
    p.quadTo({0, 10}, {5, 20});
    p.closePath();
    ASSERT_EQ(p.elementCount(), 5u);
    EXPECT_EQ(p.elementAt(2).type, PathElementType::CurveTo);
    EXPECT_EQ(p.elementAt(2).points[0], (Point{15, 0}));
    EXPECT_EQ(p.elementAt(2).points[2], (Point{10, 10}));
    // The quadratic is stored as the equivalent cubic.
    const PathElement& q = p.elementAt(3);
    EXPECT_EQ(q.type, PathElementType::CurveTo);
    EXPECT_TRUE(nearlyEqual(q.points[0], Point{10 + (5 - 10) * 2.0 / 3, 10 + 10 * 2.0 / 3}));
    EXPECT_EQ(p.elementAt(4).type, PathElementType::ClosePath);
    EXPECT_EQ(p.elementAt(4).points[0], (Point{0, 0}));
    EXPECT_EQ(p.currentPoint(), (Point{0, 0}));

    // Drawing after a close starts a new subpath at the closed one's start.
    p.lineTo({-5, -5});
    EXPECT_EQ(p.elementCount(), 7u);
    EXPECT_EQ(p.elementAt(5).type, PathElementType::MoveTo);
    EXPECT_EQ(p.elementAt(5).points[0], (Point{0, 0}));
    EXPECT_EQ(p.subpathCount(), 2u);

    // Moving the start point moves the closing point with it.
    ASSERT_TRUE(p.setPointsOfElement(0, {Point{1, 1}, Point{}, Point{}}));
    EXPECT_EQ(p.elementAt(4).points[0], (Point{1, 1}));
    EXPECT_FALSE(p.setPointsOfElement(4, {}));
    EXPECT_FALSE(p.setPointsOfElement(99, {}));

    BezierPath r;
    r.moveTo({1, 1});
    r.relativeLineTo({2, 3});
    r.relativeCurveTo({1, 0}, {0, 1}, {1, 1});
    EXPECT_EQ(r.currentPoint(), (Point{4, 4}));
    EXPECT_EQ(r.elementAt(2).points[0], (Point{3, 5}));
}

TEST(BezierPath, BoundsOfCurves) {
    const BezierPath c = circle({50, 50}, 20);
    EXPECT_TRUE(nearlyEqual(c.bounds(), Rect{30, 30, 40, 40}, 1e-9));
    EXPECT_TRUE(nearlyEqual(c.controlPointBounds(), Rect{30, 30, 40, 40}, 1e-9));
    // A curve whose control points lie far beyond its extremum.
    BezierPath arch;
    arch.moveTo({0, 0});
    arch.curveTo({100, 0}, {0, 100}, {100, 100});
    EXPECT_TRUE(nearlyEqual(arch.bounds(), Rect{0, 0, 100, 75}, 1e-9));
    EXPECT_TRUE(nearlyEqual(arch.controlPointBounds(), Rect{0, 0, 100, 100}, 1e-9));
    EXPECT_EQ(BezierPath().bounds(), Rect{});
    // A rotated rounded rectangle stays within the rotated corners.
    const BezierPath rr = BezierPath::roundedRect({0, 0, 100, 50}, 10, 10);
    EXPECT_TRUE(nearlyEqual(rr.bounds(), Rect{0, 0, 100, 50}, 1e-9));
}

TEST(BezierPath, LengthAndPointsAlong) {
    const double r = 30;
    const BezierPath c = circle({0, 0}, r);
    // The cubic approximation of a circle is within 0.03% of it.
    EXPECT_NEAR(c.length(), 2 * Pi * r, 2 * Pi * r * 3e-4);
    const BezierPath line = BezierPath::polygon({{0, 0}, {30, 0}, {30, 40}}, false);
    EXPECT_DOUBLE_EQ(line.length(), 70);
    EXPECT_TRUE(nearlyEqual(line.pointAtLength(15), Point{15, 0}, 1e-9));
    EXPECT_TRUE(nearlyEqual(line.pointAtLength(50), Point{30, 20}, 1e-9));
    EXPECT_TRUE(nearlyEqual(line.pointAtPosition(1), Point{30, 40}, 1e-9));
    EXPECT_TRUE(nearlyEqual(line.pointAtPosition(-3), Point{0, 0}, 1e-9));
    EXPECT_TRUE(nearlyEqual(line.tangentAtPosition(0.1), Point{1, 0}, 1e-9));
    EXPECT_TRUE(nearlyEqual(line.tangentAtPosition(0.9), Point{0, 1}, 1e-9));
    // The circle starts at (r, 0), runs counter-clockwise; a quarter along
    // is the top.
    EXPECT_TRUE(nearlyEqual(c.pointAtPosition(0.25), Point{0, r}, 0.05));
    EXPECT_TRUE(nearlyEqual(c.tangentAtPosition(0.25), Point{-1, 0}, 1e-3));
    // Closing lines count.
    EXPECT_NEAR(BezierPath::rect({0, 0, 10, 20}).length(), 60, 1e-12);
}

TEST(BezierPath, ContainsPointUnderBothRules) {
    BezierPath p = squareWithHole();
    struct Case {
        Point pt;
        bool nonZero, evenOdd;
    } cases[] = {
        {{10, 10}, true, true},      // between outer and hole
        {{50, 50}, true, false},     // in the hole
        {{150, 50}, false, false},   // outside
        {{0, 50}, true, true},       // on the edge
        {{-0.01, 50}, false, false},
    };
    for (const Case& c : cases) {
        p.setWindingRule(WindingRule::NonZero);
        EXPECT_EQ(p.containsPoint(c.pt), c.nonZero) << c.pt.x << "," << c.pt.y;
        p.setWindingRule(WindingRule::EvenOdd);
        EXPECT_EQ(p.containsPoint(c.pt), c.evenOdd) << c.pt.x << "," << c.pt.y;
    }
    // A hole drawn the other way is empty under both rules.
    BezierPath q = BezierPath::rect({0, 0, 100, 100});
    q.append(BezierPath::rect({25, 25, 50, 50}).reversed());
    EXPECT_FALSE(q.containsPoint({50, 50}));
    // Curves: inside the circle but outside its control polygon's chords.
    const BezierPath c = circle({0, 0}, 10);
    EXPECT_TRUE(c.containsPoint({7, 7}));
    EXPECT_FALSE(c.containsPoint({7.2, 7.2}));
    // An open subpath is closed for containment.
    EXPECT_TRUE(BezierPath::polygon({{0, 0}, {10, 0}, {10, 10}}, false).containsPoint({8, 2}));
}

TEST(BezierPath, StrokeHitWithPadding) {
    BezierPath line = BezierPath::line({0, 0}, {100, 0});
    line.setLineWidth(4);
    struct Case {
        Point pt;
        double padding;
        bool hit;
    } cases[] = {
        {{50, 1.9}, 0, true},
        {{50, 2.1}, 0, false},
        {{50, 4.9}, 3, true},
        {{50, -5.1}, 3, false},
        {{103, 0}, 0, false},  // beyond the end of a butt-capped line
        {{102.9, 0}, 1, true},
    };
    for (const Case& c : cases) EXPECT_EQ(line.isStrokeHitByPoint(c.pt, c.padding), c.hit) << c.pt.x << "," << c.pt.y;
    // The closing line of a rectangle is part of its stroke.
    BezierPath r = BezierPath::rect({0, 0, 10, 10});
    EXPECT_TRUE(r.isStrokeHitByPoint({0, 5}));
    EXPECT_FALSE(r.isStrokeHitByPoint({5, 5}, 2));  // the inside is no stroke hit
    // Near a curve.
    const BezierPath c = circle({0, 0}, 10);
    EXPECT_TRUE(c.isStrokeHitByPoint({0, 10.4}));
    EXPECT_FALSE(c.isStrokeHitByPoint({0, 11}));
    EXPECT_TRUE(c.isStrokeHitByPoint({0, 11}, 1));
    EXPECT_FALSE(BezierPath().isStrokeHitByPoint({0, 0}, 100));
}

// At the edge of the reach the stroke test answers as the distance does:
// exactly at it is a hit, the next representable distance beyond is not,
// and a distance too small to square is still no hit of a zero reach.
TEST(BezierPath, StrokeHitAtTheEdgeOfTheReachFollowsTheDistance) {
    struct Case {
        Point a, b, pt;
        double width, padding;
        bool hit;
    } cases[] = {
        {{0, 0}, {100, 0}, {50, 5}, 0, 5, true},
        {{0, 0}, {100, 0}, {50, std::nextafter(5.0, 6.0)}, 0, 5, false},
        {{0, 0}, {100, 0}, {103, 4}, 0, 5, true},  // 3-4-5 past the end
        {{0, 0}, {100, 0}, {103, std::nextafter(4.0, 5.0)}, 0, 5, false},
        {{0, 0}, {30, 40}, {30, 40}, 0, 0, true},  // on the end point, no reach
        {{0, 0}, {100, 0}, {50, 1e-200}, 0, 0, false},
        {{0, 0}, {100, 0}, {50, 0}, 0, 0, true},
        {{1e6, 1e6}, {1e6 + 3, 1e6 + 4}, {1e6 + 0.3 + 3.996, 1e6 + 0.4 - 2.997}, 0, 5, true},  // 4.995 away, far out
        {{0, 0}, {100, 0}, {50, NAN}, 0, 5, false},
    };
    for (const Case& c : cases) {
        BezierPath path = BezierPath::line(c.a, c.b);
        path.setLineWidth(c.width);
        EXPECT_EQ(path.isStrokeHitByPoint(c.pt, c.padding), c.hit) << c.pt.x << "," << c.pt.y;
        // The same answer as the distance to the path gives.
        if (std::isfinite(c.pt.y)) { EXPECT_EQ(path.distanceToPoint(c.pt) <= c.padding, c.hit) << c.pt.x << "," << c.pt.y; }
    }
}

TEST(BezierPath, NearestPositionAndClosestPoint) {
    const BezierPath line = BezierPath::polygon({{0, 0}, {100, 0}, {100, 100}}, false);
    auto n = line.nearestPosition({25, 10});
    ASSERT_TRUE(n.has_value());
    EXPECT_NEAR(n->position, 0.125, 1e-9);
    EXPECT_NEAR(n->distance, 10, 1e-9);
    EXPECT_TRUE(nearlyEqual(n->point, Point{25, 0}, 1e-9));
    EXPECT_EQ(n->segment, 1u);
    n = line.nearestPosition({130, 50});
    EXPECT_NEAR(n->position, 0.75, 1e-9);
    EXPECT_EQ(n->segment, 2u);
    EXPECT_NEAR(n->segmentPosition, 0.5, 1e-9);
    // On a circle, the nearest point lies along the ray from the centre.
    const BezierPath c = circle({0, 0}, 10);
    n = c.nearestPosition({0, -30});
    EXPECT_TRUE(nearlyEqual(n->point, Point{0, -10}, 1e-3));
    EXPECT_NEAR(n->distance, 20, 1e-3);
    EXPECT_NEAR(n->position, 0.75, 1e-3);
    EXPECT_TRUE(c.closestPoint({0, -30}, 25).has_value());
    EXPECT_FALSE(c.closestPoint({0, -30}, 15).has_value());
    EXPECT_FALSE(BezierPath().nearestPosition({0, 0}).has_value());
}

TEST(BezierPath, SegmentHitNumbering) {
    // Elements: 0 move, 1 line, 2 curve, 3 line, 4 close (closing line).
    BezierPath p;
    p.moveTo({0, 0});
    p.lineTo({100, 0});
    p.curveTo({100, 100}, {150, 0}, {150, 100});
    p.lineTo({0, 100});
    p.closePath();
    struct Case {
        Point pt;
        std::size_t segment;
    } cases[] = {
        {{50, 1}, 1}, {{137, 50}, 2}, {{50, 99}, 3}, {{1, 50}, 4}, {{50, 50}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(p.segmentHitByPoint(c.pt, 3).segment, c.segment) << c.pt.x << "," << c.pt.y;
    const auto hit = p.segmentHitByPoint({25, 0}, 1);
    EXPECT_EQ(hit.segment, 1u);
    EXPECT_NEAR(hit.position, 0.25, 1e-9);
    // The closing line runs from (0, 100) back to (0, 0).
    EXPECT_NEAR(p.segmentHitByPoint({0, 80}, 1).position, 0.2, 1e-9);
    // A second subpath keeps counting elements.
    p.moveTo({200, 0});
    p.lineTo({300, 0});
    EXPECT_EQ(p.segmentHitByPoint({250, 0}, 1).segment, 6u);
}

TEST(BezierPath, ReversedKeepsGeometry) {
    BezierPath p;
    p.moveTo({0, 0});
    p.lineTo({100, 0});
    p.curveTo({100, 100}, {150, 0}, {150, 100});
    p.closePath();
    p.moveTo({200, 200});
    p.lineTo({250, 200});
    p.curveTo({300, 300}, {300, 200}, {250, 300});
    p.setLineWidth(3);
    const BezierPath r = p.reversed();
    EXPECT_EQ(r.lineWidth(), 3);
    EXPECT_EQ(r.subpathCount(), 2u);
    EXPECT_TRUE(nearlyEqual(r.bounds(), p.bounds(), 1e-9));
    EXPECT_NEAR(r.length(), p.length(), 1e-6);
    EXPECT_NEAR(pathArea(r), pathArea(p), 1e-6);
    // The open subpath now runs from its old end to its old start.
    EXPECT_EQ(r.elementAt(r.elementCount() - 1).endPoint(), (Point{200, 200}));
    // Points along the reversed path mirror the positions.
    BezierPath open;
    open.moveTo({0, 0});
    open.curveTo({100, 0}, {0, 50}, {100, 50});
    const BezierPath ro = open.reversed();
    for (double t : {0.1, 0.3, 0.5, 0.8})
        EXPECT_TRUE(nearlyEqual(open.pointAtPosition(t), ro.pointAtPosition(1 - t), 1e-3)) << t;
    // Reversing twice gives the same path back.
    EXPECT_TRUE(p.reversed().reversed().isGeometryEqual(p, 1e-12));
    // A rectangle's reversal runs clockwise.
    const BezierPath rect = BezierPath::rect({0, 0, 10, 10}).reversed();
    EXPECT_EQ(rect.elementAt(1).points[0], (Point{0, 10}));
}

TEST(BezierPath, FlattenTransformAppend) {
    const BezierPath c = circle({0, 0}, 100);
    BezierPath f = c.flattened(0.1);
    for (const PathElement& e : f.elements()) EXPECT_NE(e.type, PathElementType::CurveTo);
    EXPECT_GT(f.elementCount(), 20u);
    // Every flattened vertex lies on the circle (within the cubic's own error).
    for (const PathElement& e : f.elements()) {
        if (e.type == PathElementType::ClosePath) continue;
        EXPECT_NEAR(std::hypot(e.points[0].x, e.points[0].y), 100, 0.05);
    }
    EXPECT_NEAR(f.length(), c.length(), 0.2);

    AffineTransform t = AffineTransform::translation(10, 20);
    t.scale(2, 3);
    const BezierPath moved = c.transformed(t);
    EXPECT_TRUE(nearlyEqual(moved.bounds(), Rect{-190, -280, 400, 600}, 1e-9));

    BezierPath a = BezierPath::rect({0, 0, 1, 1});
    a.append(BezierPath::rect({5, 5, 1, 1}));
    EXPECT_EQ(a.subpathCount(), 2u);
    EXPECT_EQ(a.elementAt(9).points[0], (Point{5, 5}));  // the second close
    a.lineTo({7, 7});  // after the appended close: a new subpath from (5, 5)
    EXPECT_EQ(a.elementAt(10).points[0], (Point{5, 5}));
}

TEST(BezierPath, ArcsAndRoundedRects) {
    BezierPath arc;
    arc.appendArc({0, 0}, 10, 0, 90);
    EXPECT_TRUE(nearlyEqual(arc.elementAt(0).points[0], Point{10, 0}, 1e-12));
    EXPECT_TRUE(nearlyEqual(arc.currentPoint(), Point{0, 10}, 1e-12));
    EXPECT_NEAR(arc.length(), Pi * 5, 0.01);
    BezierPath cw;
    cw.appendArc({0, 0}, 10, 0, 90, true);  // the long way round, clockwise
    EXPECT_NEAR(cw.length(), Pi * 15, 0.02);
    EXPECT_TRUE(cw.containsPoint({-5, -5}) || cw.bounds().minY() < -9);
    BezierPath full;
    full.appendArc({0, 0}, 10, 0, 360);
    EXPECT_NEAR(full.length(), 2 * Pi * 10, 0.02);
    // An arc after a point is joined by a line.
    BezierPath joined;
    joined.moveTo({-20, 0});
    joined.appendArc({0, 0}, 10, 180, 360);
    EXPECT_EQ(joined.elementAt(1).type, PathElementType::LineTo);

    // Tangent arc in a right-angled corner.
    BezierPath corner;
    corner.moveTo({0, 0});
    corner.appendArcFromPointToPoint({100, 0}, {100, 100}, 20);
    corner.lineTo({100, 100});
    EXPECT_TRUE(nearlyEqual(corner.elementAt(1).points[0], Point{80, 0}, 1e-9));
    EXPECT_TRUE(nearlyEqual(corner.elementAt(2).endPoint(), Point{100, 20}, 1e-9));
    EXPECT_NEAR(corner.length(), 80 + Pi * 10 + 80, 0.01);
    // Collinear points give a plain line.
    BezierPath straight;
    straight.moveTo({0, 0});
    straight.appendArcFromPointToPoint({10, 0}, {20, 0}, 5);
    EXPECT_EQ(straight.elementCount(), 2u);

    const BezierPath rr = BezierPath::roundedRect({0, 0, 100, 50}, 10, 10);
    EXPECT_NEAR(pathArea(rr), 100 * 50 - (4 - Pi) * 100, 0.5);
    EXPECT_FALSE(rr.containsPoint({1, 1}));
    EXPECT_TRUE(rr.containsPoint({5, 25}));
    // Each radius is clamped to half its side: radii beyond make an ellipse.
    EXPECT_NEAR(pathArea(BezierPath::roundedRect({0, 0, 100, 20}, 50, 50)), Pi * 50 * 10, 1);
}

TEST(BezierPath, StrokeOutline) {
    BezierPath line = BezierPath::line({0, 0}, {100, 0});
    line.setLineWidth(10);
    struct Case {
        LineCapStyle cap;
        double area;
        bool hitsBeyondEnd;
    } cases[] = {
        {LineCapStyle::Butt, 1000, false},
        {LineCapStyle::Square, 1100, true},
        {LineCapStyle::Round, 1000 + Pi * 25, true},
    };
    for (const Case& c : cases) {
        line.setLineCapStyle(c.cap);
        const BezierPath o = line.strokeOutline();
        EXPECT_NEAR(pathArea(o), c.area, c.area * 0.005);
        EXPECT_TRUE(o.containsPoint({50, 4.9}));
        EXPECT_FALSE(o.containsPoint({50, 5.1}));
        EXPECT_EQ(o.containsPoint({102, 0}), c.hitsBeyondEnd);
        EXPECT_EQ(o.subpathCount(), 1u);
    }

    // A square ring: the stroke of a rectangle with miter joins.
    BezierPath sq = BezierPath::rect({0, 0, 100, 100});
    sq.setLineWidth(10);
    const BezierPath ring = sq.strokeOutline();
    EXPECT_NEAR(pathArea(ring), 110 * 110 - 90 * 90, 1);
    EXPECT_EQ(ring.subpathCount(), 2u);  // merged into an outside and an inside contour
    EXPECT_TRUE(ring.containsPoint({-4.9, -4.9}));  // the mitered corner
    EXPECT_FALSE(ring.containsPoint({50, 50}));
    sq.setLineJoinStyle(LineJoinStyle::Bevel);
    EXPECT_FALSE(sq.strokeOutline().containsPoint({-4.9, -4.9}));

    // A sharp angle beyond the miter limit is bevelled.
    BezierPath spike = BezierPath::polygon({{0, 0}, {100, 5}, {0, 10}}, false);
    spike.setLineWidth(2);
    spike.setMiterLimit(10);
    EXPECT_LT(spike.strokeOutline().bounds().maxX(), 102);

    // Dashes: half the length is drawn.
    BezierPath dashed = BezierPath::line({0, 0}, {100, 0});
    dashed.setLineWidth(2);
    dashed.setLineDash({10, 10});
    const BezierPath d = dashed.strokeOutline();
    EXPECT_NEAR(pathArea(d), 100, 0.01);
    EXPECT_TRUE(d.containsPoint({5, 0}));
    EXPECT_FALSE(d.containsPoint({15, 0}));
    dashed.setLineDash({10, 10}, 10);  // the phase shifts the pattern
    EXPECT_FALSE(dashed.strokeOutline().containsPoint({5, 0}));
    EXPECT_TRUE(dashed.strokeOutline().containsPoint({15, 0}));

    // The outline of a circle's stroke is an annulus.
    BezierPath c = circle({0, 0}, 50);
    c.setLineWidth(10);
    const BezierPath annulus = c.strokeOutline();
    EXPECT_NEAR(pathArea(annulus), Pi * (55 * 55 - 45 * 45), Pi * 1000 * 0.01);
    EXPECT_FALSE(annulus.containsPoint({0, 0}));
    EXPECT_EQ(annulus.subpathCount(), 2u);
    EXPECT_TRUE(annulus.containsPoint({0, 52}));
    EXPECT_TRUE(BezierPath().strokeOutline().isEmpty());
}

TEST(BezierPath, AppendToCairoFillsTheSameArea) {
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_A8, 100, 100);
    cairo_t* cr = cairo_create(surf);
    BezierPath p = squareWithHole();
    p.transform(AffineTransform::scaling(0.8, 0.8));
    p.setWindingRule(WindingRule::EvenOdd);
    p.appendToCairo(cr);
    p.applyStrokeAttributes(cr);
    EXPECT_EQ(cairo_get_fill_rule(cr), CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    cairo_surface_flush(surf);
    const unsigned char* data = cairo_image_surface_get_data(surf);
    const int stride = cairo_image_surface_get_stride(surf);
    auto covered = [&](int x, int y) { return data[y * stride + x] > 128; };
    for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 100; x += 3)
            EXPECT_EQ(covered(x, y), p.containsPoint({x + 0.5, y + 0.5})) << x << "," << y;
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
}

// A corner's mitre follows the curve's tangent at it: the first control
// point off the corner, skipping those within a billionth of a point of it.
TEST(BezierPath, MiterTipsSkipOnlyControlPointsWithinABillionthOfTheCorner) {
    struct Case {
        Point controlOffset;  // of the curve's first control point from the corner (10, 0)
        bool squareCorner;    // the tangent taken from the next control point: a square corner
    };
    const Case cases[] = {
        {{0, 0}, true},
        {{4e-10, 0}, true},
        {{7e-10, 7e-10}, true},    // each part and their length under a billionth
        {{8e-10, 8e-10}, false},   // each part under, their length over
        {{2e-9, 0}, false},        // straight on: no tip
        {{-1e-8, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.controlOffset.x << ", " << c.controlOffset.y);
        BezierPath path;
        path.moveTo({0, 0});
        path.lineTo({10, 0});
        path.curveTo({10, 10}, {10 + c.controlOffset.x, c.controlOffset.y}, {10, 10});
        path.setLineWidth(2);
        path.setLineJoinStyle(LineJoinStyle::Miter);
        path.setMiterLimit(10);
        bool square = false;
        for (const BezierPath::MiterCorner& m : path.miterCorners())
            square = square || distance(m.corner + m.toTip * (path.lineWidth() / 2), {11, -1}) < 1e-6;
        EXPECT_EQ(square, c.squareCorner);
    }
}
