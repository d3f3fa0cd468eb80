// A straight outline is snapped so that its stroke covers whole pixels of
// the target it is drawn into: on a target with a device scale of 2 (a
// window's backing store on a 2x screen) each of its pixels, so that a
// graphic moved by a pixel draws the same pixels a pixel along; and a place
// that floating-point rounding left an ulp short of a pixel's edge draws
// as the place itself.

#include "ModelTestSupport.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DravelShapes/DrawingViewProperties.h"
#include "draw/Context.h"

namespace {

constexpr int kPoints = 60;

struct Pixels {
    int size = 0;
    std::vector<std::uint32_t> data;
    std::uint32_t at(int x, int y) const {
        return x < 0 || y < 0 || x >= size || y >= size ? 0u : data[static_cast<std::size_t>(y * size + x)];
    }
};

// The graphic drawn on a transparent target of kPoints points a side at the
// device scale, its user space the target's (y down).
Pixels drawnAt(const Graphic& g, double deviceScale) {
    const int size = static_cast<int>(kPoints * deviceScale);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_surface_set_device_scale(s, deviceScale, deviceScale);
    cairo_t* cr = cairo_create(s);
    {
        draw::Context context(cr);
        ZDDrawingViewProperties props;
        props.pixelsPerPoint = 1;
        g.drawWithViewSettings(context, props);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    Pixels out;
    out.size = size;
    out.data.resize(static_cast<std::size_t>(size) * size);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < size; ++y)
        std::memcpy(&out.data[static_cast<std::size_t>(y * size)], cairo_image_surface_get_data(s) + y * stride,
                    static_cast<std::size_t>(size) * 4);
    cairo_surface_destroy(s);
    return out;
}

// Pixels where b differs from a moved by (dx, dy) pixels.
int differingMoved(const Pixels& a, const Pixels& b, int dx, int dy) {
    int n = 0;
    for (int y = 0; y < b.size; ++y)
        for (int x = 0; x < b.size; ++x)
            if (b.at(x, y) != a.at(x - dx, y - dy)) ++n;
    return n;
}

std::shared_ptr<ShapedGraphic> box(const draw::Rect& frame, double lineWidth) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", frame);
    g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.2, 0.5, 0.8)), nullptr);
    g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(lineWidth), nullptr);
    g->setShadowStyleDraws(false, nullptr);
    return g;
}

}  // namespace

TEST(SnappedOutline, AMoveByWholePixelsOfTheTargetDrawsTheSamePixelsMoved) {
    struct Case {
        const char* what;
        double scale;
        double x;          // the frame's left edge (points)
        double moveBy;     // points
        int pixels;        // the move in pixels of the target
        double lineWidth;
    };
    const Case cases[] = {
        {"1x, a point", 1, 10.3, 1, 1, 1},
        {"2x, half a point", 2, 10.3, 0.5, 1, 1},
        {"2x, half a point, at a whole point", 2, 10, 0.5, 1, 1},
        {"2x, three halves of a point", 2, 10.3, 1.5, 3, 1},
        {"2x, half a point, a stroke of 1.5 points", 2, 10.3, 0.5, 1, 1.5},
        {"2x, half a point, a stroke of half a point", 2, 10.3, 0.5, 1, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pixels before = drawnAt(*box({c.x, 12.2, 20, 14}, c.lineWidth), c.scale);
        const Pixels after = drawnAt(*box({c.x + c.moveBy, 12.2 + c.moveBy, 20, 14}, c.lineWidth), c.scale);
        EXPECT_EQ(differingMoved(before, after, c.pixels, c.pixels), 0);
        // The same graphic drawn on, moved there: its kept outline made again.
        auto g = box({c.x, 12.2, 20, 14}, c.lineWidth);
        EXPECT_EQ(differingMoved(before, drawnAt(*g, c.scale), 0, 0), 0);
        g->moveBy(c.moveBy, c.moveBy, nullptr);
        EXPECT_EQ(differingMoved(before, drawnAt(*g, c.scale), c.pixels, c.pixels), 0);
    }
}

TEST(SnappedOutline, APlaceRoundedAnUlpShortOfAPixelsEdgeDrawsAsThePlace) {
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        // A stroke of one pixel goes to a pixel's centre: its place on a
        // pixel's edge is where that goes.
        const double odd = 1 / scale, edge = 22;
        const Pixels exact = drawnAt(*box({edge, edge, 20, 14}, odd), scale);
        const double shortOf = std::nextafter(edge, 0.0);
        EXPECT_EQ(differingMoved(exact, drawnAt(*box({shortOf, shortOf, 20, 14}, odd), scale), 0, 0), 0);
        // A stroke of two pixels goes to the nearest edge: a place half a
        // pixel from two is where the half goes.
        const double even = 2 / scale, half = edge + 0.5 / scale;
        const Pixels halfway = drawnAt(*box({half, half, 20, 14}, even), scale);
        const double halfShort = std::nextafter(half, 0.0);
        EXPECT_EQ(differingMoved(halfway, drawnAt(*box({halfShort, halfShort, 20, 14}, even), scale), 0, 0), 0);
    }
}

TEST(SnappedOutline, AGraphicDrawnAtOneDeviceScaleThenAnotherIsSnappedForEach) {
    auto g = box({10.3, 12.2, 20, 14}, 1);
    const Pixels first = drawnAt(*g, 1);
    const Pixels scaled = drawnAt(*g, 2);
    EXPECT_EQ(differingMoved(drawnAt(*box({10.3, 12.2, 20, 14}, 1), 2), scaled, 0, 0), 0);
    EXPECT_EQ(differingMoved(first, drawnAt(*g, 1), 0, 0), 0);
}

TEST(SnappedOutline, AStrokeBetweenWholePixelsKeepsItsNearEdgeOnAPixelsEdgeWherever) {
    // A point at a device scale of 1.5 is a pixel and a half: its near edge
    // (towards the lower coordinates; here the left side's, read across a
    // row from the left) on a pixel's edge, a whole pixel of the stroke and
    // then a part one, the same wherever the outline lies (not two part
    // pixels, softer, at some places and not at others).
    const double scale = 1.5;
    auto alphaAt = [](const Pixels& p, int x, int y) { return static_cast<int>(p.at(x, y) >> 24); };
    std::vector<int> first;
    for (const double x : {10.3, 10.5, 10.9, 11.25, 12.0}) {
        SCOPED_TRACE(x);
        const Pixels p = drawnAt(*box({x, 12.2, 20, 14}, 1), scale);
        const int row = static_cast<int>((12.2 + 7) * scale);
        int left = 0;
        while (left < p.size && alphaAt(p, left, row) == 0) ++left;
        ASSERT_LT(left, p.size);
        EXPECT_EQ(alphaAt(p, left, row), 255);
        const std::vector<int> edge{alphaAt(p, left, row), alphaAt(p, left + 1, row), alphaAt(p, left + 2, row)};
        if (first.empty()) first = edge;
        EXPECT_EQ(edge, first);
    }
}

