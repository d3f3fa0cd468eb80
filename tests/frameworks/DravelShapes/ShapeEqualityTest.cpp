// Shape equality: custom and Bézier shapes compare without building their
// property lists, and answer exactly what comparing those lists answers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "DravelShapes/Shape.h"
#include "foundation/Value.h"

namespace {

// A triangle with one curved side: its first corner at (x0, 0), the curve's
// first control point at (c, 0.5), its end at (e, 1).
draw::BezierPath triangle(double x0 = 0, double c = 1, double e = 0.75, bool closed = true) {
    // Note the argument order of curveTo: the end point comes first, then the two control points.
    // Each default can be varied alone, so a case can differ from the plain triangle in a single
    // coordinate or in the missing close.
    draw::BezierPath p;
    p.moveTo({x0, 0});
    p.lineTo({1, 0});
    p.curveTo({e, 1}, {c, 0.5}, {0.5, 1});
    if (closed) p.closePath();
    return p;
}

// Gives the reference answer: it builds both property lists in full and compares them. The test
// holds isEqualToShape to this result.
bool listsEqual(const Shape& a, const Shape& b) { return a.propertyListRepresentation() == b.propertyListRepresentation(); }

TEST(ShapeEquality, CustomShapesAgreeWithTheirPropertyLists) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    draw::BezierPath styled = triangle();  // drawing attributes are not written
    styled.setLineWidth(7);
    // The extra line comes after closePath, so this path has the same leading elements as
    // triangle() and differs just by one at the end.
    draw::BezierPath longer = triangle();
    longer.lineTo({0.2, 0.2});
    auto bezier = [](draw::BezierPath p) { return std::make_shared<BezierShape>(std::move(p)); };
    auto custom = [](draw::BezierPath p, std::string name = "Blob") { return std::make_shared<CustomShape>(std::move(name), std::move(p)); };

    struct Case {
        const char* what;
        std::shared_ptr<const Shape> a, b;
        bool equal;
    };
    // The less obvious rows: NaN must match NaN although == on doubles says otherwise, and -0.0
    // must match 0.0. A CustomShape named "Bezier" equals a BezierShape with the same path, so the
    // C++ class alone does not decide. A library rectangle still differs from a custom shape with
    // its name and outline.
    const Case cases[] = {
        {"same path", bezier(triangle()), bezier(triangle()), true},
        {"an end point moved", bezier(triangle()), bezier(triangle(0, 1, 0.8)), false},
        {"a control point moved", bezier(triangle()), bezier(triangle(0, 0.9)), false},
        {"the first point moved", bezier(triangle()), bezier(triangle(0.1)), false},
        {"line width", custom(triangle()), custom(styled), true},
        {"open and closed", custom(triangle()), custom(triangle(0, 1, 0.75, false)), false},
        {"one element more", custom(triangle()), custom(longer), false},
        {"other name", custom(triangle()), custom(triangle(), "Drop"), false},
        {"NaN matches NaN", custom(triangle(nan)), custom(triangle(nan)), true},
        {"signed zeros", custom(triangle(-0.0)), custom(triangle(0.0)), true},
        {"custom named Bezier and a Bezier shape", custom(triangle(), "Bezier"), bezier(triangle()), true},
        {"file shape and custom shape", std::make_shared<LoadableShape>("Blob", triangle(), 3, "a.dravelshapes"),
         custom(triangle()), true},
        {"library shape", custom(Shape::rectangle()->unitPath(), "Rectangle"), Shape::rectangle(), false},
    };
    // The list answer is checked first, so a wrong expectation in the table shows apart from a
    // wrong shortcut. The shortcut is then asked from both sides, because the two shapes may be of
    // different classes and must still agree.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.a && c.b);
        EXPECT_EQ(listsEqual(*c.a, *c.b), c.equal);
        EXPECT_EQ(c.a->isEqualToShape(*c.b), c.equal);
        EXPECT_EQ(c.b->isEqualToShape(*c.a), c.equal);
    }
}

}  // namespace
