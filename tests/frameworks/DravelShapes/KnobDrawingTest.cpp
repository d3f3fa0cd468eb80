// Knobs on whole pixels: a knob laid down from its prepared picture gives the
// pixels drawing the same placed knob with cairo gives, for every kind and
// colouring, at several view scales, device scales and fractional places,
// over a coloured ground and inside a clip; a knob's place is its device
// rectangle with the origin rounded to a whole pixel; a turned drawing keeps
// drawing its knobs as paths where they fall; inside the rectangles a pass
// redraws, the knobs drawn are those a whole drawing draws.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/KnobDrawing.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDSelection.h"
#include "draw/BezierPath.h"
#include "draw/Targets.h"

namespace {

struct PreparedImages {
    explicit PreparedImages(bool on, bool intoPixels = true) {
        knobdrawing::setUsesPreparedImages(on);
        knobdrawing::setLaysPicturesIntoPixels(intoPixels);
    }
    ~PreparedImages() {
        knobdrawing::setUsesPreparedImages(true);
        knobdrawing::setLaysPicturesIntoPixels(true);
    }
};

// A bitmap of 120 x 90 points with a ground of stripes and a half-clear
// band, so that partly covered knob pixels blend with something.
std::unique_ptr<draw::BitmapTarget> ground(double deviceScale) {
    draw::BitmapOptions options;
    options.flipped = true;
    options.scale = deviceScale;
    auto b = draw::BitmapTarget::create({120, 90}, options);
    EXPECT_TRUE(b.ok());
    if (!b.ok()) return nullptr;
    draw::Context& c = b.value()->context();
    for (int i = 0; i < 12; ++i)
        c.fillRect({i * 10.0, 0, 10, 60}, draw::Color::calibratedRGB(0.1 * (i % 5), 0.7, 1 - 0.08 * i, i % 3 ? 1 : 0.4));
    return std::move(b.value());
}

struct Difference {
    int largest = 0;     // levels, the largest of any channel
    int pixels = 0;      // pixels differing at all
};

Difference difference(const draw::BitmapTarget& a, const draw::BitmapTarget& b) {
    Difference d;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x) {
            const draw::Rgba8 p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            const int m = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
            d.largest = std::max(d.largest, m);
            if (m > 0) ++d.pixels;
        }
    return d;
}

int maxDifference(const draw::BitmapTarget& a, const draw::BitmapTarget& b) { return difference(a, b).largest; }

const draw::Color blue = draw::Color::calibratedRGB(0.1, 0.4, 0.95, 1.0);
const draw::Color white = draw::Color::whiteColor();

// Squares come out exactly. A dot's antialiased edge may differ by a level
// or two in a pixel or two: cairo rounds the edges of a curve (and of a
// ring's stroke) to its sub-pixel grid from their absolute device
// coordinates, so the same dot drawn at two whole-pixel places is not always
// the same to the level (seen with bare cairo 1.16: a ringed dot drawn at
// (80, 31) against its picture drawn at (1, 1) and laid down there).
struct KnobCase {
    const char* what;
    bool round;
    std::function<void(const knobdrawing::KnobPen&, draw::Point, double size)> draw;
};

const KnobCase knobCases[] = {
    {"square, selection colour with a white edge", false, [](const auto& pen, draw::Point p, double s) { pen.square(p, s, blue, white); }},
    {"square, white with a coloured edge", false, [](const auto& pen, draw::Point p, double s) { pen.square(p, s, white, blue); }},
    {"locked square", false, [](const auto& pen, draw::Point p, double s) { pen.square(p, s, draw::Color::grayColor(), white); }},
    {"translucent square", false, [](const auto& pen, draw::Point p, double s) {
         pen.square(p, s, draw::Color::calibratedRGB(0.9, 0.2, 0.1, 0.6), white);
     }},
    {"control dot", true, [](const auto& pen, draw::Point p, double s) { pen.dot(p, s * 0.7, blue); }},
    {"ringed control dot", true, [](const auto& pen, draw::Point p, double s) { pen.dot(p, s * 0.8, blue, white); }},
};

TEST(KnobDrawing, PreparedPicturesGiveThePixelsOfDrawingThePlacedKnob) {
    const double deviceScales[] = {1, 2, 1.5};
    const double viewScales[] = {0.5, 1, 2, 1.37};
    const double knobSizes[] = {5, 7, 9};
    const draw::Point places[] = {{20, 20}, {30.25, 41.5}, {47.63, 18.37}, {61.5, 59.5}, {89.91, 70.02}, {51.2, 64.8}};
    // A display pass's clip: rectangles of whole pixels, cutting knobs. A
    // clip through pixels draws the knobs instead (the same places).
    struct Clip {
        const char* what;
        std::vector<draw::Rect> rects;
        bool wholePixels;
    };
    const Clip clips[] = {{"whole-pixel clip", {{0, 0, 52, 90}, {58, 0, 62, 66}}, true},
                          {"clip through pixels", {{0, 0, 52.3, 90}, {58, 0, 62, 65.7}}, false}};
    for (const Clip& clip : clips)
        for (const KnobCase& k : knobCases)
            for (double device : deviceScales)
                for (double zoom : viewScales)
                    for (double knobSize : knobSizes) {
                        SCOPED_TRACE(std::string(clip.what) + ", " + k.what + ", device " + std::to_string(device) +
                                     " zoom " + std::to_string(zoom) + " knob " + std::to_string(knobSize));
                        // Laid into the pixels, composited through cairo, drawn.
                        auto laid = ground(device), composited = ground(device), drawn = ground(device);
                        ASSERT_TRUE(laid && composited && drawn);
                        for (auto* target : {laid.get(), composited.get(), drawn.get()}) {
                            const PreparedImages mode(target != drawn.get(), target == laid.get());
                            draw::Context& c = target->context();
                            c.saveGState();
                            c.clipToRects(clip.rects);
                            c.scale(zoom, zoom);
                            const knobdrawing::KnobPen pen(c, zoom);
                            EXPECT_TRUE(pen.placesOnPixels());
                            EXPECT_EQ(pen.laysPictures(), target != drawn.get() && clip.wholePixels);
                            EXPECT_EQ(pen.laysIntoPixels(), target == laid.get() && clip.wholePixels);
                            for (draw::Point p : places) k.draw(pen, {p.x / zoom, p.y / zoom}, knobSize / zoom);
                            c.restoreGState();
                        }
                        EXPECT_EQ(maxDifference(*laid, *composited), 0);
                        const Difference d = difference(*laid, *drawn);
                        EXPECT_LE(d.largest, k.round ? 2 : 0);
                        EXPECT_LE(d.pixels, k.round ? 2 * static_cast<int>(std::size(places)) : 0);
                    }
}

// The rectangle of the pixels that differ from the ground.
draw::Rect inkedPixels(const draw::BitmapTarget& t, const draw::BitmapTarget& ground) {
    int x0 = t.pixelWidth(), y0 = t.pixelHeight(), x1 = -1, y1 = -1;
    for (int y = 0; y < t.pixelHeight(); ++y)
        for (int x = 0; x < t.pixelWidth(); ++x) {
            const draw::Rgba8 p = t.pixelAt(x, y), q = ground.pixelAt(x, y);
            if (p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    return x1 < 0 ? draw::Rect{} : draw::Rect{double(x0), double(y0), double(x1 - x0 + 1), double(y1 - y0 + 1)};
}

TEST(KnobDrawing, AKnobIsPlacedOnWholePixelsAtItsRoundedOrigin) {
    struct Case {
        double device, zoom, size;
        draw::Point p;  // canvas units
    };
    const Case cases[] = {
        {1, 1, 7, {20, 20}},         // origin 16.5: to 17
        {1, 1, 7, {20.4, 30.9}},     // 16.9 and 27.4: to 17 and 27
        {1, 2, 7, {10.1, 15.3}},     // 16.7 and 27.1
        {1, 0.5, 9, {50.7, 70.2}},   // 20.85 and 30.6
        {2, 1, 7, {20.2, 20.3}},     // device 33.4 and 33.6, side 14
        {1.5, 1, 7, {30.1, 22.0}},   // device 39.9 and 27.75, side 10.5
    };
    for (const Case& k : cases)
        for (bool prepared : {true, false}) {
            SCOPED_TRACE(std::to_string(k.device) + " " + std::to_string(k.zoom) + " " + std::to_string(k.p.x));
            const PreparedImages mode(prepared);
            draw::BitmapOptions options;
            options.flipped = true;
            options.scale = k.device;
            auto blank = draw::BitmapTarget::create({100, 100}, options), t = draw::BitmapTarget::create({100, 100}, options);
            ASSERT_TRUE(blank.ok() && t.ok());
            draw::Context& c = t.value()->context();
            c.scale(k.zoom, k.zoom);
            const knobdrawing::KnobPen pen(c, k.zoom);
            EXPECT_EQ(pen.laysPictures(), prepared);
            pen.square(k.p, k.size / k.zoom, blue, white);
            const double side = k.size * k.device, cx = k.p.x * k.zoom * k.device, cy = k.p.y * k.zoom * k.device;
            const double x0 = std::floor(cx - side / 2 + 0.5), y0 = std::floor(cy - side / 2 + 0.5);
            const draw::Rect ink = inkedPixels(*t.value(), *blank.value());
            EXPECT_EQ(ink.origin.x, x0);
            EXPECT_EQ(ink.origin.y, y0);
            EXPECT_EQ(ink.size.width, std::ceil(side));
            EXPECT_EQ(ink.size.height, std::ceil(side));
            // A whole-pixel side is wholly covered: no pixel of it blends.
            if (side == std::floor(side)) {
                EXPECT_EQ(t.value()->pixelAt(static_cast<int>(x0), static_cast<int>(y0)).a, 255);
            }
        }
}

TEST(KnobDrawing, ATurnedDrawingDrawsItsKnobsAsPathsWhereTheyFall) {
    auto a = ground(1), b = ground(1);
    ASSERT_TRUE(a && b);
    const draw::Point p{40.3, 30.6};
    const double size = 7;
    for (draw::BitmapTarget* t : {a.get(), b.get()}) {
        draw::Context& c = t->context();
        c.translate(60, 45);
        c.rotateDegrees(30);
        c.translate(-60, -45);
    }
    const knobdrawing::KnobPen pen(a->context(), 1);
    EXPECT_FALSE(pen.placesOnPixels());
    pen.square(p, size, blue, white);
    pen.dot({70.2, 50.7}, size * 0.7, blue);
    // As the knobs were drawn before they were placed on pixels.
    draw::Context& c = b->context();
    const draw::Rect r{p.x - size / 2, p.y - size / 2, size, size};
    c.fillRect(r, blue);
    draw::BezierPath edge = draw::BezierPath::rect(draw::insetRect(r, 0.5, 0.5));
    edge.setLineWidth(1);
    c.stroke(edge, white);
    c.fill(draw::BezierPath::oval({70.2 - size * 0.35, 50.7 - size * 0.35, size * 0.7, size * 0.7}), blue);
    EXPECT_EQ(maxDifference(*a, *b), 0);
}

// A shape whose points lie at fractional places, for its handles and its
// point editor's knobs.
std::shared_ptr<ShapedGraphic> curvyShape() {
    draw::BezierPath p;
    p.moveTo({20.3, 20.7});
    p.lineTo({110.55, 24.1});
    p.curveTo({70.2, 95.35}, {118.6, 60.4}, {96.1, 92.8});
    p.curveTo({24.45, 70.9}, {50.5, 100.2}, {12.7, 81.3});
    p.closePath();
    auto g = std::make_shared<ShapedGraphic>();
    g->setShape(BezierShape::shapeWithPath(p, p.bounds()), p.bounds(), nullptr);
    return g;
}

TEST(KnobDrawing, AGraphicsKnobsComeOutAlikeFromPicturesAndDrawn) {
    auto g = curvyShape();
    ZDSelection selection;
    selection.selectGraphic(g);
    selection.setSelectedKnob({12, ZDKnob::PointKnob});
    struct Case {
        const char* what;
        std::function<void(draw::Context&, const ZDDrawingViewProperties&)> draw;
    };
    const Case cases[] = {
        {"handles", [&](draw::Context& c, const ZDDrawingViewProperties& vs) { g->drawHandles(c, vs); }},
        {"locked resize knobs", [&](draw::Context& c, const ZDDrawingViewProperties& vs) {
             g->setIsLocked(true, nullptr);
             g->drawResizeKnobs(c, vs);
             g->setIsLocked(false, nullptr);
         }},
        {"point editor", [&](draw::Context& c, const ZDDrawingViewProperties& vs) { g->drawPointEditorHandles(c, vs); }},
    };
    for (const Case& k : cases)
        for (double device : {1.0, 2.0})
            for (double zoom : {0.5, 1.0, 2.0}) {
                SCOPED_TRACE(std::string(k.what) + " " + std::to_string(device) + " " + std::to_string(zoom));
                ZDDrawingViewProperties vs;
                vs.pixelsPerPoint = zoom;
                vs.selection = &selection;
                auto laid = ground(device), drawn = ground(device);
                ASSERT_TRUE(laid && drawn);
                for (auto* target : {laid.get(), drawn.get()}) {
                    const PreparedImages mode(target == laid.get());
                    draw::Context& c = target->context();
                    c.scale(zoom, zoom);
                    k.draw(c, vs);
                }
                const Difference d = difference(*laid, *drawn);
                // Squares exactly; the dots as in the table above.
                EXPECT_LE(d.largest, 2);
                EXPECT_LE(d.pixels, 8);
                EXPECT_NE(maxDifference(*laid, *ground(device)), 0) << "knobs drawn";
            }
}

// A shape of 160 points zig-zagging over the whole bitmap: many knobs,
// some in every row.
std::shared_ptr<ShapedGraphic> zigZagShape() {
    draw::BezierPath p;
    for (int i = 0; i < 160; ++i) {
        const draw::Point q{4.3 + (i % 16) * 7.1 + (i / 16 % 2) * 3.4, 3.7 + (i / 16) * 8.3 + (i % 2) * 2.9};
        if (i == 0) p.moveTo(q);
        else p.lineTo(q);
    }
    auto g = std::make_shared<ShapedGraphic>();
    g->setShape(BezierShape::shapeWithPath(p, p.bounds()), p.bounds(), nullptr);
    return g;
}

TEST(KnobDrawing, InsideTheRedrawnRectanglesTheKnobsAreThoseOfAWholeDrawing) {
    auto g = zigZagShape();
    ZDSelection selection;
    selection.selectGraphic(g);
    // Several rectangles, so that the knobs are sorted against them by rows.
    std::vector<draw::Rect> boxes;
    for (int i = 0; i < 12; ++i) boxes.push_back({5.0 + (i * 37) % 100, 2.0 + (i * 23) % 80, 9, 6});
    auto with = [&](std::vector<draw::Rect> more) {
        std::vector<draw::Rect> r = boxes;
        r.insert(r.end(), more.begin(), more.end());
        return r;
    };
    std::vector<draw::Rect> strips;
    for (int i = 0; i < 10; ++i) strips.push_back({0, 4.0 + i * 8.3, 120, 0.5});
    struct Case {
        const char* what;
        std::vector<draw::Rect> rects;
    };
    const Case cases[] = {
        {"scattered boxes", boxes},
        {"a tall rectangle and small ones", with({{60, 0, 3, 90}})},
        {"thin strips across", strips},
        {"empty ones among them", with({{30, 30, 0, 10}, {50, 50, 10, 0}, {70, 10, -4, 5}})},
        {"touching rows", with({{10, 40, 20, 0.25}, {10, 40.25, 20, 0.25}, {40, 45, 5, 1e-3}})},
        {"a few, tested one by one", {{10, 10, 20, 20}, {70, 50, 15, 15}}},
        {"one not finite", with({{NAN, 10, 5, 5}})},
    };
    for (const Case& k : cases)
        for (double zoom : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(k.what) + " " + std::to_string(zoom));
            auto part = ground(1), whole = ground(1);
            ASSERT_TRUE(part && whole);
            for (auto* target : {part.get(), whole.get()}) {
                ZDDrawingViewProperties vs;
                vs.pixelsPerPoint = zoom;
                vs.selection = &selection;
                if (target == part.get()) vs.drawnRects = &k.rects;
                draw::Context& c = target->context();
                c.scale(zoom, zoom);
                g->drawHandles(c, vs);
            }
            // Every pixel whose middle lies in a rectangle, in points.
            int compared = 0, differing = 0;
            for (int y = 0; y < part->pixelHeight(); ++y)
                for (int x = 0; x < part->pixelWidth(); ++x) {
                    const draw::Point mid{(x + 0.5) / zoom, (y + 0.5) / zoom};
                    bool inside = false;
                    for (const draw::Rect& r : k.rects)
                        inside = inside || (r.width() > 0 && r.height() > 0 && mid.x >= r.minX() && mid.x < r.maxX() &&
                                            mid.y >= r.minY() && mid.y < r.maxY());
                    if (!inside) continue;
                    ++compared;
                    const draw::Rgba8 p = part->pixelAt(x, y), q = whole->pixelAt(x, y);
                    differing += p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a;
                }
            EXPECT_GT(compared, 0);
            EXPECT_EQ(differing, 0);
            EXPECT_NE(maxDifference(*whole, *ground(1)), 0) << "knobs drawn";
        }
}

}  // namespace
