/*
 * Checks that what a shape keeps between draws, its outlines and its laid-out text, is made again
 * when a change calls for it. Each parameterized case draws a graphic once so that something is
 * kept, changes it and draws it again, then compares the pixels with those of a second graphic
 * that was changed before its first draw. A last test works without pixels and compares the
 * address of the text layout before and after moves and resizes. Every graphic comes from one
 * factory, so the change under test is what sets two drawings apart.
 */
#include "ModelTestSupport.h"

#include <functional>
#include <string>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ZDAdjustableShapes.h"
#include "draw/Targets.h"

namespace {

// Leaves room around the graphic, which starts at (30, 20) and ends at (110, 80); whatever falls
// outside the bitmap is not compared.
constexpr int Width = 160, Height = 120;

std::unique_ptr<draw::BitmapTarget> bitmap() {
    draw::BitmapOptions o;
    o.scale = 1;
    o.flipped = true;
    o.background = draw::Color::whiteColor();
    auto t = draw::BitmapTarget::create({Width, Height}, o);
    EXPECT_TRUE(t.ok());
    return std::move(*t);
}

std::unique_ptr<draw::BitmapTarget> drawn(const Graphic& g) {
    auto t = bitmap();
    ZDDrawingViewProperties props;
    props.pixelsPerPoint = 1;
    g.drawWithViewSettings(t->context(), props);
    return t;
}

// Pixels differing by more than a level or two.
int differingPixels(const draw::BitmapTarget& a, const draw::BitmapTarget& b) {
    int n = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            draw::Rgba8 p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            // One channel that is off by 3 or more is enough, and a pixel counts once however many
            // of its channels differ.
            if (std::abs(p.r - q.r) > 2 || std::abs(p.g - q.g) > 2 || std::abs(p.b - q.b) > 2 ||
                std::abs(p.a - q.a) > 2)
                ++n;
        }
    return n;
}

std::shared_ptr<ShapedGraphic> makeGraphic(const std::string& shapeName) {
    auto g = ShapedGraphic::graphicWithShapeName(shapeName, {30, 20, 80, 60});
    g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0.5, 0)), nullptr);
    g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(3), nullptr);
    g->setTextContents("Wide label", nullptr);
    return g;
}

struct OutlineChange {
    const char* name;
    const char* shape;
    // Runs once on the drawn graphic and once on the fresh one, so it must give the same result
    // both times.
    std::function<void(ShapedGraphic&)> change;
};

}  // namespace

class OutlineCacheChange : public ::testing::TestWithParam<OutlineChange> {};

// A graphic drawn (so its outlines and text layout are kept), then changed,
// draws as a graphic made with that change from the start.
TEST_P(OutlineCacheChange, DrawsAsAFreshGraphic) {
    const OutlineChange& c = GetParam();
    auto used = makeGraphic(c.shape);
    // This draw fills what the graphic keeps; without it the next draw would be its first and
    // could not show anything stale.
    auto before = drawn(*used);
    c.change(*used);
    auto after = drawn(*used);
    auto fresh = makeGraphic(c.shape);
    c.change(*fresh);
    auto expected = drawn(*fresh);
    EXPECT_EQ(differingPixels(*after, *expected), 0) << c.name;
    // Guards against a change that leaves the picture as it was, for which the equality above
    // would prove nothing.
    EXPECT_GT(differingPixels(*before, *expected), 0) << c.name << ": the change shows";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, OutlineCacheChange,
    ::testing::Values(
        OutlineChange{"move", "Rectangle", [](ShapedGraphic& g) { g.moveBy(7, 5, nullptr); }},
        OutlineChange{"move by a fraction", "Circle", [](ShapedGraphic& g) { g.moveBy(0.5, -3.25, nullptr); }},
        OutlineChange{"resize", "Rectangle", [](ShapedGraphic& g) { g.setBounds({30, 20, 60, 70}, nullptr); }},
        OutlineChange{"rotation", "Rectangle", [](ShapedGraphic& g) { g.setRotation(30, nullptr); }},
        OutlineChange{"quarter turn", "RightTriangle", [](ShapedGraphic& g) { g.setRotation(90, nullptr); }},
        OutlineChange{"flip", "RightTriangle", [](ShapedGraphic& g) { g.setFlippedHorizontally(true, nullptr); }},
        OutlineChange{"shape", "Rectangle",
                      [](ShapedGraphic& g) { g.setShape(Shape::shapeWithShapeName("Circle"), g.bounds(), nullptr); }},
        OutlineChange{"corner radius", "Rectangle",
                      [](ShapedGraphic& g) { g.setStrokeStyle(g.strokeStyle()->styleWithCornerRadius(15), nullptr); }},
        OutlineChange{"line width", "Rectangle",
                      [](ShapedGraphic& g) { g.setStrokeStyle(g.strokeStyle()->styleWithLineWidth(8), nullptr); }},
        OutlineChange{"dashed stroke", "Circle",
                      [](ShapedGraphic& g) { g.setStrokeStyle(g.strokeStyle()->styleWithLinePattern(2), nullptr); }},
        OutlineChange{"adjust handle", "AdjustableStar",
                      [](ShapedGraphic& g) {
                          // The centre is (70, 50), so the knob goes to (70, 40). A failed
                          // assertion here leaves the lambda but not the test that called it.
                          ASSERT_TRUE(g.moveAdjustableKnob(12, g.bounds().center() + draw::Point{0, -10}, nullptr));
                      }},
        OutlineChange{"move, then resize back", "Rectangle",
                      [](ShapedGraphic& g) {
                          // The move brings the origin to (40, 20), the very origin set next, so
                          // the second step alters the width alone, from 80 to 50.
                          g.moveBy(10, 0, nullptr);
                          g.setBounds({40, 20, 50, 60}, nullptr);
                      }},
        OutlineChange{"undo of a move", "Rectangle",
                      [](ShapedGraphic& g) {
                          fnd::UndoManager um;
                          g.moveBy(4, 4, &um);
                          um.undo();
                          g.setBounds({30, 20, 70, 60}, nullptr);
                      }}),
    [](const ::testing::TestParamInfo<OutlineChange>& info) {
        // Test names may hold letters, digits and underscores, so "quarter turn" becomes
        // "quarter_turn". Two cases must not end up with the same name.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(OutlineCache, MoveKeepsTheTextLayoutAndResizeMakesItAgain) {
    auto g = makeGraphic("Rectangle");
    const draw::TextLayout* laidOut = &g->textArea()->layout();
    // Copied now, because the layout behind the pointer may be gone once the graphic is resized
    // below.
    draw::Size used = laidOut->usedSize();
    g->moveBy(25, -4, nullptr);
    EXPECT_EQ(&g->textArea()->layout(), laidOut) << "a move keeps the layout";
    g->setBounds(draw::offsetRect(g->bounds(), 1, 1), nullptr);
    EXPECT_EQ(&g->textArea()->layout(), laidOut) << "new bounds of the same size keep it";
    g->setBounds({30, 20, 30, 60}, nullptr);
    const draw::TextLayout& narrow = g->textArea()->layout();
    EXPECT_LT(narrow.width(), used.width + 1e-9) << "a narrower graphic lays the text out at its width";
    EXPECT_GT(narrow.usedSize().height, used.height) << "the label wraps in the narrower graphic";
}
