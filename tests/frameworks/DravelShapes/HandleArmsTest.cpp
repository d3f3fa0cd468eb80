// Handle arms: a control handle lying on its point has no arm to draw, so
// the handles come out as they would with that arm stroked; a handle off its
// point still shows its arm.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "draw/Targets.h"

namespace {

// A shape of straight sides (handles on their points) and one curve whose
// handles stand off its ends.
std::shared_ptr<ShapedGraphic> mixedShape() {
    draw::BezierPath p;
    p.moveTo({20, 20});
    p.lineTo({120, 20});
    p.lineTo({120, 90});
    p.curveTo({20, 90}, {100, 130}, {40, 130});
    p.closePath();
    auto g = std::make_shared<ShapedGraphic>();
    g->setShape(BezierShape::shapeWithPath(p, p.bounds()), p.bounds(), nullptr);
    return g;
}

std::unique_ptr<draw::BitmapTarget> bitmap() {
    draw::BitmapOptions options;
    options.flipped = true;
    auto b = draw::BitmapTarget::create({160, 160}, options);
    EXPECT_TRUE(b.ok());
    return b.ok() ? std::move(b.value()) : nullptr;
}

// Strokes, over what is drawn, the arm of every handle lying on its point.
void strokeZeroArms(draw::Context& c, const ShapedGraphic& g, const draw::Color& color) {
    auto bez = std::dynamic_pointer_cast<const BezierShape>(g.shape());
    ASSERT_TRUE(bez);
    for (std::size_t e = 0; e < bez->elementCount(); ++e) {
        if (bez->elementKind(e) != 0) continue;
        const draw::Point anchor = bez->pointAtIndex(e, g);
        for (long h : {bez->firstControlPointIndex(e), bez->secondControlPointIndex(e)}) {
            if (h < 0 || !(bez->pointAtIndex(static_cast<std::size_t>(h), g) == anchor)) continue;
            draw::BezierPath arm = draw::BezierPath::line(anchor, anchor);
            arm.setLineWidth(1);
            c.stroke(arm, color);
        }
    }
}

bool samePixels(const draw::BitmapTarget& a, const draw::BitmapTarget& b) {
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x) {
            const draw::Rgba8 p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a) return false;
        }
    return true;
}

TEST(HandleArms, HandlesOnTheirPointsDrawAsIfTheirArmsWereStroked) {
    auto g = mixedShape();
    ZDDrawingViewProperties vs;
    struct Case {
        const char* what;
        std::function<void(draw::Context&)> draw;
    };
    const Case cases[] = {
        {"selection handles", [&](draw::Context& c) { g->drawHandles(c, vs); }},
        {"point editor", [&](draw::Context& c) { g->drawPointEditorHandles(c, vs); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto skipped = bitmap(), stroked = bitmap();
        ASSERT_TRUE(skipped && stroked);
        c.draw(skipped->context());
        c.draw(stroked->context());
        strokeZeroArms(stroked->context(), *g, vs.selectionColor);
        EXPECT_TRUE(samePixels(*skipped, *stroked));
        // The curve's handle off its point keeps its arm: ink halfway along it.
        EXPECT_GT(skipped->colorAtPoint({110, 110}).a, 0);
    }
}

}  // namespace
