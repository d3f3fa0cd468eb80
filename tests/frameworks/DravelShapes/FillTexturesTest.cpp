// Stipple, squiggle, plastic and marker fills: real textures of the fill
// colour over the background colour, clipped to the shape; their parameters
// survive a property-list round trip.

#include "ModelTestSupport.h"

#include <cmath>

#include "DravelShapes/DrawingViewProperties.h"
#include "draw/Targets.h"

namespace {

// The thresholds leave out blended pixels: an even mix of red and blue is about (128, 0, 128) and
// counts as neither colour.
bool isRed(draw::Rgba8 c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool isBlue(draw::Rgba8 c) { return c.b > 200 && c.r < 60 && c.g < 60; }
// The bitmap starts out white, so a pixel with even one channel at 245 or less counts as drawn on.
bool isWhite(draw::Rgba8 c) { return c.r > 245 && c.g > 245 && c.b > 245; }

struct TextureCase {
    const char* name;
    std::shared_ptr<const FillStyleElement> fill;
};

// The gradient colour doubles as the background behind the texture, so blue here is what shows
// between the red marks. Each call returns a further style, which lets the cases chain their own
// parameters onto the result.
std::shared_ptr<const FillStyleElement> redOverBlue(int type) {
    return FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0))
        ->styleWithGradientColor(draw::Color::calibratedRGB(0, 0, 1))
        ->styleWithFillType(type);
}

}  // namespace

TEST(FillTextures, EachKindShowsBothColoursInsideTheShapeAndNothingOutside) {
    const TextureCase cases[] = {
        {"stipple", redOverBlue(FillStyleElement::Stipple)},
        {"dense wide stipple", redOverBlue(FillStyleElement::Stipple)->styleWithStippleDensity(1)->styleWithStippleWidth(1)},
        {"squiggle", redOverBlue(FillStyleElement::Squiggle)->styleWithSquiggleWidth(2)->styleWithGradientAngle(30)},
        {"plastic", redOverBlue(FillStyleElement::Plastic)},
        {"marker", redOverBlue(FillStyleElement::Marker)->styleWithGradientAngle(45)},
        {"cross-hatched marker", redOverBlue(FillStyleElement::Marker)->styleWithMarkerWidth(3)->styleWithCrossHatchSize(0.5)},
    };
    const draw::Rect oval{20, 20, 80, 60};
    for (const TextureCase& c : cases) {
        SCOPED_TRACE(c.name);
        draw::BitmapOptions o;
        // At scale 2 a pixel is half a point wide, so the sampling loops below, which start at
        // 0.25 and step by 0.5, land on pixel centres: 240 by 200 samples for the 120 by 100
        // bitmap.
        o.scale = 2;
        o.flipped = true;
        o.background = draw::Color::whiteColor();
        auto t = draw::BitmapTarget::create({120, 100}, o);
        ASSERT_TRUE(t.ok());
        ZDDrawingViewProperties props;
        // Matches the scale of the bitmap, so the drawing code is told the resolution it really
        // draws at.
        props.pixelsPerPoint = 2;
        auto g = ShapedGraphic::graphicWithShapeName("Circle", oval);
        // Without this the outline's own ink would lie on the shape's edge and could be counted as
        // stray texture.
        g->setStrokeStyleDraws(false, nullptr);
        g->setFillStyle(c.fill, nullptr);
        g->drawWithViewSettings((*t)->context(), props);

        int red = 0, blue = 0, inside = 0, strayOutside = 0;
        for (double y = 0.25; y < 100; y += 0.5)
            for (double x = 0.25; x < 120; x += 0.5) {
                // Squared distance from the centre of the oval, scaled by its radii: {20, 20, 80,
                // 60} has its centre at (60, 50) and radii 40 and 30, so r is 1 exactly on the
                // outline.
                double dx = (x - 60) / 40, dy = (y - 50) / 30, r = dx * dx + dy * dy;
                draw::Rgba8 px = (*t)->colorAtPoint({x, y});
                // Samples with r from 0.9 to 1.1 are skipped because edge pixels are blended with
                // the white around them. Along the x axis that leaves out about two points on
                // either side of the outline.
                if (r < 0.9) {
                    ++inside;
                    red += isRed(px);
                    blue += isBlue(px);
                } else if (r > 1.1) {
                    strayOutside += !isWhite(px);
                }
            }
        // Each colour must fill more than a fiftieth of the inside. About 13,500 samples fall
        // there, so some 270 are needed: enough to rule out a few odd pixels, yet low enough for a
        // sparse texture.
        EXPECT_GT(red, inside / 50) << "texture colour inside";
        EXPECT_GT(blue, inside / 50) << "background colour inside";
        EXPECT_EQ(strayOutside, 0) << "nothing drawn outside the shape";
        EXPECT_LT(red + blue, inside + 1);
    }
}

TEST(FillTextures, ParametersRoundTripAndDefaultsStayOutOfTheList) {
    auto plain = redOverBlue(FillStyleElement::Marker);
    // A parameter still at its default leaves no key in the list, and looking up a missing key
    // gives a null value.
    fnd::Value list = plain->propertyListRepresentation();
    for (const char* key : {"PlasticHighlightAngle", "StippleDensity", "StippleWidth", "SquiggleWidth", "SquiggleSpacing",
                            "MarkerWidth", "MarkerOverlap", "CrossHatchSize"})
        EXPECT_TRUE(list[key].isNull()) << key << " left out at its default";

    auto f = plain->styleWithPlasticHighlightAngle(40)
                 ->styleWithStippleDensity(0.8)
                 ->styleWithStippleWidth(0.2)
                 ->styleWithSquiggleWidth(2.5)
                 ->styleWithSquiggleSpacing(0.9)
                 ->styleWithMarkerWidth(6)
                 ->styleWithMarkerOverlap(1.2)
                 ->styleWithCrossHatchSize(0.3);
    // Each copy changes its own property only.
    EXPECT_EQ(plain->styleWithMarkerWidth(6)->markerOverlap(), plain->markerOverlap());
    // The values are compared with those of plain, not with fixed numbers, so this holds whatever
    // the defaults are.
    EXPECT_EQ(plain->styleWithStippleWidth(0.2)->stippleDensity(), plain->stippleDensity());

    fnd::Value written = f->propertyListRepresentation();
    EXPECT_DOUBLE_EQ(written["MarkerWidth"].realValue(0), 6);
    auto back = FillStyleElement::fromPropertyList(written);
    ASSERT_TRUE(back);
    // Equality has to take in the texture parameters: f and plain differ in nothing else, and the
    // next check needs them to be unequal.
    EXPECT_TRUE(back->isEqualToStyle(*f));
    EXPECT_FALSE(back->isEqualToStyle(*plain));
    EXPECT_DOUBLE_EQ(back->plasticHighlightAngle(), 40);
    EXPECT_DOUBLE_EQ(back->stippleDensity(), 0.8);
    EXPECT_DOUBLE_EQ(back->stippleWidth(), 0.2);
    EXPECT_DOUBLE_EQ(back->squiggleWidth(), 2.5);
    EXPECT_DOUBLE_EQ(back->squiggleSpacing(), 0.9);
    EXPECT_DOUBLE_EQ(back->markerWidth(), 6);
    EXPECT_DOUBLE_EQ(back->markerOverlap(), 1.2);
    EXPECT_DOUBLE_EQ(back->crossHatchSize(), 0.3);

    // A list without the keys reads the defaults; a bad value falls back to one.
    auto defaults = FillStyleElement::fromPropertyList(fnd::dict({{"FillType", 4}, {"StippleDensity", "dense"}}));
    ASSERT_TRUE(defaults);
    // A default-constructed style supplies the expected numbers, so changing a default does not
    // break this test.
    EXPECT_DOUBLE_EQ(defaults->stippleDensity(), FillStyleElement().stippleDensity());
    EXPECT_DOUBLE_EQ(defaults->markerWidth(), FillStyleElement().markerWidth());
}
