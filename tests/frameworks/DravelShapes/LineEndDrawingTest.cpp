#include "ModelTestSupport.h"

#include "DravelShapes/DrawingViewProperties.h"
#include "draw/Targets.h"

#include <cmath>

namespace {

bool isDark(draw::Rgba8 c) { return c.r < 110 && c.g < 110 && c.b < 110; }

// Counts the dark pixels inside `r` that lie further than `halfWidth` from
// the horizontal line y = `lineY`.
int darkPixelsOffLine(draw::BitmapTarget& t, draw::Rect r, double lineY, double halfWidth) {
    int n = 0;
    for (double y = std::floor(r.y()); y <= r.y() + r.height(); y += 0.5)
        for (double x = std::floor(r.x()); x <= r.x() + r.width(); x += 0.5)
            if (std::abs(y - lineY) > halfWidth + 1 && isDark(t.colorAtPoint({x, y}))) ++n;
    return n;
}

}  // namespace

// Every line end draws at the head and at the tail, wider than the line it ends.
TEST(LineEndDrawing, EveryEndDrawsAtHeadAndTail) {
    ZDDrawingViewProperties props;
    for (const auto& end : LineEnd::allLineEnds()) {
        SCOPED_TRACE(end->lineEndName());
        draw::BitmapOptions o;
        o.flipped = true;
        o.background = draw::Color::whiteColor();
        auto t = draw::BitmapTarget::create({200, 100}, o);
        ASSERT_TRUE(t.ok());
        auto line = LineGraphic::lineWithPoints({{40, 50}, {160, 50}});
        line->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(2), nullptr);
        line->setHeadArrow(end, nullptr);
        line->setTailArrow(end, nullptr);
        ASSERT_EQ(line->strokeStyle()->headArrow(), end);
        line->drawWithViewSettings((*t)->context(), props);

        auto headBox = end->pathAtPoint({160, 50}, {40, 50}, 2, 1).bounds();
        auto tailBox = end->pathAtPoint({40, 50}, {160, 50}, 2, 1).bounds();
        ASSERT_GT(headBox.height(), 2) << "end outline is no wider than the line";
        EXPECT_GT(darkPixelsOffLine(**t, headBox, 50, 1), 0) << "nothing drawn at the head";
        EXPECT_GT(darkPixelsOffLine(**t, tailBox, 50, 1), 0) << "nothing drawn at the tail";
        // Nothing drawn away from the ends.
        EXPECT_EQ(darkPixelsOffLine(**t, {80, 30, 40, 40}, 50, 1), 0);
    }
}

// The arrows live in the stroke style: replacing the style replaces them,
// and a style derived from the line's own keeps them.
TEST(LineEndDrawing, StrokeStyleCarriesTheArrows) {
    auto head = LineEnd::lineEndWithName("Arrow");
    ASSERT_TRUE(head);
    auto line = LineGraphic::lineWithPoints({{0, 0}, {100, 0}});
    line->setHeadArrow(head, nullptr);
    line->setStrokeStyle(line->strokeStyle()->styleWithLineWidth(3)->styleWithColor(draw::Color::calibratedRGB(1, 0, 0)), nullptr);
    EXPECT_EQ(line->strokeStyle()->headArrow(), head);
    line->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(3), nullptr);
    EXPECT_FALSE(line->strokeStyle()->headArrow());
}
