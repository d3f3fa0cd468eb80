// Fill patterns: 2 to 24 tile their picture in the two colours, 0 does not
// draw, 1 is solid and 25 onwards are gradients.

#include <gtest/gtest.h>

#include "DravelShapes/Shape.h"
#include "DravelShapes/StyleElements.h"
#include "VisioTestSupport.h"
#include "draw/Image.h"

using namespace visiotest;

TEST(VisioFillTest, PatternsTileTheirPictureInBothColours) {
    Shape::LibraryScope library;
    auto fillOf = [](const std::string& pattern) {
        const std::string shape = "<Shape ID='1' Type='Shape'>" + xform(2, 2, 1, 1) +
                                  "<Fill><FillForegnd>#FF0000</FillForegnd><FillBkgnd>#0000FF</FillBkgnd><FillPattern>" +
                                  pattern + "</FillPattern></Fill>" + polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) +
                                  "</Shape>";
        auto o = importXML(pageWith(shape));
        const auto& gs = graphicsOf(o, 0);
        return gs.empty() ? nullptr : gs[0]->fillStyle();
    };
    struct Case {
        const char* pattern;
        bool draws, isPattern;
    } cases[] = {{"0", false, false}, {"1", true, false}, {"2", true, true}, {"8", true, true},
                 {"24", true, true},  {"25", true, false}, {"-3", true, false}};
    for (const Case& c : cases) {
        auto fill = fillOf(c.pattern);
        ASSERT_TRUE(fill) << c.pattern;
        EXPECT_EQ(fill->draws(), c.draws) << c.pattern;
        EXPECT_EQ(fill->color().isPattern(), c.isPattern) << c.pattern;
        if (!c.isPattern) continue;
        // The tile holds the foreground where the pattern is set and the background elsewhere.
        const auto& image = fill->color().patternImage();
        ASSERT_TRUE(image) << c.pattern;
        EXPECT_EQ(image->pixelWidth(), 8) << c.pattern;
    }
    EXPECT_EQ(fillOf("1")->color().hexString(), draw::Color::fromRGB255(255, 0, 0).hexString());
}

// Each of the patterns 2 to 24 tiles the hatch that LibreOffice Draw shows
// for it: the wide hatches 2 to 7 every 8 points, the fine ones every 4,
// rising lines (/) at 45 degrees and falling ones at 315, and the shades
// (which libvisio hands on as one triple hatch) without lines in one way.
TEST(VisioFillTest, PatternPicturesRunTheWayTheirNumberSays) {
    Shape::LibraryScope library;
    using enum Hatch;
    const HatchLook expected[] = {
        {Rising, 8},     {Grid, 8},       {DiagonalGrid, 8}, {Falling, 8}, {Horizontal, 8}, {Vertical, 8},  // 2-7
        {Shade, 0},      {Shade, 0},      {Shade, 0},        {Shade, 0},   {Shade, 0},                      // 8-12
        {Horizontal, 4}, {Vertical, 4},   {Falling, 4},      {Rising, 4},                                   // 13-16
        {Shade, 0},      {Shade, 0},                                                                        // 17-18
        {Horizontal, 4}, {Vertical, 4},   {Falling, 4},      {Rising, 4},                                   // 19-22
        {Grid, 4},       {Shade, 0},                                                                        // 23-24
    };
    static_assert(std::size(expected) == 23);
    const draw::Rgba8 ink{255, 0, 0, 255};
    for (int p = 2; p <= 24; ++p) {
        SCOPED_TRACE("pattern " + std::to_string(p));
        const std::string shape = "<Shape ID='1' Type='Shape'>" + xform(2, 2, 1, 1) +
                                  "<Fill><FillForegnd>#FF0000</FillForegnd><FillBkgnd>#0000FF</FillBkgnd><FillPattern>" +
                                  std::to_string(p) + "</FillPattern></Fill>" +
                                  polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "</Shape>";
        auto o = importXML(pageWith(shape));
        ASSERT_EQ(graphicsOf(o, 0).size(), 1u);
        auto fill = graphicsOf(o, 0)[0]->fillStyle();
        ASSERT_TRUE(fill && fill->color().isPattern());
        const auto& tile = fill->color().patternImage();
        ASSERT_TRUE(tile);
        const HatchLook look = hatchLookOf(*tile, ink);
        EXPECT_EQ(look, expected[p - 2]) << describe(look) << ", expected " << describe(expected[p - 2]);
        if (look.hatch == Shade) {
            // A shade still shows both colours.
            int inked = 0;
            for (int y = 0; y < tile->pixelHeight(); ++y)
                for (int x = 0; x < tile->pixelWidth(); ++x) inked += tile->colorAt(x, y) == ink;
            EXPECT_GT(inked, 0);
            EXPECT_LT(inked, tile->pixelWidth() * tile->pixelHeight());
        }
    }
}

// The gradient patterns 25 to 40: linear ones at their angles (26 and 29 a
// triple blend with the foreground in the middle), radial ones from their
// corners or the centre. Pattern 28 is what the Visio export writes for the
// model's default gradient at 90 degrees, so that gradient comes back as it was.
TEST(VisioFillTest, GradientPatternsTakeTheirTypeAngleAndCentre) {
    Shape::LibraryScope library;
    struct Case {
        int pattern;
        int type;
        double angle;  // linear
        draw::Point centre;  // radial
        bool triple;
    } cases[] = {{25, 2, 0, {}, false},        {26, 2, 0, {}, true},          {27, 2, 180, {}, false},
                 {28, 2, 90, {}, false},       {29, 2, 90, {}, true},         {30, 2, 270, {}, false},
                 {31, 3, 0, {-0.5, -0.5}, false}, {32, 3, 0, {0.5, -0.5}, false}, {33, 3, 0, {-0.5, 0.5}, false},
                 {34, 3, 0, {0.5, 0.5}, false},   {35, 3, 0, {0, 0}, false},      {36, 3, 0, {-0.5, -0.5}, false},
                 {39, 3, 0, {0.5, 0.5}, false},   {40, 3, 0, {0, 0}, false}};
    const draw::Color red = draw::Color::fromRGB255(255, 0, 0), blue = draw::Color::fromRGB255(0, 0, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::string shape = "<Shape ID='1' Type='Shape'>" + xform(2, 2, 1, 1) +
                                  "<Fill><FillForegnd>#FF0000</FillForegnd><FillBkgnd>#0000FF</FillBkgnd><FillPattern>" +
                                  std::to_string(c.pattern) + "</FillPattern></Fill>" +
                                  polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "</Shape>";
        auto o = importXML(pageWith(shape));
        const auto& gs = graphicsOf(o, 0);
        ASSERT_EQ(gs.size(), 1u);
        auto fill = gs[0]->fillStyle();
        ASSERT_TRUE(fill);
        EXPECT_TRUE(fill->draws());
        EXPECT_EQ(fill->fillType(), c.type);
        // A triple blend runs from the background through the foreground back to the background.
        EXPECT_EQ(fill->color().hexString(), (c.triple ? blue : red).hexString());
        EXPECT_EQ(fill->gradientColor().hexString(), blue.hexString());
        EXPECT_EQ(fill->tripleBlend(), c.triple);
        if (c.triple) { EXPECT_EQ(fill->middleColor().hexString(), red.hexString()); }
        if (c.type == 2) { EXPECT_DOUBLE_EQ(fill->gradientAngle(), c.angle); }
        else EXPECT_EQ(fill->gradientCenter(), c.centre);
    }
}

// Transparency takes the colour's alpha; shadows take their patterns as fills
// do but never a gradient; a pattern index outside the pictures' range, also a
// negative one, takes the background as the gradient colour.
TEST(VisioFillTest, TransparencyShadowPatternsAndGradientColours) {
    Shape::LibraryScope library;
    auto shapeWith = [](const std::string& fill) {
        auto o = importXML(pageWith("<Shape ID='1' Type='Shape'>" + xform(2, 2, 1, 1) + "<Fill>" + fill + "</Fill>" +
                                    polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "</Shape>"));
        EXPECT_EQ(graphicsOf(o, 0).size(), 1u);
        return graphicsOf(o, 0).empty() ? nullptr : graphicsOf(o, 0)[0];
    };
    const std::string colours = "<FillForegnd>#FF0000</FillForegnd><FillBkgnd>#0000FF</FillBkgnd>";

    auto clear = shapeWith("<FillForegnd>#FF0000</FillForegnd><FillForegndTrans>0.25</FillForegndTrans><FillPattern>1</FillPattern>");
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->fillStyle()->color().hexString(), draw::Color::fromRGB255(255, 0, 0).hexString());
    EXPECT_NEAR(clear->fillStyle()->color().alpha(), 0.75, 1e-6);

    auto negative = shapeWith(colours + "<FillPattern>-3</FillPattern>");
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->fillStyle()->color().hexString(), draw::Color::fromRGB255(255, 0, 0).hexString());
    EXPECT_EQ(negative->fillStyle()->gradientColor().hexString(), draw::Color::fromRGB255(0, 0, 255).hexString());

    const std::string shadowColours = "<ShdwForegnd>#00FF00</ShdwForegnd><ShdwBkgnd>#FFFF00</ShdwBkgnd>";
    auto hatched = shapeWith(shadowColours + "<ShdwPattern>6</ShdwPattern>");
    ASSERT_TRUE(hatched && hatched->shadowStyle());
    EXPECT_TRUE(hatched->shadowStyle()->draws());
    ASSERT_TRUE(hatched->shadowStyle()->color().isPattern());
    const auto& tile = hatched->shadowStyle()->color().patternImage();
    ASSERT_TRUE(tile);
    EXPECT_EQ(hatchLookOf(*tile, draw::Rgba8{0, 255, 0, 255}), (HatchLook{Hatch::Horizontal, 8}));

    auto graded = shapeWith(shadowColours + "<ShdwPattern>30</ShdwPattern>");
    ASSERT_TRUE(graded && graded->shadowStyle());
    EXPECT_FALSE(graded->shadowStyle()->color().isPattern());
    EXPECT_EQ(graded->shadowStyle()->color().hexString(), draw::Color::fromRGB255(0, 255, 0).hexString());
    static_assert(lastVisioPatternIndex == 24);
}
