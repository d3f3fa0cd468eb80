// The pen on its own: the thinning of point lists, its prototype and
// presets, and its palette entry.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "gadgets.subproj/ZDPenTool.h"
#include "gadgets.subproj/ZDToolManager.h"

namespace {

// Checks the pen tool without a canvas or mouse events, by calling its functions directly. Point
// lists go through the thinning function and are compared within a small tolerance; the prototype
// is examined as a shaped graphic whose shape must be a bezier one, and is then spoiled to see the
// tool restore it. The last tests ask the presets and the tool manager whether they agree with the
// tool about its graphics, class names and key.
void expectPoint(draw::Point got, draw::Point want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-6) << what;
    EXPECT_NEAR(got.y, want.y, 1e-6) << what;
}

TEST(PenTool, ThinningKeepsPointsFartherThanTheSpacingAndAnswersShortListsWhole) {
    struct Case {
        const char* name;
        ZDSubpathPoints in;
        double spacing;
        ZDSubpathPoints out;
    };
    // With spacing 5, each point is measured from the last one kept. In the far points case (2, 0)
    // is 2 away and dropped, (10, 0) is kept and becomes the reference, so (11, 0) is only 1 away
    // and dropped. In the last case (3, 3) counts as 6 from the origin and stays, though the
    // straight line is about 4.24.
    const Case cases[] = {
        {"two entries: both", {{0, 0}, {1, 1}}, 5, {{0, 0}, {1, 1}}},
        {"one entry: it twice, then the list", {{3, 3}}, 5, {{3, 3}}},
        {"interior all near the first: the whole list",
         {{0, 0}, {1, 0}, {0, 2}, {20, 0}},
         5,
         {{0, 0}, {1, 0}, {0, 2}, {20, 0}}},
        {"far points kept, near ones dropped",
         {{0, 0}, {2, 0}, {10, 0}, {11, 0}, {20, 0}, {40, 0}},
         5,
         {{0, 0}, {10, 0}, {20, 0}, {40, 0}}},
        {"last near the reference: dropped",
         {{0, 0}, {10, 0}, {20, 0}, {22, 0}},
         5,
         {{0, 0}, {10, 0}, {20, 0}}},
        {"distance is x plus y", {{0, 0}, {1, 1}, {3, 3}, {9, 9}}, 5, {{0, 0}, {3, 3}, {9, 9}}},
    };
    for (const Case& c : cases) {
        const ZDSubpathPoints got = ZDPenTool::convertActualPoints(c.in, c.spacing);
        // Stops the test on a size mismatch, since the loop below indexes the expected list by the
        // size of the result.
        ASSERT_EQ(got.size(), c.out.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) expectPoint(got[i], c.out[i], c.name);
    }
}

TEST(PenTool, ThePrototypeIsABezierShapeAndAppliesOnlyToBezierShapes) {
    ZDPenTool pen;
    EXPECT_EQ(pen.label(), "Pen");
    EXPECT_EQ(pen.toolTip(), "Pen Tool: Draw custom shapes");
    pen.setHotKey('e');
    EXPECT_EQ(pen.toolTip(), "Pen Tool (e): Draw custom shapes");
    auto* proto = dynamic_cast<ShapedGraphic*>(pen.prototype().get());
    ASSERT_NE(proto, nullptr);
    auto* bezier = dynamic_cast<const BezierShape*>(proto->shape().get());
    ASSERT_NE(bezier, nullptr);
    EXPECT_EQ(proto->geometricBounds(), (draw::Rect{0, 5, 32, 27}));
    ASSERT_EQ(bezier->unitPointSubpaths().size(), 1u);
    EXPECT_EQ(bezier->unitPointSubpaths()[0].size(), 9u);
    EXPECT_TRUE(bezier->closedSubpaths()[0]);
    EXPECT_TRUE(pen.graphicAppliesToTool(*proto));
    auto rect = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    EXPECT_FALSE(pen.graphicAppliesToTool(*rect));
    // The pen answers null here although prototype() gives a graphic, so the two calls are not
    // interchangeable.
    EXPECT_EQ(pen.defaultPrototype(), nullptr);
}

TEST(PenTool, APrototypeThatLosesItsBezierOutlineGetsTheDefaultBack) {
    ZDPenTool pen;
    auto* proto = dynamic_cast<ShapedGraphic*>(pen.prototype().get());
    ASSERT_NE(proto, nullptr);
    proto->setShape(ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 50, 50})->shape(), {0, 0, 50, 50}, nullptr);
    // The tool is told of the change by hand. It repairs the same graphic in place, so proto stays
    // usable, and the bounds return from 50 by 50 to the default along with the outline.
    pen.graphicChanged(*proto);
    EXPECT_NE(dynamic_cast<const BezierShape*>(proto->shape().get()), nullptr);
    EXPECT_EQ(proto->geometricBounds(), (draw::Rect{0, 5, 32, 27}));
}

TEST(PenTool, TheShippedPresetsOfThePenAreBezierShapes) {
    ZDPenTool pen;
    const auto presets = pen.presetsInCanvasNamed("Pen");
    // Without this an empty list would let the loop pass with nothing checked.
    ASSERT_FALSE(presets.empty());
    for (const auto& g : presets) EXPECT_TRUE(pen.graphicAppliesToTool(*g));
}

TEST(PenTool, ThePaletteAndItsKeyMakeThePen) {
    EXPECT_TRUE(ZDToolManager::isToolClass("ZDPenTool"));
    // Orderings stored with the former class name still give the pen.
    EXPECT_TRUE(ZDToolManager::isToolClass("ZDBezierTool"));
    const auto ordering = ZDToolManager::defaultToolOrdering();
    EXPECT_NE(std::find(ordering.begin(), ordering.end(), "ZDPenTool"), ordering.end());
    // The key is looked up by the tool's label, while the ordering above lists class names.
    EXPECT_EQ(ZDToolManager::factoryHotKey("Pen"), U'e');
}

}  // namespace
