// The process-wide shape library can be scoped and reset, so shapes one test
// registers do not show up in another.

#include <gtest/gtest.h>

#include <algorithm>

#include "DravelShapes/Shape.h"
#include "draw/BezierPath.h"

namespace {

// Looks in the list of names, which is a separate question from lookup by name; the tests check
// both.
bool listed(const std::string& name) {
    auto names = Shape::allShapeNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::shared_ptr<const Shape> triangleNamed(const std::string& name) {
    draw::BezierPath p;
    p.moveTo({0, 0});
    p.lineTo({1, 0});
    p.lineTo({0, 1});
    p.closePath();
    return std::make_shared<CustomShape>(name, p);
}

TEST(ShapeLibrary, AScopeForgetsShapesRegisteredWithinIt) {
    const auto namesBefore = Shape::allShapeNames();
    const auto rectangle = Shape::shapeWithShapeName("Rectangle");
    {
        // The inner block ends the scope before the checks that follow it, so they see the library
        // as restored.
        Shape::LibraryScope scope;
        Shape::registerShape(triangleNamed("ScopedTriangle"));
        Shape::registerShape(triangleNamed("Rectangle"));  // replaces the built-in one
        EXPECT_TRUE(Shape::shapeWithShapeName("ScopedTriangle"));
        EXPECT_TRUE(listed("ScopedTriangle"));
        // Compares pointers, so it shows that the lookup now returns another object, and later
        // that the very same one is back.
        EXPECT_NE(Shape::shapeWithShapeName("Rectangle"), rectangle);
    }
    EXPECT_FALSE(Shape::shapeWithShapeName("ScopedTriangle"));
    EXPECT_FALSE(listed("ScopedTriangle"));
    EXPECT_EQ(Shape::shapeWithShapeName("Rectangle"), rectangle) << "the replaced shape comes back";
    EXPECT_EQ(Shape::allShapeNames(), namesBefore);
}

TEST(ShapeLibrary, ResetLeavesTheBuiltInShapes) {
    // Protects later tests from the changes and the reset made here.
    Shape::LibraryScope scope;
    const auto rectangle = Shape::shapeWithShapeName("Rectangle");
    Shape::registerShape(triangleNamed("LeakedTriangle"));
    Shape::registerShape(triangleNamed("Rectangle"));
    Shape::resetShapeLibraryToBuiltInShapes();
    EXPECT_FALSE(Shape::shapeWithShapeName("LeakedTriangle"));
    // Compares element counts instead of pointers, so a rebuilt rectangle passes too. The
    // replacement has four elements: a move, two lines and a close.
    EXPECT_EQ(Shape::shapeWithShapeName("Rectangle")->unitPath().elementCount(), rectangle->unitPath().elementCount());
    for (const char* name : {"Rectangle", "Circle", "Diamond", "Cloud"}) EXPECT_TRUE(listed(name)) << name;
    EXPECT_FALSE(listed("LeakedTriangle"));
}

}  // namespace
