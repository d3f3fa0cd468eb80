/*
 * Checks the geometry helpers that importing uses to recognise outlines and to work out points.
 * The two ways of comparing paths answer different questions: sets of segments ignore where a path
 * starts and which way it runs, while the tolerant comparison wants the same elements in the same
 * order. The last test covers the centre of a circle through three points and the point at a
 * parameter along one path element, with the results for input that has no proper answer. Each
 * test builds its own paths and shares no state with the others.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "DravelShapes/Shape.h"
#include "DravelShapes/ZDImportGeometry.h"

using draw::BezierPath;
using draw::Point;

TEST(ImportGeometryTest, SegmentSetsIgnoreStartDirectionAndRounding) {
    BezierPath a = BezierPath::polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    // The last corner is off by 0.000001, which is small enough to fall into the same encoded
    // segment.
    BezierPath b = BezierPath::polygon({{1, 1}, {1, 0}, {0, 0}, {0, 1.000001}}, true);  // other start, reversed
    BezierPath open = BezierPath::polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false);
    // A line drawn back to the start counts like a closed path, giving four segments. The open
    // path lacks the one from (0, 1) to (0, 0) and has three.
    BezierPath explicitClose = BezierPath::polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, false);
    EXPECT_EQ(countedSetOfEncodedStrokeSegments(a), countedSetOfEncodedStrokeSegments(b));
    EXPECT_NE(countedSetOfEncodedStrokeSegments(a), countedSetOfEncodedStrokeSegments(open));
    EXPECT_EQ(countedSetOfEncodedStrokeSegments(a), countedSetOfEncodedStrokeSegments(explicitClose));
    EXPECT_EQ(countedSetOfEncodedStrokeSegments(a).size(), 4u);
    EXPECT_TRUE(countedSetOfEncodedStrokeSegments(BezierPath()).empty());

    // A library shape's outline matches itself and no other shape's.
    const auto rect = Shape::shapeWithShapeName("Rectangle")->unitPath();
    const auto circle = Shape::shapeWithShapeName("Circle")->unitPath();
    EXPECT_EQ(countedSetOfEncodedStrokeSegments(rect), countedSetOfEncodedStrokeSegments(rect.reversed()));
    EXPECT_NE(countedSetOfEncodedStrokeSegments(rect), countedSetOfEncodedStrokeSegments(circle));
}

TEST(ImportGeometryTest, TolerantEqualityIsElementByElement) {
    BezierPath a = BezierPath::polygon({{0, 0}, {72, 0}, {72, 72}}, true);
    // Off by 0.000009, just inside the tolerance of 0.00001, while the next path is off by 0.00002
    // and falls outside it.
    BezierPath near = BezierPath::polygon({{0, 0.000009}, {72, 0}, {72, 72}}, true);
    BezierPath far = BezierPath::polygon({{0, 0.00002}, {72, 0}, {72, 72}}, true);
    BezierPath shorter = BezierPath::polygon({{0, 0}, {72, 0}}, true);
    EXPECT_TRUE(pathsAreEqualWithinTolerance(a, near, 1e-5));
    EXPECT_FALSE(pathsAreEqualWithinTolerance(a, far, 1e-5));
    EXPECT_FALSE(pathsAreEqualWithinTolerance(a, shorter, 1e-5));
    // The same outline run backwards is unequal here, though its segment set would match.
    EXPECT_FALSE(pathsAreEqualWithinTolerance(a, a.reversed(), 1e-5));
}

TEST(ImportGeometryTest, CircleCentreAndPointsAlongElements) {
    // The corner at (72, 72) is a right angle, so the other two points span a diameter: the centre
    // is halfway, at (72, 0), with radius 72.
    Point c = ZDCenterOfCircleFromThreePoints({0, 0}, {72, 72}, {144, 0});
    EXPECT_NEAR(c.x, 72, 1e-9);
    EXPECT_NEAR(c.y, 0, 1e-9);
    // Points on one straight line have no circle through them, and neither do two equal points fix
    // one. Both give NaN, so a caller has to test for it.
    EXPECT_TRUE(std::isnan(ZDCenterOfCircleFromThreePoints({0, 0}, {1, 1}, {2, 2}).x));
    EXPECT_TRUE(std::isnan(ZDCenterOfCircleFromThreePoints({1, 1}, {1, 1}, {2, 0}).y));

    BezierPath p;
    p.moveTo({0, 0});
    p.lineTo({10, 0});
    p.curveTo({20, 10}, {10, 10}, {20, 10});
    EXPECT_EQ(pointOfPathElementAtParameter(p, 1, 0.5), (Point{5, 0}));
    EXPECT_EQ(pointOfPathElementAtParameter(p, 2, 1.0), (Point{20, 10}));
    EXPECT_EQ(pointOfPathElementAtParameter(p, 2, 0.0), (Point{10, 0}));
    // A move has no length, so it gives its own point whatever the parameter.
    EXPECT_EQ(pointOfPathElementAtParameter(p, 0, 0.5), (Point{0, 0}));
    // The path has three elements. An index past the end gives the origin and no error.
    EXPECT_EQ(pointOfPathElementAtParameter(p, 9, 0.5), (Point{0, 0}));
}
