#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "draw/PathBoolean.h"

using namespace draw;

namespace {

constexpr double Pi = std::numbers::pi;

// The oval is given by its bounding box, so centre {30, 0} with radius 10 becomes the rectangle
// {20, -10, 20, 20}.
BezierPath circle(Point c, double r) { return BezierPath::oval({c.x - r, c.y - r, 2 * r, 2 * r}); }

// Membership of a point in the result, given its membership in each operand. Only Difference
// depends on the operand order.
bool expected(PathOperation op, bool a, bool b) {
    switch (op) {
    case PathOperation::Union: return a || b;
    case PathOperation::Intersection: return a && b;
    case PathOperation::Difference: return a && !b;
    case PathOperation::ExclusiveOr: return a != b;
    }
    // Reached only by a value outside the four enumerators.
    return false;
}

const char* nameOf(PathOperation op) {
    switch (op) {
    case PathOperation::Union: return "union";
    case PathOperation::Intersection: return "intersection";
    case PathOperation::Difference: return "difference";
    case PathOperation::ExclusiveOr: return "xor";
    }
    return "";
}

struct Pair {
    const char* name;
    BezierPath a, b;
    // The areas expected of all four operations are derived from these three numbers, so a new row
    // needs the right overlap even where one shape contains the other; there areaBoth equals the
    // smaller area.
    double areaA, areaB, areaBoth;  // exact areas of a, b and their overlap
};

// Rectangles and circles overlapping, disjoint, touching, contained and
// identical; circle areas are those of their cubic approximations.
std::vector<Pair> pairs() {
    // Measured rather than taken as pi r^2, because the cubic outline encloses a slightly
    // different area. One value serves the whole table only while every circle in it has radius
    // 10.
    const double circleArea = pathArea(circle({0, 0}, 10), 1e-4);  // ~ pi r^2
    // In the L-shaped row each bar covers 110 x 10 = 1100, and they share x 95 to 105 and y -5 to
    // 5, which gives the overlap of 100.
    return {
        {"overlapping rects", BezierPath::rect({0, 0, 10, 10}), BezierPath::rect({5, 5, 10, 10}), 100, 100, 25},
        {"disjoint rects", BezierPath::rect({0, 0, 10, 10}), BezierPath::rect({20, 0, 10, 10}), 100, 100, 0},
        {"rects side by side", BezierPath::rect({0, 0, 10, 10}), BezierPath::rect({10, 0, 10, 10}), 100, 100, 0},
        {"rects sharing top and bottom", BezierPath::rect({0, 0, 10, 10}), BezierPath::rect({5, 0, 10, 10}), 100,
         100, 50},
        {"rect inside rect", BezierPath::rect({0, 0, 10, 10}), BezierPath::rect({2, 2, 6, 6}), 100, 36, 36},
        {"rect inside touching", BezierPath::rect({0, 0, 10, 10}), BezierPath::rect({0, 2, 6, 6}), 100, 36, 36},
        {"identical rects", BezierPath::rect({0, 0, 10, 10}), BezierPath::rect({0, 0, 10, 10}), 100, 100, 100},
        {"L-shaped corner", BezierPath::rect({-5, -5, 110, 10}), BezierPath::rect({95, -5, 10, 110}), 1100, 1100,
         100},
        {"disjoint circles", circle({0, 0}, 10), circle({30, 0}, 10), circleArea, circleArea, 0},
        {"circle in rect", BezierPath::rect({-20, -20, 40, 40}), circle({0, 0}, 10), 1600, circleArea, circleArea},
        {"identical circles", circle({0, 0}, 10), circle({0, 0}, 10), circleArea, circleArea, circleArea},
        // Half of the circle lies in the rectangle (the cubic circle is
        // symmetric about its centre lines).
        {"rect over half a circle", BezierPath::rect({0, -20, 40, 40}), circle({0, 0}, 10), 1600, circleArea,
         circleArea / 2},
    };
}

}  // namespace

TEST(PathBoolean, AreasOfAllOperations) {
    for (const Pair& p : pairs()) {
        // Inclusion and exclusion: the overlapping rectangles give 100 + 100 - 25 = 175 for the
        // union, hence 75 for the difference and 150 for the exclusive or.
        const double uni = p.areaA + p.areaB - p.areaBoth;
        const struct {
            PathOperation op;
            double area;
        } ops[] = {
            {PathOperation::Union, uni},
            {PathOperation::Intersection, p.areaBoth},
            {PathOperation::Difference, p.areaA - p.areaBoth},
            {PathOperation::ExclusiveOr, uni - p.areaBoth},
        };
        for (const auto& o : ops) {
            const BezierPath r = combinePaths(p.a, p.b, o.op);
            // The fixed 0.05 leaves room where the expected area is 0, and the relative part grows
            // with the shape: for an area of 1600 the tolerance is 0.05 + 0.16 = 0.21.
            EXPECT_NEAR(pathArea(r, 1e-4), o.area, 0.05 + o.area * 1e-4) << p.name << " " << nameOf(o.op);
        }
    }
}

TEST(PathBoolean, SamplePointsFollowTheOperation) {
    for (const Pair& p : pairs()) {
        for (PathOperation op : {PathOperation::Union, PathOperation::Intersection, PathOperation::Difference,
                                 PathOperation::ExclusiveOr}) {
            const BezierPath r = combinePaths(p.a, p.b, op);
            // Negative insets grow the joint bounds by 3 on each side, so points outside both
            // operands are sampled too and stray contours there would show.
            const Rect area = insetRect(unionRect(p.a.bounds(), p.b.bounds()), -3, -3);
            int mismatches = 0;
            // A grid offset from whole numbers so no sample lies on an edge.
            for (double y = area.minY() + 0.37; y < area.maxY(); y += area.height() / 23) {
                // Steps of 1/23 of the size give 23 samples a row. For bounds of 0 to 15, grown to
                // -3 to 18, x starts at -2.59 and advances by about 0.91.
                for (double x = area.minX() + 0.41; x < area.maxX(); x += area.width() / 23) {
                    // The operands' own containsPoint supplies the expected answer, so a fault in
                    // hit testing would disturb this test as well.
                    const bool want = expected(op, p.a.containsPoint({x, y}), p.b.containsPoint({x, y}));
                    if (r.containsPoint({x, y}) != want) ++mismatches;
                }
            }
            // Counting first yields one failure for each pair and operation instead of one for
            // each wrong sample.
            EXPECT_EQ(mismatches, 0) << p.name << " " << nameOf(op);
        }
    }
}

TEST(PathBoolean, ResultIsCleanAndKeepsAttributes) {
    BezierPath a = BezierPath::rect({0, 0, 10, 10});
    // Set on the first operand only, to show that the result takes its attributes from there.
    a.setLineWidth(7);
    const BezierPath u = pathUnion(a, BezierPath::rect({10, 0, 10, 10}));
    EXPECT_EQ(u.lineWidth(), 7);
    EXPECT_EQ(u.subpathCount(), 1u);  // side by side merges into one contour
    EXPECT_TRUE(nearlyEqual(u.bounds(), Rect{0, 0, 20, 10}, 1e-3));
    // A hole comes out as a second contour and is empty under either rule.
    BezierPath ring = pathDifference(BezierPath::rect({0, 0, 30, 30}), BezierPath::rect({10, 10, 10, 10}));
    EXPECT_EQ(ring.subpathCount(), 2u);
    // For the hole to be empty under the non-zero rule as well, its contour must run opposite to
    // the outer one, so that the windings cancel to 0.
    for (WindingRule rule : {WindingRule::EvenOdd, WindingRule::NonZero}) {
        ring.setWindingRule(rule);
        EXPECT_FALSE(ring.containsPoint({15, 15}));
        EXPECT_TRUE(ring.containsPoint({5, 15}));
    }
    EXPECT_TRUE(pathIntersection(a, BezierPath::rect({50, 50, 1, 1})).isEmpty());
    // Combining a path with itself must leave no elements at all, not zero-area contours along the
    // shared edges.
    EXPECT_TRUE(pathExclusiveOr(a, a).isEmpty());
    EXPECT_TRUE(pathDifference(a, a).isEmpty());
    EXPECT_TRUE(pathUnion(BezierPath(), a).isGeometryEqual(pathUnion(a, BezierPath()), 1e-9));
}

TEST(PathBoolean, OperandsFollowTheirWindingRule) {
    // Outer square with an inner square running the same way: a hole only
    // under the even-odd rule.
    BezierPath holed = BezierPath::rect({0, 0, 30, 30});
    holed.appendRect({10, 10, 10, 10});
    // Lies wholly within the inner square, where the winding number is 2, so the intersection is
    // either nothing or the full 2 x 2 = 4.
    const BezierPath probe = BezierPath::rect({12, 12, 2, 2});
    holed.setWindingRule(WindingRule::EvenOdd);
    EXPECT_NEAR(pathArea(pathIntersection(holed, probe)), 0, 1e-6);
    holed.setWindingRule(WindingRule::NonZero);
    EXPECT_NEAR(pathArea(pathIntersection(holed, probe)), 4, 1e-6);
    // Two overlapping subpaths in one non-zero operand count once.
    BezierPath two = BezierPath::rect({0, 0, 10, 10});
    two.appendRect({5, 0, 10, 10});
    // The two subpaths cover 15 x 10 = 150 and the distant square adds 1. Counting their overlap
    // twice would give 201.
    EXPECT_NEAR(pathArea(pathUnion(two, BezierPath::rect({100, 100, 1, 1}))), 151, 1e-3);
}

// Non-zero operands whose outlines run opposite ways and cross or overlap
// by a hair: inside is where the winding is not zero, so a reversed outline
// adds what lies outside the others (and clears what they share).
TEST(PathBoolean, ReversedOutlinesOfANonZeroOperandAddToItsArea) {
    auto rev = [](const Rect& r) { return BezierPath::rect(r).reversed(); };
    struct Case {
        const char* name;
        BezierPath a;
        double area;  // of a alone
    };
    std::vector<Case> cases;
    {
        BezierPath p = BezierPath::rect({0, 0, 10, 10});
        p.append(rev({5, 5, 10, 10}));
        cases.push_back({"crossing", p, 200 - 2 * 25});
    }
    {
        BezierPath p = BezierPath::rect({0, 0, 10, 10});
        p.append(rev({10 - 0.01, 2, 5.01, 4}));
        cases.push_back({"adjoining", p, 100 + 5.01 * 4 - 2 * 0.01 * 4});
    }
    {
        // Two the same way, a reversed one over their overlap: winding 2, 1
        // and -1 are all inside.
        BezierPath p = BezierPath::rect({0, 0, 10, 10});
        p.appendRect({6, 0, 10, 10});
        p.append(rev({6, 2, 4, 12}));
        cases.push_back({"three", p, 160 + 4 * 4});
    }
    {
        // A speech bubble: rounded body and a tail triangle running the
        // other way, overlapping the body by 0.01.
        BezierPath p = BezierPath::roundedRect({0, 0, 100, 75}, 12, 12);
        p.append(BezierPath::polygon({{20, 74}, {12, 100}, {42, 74}}, true));
        const double body = 100 * 75 - (4 - Pi) * 12 * 12;
        const double strip = 22 * (1 - 1.0 / 52);  // the tail inside the body: winding 0
        cases.push_back({"bubble", p, body + 0.5 * 22 * 26 - 2 * strip});
    }
    for (const Case& c : cases) {
        EXPECT_NEAR(pathArea(c.a, 1e-4), c.area, c.area * 2e-4) << c.name;
        const BezierPath far = BezierPath::rect({500, 500, 2, 2});
        EXPECT_NEAR(pathArea(pathUnion(c.a, far), 1e-4), c.area + 4, c.area * 2e-4) << c.name;
        EXPECT_NEAR(pathArea(pathUnion(far, c.a), 1e-4), c.area + 4, c.area * 2e-4) << c.name;
        const Rect bounds = c.a.bounds();
        const BezierPath all = BezierPath::rect(insetRect(bounds, -1, -1));
        EXPECT_NEAR(pathArea(pathIntersection(c.a, all), 1e-4), c.area, c.area * 2e-4) << c.name;
        EXPECT_NEAR(pathArea(pathIntersection(all, c.a), 1e-4), c.area, c.area * 2e-4) << c.name;
        const double allArea = (bounds.width() + 2) * (bounds.height() + 2);
        EXPECT_NEAR(pathArea(pathDifference(all, c.a), 1e-4), allArea - c.area, c.area * 2e-4) << c.name;
        EXPECT_NEAR(pathArea(pathDifference(c.a, far), 1e-4), c.area, c.area * 2e-4) << c.name;
        // And point by point against the operand's own fill.
        const BezierPath probe = BezierPath::oval({bounds.midX() - bounds.width() / 3, bounds.midY(),
                                                   bounds.width() / 1.5, bounds.height()});
        for (PathOperation op : {PathOperation::Union, PathOperation::Intersection, PathOperation::Difference}) {
            const BezierPath r = combinePaths(c.a, probe, op);
            const Rect area = insetRect(unionRect(bounds, probe.bounds()), -3, -3);
            int mismatches = 0;
            for (double y = area.minY() + 0.037; y < area.maxY(); y += area.height() / 41) {
                for (double x = area.minX() + 0.041; x < area.maxX(); x += area.width() / 41) {
                    const bool want = expected(op, c.a.containsPoint({x, y}), probe.containsPoint({x, y}));
                    if (r.containsPoint({x, y}) != want) ++mismatches;
                }
            }
            EXPECT_EQ(mismatches, 0) << c.name << " " << nameOf(op);
        }
    }
}

TEST(PathBoolean, AreaOfPaths) {
    EXPECT_NEAR(pathArea(BezierPath::rect({0, 0, 3, 4})), 12, 1e-12);
    // Reversing the direction must not change the sign: the area is a magnitude.
    EXPECT_NEAR(pathArea(BezierPath::rect({0, 0, 3, 4}).reversed()), 12, 1e-12);
    EXPECT_NEAR(pathArea(circle({0, 0}, 10), 1e-4), Pi * 100, Pi * 100 * 3e-4);
    EXPECT_EQ(pathArea(BezierPath()), 0);
    // An open line encloses nothing, so its area is 0 although the path is not empty.
    EXPECT_NEAR(pathArea(BezierPath::line({0, 0}, {10, 10})), 0, 1e-12);
}
