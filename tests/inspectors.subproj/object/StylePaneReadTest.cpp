// The style panes' read of a key over the inspected graphics answers what
// the property layer answers over them (common, mixed with the first
// graphic's value, or not applicable), whatever classes the graphics are of
// and in whatever order: selections mixing shapes, lines and groups.
#include <gtest/gtest.h>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDPropertyTable.h"
#include "inspectors.subproj/object/ZDStylePaneSupport.h"

namespace {

namespace K = ZDPropertyKey;
using Graphics = std::vector<std::shared_ptr<Graphic>>;

std::shared_ptr<Graphic> shapeFilled(const draw::Color& c, double x = 0) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x, 0, 40, 30});
    g->setFillStyle(FillStyleElement::fillWithColor(c), nullptr);
    return g;
}

TEST(StylePaneRead, AnswersWhatThePropertyLayerAnswers) {
    const auto red = draw::Color::redColor(), blue = draw::Color::blueColor();
    auto line = LineGraphic::lineWithPoints({{0, 0}, {50, 40}});
    auto turned = shapeFilled(red, 60);
    turned->setRotation(30, nullptr);
    auto sameGroup = Group::groupWithGraphics({shapeFilled(red), shapeFilled(red, 50)});
    auto mixedGroup = Group::groupWithGraphics({shapeFilled(red), shapeFilled(blue, 50)});
    struct Case {
        const char* what;
        Graphics graphics;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"shapes alike", {shapeFilled(red), shapeFilled(red, 50), shapeFilled(red, 100)}},
        {"shapes that differ last", {shapeFilled(red), shapeFilled(red, 50), shapeFilled(blue, 100)}},
        {"a line first, then shapes", {line, shapeFilled(red), shapeFilled(red, 50)}},
        {"shapes, a line between", {shapeFilled(blue), line, shapeFilled(blue, 50)}},
        {"a line alone", {line}},
        {"a group whose members agree, and a shape", {sameGroup, shapeFilled(red, 80)}},
        {"a shape, then a group whose members differ", {shapeFilled(red, 80), mixedGroup}},
        {"a turned shape among others", {shapeFilled(red), turned}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* key : {K::FillColor, K::StrokeWidth, K::ShadowType, K::Rotation, K::Bounds, K::HopType}) {
            SCOPED_TRACE(key);
            const ZDPropertyValue layer = valueForKey(c.graphics, key), pane = ZDStylePanes::read(c.graphics, key);
            EXPECT_EQ(pane.state, layer.state);
            EXPECT_EQ(pane.value, layer.value);
            EXPECT_EQ(pane.first, layer.first);
        }
    }
}

}  // namespace
