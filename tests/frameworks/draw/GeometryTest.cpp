/*
 * Pins down the edge rules, rounding and transform order of the drawing geometry. Most tests walk
 * a table of inputs and expected results, and several repeat a call with its operands swapped to
 * show that order doesn't matter. Computed rectangles mostly go through expectRect, which allows a
 * tiny error, while exact equality is kept for results that must come out exact, such as quarter
 * turns and the zero rectangle. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "draw/Geometry.h"
#include "foundation/PropertyList.h"

using namespace draw;

namespace {

// A failure is reported at the line inside this helper, not at the caller, so the label is what
// tells the checks apart.
void expectRect(const Rect& got, const Rect& want, const char* what) {
    EXPECT_TRUE(nearlyEqual(got, want, 1e-9))
        << what << ": got {" << got.x() << ", " << got.y() << ", " << got.width() << ", " << got.height()
        << "} want {" << want.x() << ", " << want.y() << ", " << want.width() << ", " << want.height() << "}";
}

}  // namespace

TEST(Geometry, AccessorsHandleNegativeSizes) {
    // A negative size extends back from the origin: x runs from 10 - 4 = 6 to 10, and y from 20 -
    // 6 = 14 to 20.
    const Rect r{10, 20, -4, -6};
    EXPECT_DOUBLE_EQ(r.minX(), 6);
    EXPECT_DOUBLE_EQ(r.maxX(), 10);
    EXPECT_DOUBLE_EQ(r.minY(), 14);
    EXPECT_DOUBLE_EQ(r.maxY(), 20);
    // Emptiness goes by the sign of the stored size, not by the area spanned, so the same region
    // is empty here and not empty once standardized.
    EXPECT_TRUE(r.isEmpty());
    expectRect(r.standardized(), {6, 14, 4, 6}, "standardized");
    EXPECT_FALSE(r.standardized().isEmpty());
    EXPECT_TRUE((Rect{0, 0, 5, 0}).isEmpty());
    // Comparisons such as NAN <= 0 are false, so an emptiness test written that way would miss
    // this case.
    EXPECT_TRUE((Rect{0, 0, NAN, 3}).isEmpty());
    // The two points are opposite corners in no set order: the smaller coordinates give the origin
    // (2, 1), and the differences give 3 by 6.
    expectRect(Rect::fromPoints({5, 1}, {2, 7}), {2, 1, 3, 6}, "fromPoints");
}

TEST(Geometry, PointInRectRulesAtEdges) {
    const Rect r{0, 0, 10, 10};
    struct Case {
        Point p;
        // Includes minX and minY, and excludes maxX and maxY.
        bool halfOpen;   // pointInRect and the flipped mouse rule
        // Only the y rule changes: minY is excluded and maxY included, while x stays as in the
        // half-open rule.
        bool unflipped;  // mouseInRect(..., false)
    } cases[] = {
        {{0, 0}, true, false},     // bottom-left corner: on minY
        {{0, 10}, false, true},    // top-left: on maxY
        {{10, 5}, false, false},   // right edge is never inside
        {{0, 5}, true, true},      // left edge is always inside
        {{5, 5}, true, true},
        {{5, 10.0001}, false, false},
        {{-0.0001, 5}, false, false},
        {{9.9999, 9.9999}, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pointInRect(c.p, r), c.halfOpen) << c.p.x << "," << c.p.y;
        EXPECT_EQ(mouseInRect(c.p, r, true), c.halfOpen) << c.p.x << "," << c.p.y;
        EXPECT_EQ(mouseInRect(c.p, r, false), c.unflipped) << c.p.x << "," << c.p.y;
    }
    // A point on the edge shared by two stacked rectangles belongs to one only.
    const Rect lower{0, 0, 10, 10}, upper{0, 10, 10, 10};
    const Point shared{5, 10};
    // Two differing results mean exactly one rectangle claims the point. At y = 10 the unflipped
    // rule picks lower, through its maxY, and the flipped rule picks upper, through its minY.
    EXPECT_NE(mouseInRect(shared, lower, false), mouseInRect(shared, upper, false));
    EXPECT_NE(mouseInRect(shared, lower, true), mouseInRect(shared, upper, true));
    // The 3x3 dead zone around a press: 1x1 at the point, outset by 1, moved
    // down by 1, under the unflipped rule.
    const Point press{100, 100};
    // The outset turns {100, 100, 1, 1} into {99, 99, 3, 3}, and the offset makes it {99, 98, 3,
    // 3}. The unflipped rule then accepts 99 <= x < 102 and 98 < y <= 101, so whole coordinates 99
    // to 101 on both axes, centred on the press. Without the shift, y would run from 100 to 102.
    const Rect dead = offsetRect(insetRect({press, {1, 1}}, -1, -1), 0, -1);
    EXPECT_TRUE(mouseInRect({99, 99}, dead, false));
    EXPECT_TRUE(mouseInRect({101, 100}, dead, false));
    EXPECT_FALSE(mouseInRect({102, 100}, dead, false));
    EXPECT_FALSE(mouseInRect({100, 98}, dead, false));
    // No point can satisfy min <= p < max when both are equal, so even the rectangle's own origin
    // is outside.
    EXPECT_FALSE(pointInRect({1, 1}, Rect{1, 1, 0, 0}));
}

TEST(Geometry, UnionIgnoresEmptyRectangles) {
    struct Case {
        Rect a, b, want;
    } cases[] = {
        {{0, 0, 10, 10}, {20, 20, 5, 5}, {0, 0, 25, 25}},
        {{0, 0, 10, 10}, {100, 100, 0, 50}, {0, 0, 10, 10}},  // zero width ignored
        {{100, 100, 5, -5}, {1, 2, 3, 4}, {1, 2, 3, 4}},      // negative height ignored
        {{5, 5, 0, 0}, {7, 7, 0, 0}, {0, 0, 0, 0}},           // both empty: zero rect
        {{-5, -5, 2, 2}, {0, 0, 1, 1}, {-5, -5, 6, 6}},
    };
    // Counting the zero-width rectangle in the second row would stretch the result to {0, 0, 100,
    // 150}, so empty operands have to be dropped before the edges are combined.
    for (const Case& c : cases) {
        expectRect(unionRect(c.a, c.b), c.want, "union");
        expectRect(unionRect(c.b, c.a), c.want, "union reversed");
    }
}

TEST(Geometry, IntersectionAndIntersects) {
    struct Case {
        Rect a, b, want;
        // Kept apart from the expected rectangle because one doesn't follow from the other: the
        // last row yields {5, 5, 0, 3}, which differs from the zero rectangle, yet counts as no
        // intersection.
        bool intersects;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, true},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {0, 0, 0, 0}, false},     // touching edge
        {{0, 0, 10, 10}, {20, 20, 5, 5}, {0, 0, 0, 0}, false},    // disjoint
        {{0, 0, 10, 10}, {2, 2, 3, 3}, {2, 2, 3, 3}, true},       // contained
        {{0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}, true},   // identical
        {{0, 0, 10, 10}, {5, 5, 0, 3}, {5, 5, 0, 3}, false},      // an empty one never intersects
    };
    for (const Case& c : cases) {
        expectRect(intersectionRect(c.a, c.b), c.want, "intersection");
        EXPECT_EQ(intersectsRect(c.a, c.b), c.intersects);
        EXPECT_EQ(intersectsRect(c.b, c.a), c.intersects);
    }
}

TEST(Geometry, ContainsRectInsetOffset) {
    const Rect outer{0, 0, 10, 10};
    EXPECT_TRUE(containsRect(outer, outer));
    // Shared edges are allowed on all sides, unlike the point tests, where one edge on each axis
    // is excluded.
    EXPECT_TRUE(containsRect(outer, {0, 0, 10, 5}));
    // Starts inside but reaches x = 5 + 6 = 11, past the outer edge at 10.
    EXPECT_FALSE(containsRect(outer, {5, 5, 6, 1}));
    EXPECT_FALSE(containsRect(outer, {5, 5, 0, 0}));  // empty is never contained
    expectRect(insetRect(outer, 2, 3), {2, 3, 6, 4}, "inset");
    expectRect(insetRect(outer, -1, -1), {-1, -1, 12, 12}, "outset");
    // An inset of 6 on both sides takes 12 from a width of 10, so the result must count as empty.
    EXPECT_TRUE(insetRect(outer, 6, 1).isEmpty());
    expectRect(offsetRect(outer, -3, 4), {-3, 4, 10, 10}, "offset");
}

TEST(Geometry, IntegralRectIsSmallestContaining) {
    struct Case {
        Rect in, want;
    } cases[] = {
        {{0.5, 0.5, 1, 1}, {0, 0, 2, 2}},
        {{-0.5, -1.2, 0.2, 0.1}, {-1, -2, 1, 1}},
        {{1, 2, 3, 4}, {1, 2, 3, 4}},
        {{1.1, 1.1, 0, 5}, {0, 0, 0, 0}},  // empty gives the zero rect
        {{2.9999, 3, 0.0002, 1}, {2, 3, 2, 1}},
    };
    // The low edges go down and the high edges go up; the size itself is never rounded. In the
    // last row x spans 2.9999 to 3.0001, which widens to 2 through 4, so a width of 0.0002 becomes
    // 2.
    for (const Case& c : cases) expectRect(integralRect(c.in), c.want, "integral");
}

TEST(Geometry, DivideRect) {
    const Rect r{10, 20, 100, 50};
    struct Case {
        double amount;
        RectEdge edge;
        // Both parts keep the full extent along the other axis. For MaxY, y spans 20 to 70, so a
        // slice of 10 starts at 60 and the rest keeps 20 to 60. When the amount is clamped, the
        // used-up part keeps its place at the edge, as in {110, 20, 0, 50}.
        Rect slice, rest;
    } cases[] = {
        {30, RectEdge::MinX, {10, 20, 30, 50}, {40, 20, 70, 50}},
        {30, RectEdge::MaxX, {80, 20, 30, 50}, {10, 20, 70, 50}},
        {10, RectEdge::MinY, {10, 20, 100, 10}, {10, 30, 100, 40}},
        {10, RectEdge::MaxY, {10, 60, 100, 10}, {10, 20, 100, 40}},
        {500, RectEdge::MinX, {10, 20, 100, 50}, {110, 20, 0, 50}},  // clamped to the width
        {-5, RectEdge::MaxY, {10, 70, 100, 0}, {10, 20, 100, 50}},   // negative is zero
    };
    for (const Case& c : cases) {
        const RectDivision d = divideRect(r, c.amount, c.edge);
        expectRect(d.slice, c.slice, "slice");
        expectRect(d.remainder, c.rest, "remainder");
    }
    // An empty input gives two zero rectangles, so the height of 10 is not carried over into
    // either part.
    const RectDivision e = divideRect({0, 0, 0, 10}, 5, RectEdge::MinX);
    EXPECT_EQ(e.slice, Rect{});
    EXPECT_EQ(e.remainder, Rect{});
}

TEST(Geometry, RoundingModes) {
    struct Case {
        // The two results differ only on ties whose lower neighbour in magnitude is even: 2.5
        // gives 2 or 3, but 3.5 gives 4 both ways. The expected -0.0 compares equal to 0, so the
        // sign of a zero is not checked.
        double v, even, away;
    } cases[] = {
        {2.5, 2, 3}, {3.5, 4, 4}, {-2.5, -2, -3}, {-3.5, -4, -4}, {0.5, 0, 1},
        {1.4999999, 1, 1}, {2.5000001, 3, 3}, {-0.5, -0.0, -1}, {7, 7, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(roundHalfToEven(c.v), c.even) << c.v;
        EXPECT_EQ(roundHalfAwayFromZero(c.v), c.away) << c.v;
    }
    // NaN is unequal to itself, so it can't be a row in the table above.
    EXPECT_TRUE(std::isnan(roundHalfToEven(NAN)));
    // Decimal places round the number as written, not its binary neighbour.
    EXPECT_DOUBLE_EQ(roundHalfAwayFromZeroToPlaces(1.005, 2), 1.01);
    // The nearest double lies slightly below 2.675, so rounding its exact binary value would give
    // 2.67.
    EXPECT_DOUBLE_EQ(roundHalfAwayFromZeroToPlaces(2.675, 2), 2.68);
    // 1.125 is exact in binary, so this is a true tie: away from zero gives -1.13, where
    // half-to-even would give -1.12.
    EXPECT_DOUBLE_EQ(roundHalfAwayFromZeroToPlaces(-1.125, 2), -1.13);
    EXPECT_DOUBLE_EQ(roundHalfAwayFromZeroToPlaces(1.2345, 3), 1.235);
    // The carry runs through the decimals into the whole part.
    EXPECT_DOUBLE_EQ(roundHalfAwayFromZeroToPlaces(9.999, 2), 10.0);
    EXPECT_DOUBLE_EQ(roundHalfAwayFromZeroToPlaces(0.1, 2), 0.1);
}

TEST(Geometry, IeeeRemainderSnapsToNearestMultiple) {
    struct Case {
        // The remainder is v - n * d, with n the whole number nearest to v / d and ties going to
        // the even one. For 8 and 5, 1.6 rounds to 2 and leaves 8 - 10 = -2, so unlike fmod the
        // sign need not follow v.
        double v, d, rem;
    } cases[] = {
        {7, 5, 2},        // 7 is nearer 5 than 10
        {8, 5, -2},       // 8 is nearer 10
        {7.5, 5, -2.5},   // tie: n = 2 (even)
        {12.5, 5, 2.5},   // tie: n = 2 (even)
        {-7, 5, -2},
        {3, 0, 3},        // zero step leaves the value
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ieeeRemainder(c.v, c.d), c.rem) << c.v << " rem " << c.d;
        // With a zero step there is no multiple to snap to, and fmod by zero would give NaN.
        if (c.d != 0) {
            const double snapped = c.v - ieeeRemainder(c.v, c.d);
            // For 7.5 the remainder is -2.5, so the snapped value is 10, a whole multiple of 5.
            EXPECT_DOUBLE_EQ(std::fmod(snapped, c.d), 0.0);
        }
    }
}

TEST(Geometry, PixelAlignment) {
    EXPECT_DOUBLE_EQ(alignToPixel(10.4), 10);
    EXPECT_DOUBLE_EQ(alignToPixel(10.25, 2), 10.0);  // 20.5 ties to 20
    // The second argument is pixels per unit: 10.3 * 2 = 20.6 rounds to 21, and 21 / 2 = 10.5.
    EXPECT_DOUBLE_EQ(alignToPixel(10.3, 2), 10.5);
    EXPECT_DOUBLE_EQ(pixelCenter(10.9), 10.5);
    // 10.9 * 2 = 21.8 falls in pixel 21, whose centre 21.5 maps back to 10.75.
    EXPECT_DOUBLE_EQ(pixelCenter(10.9, 2), 10.75);
    // The edges 0.3 and 1.3 become 0.6 and 2.6 in pixels, widen to 0 and 3, and return as 0 and
    // 1.5.
    expectRect(alignRectOutward({0.3, 0.3, 1, 1}, 2), {0, 0, 1.5, 1.5}, "outward at 2x");
}

TEST(Geometry, TransformComposeOrder) {
    // translate() acts before the existing transform, as a view translating
    // its coordinate system does.
    AffineTransform t = AffineTransform::scaling(2, 2);
    // (1, 1) moves to (11, 1) first and is then doubled to (22, 2).
    t.translate(10, 0);
    EXPECT_TRUE(nearlyEqual(t.transformPoint({1, 1}), Point{22, 2}));
    // append acts after.
    AffineTransform u = AffineTransform::scaling(2, 2);
    // (1, 1) is doubled to (2, 2) first and then moved to (12, 2), so the offset itself is not
    // scaled.
    u.append(AffineTransform::translation(10, 0));
    EXPECT_TRUE(nearlyEqual(u.transformPoint({1, 1}), Point{12, 2}));
    // concat(first, second): first, then second.
    const AffineTransform rot = AffineTransform::rotationDegrees(90);
    const AffineTransform tr = AffineTransform::translation(5, 0);
    // (1, 0) turns to (0, 1), then shifts to (5, 1). The reverse order shifts to (6, 0) first and
    // turns that to (0, 6).
    EXPECT_TRUE(nearlyEqual(concat(rot, tr).transformPoint({1, 0}), Point{5, 1}));
    EXPECT_TRUE(nearlyEqual(concat(tr, rot).transformPoint({1, 0}), Point{0, 6}));
    // Rotation is counter-clockwise and exact at quarter turns.
    EXPECT_EQ(AffineTransform::rotationDegrees(90).transformPoint({1, 0}), (Point{0, 1}));
    // Compared exactly on purpose: the floating-point cosine of pi / 2 is a tiny nonzero number,
    // so quarter turns can't rely on plain trigonometry.
    EXPECT_EQ(AffineTransform::rotationDegrees(-90).transformPoint({1, 0}), (Point{0, -1}));
    EXPECT_TRUE(nearlyEqual(AffineTransform::rotationRadians(std::numbers::pi / 4).transformPoint({1, 0}),
                            Point{std::sqrt(0.5), std::sqrt(0.5)}));
    AffineTransform r;
    // The chain works only if each call changes r and returns r itself; a returned copy would
    // leave r at 30 degrees.
    r.rotateDegrees(30).rotateDegrees(60);
    EXPECT_TRUE(nearlyEqual(r, AffineTransform::rotationDegrees(90), 1e-12));
}

TEST(Geometry, TransformInvertRoundTripAndSingular) {
    AffineTransform t;
    // Each call acts before the ones already made, so points are scaled, then rotated, then moved.
    // Uneven scaling with a rotation makes the inverse more than a change of signs.
    t.translate(3, -4).rotateDegrees(33).scale(2, 0.5);
    const auto inv = t.inverted();
    ASSERT_TRUE(inv.has_value());
    for (Point p : {Point{0, 0}, Point{1, 2}, Point{-100, 37.5}}) {
        EXPECT_TRUE(nearlyEqual(inv->transformPoint(t.transformPoint(p)), p, 1e-9));
    }
    EXPECT_TRUE(nearlyEqual(concat(t, *inv), AffineTransform::identity(), 1e-12));

    AffineTransform singular = AffineTransform::scaling(0, 3);
    // invert() works in place, so a copy is needed to show that a failed call left the transform
    // alone.
    const AffineTransform before = singular;
    EXPECT_FALSE(singular.inverted().has_value());
    EXPECT_FALSE(singular.invert());
    EXPECT_EQ(singular, before);  // unchanged
    // The determinant is 1 * 4 - 2 * 2 = 0 although none of the four factors is zero, so checking
    // for zero scales would not be enough.
    EXPECT_FALSE((AffineTransform{1, 2, 2, 4, 0, 0}).inverted().has_value());  // parallel columns
}

TEST(Geometry, TransformSizesAndRects) {
    AffineTransform t = AffineTransform::translation(100, 100);
    // The scale acts before the existing translation, so the origin still lands on (100, 100) and
    // only the size grows.
    t.scale(2, 3);
    EXPECT_EQ(t.transformSize({1, 1}), (Size{2, 3}));  // no translation
    expectRect(t.transformRect({0, 0, 10, 10}), {100, 100, 20, 30}, "scaled rect");
    // A rotated square's bounding box.
    const Rect box = AffineTransform::rotationDegrees(45).transformRect({-1, -1, 2, 2});
    const double h = std::sqrt(2.0);
    // The corners lie sqrt(2) from the origin and land on the axes after 45 degrees. All four have
    // to be mapped: (-1, -1) and (1, 1) both end at x = 0, so those two alone would give a box
    // with no width.
    expectRect(box, {-h, -h, 2 * h, 2 * h}, "rotated bounding box");
    EXPECT_TRUE(AffineTransform::identity().isIdentity());
}

TEST(Geometry, PropertyListValuesRoundTrip) {
    const Rect r{1.5, -2, 30, 40.25};
    // Exact equality is fair here, as all four numbers have exact binary forms.
    EXPECT_EQ(rectFromValue(toValue(r)), r);
    const fnd::PointValue pv = toValue(Point{3, 4});
    EXPECT_EQ(pv.x, 3);
    EXPECT_EQ(pv.y, 4);
    EXPECT_DOUBLE_EQ(distance({0, 0}, {3, 4}), 5);
}
