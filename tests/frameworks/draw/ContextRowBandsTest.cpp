// Large paths drawn in bands of device rows, each band on a thread of its
// own: every pixel is the one the path drawn at once gives.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"

namespace draw {
namespace {

constexpr int kWidth = 420, kHeight = 360;

// A wavy ring of many points, a few pulled far out (long edges across many
// rows, as points dragged away from it give).
BezierPath ring(int points, bool closed, bool curved) {
    BezierPath p;
    Point last;
    for (int i = 0; i < points; ++i) {
        const double t = 2 * M_PI * i / points;
        double radius = 120 + 6 * std::sin(14 * t);
        if (i % 97 == 0) radius += 40;
        const Point q{200 + radius * std::cos(t), 170 + radius * std::sin(t)};
        if (i == 0) p.moveTo(q);
        else if (!curved) p.lineTo(q);
        else p.curveTo(q, {last.x + (q.x - last.x) / 3 + 2, last.y + (q.y - last.y) / 3 - 2},
                       {last.x + 2 * (q.x - last.x) / 3 - 2, last.y + 2 * (q.y - last.y) / 3 + 2});
        last = q;
    }
    if (closed) p.closePath();
    return p;
}

struct Case {
    const char* what;
    double zoom = 1;         // the current transform's scale
    double surfaceScale = 1; // the surface's device scale
    double turn = 0;         // degrees
    double width = 1;
    LineJoinStyle join = LineJoinStyle::Miter;
    std::vector<double> dash = {};
    Color fill = Color::calibratedRGB(0.9, 0.8, 0.2);
    bool closed = true, curved = false;
    bool shadow = false;
    std::vector<Rect> clip = {};  // device-space union (none: the whole image)
    bool layer = false;           // drawn inside a transparency layer: not banded
    bool banded = true;
    double miterLimit = BezierPath::DefaultMiterLimit;
};

// Draws a striped, partly translucent ground, then the ring filled and
// stroked through a context with or without bands.
std::vector<unsigned char> draw(const Case& c, bool bands) {
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(kWidth * c.surfaceScale), static_cast<int>(kHeight * c.surfaceScale));
    cairo_surface_set_device_scale(surface, c.surfaceScale, c.surfaceScale);
    cairo_t* cr = cairo_create(surface);
    for (int y = 0; y < kHeight; y += 6) {
        cairo_rectangle(cr, 0, y, kWidth, 3);
        cairo_set_source_rgba(cr, 0.1, 0.3, 0.7, (y % 12) ? 0.5 : 1.0);
        cairo_fill(cr);
    }
    {
        Context context(cr);
        if (!c.clip.empty()) context.clipToRects(c.clip);
        if (bands)
            context.setPathsInRowBands(
                [](int top, int bottom, std::size_t, const std::function<void(int, int)>& work) {
                    // Four uneven bands, each on a thread of its own.
                    const int rows = bottom - top;
                    const int cuts[] = {top, top + rows / 7, top + rows / 2, top + rows * 5 / 6, bottom};
                    std::vector<std::thread> threads;
                    for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { work(cuts[i], cuts[i + 1]); });
                    for (auto& t : threads) t.join();
                },
                500);
        context.translate(210, 180);
        context.rotateDegrees(c.turn);
        context.scale(c.zoom, c.zoom);
        context.translate(-200, -170);
        if (c.shadow) context.setShadow({{4, -5}, 3, Color::blackColor().withAlpha(0.5)});
        if (c.layer) context.beginTransparencyLayer();
        BezierPath p = ring(1200, c.closed, c.curved);
        p.setLineWidth(c.width);
        p.setLineJoinStyle(c.join);
        p.setMiterLimit(c.miterLimit);
        if (!c.dash.empty()) p.setLineDash(c.dash, 1.5);
        context.fill(p, c.fill);
        context.stroke(p, Color::calibratedRGB(0.1, 0.1, 0.1));
        if (c.layer) context.endTransparencyLayer();
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface), rows = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> out(data, data + static_cast<std::size_t>(stride) * rows);
    cairo_surface_destroy(surface);
    return out;
}

TEST(ContextRowBands, ALargePathInBandsGivesThePixelsOfThePathDrawnAtOnce) {
    const Case cases[] = {
        {"plain, 100 %"},
        {"zoomed to 125 %", 1.25},
        {"zoomed out to 50 %", 0.5},
        {"zoomed in twice", 2},
        {"a surface of two pixels a point", 1, 2},
        {"a surface of 1.5 pixels a point, zoomed to 125 %", 1.25, 1.5},
        {"turned", 1, 1, 30},
        {"a wide stroke with round joins", 1, 1, 0, 9, LineJoinStyle::Round},
        {"a dashed stroke", 1.25, 1, 0, 2, LineJoinStyle::Miter, {6, 3, 1, 3}},
        {"a translucent fill", 1.25, 1, 0, 1, LineJoinStyle::Miter, {}, Color::calibratedRGB(1, 0, 0).withAlpha(0.4)},
        {"open and curved", 1, 1, 0, 3, LineJoinStyle::Miter, {}, Color::calibratedRGB(0.2, 0.7, 0.3), false, true},
        {"a shadow", 1, 1, 0, 2, LineJoinStyle::Miter, {}, Color::calibratedRGB(0.9, 0.8, 0.2), true, false, true},
        {"a clip of one rectangle", 1.25, 1, 0, 2, LineJoinStyle::Miter, {}, Color::calibratedRGB(0.9, 0.8, 0.2), true,
         false, false, {{30, 45, 300, 250}}},
        // Not cut: under a clip of several rectangles cairo samples edges
        // otherwise than under each band's part of it.
        {"a clip of several rectangles", 1.25, 1, 0, 2, LineJoinStyle::Miter, {}, Color::calibratedRGB(0.9, 0.8, 0.2), true,
         false, false, {{0, 0, 150, 120}, {130, 100, 200, 90}, {40, 230, 300, 60}}, false, false},
        {"inside a transparency layer", 1, 1, 0, 1, LineJoinStyle::Miter, {}, Color::calibratedRGB(0.9, 0.8, 0.2), true, false,
         false, {}, true, false},
        // The spikes' mitres reach rows far beyond the path's points and
        // the pen's width round them.
        {"a wide stroke with long mitres", 1, 1, 0, 5, LineJoinStyle::Miter, {}, Color::calibratedRGB(0.9, 0.8, 0.2), true,
         false, false, {}, false, true, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<unsigned char> once = draw(c, false);
        const std::size_t before = Context::pathsDrawnInRowBands();
        const std::vector<unsigned char> banded = draw(c, true);
        // Both the fill and the stroke went in bands, where they may.
        EXPECT_EQ(Context::pathsDrawnInRowBands() - before, c.banded ? 2u : 0u);
        ASSERT_EQ(once.size(), banded.size());
        std::size_t differing = 0;
        int worst = 0;
        for (std::size_t i = 0; i < once.size(); ++i)
            if (once[i] != banded[i]) {
                ++differing;
                worst = std::max(worst, std::abs(int(once[i]) - int(banded[i])));
            }
        EXPECT_EQ(differing, 0u) << "worst " << worst << " levels";
    }
}

}  // namespace
}  // namespace draw
