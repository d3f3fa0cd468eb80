#include "ModelTestSupport.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/GridDrawing.h"
#include "DravelShapes/Shape.h"
#include "draw/Context.h"
#include "draw/Targets.h"
#include "support/StarOutline.h"

namespace {

std::unique_ptr<draw::BitmapTarget> canvas(double scale, draw::Size size = {120, 100}) {
    draw::BitmapOptions o;
    o.scale = scale;
    o.flipped = true;  // canvas coordinates: y down
    o.background = draw::Color::whiteColor();
    auto t = draw::BitmapTarget::create(size, o);
    EXPECT_TRUE(t.ok());
    return std::move(*t);
}

// The four tests leave gaps between them, so a blended edge pixel can match none of them. A mid
// grey of 150, for example, is neither dark nor white.
bool isRed(draw::Rgba8 c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool isBlue(draw::Rgba8 c) { return c.b > 200 && c.r < 60 && c.g < 60; }
bool isWhite(draw::Rgba8 c) { return c.r > 245 && c.g > 245 && c.b > 245; }
bool isDark(draw::Rgba8 c) { return c.r < 100 && c.g < 100 && c.b < 100; }

// The graphic drawn as for print at 100 %: how many of the area's points,
// every half point, came out dark.
int darkPrintedPoints(const Graphic& g, const draw::Rect& area) {
    auto t = canvas(1);
    ZDDrawingViewProperties props;
    props.isScreen = false;
    g.drawWithViewSettings(t->context(), props);
    int dark = 0;
    for (double y = area.minY(); y < area.maxY(); y += 0.5)
        for (double x = area.minX(); x < area.maxX(); x += 0.5) dark += isDark(t->colorAtPoint({x, y}));
    return dark;
}

}  // namespace

// The parameter is the number of pixels per point. Sample points are given in canvas points, so
// the same expectations hold at each scale.
class DrawingAtScale : public ::testing::TestWithParam<double> {};

TEST_P(DrawingAtScale, FillStrokeShadowAndText) {
    double scale = GetParam();
    auto t = canvas(scale);
    ZDDrawingViewProperties props;
    props.pixelsPerPoint = scale;
    props.isScreen = false;

    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 40, 30});
    box->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0)), nullptr);
    // A stroke 4 wide is centred on the outline and reaches 2 points to either side: the left edge
    // covers x 8 to 12 and the bottom edge y 38 to 42. The samples at x 10 and y 40.5 therefore
    // fall on blue.
    box->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(4)->styleWithColor(draw::Color::calibratedRGB(0, 0, 1)), nullptr);
    // With no fuzziness the shadow is a hard copy moved down by 12, so it ends at 42 + 12 = 54.
    // The sample at y 47 lies below the stroke and inside the shadow, while y 6 lies above the
    // stroke's top at 8.
    box->setShadowStyle(ShadowStyleElement::defaultShadow()
                            ->styleWithShadowVector({0, 12})
                            ->styleWithFuzziness(0)
                            ->styleWithColor(draw::Color::blackColor()),
                        nullptr);
    box->drawWithViewSettings(t->context(), props);

    EXPECT_TRUE(isRed(t->colorAtPoint({30, 25}))) << "fill inside";
    EXPECT_TRUE(isBlue(t->colorAtPoint({10, 25}))) << "stroke on the left edge";
    EXPECT_TRUE(isBlue(t->colorAtPoint({30, 40.5}))) << "stroke on the bottom edge";
    EXPECT_TRUE(isDark(t->colorAtPoint({30, 47}))) << "shadow below, offset downwards";
    EXPECT_TRUE(isWhite(t->colorAtPoint({30, 6}))) << "no shadow above";
    EXPECT_TRUE(isWhite(t->colorAtPoint({100, 80})));

    auto label = ShapedGraphic::graphicWithShapeName("Rectangle", {60, 50, 55, 40});
    // With fill and stroke off, only glyphs can darken the label's area. The first box and its
    // shadow end left of x 60, so they add nothing to the count.
    label->setFillStyleDraws(false, nullptr);
    label->setStrokeStyleDraws(false, nullptr);
    label->setFontStyle(std::make_shared<FontStyleElement>(draw::Font::withFamily("Helvetica", 20), draw::Color::blackColor()), nullptr);
    label->setTextContents("MM", nullptr);
    label->drawWithViewSettings(t->context(), props);
    int dark = 0;
    // Half-point steps give 80 rows of 110 samples, and more than 100 of these must be dark.
    for (double y = 50; y < 90; y += 0.5)
        for (double x = 60; x < 115; x += 0.5) dark += isDark(t->colorAtPoint({x, y}));
    EXPECT_GT(dark, 100) << "text drawn in the middle of the shape";
    int darkOutside = 0;
    // This row lies 2 points below the label's top edge at 50. A line of 20 point text centred in
    // a height of 40 starts well below it, whereas text placed at the top could reach it.
    for (double x = 60; x < 115; x += 0.5) darkOutside += isDark(t->colorAtPoint({x, 52}));
    EXPECT_EQ(darkOutside, 0) << "middle placement leaves the top free";
}

INSTANTIATE_TEST_SUITE_P(Scales, DrawingAtScale, ::testing::Values(1.0, 3.0));

TEST(Drawing, RotatedShapeAndGradientAndArrowhead) {
    auto t = canvas(2);
    ZDDrawingViewProperties props;
    props.pixelsPerPoint = 2;
    auto bar = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 45, 100, 10});
    bar->setStrokeStyleDraws(false, nullptr);
    bar->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0)), nullptr);
    // The bar turns about its centre (60, 50), so its 100 by 10 extent becomes x 55 to 65 and y 0
    // to 100. The point (60, 10) is now covered, and (15, 50), which lay inside the unturned bar,
    // is clear.
    bar->setRotation(90, nullptr);
    bar->drawWithViewSettings(t->context(), props);
    EXPECT_TRUE(isRed(t->colorAtPoint({60, 10})));
    EXPECT_TRUE(isWhite(t->colorAtPoint({15, 50})));

    // A fresh bitmap keeps the red bar out of the gradient and arrow samples.
    auto t2 = canvas(1);
    auto grad = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 20});
    grad->setStrokeStyleDraws(false, nullptr);
    grad->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0))
                           ->styleWithFillType(FillStyleElement::LinearGradient)
                           ->styleWithGradientColor(draw::Color::calibratedRGB(0, 0, 1))
                           ->styleWithGradientAngle(0),
                       nullptr);
    grad->drawWithViewSettings(t2->context(), props);
    // At angle 0 the gradient runs from the fill colour on the left to the gradient colour on the
    // right. Sampling 2 points in from each end avoids the blended edges.
    auto left = t2->colorAtPoint({2, 10}), right = t2->colorAtPoint({98, 10});
    EXPECT_GT(left.r, 200);
    EXPECT_GT(right.b, 200);

    auto line = LineGraphic::lineWithPoints({{10, 80}, {100, 80}});
    line->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(2), nullptr);
    // The shaft is 2 wide and covers y 79 to 81. Dark at (96, 81.5) can thus come only from the
    // arrowhead at the line's end, and (50, 83.5) shows that the shaft itself has not grown.
    line->setHeadArrow(LineEnd::lineEndWithName("FilledArrow"), nullptr);
    line->drawWithViewSettings(t2->context(), props);
    EXPECT_TRUE(isDark(t2->colorAtPoint({50, 80})));
    EXPECT_TRUE(isDark(t2->colorAtPoint({96, 81.5}))) << "arrowhead wider than the line";
    EXPECT_TRUE(isWhite(t2->colorAtPoint({50, 83.5})));
}

TEST(Drawing, SelectionHandlesOnlyForSelectedGraphics) {
    auto t = canvas(1);
    ZDDrawingViewProperties props;
    props.drawSelection = true;
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 20, 60, 40});
    // Without fill and stroke the shape paints nothing of its own, so a coloured pixel after the
    // second drawing must belong to a selection knob.
    g->setFillStyleDraws(false, nullptr);
    g->setStrokeStyleDraws(false, nullptr);
    props.isSelected = [](const Graphic&) { return false; };
    g->drawWithViewSettings(t->context(), props);
    EXPECT_TRUE(isWhite(t->colorAtPoint({20, 20})));
    // The callback compares addresses, so just this one graphic counts as selected. The first
    // drawing left the bitmap white, which lets the second one reuse it.
    props.isSelected = [&](const Graphic& x) { return &x == g.get(); };
    g->drawWithViewSettings(t->context(), props);
    EXPECT_FALSE(isWhite(t->colorAtPoint({20, 20}))) << "top-left knob";
    // The right knob sits at the middle of the right edge: x is 20 + 60 = 80 and y is 20 + 40 / 2
    // = 40.
    EXPECT_FALSE(isWhite(t->colorAtPoint({80, 40}))) << "right knob";
}

TEST(Drawing, GridAndPageBreaks) {
    auto t = canvas(1);
    ZDGridSettings s;
    s.gridSpacing = 10;
    s.majorEvery = 0;
    s.gridColor = draw::Color::blackColor();
    DrawGridWithSettingsInRect(t->context(), s, {0, 0, 120, 100});
    // Hairlines are snapped to whole device pixels, so they are fully dark.
    int darkColumns = 0;
    // The samples are the centres of pixel columns 18 to 21, around the grid line at 20. Row 5.5
    // lies between the horizontal lines at 0 and 10, so it is the vertical line alone that can be
    // dark here, and a line smeared over two columns would not give exactly one.
    for (double x = 18; x < 22; x += 1) darkColumns += isDark(t->colorAtPoint({x + 0.5, 5.5}));
    EXPECT_EQ(darkColumns, 1);
    EXPECT_TRUE(isWhite(t->colorAtPoint({25.5, 25.5})));

    // Pages of 100 by 100 on a canvas of 300 by 200 break at x 100, x 200 and y 100. Each break is
    // a separate segment with its own MoveTo, which makes the MoveTo count the number of breaks.
    draw::BezierPath breaks = pageBreakPathForCanvas({0, 0, 300, 200}, {100, 100});
    // Two vertical and one horizontal break, no outer edges.
    int moves = 0;
    for (const auto& e : breaks.elements()) moves += e.type == draw::PathElementType::MoveTo;
    EXPECT_EQ(moves, 3);
    // A page width of zero gives an empty path instead of an endless run of breaks.
    EXPECT_TRUE(pageBreakPathForCanvas({0, 0, 100, 100}, {0, 100}).isEmpty());
}

// A grid line one pixel of the target wide lies on one whole pixel, on a
// screen of any scale (the surface's own device scale, as a window's) and
// at any zoom: no neighbour half covered.
TEST(Drawing, GridHairlinesCoverOneWholePixelAtEveryScale) {
    struct Case {
        double scale, zoom;
    };
    const Case cases[] = {{1, 1}, {2, 1}, {1.5, 1}, {1, 1.5}, {2, 1.5}, {2, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", zoom " << c.zoom);
        const double d = c.scale * c.zoom;
        const int side = static_cast<int>(std::ceil(50 * d));
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
        cairo_surface_set_device_scale(surface, c.scale, c.scale);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        {
            draw::Context context(cr);
            context.scale(c.zoom, c.zoom);
            ZDGridSettings s;
            s.gridSpacing = 10;
            s.majorEvery = 0;
            s.gridColor = draw::Color::blackColor();
            s.pixelsPerPoint = d;
            s.lineWidth = std::min(1.0, 1 / d);
            DrawGridWithSettingsInRect(context, s, {0, 0, 50 / c.zoom, 50 / c.zoom});
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // The green of pixel (x, y): 0 black, 255 white.
        auto level = [&](int x, int y) { return data[y * stride + x * 4 + 1]; };
        // Across the line at 20 points, in a row (or column) between lines.
        const int at = static_cast<int>(std::floor(20 * d));
        const int between = static_cast<int>(std::floor(25 * d));
        int dark[2] = {0, 0}, partly[2] = {0, 0};
        for (int k = at - 3; k <= at + 3; ++k) {
            const int across[2] = {level(k, between), level(between, k)};
            for (int i = 0; i < 2; ++i) {
                dark[i] += across[i] < 8;
                partly[i] += across[i] >= 8 && across[i] < 248;
            }
        }
        EXPECT_EQ(dark[0], 1) << "the upright line";
        EXPECT_EQ(partly[0], 0) << "the upright line";
        EXPECT_EQ(dark[1], 1) << "the level line";
        EXPECT_EQ(partly[1], 0) << "the level line";
        cairo_surface_destroy(surface);
    }
}

TEST(Drawing, CornerRadiusRoundsRectanglesOnly) {
    auto t = canvas(2);
    ZDDrawingViewProperties props;
    props.pixelsPerPoint = 2;
    auto rect = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 40, 40});
    rect->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0)), nullptr);
    rect->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithDraws(false)->styleWithCornerRadius(10), nullptr);
    rect->drawWithViewSettings(t->context(), props);
    // The arc of the top-left corner is centred at (20, 20) with radius 10. The point (11, 11) is
    // about 12.7 away from that centre and so outside the arc, while (30, 11) lies under the
    // straight part of the top edge.
    EXPECT_TRUE(isWhite(t->colorAtPoint({11, 11}))) << "the corner is cut";
    EXPECT_TRUE(isRed(t->colorAtPoint({30, 11})));

    auto diamond = ShapedGraphic::graphicWithShapeName("Diamond", {60, 10, 40, 40});
    // The diamond gets the same radius as the rectangle, so an unchanged path shows that the shape
    // kind decides whether corners are rounded.
    diamond->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithCornerRadius(10), nullptr);
    draw::BezierPath p = diamond->pathOfType(1, 1, nullptr, 1, 10, false);
    EXPECT_TRUE(p.isGeometryEqual(diamond->solidPath(), 1e-9)) << "a diamond keeps its points";
}

// The text flow as files store it under the text position's "Flow": 0 lets
// the text run past the shape, 1 cuts it at the outline; a value out of
// range reads as the default, clipping. Written back, each keeps its number.
TEST(Drawing, StoredTextFlowReadsBackAndDrawsAsStored) {
    // A null stored value means that the key is removed before reading. The flow is the number
    // expected after reading, and overflows tells whether text may show beside the shape.
    struct Case {
        fnd::Value stored;
        int flow;
        bool overflows;
    };
    const Case cases[] = {
        {fnd::Value(0), 0, true},
        {fnd::Value(1), 1, false},
        {fnd::Value(9), 1, false},
        {fnd::Value(), 1, false},  // no "Flow" key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.isNull() ? std::string("absent") : std::to_string(c.stored.intValue()));
        auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {40, 40, 30, 20});
        box->setFillStyleDraws(false, nullptr);
        box->setStrokeStyleDraws(false, nullptr);
        box->setFontStyle(std::make_shared<FontStyleElement>(draw::Font::withFamily("Helvetica", 14), draw::Color::blackColor()), nullptr);
        // Without wrapping, the eight letters stay on one line that is much wider than the 30
        // point box, so the flow setting alone decides what happens to the rest.
        box->setAutoWrap(false, nullptr);
        box->setTextContents("MMMMMMMM", nullptr);
        fnd::Value plist = box->propertyListRepresentation(nullptr);
        fnd::Value style = plist["Style"];
        fnd::Value position = style["TextPosition"];
        position.set("Wrap", fnd::Value(false));
        if (c.stored.isNull()) position.remove("Flow");
        else position.set("Flow", c.stored);
        // The changed position goes back into the style and the style into the list, from the
        // inside out, so that the edit reaches what is read below.
        style.set("TextPosition", position);
        plist.set("Style", style);

        auto read = std::dynamic_pointer_cast<ShapedGraphic>(Graphic::graphicWithPropertyListRepresentation(plist, nullptr, false));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->textFlow(), c.flow);
        const fnd::Value back = read->propertyListRepresentation(nullptr)["Style"]["TextPosition"]["Flow"];
        // When the written list has no "Flow" key, the flow of a default TextPositionStyle is used
        // in its place, so a writer may omit the default value.
        EXPECT_EQ(back.intValue(TextPositionStyle().textFlow()), c.flow) << "written back with the same number";

        auto t = canvas(1);
        ZDDrawingViewProperties props;
        props.isScreen = false;
        read->drawWithViewSettings(t->context(), props);
        int inside = 0, outside = 0;
        // The scan covers the box's height over the full canvas width. The box spans x 40 to 70,
        // and the inside range adds a point on either side so that blended edge pixels do not
        // count as overflow.
        for (double y = 40; y < 60; y += 0.5)
            for (double x = 0; x < 120; x += 0.5) {
                const bool dark = isDark(t->colorAtPoint({x, y}));
                (x >= 39 && x <= 71 ? inside : outside) += dark;
            }
        EXPECT_GT(inside, 20) << "the text shows inside the shape";
        EXPECT_EQ(outside > 20, c.overflows) << "dark points beside the shape: " << outside;
        // What may be drawn (and so redrawn) reaches as far as the text does.
        const draw::Rect drawn = read->drawingBounds();
        // The box is 30 wide, so bounds wider than 40 mean that the overflowing text was included.
        // Clipped text must not widen them.
        EXPECT_EQ(drawn.width() > 40, c.overflows) << drawn.width();
    }
}

// A shape whose outline encloses nothing (two parallel strokes) still shows
// its text, as the file writers write it; a closed shape still clips it.
TEST(Drawing, TheTextOfAShapeOfStrokesOnlyShowsAndAClosedShapeStillClipsIt) {
    for (int flow : {TextPositionStyle::FlowClip, TextPositionStyle::FlowWrapToShape}) {
        SCOPED_TRACE(flow);
        for (const char* name : {"ParallelLines", "Rectangle"}) {
            SCOPED_TRACE(name);
            auto shape = ShapedGraphic::graphicWithShapeName(name, {20, 30, 80, 40});
            shape->setFillStyleDraws(false, nullptr);
            shape->setStrokeStyleDraws(false, nullptr);
            shape->setFontStyle(
                std::make_shared<FontStyleElement>(draw::Font::withFamily("Helvetica", 14), draw::Color::blackColor()),
                nullptr);
            shape->setTextPositionStyle(shape->textPositionStyle()->styleWithTextFlow(flow), nullptr);
            shape->setTextContents("MMM", nullptr);
            EXPECT_GT(darkPrintedPoints(*shape, {20, 30, 80, 40}), 50) << "the text shows between the strokes";
        }
        // A closed outline still cuts text that runs past it.
        auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {40, 40, 30, 20});
        box->setFillStyleDraws(false, nullptr);
        box->setStrokeStyleDraws(false, nullptr);
        box->setFontStyle(
            std::make_shared<FontStyleElement>(draw::Font::withFamily("Helvetica", 14), draw::Color::blackColor()), nullptr);
        box->setTextPositionStyle(box->textPositionStyle()->styleWithTextFlow(flow), nullptr);
        box->setAutoWrap(false, nullptr);
        box->setTextContents("MMMMMMMM", nullptr);
        EXPECT_EQ(darkPrintedPoints(*box, {0, 40, 37, 20}), 0);
    }
}

// Whether the outline encloses an area is kept with the outline: one shape
// drawn again and again after its outline changes between strokes only and a
// closed box clips its text as a fresh shape of that outline does.
TEST(Drawing, TheTextClipFollowsTheShapeAsItsOutlineChanges) {
    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {40, 40, 30, 20});
    shape->setFillStyleDraws(false, nullptr);
    shape->setStrokeStyleDraws(false, nullptr);
    shape->setFontStyle(std::make_shared<FontStyleElement>(draw::Font::withFamily("Helvetica", 14), draw::Color::blackColor()),
                        nullptr);
    shape->setTextPositionStyle(shape->textPositionStyle()->styleWithTextFlow(TextPositionStyle::FlowClip), nullptr);
    shape->setAutoWrap(false, nullptr);
    shape->setTextContents("MMMMMMMM", nullptr);
    struct Step {
        const char* shape;
        bool clips;
    };
    for (const Step& step : {Step{"Rectangle", true}, Step{"ParallelLines", false}, Step{"ParallelLines", false},
                             Step{"Rectangle", true}, Step{"Rectangle", true}, Step{"ParallelLines", false}}) {
        SCOPED_TRACE(step.shape);
        shape->setShape(Shape::shapeWithShapeName(step.shape), nullptr);
        for (int pass = 0; pass < 2; ++pass) {
            const int outside = darkPrintedPoints(*shape, {0, 40, 37, 20});
            EXPECT_EQ(outside == 0, step.clips) << "pass " << pass << ": dark points left of the shape: " << outside;
        }
    }
}

// A flip mirrors a shape's outline, never its text: the text of a flipped
// shape reads and lies exactly as in the same shape unflipped, turned with
// the shape's rotation; the editor's caret and clicks follow it.
namespace {

struct FlipCase {
    const char* name;
    bool horizontally, vertically;
    double rotation;
    const char* text;
};

// Tests compare a case's text with this string to recognise the cases that must wrap.
const char* const kWrapped = "Flip me and read these words across four wrapped lines";

// The pale yellow fill has a full red channel, so the dark pixel counts see only text. The box is
// centred at (60, 50), and its size leaves the turned case room on the 120 by 100 canvas.
std::shared_ptr<ShapedGraphic> textBox(const FlipCase& c) {
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 12, 80, 76});
    box->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 1, 0.6)), nullptr);
    box->setStrokeStyleDraws(false, nullptr);
    box->setFontStyle(std::make_shared<FontStyleElement>(draw::Font::withFamily("Helvetica", 12), draw::Color::blackColor()), nullptr);
    box->setTextContents(c.text, nullptr);
    if (c.rotation != 0) box->setRotation(c.rotation, nullptr);
    return box;
}

std::unique_ptr<draw::BitmapTarget> rendered(const Graphic& g) {
    auto t = canvas(2);
    ZDDrawingViewProperties props;
    props.pixelsPerPoint = 2;
    props.isScreen = false;
    g.drawWithViewSettings(t->context(), props);
    return t;
}

}  // namespace

class FlippedShapeText : public ::testing::TestWithParam<FlipCase> {};

TEST_P(FlippedShapeText, DrawsAndHitsAsTheUnflippedShape) {
    const FlipCase& c = GetParam();
    auto plain = textBox(c);
    auto flipped = textBox(c);
    flipped->setFlippedHorizontally(c.horizontally, nullptr);
    flipped->setFlippedVertically(c.vertically, nullptr);
    if (std::string(c.text) == kWrapped) { ASSERT_GE(plain->textArea()->layout().lines().size(), 4u) << "a case of several lines"; }

    auto a = rendered(*plain);
    auto b = rendered(*flipped);
    int text = 0, differing = 0;
    for (int y = 0; y < a->pixelHeight(); ++y)
        for (int x = 0; x < a->pixelWidth(); ++x) {
            const draw::Rgba8 p = a->pixelAt(x, y), q = b->pixelAt(x, y);
            text += p.r < 100 && p.g < 100 && p.b < 100;
            const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            differing += d > 24;
        }
    EXPECT_GT(text, 60) << "the unflipped shape shows its text";
    EXPECT_EQ(differing, 0) << "pixels that differ from the unflipped drawing";

    const TextArea& pt = *plain->textArea();
    const TextArea& ft = *flipped->textArea();
    const std::size_t length = pt.layout().attributedString().length();
    for (std::size_t i : {std::size_t{0}, length / 2, length}) {
        const draw::Rect p = pt.caretBounds(i), q = ft.caretBounds(i);
        EXPECT_NEAR(p.x(), q.x(), 1e-6) << "caret " << i;
        EXPECT_NEAR(p.y(), q.y(), 1e-6) << "caret " << i;
        EXPECT_NEAR(p.height(), q.height(), 1e-6) << "caret " << i;
    }
    // A click on the first word of the drawn text places the caret there.
    const draw::Rect firstCaret = pt.caretBounds(2);
    const draw::Point onText = firstCaret.center();
    EXPECT_EQ(ft.characterIndexForPoint(onText), pt.characterIndexForPoint(onText));
    EXPECT_EQ(flipped->textAreaAtPoint(onText) != nullptr, plain->textAreaAtPoint(onText) != nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Flips, FlippedShapeText,
    ::testing::Values(FlipCase{"Horizontal", true, false, 0, "Flip me"}, FlipCase{"Vertical", false, true, 0, "Flip me"},
                      FlipCase{"Both", true, true, 0, "Flip me"}, FlipCase{"HorizontalWrapped", true, false, 0, kWrapped},
                      FlipCase{"VerticalWrapped", false, true, 0, kWrapped},
                      FlipCase{"HorizontalRotated", true, false, 30, kWrapped}),
    [](const ::testing::TestParamInfo<FlipCase>& info) { return std::string(info.param.name); });

// Text that runs along the outline of a flipped shape reads as along the
// same shape unflipped, at the same place, and is hit there.
class FlippedShapeCurveText : public ::testing::TestWithParam<FlipCase> {};

TEST_P(FlippedShapeCurveText, DrawsAndHitsAsTheUnflippedShape) {
    const FlipCase& c = GetParam();
    auto make = [&] {
        auto box = textBox(c);
        box->setTextFlow(TextPositionStyle::FlowOnCurve, nullptr);
        // On the right edge, above its middle: away from every mirror line.
        box->setTextOnCurveLocation({100, 34}, nullptr);
        return box;
    };
    auto plain = make();
    auto flipped = make();
    flipped->setFlippedHorizontally(c.horizontally, nullptr);
    flipped->setFlippedVertically(c.vertically, nullptr);

    auto a = rendered(*plain);
    auto b = rendered(*flipped);
    int text = 0, differing = 0;
    for (int y = 0; y < a->pixelHeight(); ++y)
        for (int x = 0; x < a->pixelWidth(); ++x) {
            const draw::Rgba8 p = a->pixelAt(x, y), q = b->pixelAt(x, y);
            text += p.r < 100 && p.g < 100 && p.b < 100;
            const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            differing += d > 24;
        }
    EXPECT_GT(text, 40) << "the unflipped shape shows its text";
    EXPECT_EQ(differing, 0) << "pixels that differ from the unflipped drawing";

    // Where the text is drawn, both are hit; where the mirror would put it, neither.
    const draw::Point drawnAt = plain->transform().transformPoint(plain->textOnCurveLocation());
    EXPECT_TRUE(plain->isTextOnCurveHitAtPoint(drawnAt));
    EXPECT_TRUE(flipped->isTextOnCurveHitAtPoint(drawnAt));
    // Sending the unflipped location through the flipped shape's transform gives the place where
    // text would land if it followed the mirror. Both shapes must answer alike there.
    const draw::Point mirrored = flipped->transform().transformPoint(plain->textOnCurveLocation());
    EXPECT_EQ(flipped->isTextOnCurveHitAtPoint(mirrored), plain->isTextOnCurveHitAtPoint(mirrored));
    // A drag's point snaps onto the outline and places the text where it was dropped.
    const draw::Point snapped = flipped->constrainedLocationForPossibleTextOnCurveLocation(drawnAt);
    EXPECT_NEAR(snapped.x, drawnAt.x, 1e-6);
    EXPECT_NEAR(snapped.y, drawnAt.y, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Flips, FlippedShapeCurveText,
    ::testing::Values(FlipCase{"Horizontal", true, false, 0, "Flip me"}, FlipCase{"Vertical", false, true, 0, "Flip me"},
                      FlipCase{"Both", true, true, 0, "Flip me"}, FlipCase{"HorizontalRotated", true, false, 30, "Flip me"}),
    [](const ::testing::TestParamInfo<FlipCase>& info) { return std::string(info.param.name); });

// A stroke set never to draw thinner than one point draws a hairline width
// as one point, a shape's outline and a line alike, while its stored width
// stays; without the setting the same width leaves no visible line.
TEST(Drawing, StrokesSetNeverThinnerThanOnePointStayVisible) {
    const struct {
        double width;
        bool atLeastOnePoint;
        bool visible;
        double drawn;
    } cases[] = {
        {0.005, true, true, 1.0}, {0.0, true, true, 1.0}, {0.005, false, false, 0.005}, {3.0, true, true, 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << (c.atLeastOnePoint ? " at least one point" : ""));
        auto stroke = StrokeStyleElement::defaultStroke()->styleWithLineWidth(c.width)->styleWithNeverThinnerThanOnePoint(
            c.atLeastOnePoint);
        // The stored width stays as set, even 0, and only the drawn width is raised. A width of 3
        // is above the minimum and is drawn as it is.
        EXPECT_DOUBLE_EQ(stroke->lineWidth(), c.width);
        EXPECT_DOUBLE_EQ(stroke->drawnLineWidth(), c.drawn);
        auto t = canvas(1);
        ZDDrawingViewProperties props;
        props.pixelsPerPoint = 1;
        props.isScreen = false;
        // At one pixel per point, a line of width 1 centred on 10.5 fills exactly the pixel row
        // from 10 to 11. On a whole coordinate it would spread over two rows as grey and fail
        // isDark.
        auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {10.5, 10.5, 40, 30});
        box->setFillStyleDraws(false, nullptr);
        box->setStrokeStyle(stroke, nullptr);
        box->drawWithViewSettings(t->context(), props);
        auto line = std::make_shared<LineGraphic>();
        line->setPoints({{10.5, 70.5}, {100.5, 70.5}}, nullptr);
        line->setStrokeStyle(stroke, nullptr);
        line->drawWithViewSettings(t->context(), props);
        EXPECT_EQ(isDark(t->colorAtPoint({30.5, 10.5})), c.visible) << "the shape's top edge";
        EXPECT_EQ(isDark(t->colorAtPoint({50.5, 70.5})), c.visible) << "the line";
        EXPECT_TRUE(isWhite(t->colorAtPoint({30.5, 25.5})));
    }
}

// A hairline drawn one point wide draws its arrowheads at that width too:
// a click on any part of a drawn head hits the line.
TEST(Drawing, TheDrawnArrowheadsOfAHairlineAreHit) {
    for (double width : {0.005, 1.0}) {
        SCOPED_TRACE(testing::Message() << width << " pt");
        auto stroke =
            StrokeStyleElement::defaultStroke()->styleWithLineWidth(width)->styleWithNeverThinnerThanOnePoint(true);
        auto line = std::make_shared<LineGraphic>();
        line->setPoints({{20.5, 50.5}, {100.5, 50.5}}, nullptr);
        line->setStrokeStyle(stroke, nullptr);
        line->setHeadArrow(LineEnd::lineEndWithName("FilledArrow"), nullptr);
        line->setTailArrow(LineEnd::lineEndWithName("FilledArrow"), nullptr);
        line->setHeadScale(4, nullptr);
        line->setTailScale(4, nullptr);
        auto t = canvas(1);
        ZDDrawingViewProperties props;
        props.pixelsPerPoint = 1;
        props.isScreen = false;
        line->drawWithViewSettings(t->context(), props);
        // Every dark pixel away from the line's own hit band is a piece of a head.
        int headPixels = 0, missed = 0;
        for (double y = 0.5; y < 100; y += 1)
            for (double x = 0.5; x < 120; x += 1) {
                if (std::fabs(y - 50.5) < 2.5 || !isDark(t->colorAtPoint({x, y}))) continue;
                ++headPixels;
                if (!line->isHitByPoint({x, y}, 0, false)) ++missed;
            }
        EXPECT_GT(headPixels, 20) << "the heads are drawn";
        EXPECT_EQ(0, missed) << "of " << headPixels << " pixels of the drawn heads";
    }
}

// A line's drawing bounds hold every pixel it draws, its heads included,
// for each kind of line (an elbowed line's heads aim along its route, not
// from point to point) and each set of heads; and its bounds reach its ink
// on every side.
TEST(Drawing, ALinesDrawingBoundsHoldWhatItDraws) {
    struct Kind {
        const char* name;
        int type;
        std::vector<draw::Point> points;
    };
    const Kind kinds[] = {
        {"straight", StrokeStyleElement::StraightLine, {{30.5, 40.5}, {190.5, 150.5}}},
        {"curved", StrokeStyleElement::CurvedLine, {{30.5, 40.5}, {110.5, 170.5}, {190.5, 60.5}}},
        {"elbowed", StrokeStyleElement::OrthogonalLine, {{30.5, 40.5}, {190.5, 150.5}}},
        {"elbowed, three points", StrokeStyleElement::OrthogonalLine, {{30.5, 40.5}, {120.5, 170.5}, {200.5, 30.5}}},
        {"Bezier", StrokeStyleElement::BezierLine, {{30.5, 40.5}, {190.5, 150.5}}},
    };
    struct Heads {
        const char* name;
        bool head, tail;
    };
    const Heads heads[] = {{"no heads", false, false}, {"a head", true, false}, {"a tail", false, true}, {"both", true, true}};
    for (const Kind& k : kinds)
        for (const Heads& h : heads) {
            SCOPED_TRACE(testing::Message() << k.name << ", " << h.name);
            auto line = std::make_shared<LineGraphic>();
            line->setPoints(k.points, nullptr);
            line->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(3)->styleWithLineType(k.type), nullptr);
            if (h.head) line->setHeadArrow(LineEnd::lineEndWithName("FilledArrow"), nullptr);
            if (h.tail) line->setTailArrow(LineEnd::lineEndWithName("Arrow"), nullptr);
            line->setHeadScale(3, nullptr);
            line->setTailScale(3, nullptr);
            draw::BitmapOptions o;
            o.flipped = true;
            o.background = draw::Color::whiteColor();
            auto made = draw::BitmapTarget::create({240, 220}, o);
            ASSERT_TRUE(made.ok());
            auto& t = **made;
            ZDDrawingViewProperties props;
            props.pixelsPerPoint = 1;
            props.isScreen = false;
            line->drawWithViewSettings(t.context(), props);
            const draw::Rect bounds = line->drawingBounds();
            double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
            int outside = 0;
            for (int y = 0; y < 220; ++y)
                for (int x = 0; x < 240; ++x) {
                    if (isWhite(t.pixelAt(x, y))) continue;
                    x0 = std::min(x0, double(x)), y0 = std::min(y0, double(y));
                    x1 = std::max(x1, x + 1.0), y1 = std::max(y1, y + 1.0);
                    // A pixel the edge of the ink only touches is half outside.
                    if (!draw::intersectsRect(bounds, {x + 0.25, y + 0.25, 0.5, 0.5})) ++outside;
                }
            EXPECT_EQ(outside, 0) << "pixels drawn beyond the bounds";
            // Within the stroke's margin of the ink on every side (a head's
            // tip ends at the line's end point, its stroke margin beyond it).
            EXPECT_LE(x0 - bounds.minX(), 6);
            EXPECT_LE(y0 - bounds.minY(), 6);
            EXPECT_LE(bounds.maxX() - x1, 6);
            EXPECT_LE(bounds.maxY() - y1, 6);
        }
}

namespace {

// The sharp corners' tests draw on a white square of 640 points, as for print.
constexpr int kCornersSize = 640;
constexpr draw::Point kCornersCentre{kCornersSize / 2.0, kCornersSize / 2.0};

ZDDrawingViewProperties printProperties() {
    ZDDrawingViewProperties props;
    props.pixelsPerPoint = 1;
    props.isScreen = false;
    return props;
}

// A line bent at the centre, its arms 160 points long at half the angle
// (radians) either side of up, all turned by `turn`.
std::shared_ptr<LineGraphic> bentLine(double half, double turn, std::shared_ptr<const StrokeStyleElement> stroke) {
    const draw::Point c = kCornersCentre;
    auto arm = [&](double a) { return draw::Point{c.x + 160 * std::sin(a + turn), c.y - 160 * std::cos(a + turn)}; };
    auto line = LineGraphic::lineWithPoints({arm(-half), c, arm(half)});
    line->setStrokeStyle(std::move(stroke), nullptr);
    return line;
}

// An unfilled diamond 240 points high about the centre, its top and bottom
// corners meeting at twice `half`, turned by `degrees`.
std::shared_ptr<ShapedGraphic> sharpDiamond(double half, double degrees, std::shared_ptr<const StrokeStyleElement> stroke) {
    const double h = 240, w = h * std::tan(half);
    const draw::Point c = kCornersCentre;
    auto shape = ShapedGraphic::graphicWithShapeName("Diamond", {c.x - w / 2, c.y - h / 2, w, h});
    shape->setFillStyle(FillStyleElement::fillWithColor(draw::Color::whiteColor())->styleWithDraws(false), nullptr);
    shape->setStrokeStyle(std::move(stroke), nullptr);
    if (degrees != 0) shape->setRotation(degrees, nullptr);
    return shape;
}

}  // namespace

TEST(Drawing, SharpCornersPaintOnlyWithinTheDrawingBounds) {
    // Diamonds whose top and bottom tips meet at the angle, turned and not,
    // alone and in a group, and lines bent at the angle, stroked with each
    // join: every pixel the graphic paints lies inside its drawing bounds.
    // A mitre reaches 1 / sin(angle / 2) half widths from its corner, up to
    // the miter limit (10 widths, beyond which it is bevelled).
    const double angles[] = {10, 12, 15, 20, 30, 45, 60, 90};
    const double widths[] = {1, 4, 12, 24};
    const draw::LineJoinStyle joins[] = {draw::LineJoinStyle::Miter, draw::LineJoinStyle::Round, draw::LineJoinStyle::Bevel};
    const int size = kCornersSize;
    const draw::Point c{size / 2.0, size / 2.0};
    auto made = canvas(1, {double(size), double(size)});
    ASSERT_TRUE(made);
    auto& t = *made;
    const ZDDrawingViewProperties props = printProperties();
    // A turned star: twelve spikes whose tips meet at the angle, every side
    // in eight pieces (many corners, most of them straight on and far inside
    // the bounds).
    enum Kind { Shape, TurnedShape, GroupedShape, Line, TurnedLine, TurnedStar };
    for (const Kind kind : {Shape, TurnedShape, GroupedShape, Line, TurnedLine, TurnedStar})
        for (const double angle : angles)
            for (const double width : widths)
                for (const draw::LineJoinStyle join : joins) {
                    SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << angle << " degrees, width " << width
                                                    << ", join " << static_cast<int>(join));
                    const auto stroke = StrokeStyleElement::defaultStroke()->styleWithLineWidth(width)->styleWithLineJoin(join);
                    const double half = angle / 2 * std::numbers::pi / 180;
                    std::shared_ptr<Graphic> g;
                    if (kind == Line || kind == TurnedLine) {
                        g = bentLine(half, kind == TurnedLine ? 0.6 : 0, stroke);
                    } else if (kind == TurnedStar) {
                        draw::BezierPath star = testsupport::starOutline(12, angle, 170, 8);
                        star.transform(draw::AffineTransform::translation(c.x, c.y));
                        auto shape = std::make_shared<ShapedGraphic>();
                        shape->setShape(BezierShape::shapeWithPath(star, star.bounds()), star.bounds(), nullptr);
                        shape->setFillStyle(FillStyleElement::fillWithColor(draw::Color::whiteColor())->styleWithDraws(false), nullptr);
                        shape->setStrokeStyle(stroke, nullptr);
                        shape->setRotation(35, nullptr);
                        g = shape;
                    } else {
                        auto shape = sharpDiamond(half, kind != Shape ? 35 : 0, stroke);
                        g = shape;
                        if (kind == GroupedShape) g = Group::groupWithGraphics({std::shared_ptr<Graphic>(shape)});
                    }
                    t.context().fillRect({0, 0, double(size), double(size)}, draw::Color::whiteColor());
                    g->drawWithViewSettings(t.context(), props);
                    const draw::Rect bounds = g->drawingBounds();
                    int outside = 0, painted = 0;
                    for (int y = 0; y < size; ++y)
                        for (int x = 0; x < size; ++x) {
                            if (isWhite(t.pixelAt(x, y))) continue;
                            ++painted;
                            // A pixel the edge of the ink only touches is half outside.
                            if (!draw::intersectsRect(bounds, {x + 0.25, y + 0.25, 0.5, 0.5})) ++outside;
                        }
                    ASSERT_GT(painted, 0);
                    EXPECT_EQ(outside, 0) << "pixels painted beyond the drawing bounds";
                }
}

namespace {

using testsupport::starOutline;

draw::BezierPath polygonOutline(std::initializer_list<draw::Point> points) {
    draw::BezierPath p;
    for (const draw::Point& q : points) p.isEmpty() ? p.moveTo(q) : p.lineTo(q);
    p.closePath();
    return p;
}

}  // namespace

TEST(Drawing, SharpCornersSnappedToDevicePixelsPaintOnlyWithinTheDrawingBounds) {
    // Outlines of straight pieces, unturned or turned by right angles, are
    // put on the target's pixels as they are drawn: each point moves by up
    // to half a device pixel, so next to a sharp corner with short sides
    // the corner's angle changes by degrees and its mitre with it (a corner
    // just past the miter limit may even mitre). Stars and thin polygons
    // with short sides, drawn as the canvas draws them (a zoom, a device
    // scale, on the screen, the outline snapped) at places a part of a
    // point apart: every pixel painted lies within the drawing bounds, as
    // kept through a move and as measured afresh. Bent lines (never
    // snapped) alike.
    struct Outline {
        const char* name;
        draw::BezierPath path;
        double rotation;
        bool flipped;
    };
    const Outline outlines[] = {
        {"star 20 degrees", starOutline(12, 20, 60, 8), 0, false},
        {"star 12 degrees", starOutline(12, 12, 60, 8), 0, false},
        {"star 11 degrees (past the limit)", starOutline(12, 11, 60, 8), 0, false},
        {"star 20 degrees, turned 270 and flipped", starOutline(12, 20, 60, 8), 270, true},
        {"thin diamond", polygonOutline({{3, 0}, {6, 17}, {3, 34}, {0, 17}}), 0, false},
        {"thin triangle (past the limit)", polygonOutline({{2.5, 0}, {5, 28}, {0, 28}}), 0, false},
        {"pennant", polygonOutline({{0, 0}, {16, 0}, {4, 3}, {0, 3}}), 0, false},
        {"pennant turned 90", polygonOutline({{0, 0}, {16, 0}, {4, 3}, {0, 3}}), 90, false},
        {"bent line", {}, 0, false},
    };
    const double zooms[] = {1, 1.5, 2, 0.37};
    const double scales[] = {1, 1.5, 2};
    const double widths[] = {4, 12, 24};
    const int positions[] = {StrokeStyleElement::StrokeCentered, StrokeStyleElement::StrokeInside,
                             StrokeStyleElement::StrokeOutside};
    const draw::Point places[] = {{0, 0}, {0.37, 0.21}, {0.71, 0.55}};
    const draw::Point base{200, 150};
    int cases = 0, failing = 0;
    for (const Outline& outline : outlines) {
        const bool line = outline.path.isEmpty();
        for (const double width : widths)
            for (const int position : positions) {
                if (line && position != StrokeStyleElement::StrokeCentered) continue;
                const auto stroke = StrokeStyleElement::defaultStroke()
                                        ->styleWithLineWidth(width)
                                        ->styleWithLineJoin(draw::LineJoinStyle::Miter)
                                        ->styleWithOutlinePosition(position);
                auto make = [&](draw::Point at) -> std::shared_ptr<Graphic> {
                    if (line) {
                        // Arms 20 points long meeting at 15 degrees.
                        const double half = 7.5 * std::numbers::pi / 180;
                        auto l = LineGraphic::lineWithPoints({{at.x - 20 * std::sin(half), at.y - 20 * std::cos(half)},
                                                              at,
                                                              {at.x + 20 * std::sin(half), at.y - 20 * std::cos(half)}});
                        l->setStrokeStyle(stroke, nullptr);
                        return l;
                    }
                    draw::BezierPath p = outline.path;
                    p.transform(draw::AffineTransform::translation(at.x, at.y));
                    auto shape = std::make_shared<ShapedGraphic>();
                    shape->setShape(BezierShape::shapeWithPath(p, p.bounds()), p.bounds(), nullptr);
                    shape->setFillStyle(FillStyleElement::fillWithColor(draw::Color::whiteColor())->styleWithDraws(false), nullptr);
                    shape->setStrokeStyle(stroke, nullptr);
                    if (outline.rotation != 0) shape->setRotation(outline.rotation, nullptr);
                    if (outline.flipped) shape->setFlippedHorizontally(true, nullptr);
                    return shape;
                };
                // Kept: measured in an owner, then moved by the part of a point.
                TestOwner owner;
                auto kept = make(base);
                owner.add(kept);
                (void)kept->drawingBounds();
                draw::Point at = base;
                for (const draw::Point& place : places) {
                    kept->moveBy(base.x + place.x - at.x, base.y + place.y - at.y, nullptr);
                    at = {base.x + place.x, base.y + place.y};
                    const draw::Rect keptBounds = kept->drawingBounds();
                    const draw::Rect freshBounds = make(at)->drawingBounds();
                    for (const double zoom : zooms)
                        for (const double scale : scales) {
                            SCOPED_TRACE(testing::Message() << outline.name << ", width " << width << ", position "
                                                            << position << ", at +" << place.x << " +" << place.y
                                                            << ", zoom " << zoom << ", device scale " << scale);
                            ++cases;
                            // The bitmap holds every mitre the stroke could paint
                            // (up to five widths out), the view on whole points.
                            const double reach = 5 * width * (position == StrokeStyleElement::StrokeOutside ? 2 : 1) + 4;
                            const draw::Rect area = draw::insetRect(freshBounds, -reach, -reach);
                            const draw::Point origin{std::floor(area.minX()), std::floor(area.minY())};
                            const double perPoint = zoom * scale;
                            draw::BitmapOptions o;
                            o.scale = scale;
                            o.flipped = true;
                            o.background = draw::Color::whiteColor();
                            auto made = draw::BitmapTarget::createWithPixels(int(std::ceil(area.width() * perPoint)) + 2,
                                                                             int(std::ceil(area.height() * perPoint)) + 2, o);
                            ASSERT_TRUE(made.ok());
                            auto& t = **made;
                            t.context().scale(zoom, zoom);
                            t.context().translate(-origin.x, -origin.y);
                            ZDDrawingViewProperties props;
                            props.pixelsPerPoint = perPoint;
                            props.backingScale = scale;
                            props.isScreen = true;
                            props.defuzz = true;
                            kept->drawWithViewSettings(t.context(), props);
                            const draw::BitmapView pixels = t.pixels();
                            auto outsideOf = [&](const draw::Rect& b) {
                                // The bounds in the bitmap's pixels; a pixel the
                                // ink only touches at its edge is half outside.
                                const draw::Rect d{(b.minX() - origin.x) * perPoint, (b.minY() - origin.y) * perPoint,
                                                   b.width() * perPoint, b.height() * perPoint};
                                int outside = 0;
                                for (int y = 0; y < pixels.height; ++y)
                                    for (int x = 0; x < pixels.width; ++x) {
                                        const std::uint32_t v = pixels.premultipliedAt(x, y);
                                        if (((v >> 16) & 255) > 245 && ((v >> 8) & 255) > 245 && (v & 255) > 245) continue;
                                        if (!draw::intersectsRect(d, {x + 0.25, y + 0.25, 0.5, 0.5})) ++outside;
                                    }
                                return outside;
                            };
                            const int keptOutside = outsideOf(keptBounds), freshOutside = outsideOf(freshBounds);
                            EXPECT_EQ(keptOutside, 0) << "pixels painted beyond the kept drawing bounds";
                            EXPECT_EQ(freshOutside, 0) << "pixels painted beyond the drawing bounds measured afresh";
                            failing += keptOutside > 0 || freshOutside > 0;
                        }
                }
            }
    }
    EXPECT_EQ(failing, 0) << "of " << cases << " cases";
}

TEST(Drawing, AnOutsideStrokePaintsWhatACentreStrokeOfTheOutlineOffsetOutwardPaints) {
    // An outside stroke is drawn twice as wide on the outline and clipped
    // to its outside; it should paint what a centre stroke of its width
    // paints on the outline offset outward by half the width (mitred, its
    // corners as sharp as the outline's): up to the same tips at sharp
    // corners, not cut short by the clip. Convex polygons with corners of
    // 15 to 90 degrees, within the miter limit.
    const double angles[] = {15, 20, 30, 45, 90};
    const double widths[] = {4, 12, 24};
    const int size = kCornersSize;
    auto made = canvas(1, {double(size), double(size)});
    ASSERT_TRUE(made);
    auto& t = *made;
    // Not snapped to the pixels: the two outlines are snapped apart.
    ZDDrawingViewProperties props = printProperties();
    props.defuzz = false;
    for (const double angle : angles)
        for (const double width : widths)
            for (const bool triangle : {false, true}) {
                SCOPED_TRACE(testing::Message() << angle << " degrees, width " << width << (triangle ? ", triangle" : ", diamond"));
                // A diamond 120 points high with that angle at its top and
                // bottom; or an isosceles triangle with it at its apex.
                const double half = angle / 2 * std::numbers::pi / 180, h = 120, c = size / 2.0;
                std::vector<draw::Point> corners;
                if (triangle) {
                    const double w = h * std::tan(half);
                    corners = {{c, c - h / 2}, {c + w, c + h / 2}, {c - w, c + h / 2}};
                } else {
                    const double w = h / 2 * std::tan(half);
                    corners = {{c, c - h / 2}, {c + w, c}, {c, c + h / 2}, {c - w, c}};
                }
                draw::BezierPath outline;
                for (const draw::Point& p : corners) outline.isEmpty() ? outline.moveTo(p) : outline.lineTo(p);
                outline.closePath();
                // Each side moved out by half the width, and the corners
                // where the moved sides meet.
                const std::size_t n = corners.size();
                auto side = [&](std::size_t i) {
                    const draw::Point a = corners[i], b = corners[(i + 1) % n];
                    const double len = draw::distance(a, b);
                    draw::Point out{(b.y - a.y) / len * width / 2, -(b.x - a.x) / len * width / 2};
                    if (out.x * ((a.x + b.x) / 2 - c) + out.y * ((a.y + b.y) / 2 - c) < 0) out = out * -1;
                    return std::pair<draw::Point, draw::Point>{a + out, b + out};
                };
                draw::BezierPath offset;
                for (std::size_t i = 0; i < n; ++i) {
                    const auto [a1, b1] = side((i + n - 1) % n);
                    const auto [a2, b2] = side(i);
                    const draw::Point d1 = b1 - a1, d2 = b2 - a2;
                    const double u = ((a2.x - a1.x) * d2.y - (a2.y - a1.y) * d2.x) / (d1.x * d2.y - d1.y * d2.x);
                    const draw::Point p = a1 + d1 * u;
                    offset.isEmpty() ? offset.moveTo(p) : offset.lineTo(p);
                }
                offset.closePath();
                const auto stroke = StrokeStyleElement::defaultStroke()
                                        ->styleWithLineWidth(width)
                                        ->styleWithLineJoin(draw::LineJoinStyle::Miter)
                                        ->styleWithColor(draw::Color::blackColor());
                auto shape = std::make_shared<ShapedGraphic>();
                shape->setShape(BezierShape::shapeWithPath(outline, outline.bounds()), outline.bounds(), nullptr);
                shape->setFillStyle(FillStyleElement::fillWithColor(draw::Color::whiteColor())->styleWithDraws(false), nullptr);
                shape->setStrokeStyle(stroke->styleWithOutlinePosition(StrokeStyleElement::StrokeOutside), nullptr);
                t.context().fillRect({0, 0, double(size), double(size)}, draw::Color::whiteColor());
                shape->drawWithViewSettings(t.context(), props);
                std::vector<std::uint8_t> outside(std::size_t(size) * size);
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x) outside[std::size_t(y) * size + x] = t.pixelAt(x, y).r;
                auto centred = std::make_shared<ShapedGraphic>();
                centred->setShape(BezierShape::shapeWithPath(offset, offset.bounds()), offset.bounds(), nullptr);
                centred->setFillStyle(FillStyleElement::fillWithColor(draw::Color::whiteColor())->styleWithDraws(false), nullptr);
                centred->setStrokeStyle(stroke, nullptr);
                t.context().fillRect({0, 0, double(size), double(size)}, draw::Color::whiteColor());
                centred->drawWithViewSettings(t.context(), props);
                int apart = 0;
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x)
                        apart += std::abs(int(outside[std::size_t(y) * size + x]) - int(t.pixelAt(x, y).r)) > 64;
                // The two meet the outline on different rasterisations (a
                // clip's edge, a stroke's): a few pixels along it.
                EXPECT_LE(apart, 8) << "pixels painted apart";
            }
}

TEST(Drawing, APaintedMitreTipIsHitAsTheStrokeIs) {
    // Thin diamonds and bent lines with thick mitred strokes: a point just
    // inside the painted tip of a sharp corner hits the graphic as a point
    // on its stroke does (exactly and with the view's padding), just beyond
    // it nothing is hit. The tips lie 1 / sin(angle / 2) half widths out,
    // most of them beyond the stroke's margin of 1.5 widths.
    const double angles[] = {15, 20, 30, 45};
    const double widths[] = {12, 24};
    const int size = kCornersSize;
    auto made = canvas(1, {double(size), double(size)});
    ASSERT_TRUE(made);
    auto& t = *made;
    const ZDDrawingViewProperties props = printProperties();
    enum Kind { Shape, TurnedShape, GroupedShape, OutsideStroke, Line, TurnedLine };
    for (const Kind kind : {Shape, TurnedShape, GroupedShape, OutsideStroke, Line, TurnedLine})
        for (const double angle : angles)
            for (const double width : widths) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << angle << " degrees, width " << width);
                auto stroke = StrokeStyleElement::defaultStroke()->styleWithLineWidth(width)->styleWithLineJoin(
                    draw::LineJoinStyle::Miter);
                if (kind == OutsideStroke) stroke = stroke->styleWithOutlinePosition(StrokeStyleElement::StrokeOutside);
                const double half = angle / 2 * std::numbers::pi / 180;
                // The stroke's half width where it is painted (twice the
                // width on the outline for an outside stroke).
                const double reach = (kind == OutsideStroke ? width : width / 2) / std::sin(half);
                std::shared_ptr<Graphic> g;
                Graphic* hit = nullptr;
                draw::Point tip, out;  // the tip, and the way out of it
                if (kind == Line || kind == TurnedLine) {
                    // The arms go up from the bend; its tip lies below.
                    const double turn = kind == TurnedLine ? 0.6 : 0;
                    auto line = bentLine(half, turn, stroke);
                    out = {-std::sin(turn), std::cos(turn)};
                    tip = kCornersCentre + out * reach;
                    g = line;
                    hit = line.get();
                } else {
                    auto shape = sharpDiamond(half, kind == TurnedShape ? 35 : 0, stroke);
                    // The top corner's tip, turned with the shape.
                    const draw::AffineTransform turned = shape->transform();
                    const double top = shape->bounds().minY();
                    tip = turned.transformPoint({kCornersCentre.x, top - reach});
                    out = turned.transformPoint({kCornersCentre.x, top - reach - 1}) - tip;
                    g = shape;
                    hit = shape.get();
                    if (kind == GroupedShape) g = Group::groupWithGraphics({std::shared_ptr<Graphic>(shape)});
                }
                t.context().fillRect({0, 0, double(size), double(size)}, draw::Color::whiteColor());
                g->drawWithViewSettings(t.context(), props);
                auto painted = [&](draw::Point p) { return !isWhite(t.pixelAt(int(p.x), int(p.y))); };
                const draw::Point inside = tip - out * 3, beyond = tip + out * 2;
                ASSERT_TRUE(painted(inside)) << "the test's tip is where the stroke paints it";
                ASSERT_FALSE(painted(beyond));
                EXPECT_EQ(g->hitGraphic(inside, 0, true), hit) << "just inside the tip";
                EXPECT_EQ(g->hitGraphic(beyond, 0, true), nullptr) << "just beyond the tip";
                EXPECT_EQ(g->hitGraphic(tip + out * 4, 5, true), hit) << "within the padding";
                EXPECT_EQ(g->hitGraphic(tip + out * 6, 5, true), nullptr) << "beyond the padding";
                if (kind != Line && kind != TurnedLine) {
                    EXPECT_EQ(hit->highlightStyleForPoint(inside), Graphic::HighlightStroke) << "answers as its stroke";
                }
            }
}
