// The magnet marker, the table edge handle and tool pictures drawn from a
// graphic.

#include <gtest/gtest.h>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/TableGroup.h"
#include "canvas/GraphicViewKnobImages.h"
#include "draw/Targets.h"

using namespace canvasinteraction;

namespace {

// Pixel (x, y) of an image, counted from its top-left pixel.
draw::Rgba8 px(const draw::Image::Ptr& image, int x, int y) {
    // Flipped puts row 0 at the top. The target has exactly the image's size in pixels, so the
    // image is drawn one to one and no scaling blurs the pixel that is read.
    draw::BitmapOptions options;
    options.flipped = true;
    auto t = draw::BitmapTarget::createWithPixels(image->pixelWidth(), image->pixelHeight(), options);
    // Without a target a default pixel is returned, and the caller's colour checks decide the
    // outcome.
    if (!t.ok()) return {};
    (*t)->context().drawImage(*image, {0, 0, double(image->pixelWidth()), double(image->pixelHeight())});
    return (*t)->pixelAt(x, y);
}

}  // namespace

// At two pixels a point the image is 14 pixels wide, which puts pixel (7, 7) in the middle and (7,
// 2) one point below the top.
TEST(KnobImages, TheSmallMagnetIsOneSevenPointOvalWithAClearCorner) {
    auto a = smallMagnetImage();
    ASSERT_TRUE(a);
    // The same pointer comes back: the image is made once and kept.
    EXPECT_EQ(a, smallMagnetImage());
    EXPECT_EQ(a->size(), (draw::Size{7, 7}));
    EXPECT_EQ(px(a, 0, 0).a, 0);       // outside the oval
    const draw::Rgba8 middle = px(a, 7, 7);
    EXPECT_EQ(middle.r, 255);                 // white inside
    // Three quarters of 255 is about 191. Red still reads 255 there, so the colour is not
    // multiplied by the alpha.
    EXPECT_NEAR(middle.a, 191, 2);           // at three quarters
    const draw::Rgba8 rim = px(a, 7, 2);  // the top of the ring
    // High red and blue with low green: the ring is magenta.
    EXPECT_GT(rim.r, 200);
    EXPECT_LT(rim.g, 120);
    EXPECT_GT(rim.b, 200);
}

TEST(KnobImages, ATablesEdgeHandlesTakeThePreferredSizeWhereTheirKnobsDoNotCrowd) {
    struct Case {
        const char* name;
        double knobSize;  // the preference's knob: 5, 7 or 9 points
        draw::Size table;
        double zoom;
        int size;
        bool drawn = true;
    };
    const Case cases[] = {
        {"large knobs on a roomy table", 9, {90, 40}, 1, 2},
        {"medium knobs", 7, {90, 40}, 1, 1},
        {"small knobs", 5, {90, 40}, 1, 0},
        {"large knobs crowd on a small table", 9, {30, 20}, 1, 1},
        {"and fit again zoomed in", 9, {30, 20}, 4, 2},
        {"nothing fits", 9, {6, 6}, 1, 0, false},
    };
    for (const Case& k : cases) {
        std::vector<std::shared_ptr<Graphic>> cells;
        for (int i = 0; i < 2; ++i) cells.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10}));
        auto table = TableGroup::tableWithGraphics(cells, {20, 20, k.table.width, k.table.height}, 1, {k.table.height},
                                                   2, {k.table.width / 2, k.table.width / 2});
        ASSERT_NE(table, nullptr) << k.name;
        const draw::Rect b = table->geometricBounds();
        EXPECT_EQ(tableEdgeHandleSize(*table, 1 / k.zoom, static_cast<int>((k.knobSize - 5) / 2)), k.size) << k.name;
        if (!k.drawn) continue;
        // Drawn, the right edge's handle is as wide as the picture of that size.
        const int w = static_cast<int>(std::ceil((b.maxX() + 20) * k.zoom)), h = static_cast<int>(std::ceil((b.maxY() + 20) * k.zoom));
        draw::BitmapOptions options;
        options.flipped = true;
        auto t = draw::BitmapTarget::createWithPixels(w, h, options);
        ASSERT_TRUE(t.ok());
        draw::Context& cx = (*t)->context();
        cx.scale(k.zoom, k.zoom);
        ZDDrawingViewProperties properties;
        properties.pixelsPerPoint = k.zoom;
        properties.knobSize = k.knobSize;
        drawTableEdgeHandles(cx, *table, properties, nullptr);
        const int row = static_cast<int>(std::lround(b.midY() * k.zoom));
        int covered = 0;
        for (int x = static_cast<int>((b.maxX() - 7) * k.zoom); x < w; ++x)
            if ((*t)->pixelAt(x, row).a > 127) ++covered;
        // Its odd width centred on the knob covers half a pixel more on each side.
        EXPECT_EQ(covered, handleImageSide(k.size) + 1) << k.name;
    }
}

// Sizes 0 to 3 each keep one image for the plain state and another for the pressed one.
TEST(KnobImages, TableHandlesShowAGridAndAreKeptForTheFourSizes) {
    for (int size = 0; size <= 3; ++size) {
        EXPECT_EQ(tableHandleImage(size, false), tableHandleImage(size, false)) << size;
        EXPECT_NE(tableHandleImage(size, false), tableHandleImage(size, true)) << size;
    }
    auto odd = tableHandleImage(5, false);
    ASSERT_TRUE(odd);
    // The first image is still held here, so the second cannot turn up at the same address by
    // chance.
    EXPECT_NE(odd, tableHandleImage(5, false));  // made each time
    EXPECT_EQ(odd->size().width, handleImageSide(5));
    auto plain = tableHandleImage(1, false), pressed = tableHandleImage(1, true);
    // Pixel (x, y) at 2 pixels a point: a grid line at x = 2 points, a gap at 3.
    const draw::Rgba8 line = px(plain, 4, 7), gap = px(plain, 7, 7);
    EXPECT_LT(line.r, 40);
    EXPECT_EQ(line.a, 255);
    EXPECT_EQ(gap.r, 255);
    EXPECT_NEAR(gap.a, 191, 2);
    // The same grid-line pixel as above: pressing turns the dark line cyan.
    const draw::Rgba8 cyan = px(pressed, 4, 7);
    EXPECT_LT(cyan.r, 40);
    EXPECT_GT(cyan.g, 200);
    EXPECT_GT(cyan.b, 200);
}

TEST(KnobImages, ToolPicturesFitTheGraphicWithItsMargins) {
    struct Case {
        const char* shape;
        bool bezier, shadow;
        double scale;
    };
    // The smaller of the two ratios wins. For the first case they are 32 / 42, about 0.76, across
    // and 32 / 22, about 1.45, down. The Bézier shape needs 40 + 2 + 4 = 46 across.
    const Case cases[] = {
        {"Rectangle", false, false, 32.0 / 42},  // 40 x 20 + 2: the width decides
        {"Star", true, false, 32.0 / 46},        // + 4 for a Bézier shape
        {"Rectangle", false, true, 32.0 / 42},   // the shadow adds height only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        auto g = ShapedGraphic::graphicWithShapeName(c.shape, {100, 50, 40, 20});
        if (c.bezier) g->convertToBezierShapeWithUndoManager(nullptr);
        if (c.shadow) g->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
        const draw::AffineTransform t = toolbarImageTransform(*g, {32, 32});
        EXPECT_NEAR(t.a, c.scale, 1e-9);
        EXPECT_NEAR(t.d, c.scale, 1e-9);
        // The graphic's corner lands a point in from the top.
        EXPECT_NEAR(t.transformPoint({100, 50}).y, c.scale, 1e-9);
    }
}

// The 32-point picture has 64 pixels a side, so pixel (32, 32) is its centre and must show the red
// fill.
TEST(KnobImages, AToolPictureDrawsTheGraphicAtTwicePixels) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 300, 40, 40});
    g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0, 1)), nullptr);
    auto image = toolbarImage(*g, {32, 32}, false, std::nullopt);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (draw::Size{32, 32}));
    EXPECT_EQ(image->pixelWidth(), 64);
    const draw::Rgba8 inside = px(image, 32, 32);
    EXPECT_GT(inside.r, 200);
    EXPECT_LT(inside.g, 60);
    // On a card the corner stays clear (the rounded clip) and the margin white.
    auto card = toolbarImage(*g, {48, 48}, true, std::nullopt);
    ASSERT_TRUE(card);
    EXPECT_EQ(px(card, 0, 0).a, 0);
    // On the 96-pixel card this is 5 points in from the left edge at half height, clear of both
    // the rounded corners and the graphic.
    const draw::Rgba8 margin = px(card, 10, 48);
    EXPECT_EQ(margin.r, 255);
    EXPECT_EQ(margin.g, 255);
    // A size without width yields no image at all.
    EXPECT_FALSE(toolbarImage(*g, {0, 32}, false, std::nullopt));
}

TEST(KnobImages, MagnetsAreDrawnAtTheirPlacesAtScreenSize) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 40, 40});
    g->setMagnetPositions({{0.5, 0}}, nullptr);  // the middle of the right edge: (50, 30)
    draw::BitmapOptions options;
    options.flipped = true;
    options.scale = 2;
    auto target = draw::BitmapTarget::create({100, 100}, options);
    ASSERT_TRUE(target.ok());
    ZDDrawingViewProperties properties;
    properties.pixelsPerPoint = 2;  // 100 % on a double-density screen
    properties.backingScale = 2;
    drawMagnets((*target)->context(), *g, properties);
    // Pixels are points times the scale of 2, so the magnet at (50, 30) is read at (100, 60). The
    // next check, at y 70, is 5 points lower, beyond the oval's radius of 3.5.
    EXPECT_GT((*target)->pixelAt(100, 60).a, 150);  // the oval's middle
    EXPECT_EQ((*target)->pixelAt(100, 70).a, 0);    // 5 points below: outside the 7-point oval
    EXPECT_EQ((*target)->pixelAt(40, 40).a, 0);     // nothing but the magnets
}

#include "DravelShapes/Group.h"

namespace {

std::shared_ptr<ShapedGraphic> magnetBox(double x, std::vector<draw::Point> magnets) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x, 10, 40, 40});
    g->setMagnetPositions(std::move(magnets), nullptr);
    return g;
}

// Writes the marks as text, with a star after an animated one and a space after each: "0 1* 2 "
// means three marks with the second animated. No marks give an empty string.
std::string describe(const std::vector<MagnetMark>& marks) {
    std::string s;
    for (const MagnetMark& m : marks) s += std::to_string(m.index) + (m.animate ? "*" : "") + " ";
    return s;
}

}  // namespace

TEST(KnobImages, MagnetMarksFollowTheTargetTheConnectionSwitchAndTheShownSetting) {
    auto g = magnetBox(10, {{0.5, 0}, {0, 0.5}, {-0.5, 0}});
    auto other = magnetBox(100, {{0.5, 0}});
    struct Case {
        const Graphic* target;
        int info;
        bool shown, allow;
        std::string expected;
    };
    for (const Case& c : {Case{nullptr, 0, true, true, "0 1 2 "}, Case{g.get(), 0, true, true, "0 1 2 "},
                          Case{g.get(), 0, false, true, "0 1 2 "}, Case{g.get(), 2, true, true, "0 1* 2 "},
                          Case{g.get(), 2, false, true, "1* "}, Case{other.get(), 1, false, true, "0 1 2 "},
                          Case{g.get(), 2, true, false, ""}, Case{nullptr, 0, true, false, ""}}) {
        g->setAllowConnections(c.allow, nullptr);
        EXPECT_EQ(describe(magnetMarks(*g, c.target, c.info, c.shown)), c.expected)
            << "info " << c.info << " shown " << c.shown << " allow " << c.allow;
    }
    // A line's own switch (whether its ends may connect) is not the shape's:
    // the shape's magnets stay shown.
    g->setAllowConnections(true, nullptr);
    g->setAllowConnectionsToBeMade(false, nullptr);
    EXPECT_EQ(describe(magnetMarks(*g, nullptr, 0, true)), "0 1 2 ");
}

TEST(KnobImages, AGroupDrawsItsInnermostMembersMagnetsEachByItsOwnRule) {
    auto a = magnetBox(10, {{0.5, 0}});
    auto b = magnetBox(100, {{0.5, 0}, {-0.5, 0}});
    auto off = magnetBox(200, {{0.5, 0}});
    off->setAllowConnections(false, nullptr);
    auto inner = Group::groupWithGraphics({b, off});
    auto outer = Group::groupWithGraphics({a, inner});
    std::vector<MagnetMark> marks = magnetMarks(*outer, b.get(), 2, true);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].graphic, a.get());
    EXPECT_EQ(marks[1].graphic, b.get());
    EXPECT_FALSE(marks[1].animate);
    EXPECT_EQ(marks[2].graphic, b.get());
    EXPECT_TRUE(marks[2].animate);
    outer->setOnlyConnectToTheGroup(true, nullptr);
    EXPECT_TRUE(magnetMarks(*outer, nullptr, 0, true).empty());  // the group itself carries none
    outer->setOnlyConnectToTheGroup(false, nullptr);
    outer->setAllowConnections(false, nullptr);
    EXPECT_TRUE(magnetMarks(*outer, nullptr, 0, true).empty());
}

TEST(KnobImages, CrowdedKnobsTakeTheSmallMagnetAndTheTargetedMagnetIsLeftToTheOverlay) {
    auto g = magnetBox(10, {{0.5, 0}, {-0.5, 0}});  // (50, 30) and (10, 30)
    // The second argument is canvas points per screen point. Knobs 20 points apart on the 40-point
    // side stay 20 apart at 1, are 10 apart at 2 and under 7 at 3, where no size fits and the
    // result is -1. Zero gives -1 as well.
    EXPECT_EQ(largestNonOverlappingKnobSize(*g, 1), 3);
    EXPECT_EQ(largestNonOverlappingKnobSize(*g, 2), 1);  // knobs 10 screen points apart at 50 %: 9-point knobs fit
    EXPECT_EQ(largestNonOverlappingKnobSize(*g, 3), -1);
    EXPECT_EQ(largestNonOverlappingKnobSize(*g, 0), -1);
    draw::BitmapOptions options;
    options.flipped = true;
    auto target = draw::BitmapTarget::create({100, 100}, options);
    ASSERT_TRUE(target.ok());
    ZDDrawingViewProperties properties;
    properties.showsMagnets = true;
    std::vector<std::size_t> animated;
    // Info 1 singles out index 0 at (50, 30). That mark goes to the callback instead of being
    // drawn, and index 1 at (10, 30) is drawn as usual.
    drawMagnets((*target)->context(), *g, properties, g.get(), 1,
                [&](const MagnetMark& m) { animated.push_back(m.index); });
    EXPECT_EQ(animated, std::vector<std::size_t>{0});
    EXPECT_EQ((*target)->pixelAt(50, 30).a, 0);      // the targeted magnet is not drawn
    EXPECT_GT((*target)->pixelAt(10, 30).a, 150);    // the other is: the larger magnet's centre dot
    // Pixel 13 covers x 13 to 14, so its centre is 3.5 points from the magnet at x 10.
    EXPECT_GT((*target)->pixelAt(13, 30).a, 100);    // and its ring, 3.5 points out
}
