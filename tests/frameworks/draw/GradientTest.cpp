/*
 * Checks a gradient at three levels: colour lookup between stops, the geometry of linear and
 * radial fills inside a rect, and the pixels cairo produces from the resulting pattern. The
 * geometry cases compare points and radii directly, while the last test also paints a pattern into
 * a 100 x 10 image and reads it back. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cairo.h>
#include <cmath>

#include "draw/Gradient.h"

using namespace draw;

TEST(Gradient, InterpolatesBetweenSortedStops) {
    // The stops are passed out of order, so the index checks below hold only if the constructor
    // sorts by location.
    const Gradient g({{1.0, Color::blueColor()}, {0.0, Color::redColor()}, {0.5, Color::greenColor()}});
    ASSERT_EQ(g.stopCount(), 3u);
    EXPECT_DOUBLE_EQ(g.stops()[0].location, 0.0);
    EXPECT_DOUBLE_EQ(g.stops()[2].location, 1.0);
    struct Case {
        double at;
        double r, gr, b;
    } cases[] = {
        {-1, 1, 0, 0}, {0, 1, 0, 0}, {0.25, 0.5, 0.5, 0}, {0.5, 0, 1, 0}, {0.75, 0, 0.5, 0.5}, {1, 0, 0, 1}, {2, 0, 0, 1},
    };
    // Location 0.25 lies halfway between red at 0 and green at 0.5, which gives (0.5, 0.5, 0). The
    // locations -1 and 2 take the nearest end colour.
    for (const Case& c : cases) {
        const Color col = g.interpolatedColorAtLocation(c.at);
        EXPECT_NEAR(col.red(), c.r, 1e-12) << c.at;
        EXPECT_NEAR(col.green(), c.gr, 1e-12) << c.at;
        EXPECT_NEAR(col.blue(), c.b, 1e-12) << c.at;
    }
    // Stops inside 0..1 hold their colour outwards.
    const Gradient inner({{0.2, Color::blackColor()}, {0.8, Color::whiteColor().withAlpha(0)}});
    EXPECT_DOUBLE_EQ(inner.interpolatedColorAtLocation(0.1).white(), 0);
    EXPECT_DOUBLE_EQ(inner.interpolatedColorAtLocation(0.5).alpha(), 0.5);
    EXPECT_DOUBLE_EQ(Gradient(std::vector<GradientStop>{}).interpolatedColorAtLocation(0.5).alpha(), 0);
}

TEST(Gradient, LinearEndpointsTouchTheCorners) {
    const Rect r{0, 0, 200, 100};
    struct Case {
        double angle;
        Point start, end;
    } cases[] = {
        {0, {0, 50}, {200, 50}},
        {90, {100, 0}, {100, 100}},
        {180, {200, 50}, {0, 50}},
    };
    for (const Case& c : cases) {
        auto [s, e] = Gradient::linearEndpoints(r, c.angle);
        EXPECT_TRUE(nearlyEqual(s, c.start, 1e-9)) << c.angle;
        EXPECT_TRUE(nearlyEqual(e, c.end, 1e-9)) << c.angle;
    }
    // At 45 degrees the corners project onto the ends.
    const auto ends = Gradient::linearEndpoints(r, 45);
    const Point s = ends.first, e = ends.second;
    // With dir a unit vector, project() returns a point's position along the line as a fraction: 0
    // at s, 1 at e.
    const Point dir = (e - s) / distance(s, e);
    auto project = [&](Point p) { return ((p - s).x * dir.x + (p - s).y * dir.y) / distance(s, e); };
    EXPECT_NEAR(project({0, 0}), 0, 1e-12);
    EXPECT_NEAR(project({200, 100}), 1, 1e-12);
}

TEST(Gradient, RadialCirclesAndCairoPatterns) {
    const Rect r{0, 0, 100, 100};
    const auto c = Gradient::radialCircles(r, {0.5, -1});
    // The second argument is relative to the rect: x 0.5 moves half of the 50 unit half-width from
    // the centre to 75, and y -1 reaches the edge at 0.
    EXPECT_TRUE(nearlyEqual(c.startCenter, Point{75, 0}));
    EXPECT_TRUE(nearlyEqual(c.endCenter, Point{50, 50}));
    EXPECT_NEAR(c.endRadius, std::hypot(50, 50), 1e-12);

    // Drawing the linear pattern gives the stop colours at the ends.
    const Gradient g(Color::redColor(), Color::blueColor());
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 10);
    cairo_t* cr = cairo_create(surf);
    cairo_pattern_t* pat = g.makeLinearPattern(Rect{0, 0, 100, 10}, 0);
    cairo_set_source(cr, pat);
    cairo_paint(cr);
    cairo_pattern_destroy(pat);
    cairo_surface_flush(surf);
    const unsigned char* data = cairo_image_surface_get_data(surf);
    const int stride = cairo_image_surface_get_stride(surf);
    // ARGB32 pixels are native-endian words, so shifts pick channels on any host. The stride is in
    // bytes.
    auto pixel = [&](int x, int y) { return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4); };
    const uint32_t left = pixel(0, 5), right = pixel(99, 5);
    EXPECT_GT((left >> 16) & 0xff, 240u);  // red
    EXPECT_LT(left & 0xff, 15u);
    EXPECT_GT(right & 0xff, 240u);  // blue
    EXPECT_LT((right >> 16) & 0xff, 15u);
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
}
