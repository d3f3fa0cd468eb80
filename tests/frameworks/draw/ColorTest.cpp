/*
 * Checks colours by making them one way and reading them back another: HSB against RGB, grey
 * against RGB, names against factory functions, and pattern colours against ordinary ones. The
 * checks work on values alone, except the appearance test, which also fills small bitmaps and
 * reads back a pixel. That test works through static state, the dark switch and the table of
 * registered names. It has to switch dark colours off again after each use, or the light values
 * expected elsewhere would no longer hold.
 */
#include <gtest/gtest.h>

#include <memory>

#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "draw/Targets.h"

using namespace draw;

namespace {

// Colours hold pattern images by pointer only, so a distinct pointer
// stands in for a decoded image here.
std::shared_ptr<const Image> fakeImage() {
    // The shared_ptr owns the int but points at it as an Image. The address stays unique while a
    // copy lives, and may be compared but never dereferenced, as no Image is there.
    auto owner = std::make_shared<int>(0);
    return std::shared_ptr<const Image>(owner, reinterpret_cast<const Image*>(owner.get()));
}

}  // namespace

TEST(Color, HsbRoundTrip) {
    // The cases leave out hue 1 and saturation 0, which do not come back as given. Traced: (1/3,
    // 0.5, 0.75) has its largest component at 0.75 and its smallest at 0.75 * (1 - 0.5) = 0.375,
    // so saturation reads (0.75 - 0.375) / 0.75 = 0.5.
    struct Case {
        double h, s, b;
    } cases[] = {
        {0, 1, 1}, {1.0 / 6, 1, 1}, {1.0 / 3, 0.5, 0.75}, {0.5, 0.25, 0.5}, {2.0 / 3, 1, 0.2},
        {5.0 / 6, 0.8, 0.9}, {0.95, 0.6, 0.4}, {0.123, 0.456, 0.789},
    };
    for (const Case& c : cases) {
        const Color col = Color::calibratedHSB(c.h, c.s, c.b, 0.5);
        EXPECT_NEAR(col.hue(), c.h, 1e-12) << c.h;
        EXPECT_NEAR(col.saturation(), c.s, 1e-12) << c.h;
        EXPECT_NEAR(col.brightness(), c.b, 1e-12) << c.h;
        EXPECT_DOUBLE_EQ(col.alpha(), 0.5);
        double h, s, b, a;
        col.getHSBA(h, s, b, a);
        const Color back = Color::calibratedHSB(h, s, b, a);
        EXPECT_TRUE(back.isSimilarTo(col, 1e-12));
    }
    // Known RGB values.
    const Color orange = Color::calibratedHSB(30.0 / 360, 1, 1);
    // 30 degrees is halfway from red at 0 to yellow at 60, so red is full and green is 30 / 60 =
    // 0.5.
    EXPECT_NEAR(orange.red(), 1, 1e-12);
    EXPECT_NEAR(orange.green(), 0.5, 1e-12);
    EXPECT_NEAR(orange.blue(), 0, 1e-12);
    // Hue 1 is hue 0; greys have no hue or saturation.
    EXPECT_TRUE(Color::calibratedHSB(1, 1, 1).isSimilarTo(Color::redColor(), 1e-12));
    EXPECT_EQ(Color::grayColor().hue(), 0);
    EXPECT_EQ(Color::grayColor().saturation(), 0);
    EXPECT_DOUBLE_EQ(Color::grayColor().brightness(), 0.5);
}

TEST(Color, GreyAndRgbComponents) {
    const Color g = Color::calibratedGray(0.25, 0.5);
    EXPECT_TRUE(g.isGray());
    EXPECT_DOUBLE_EQ(g.white(), 0.25);
    EXPECT_DOUBLE_EQ(g.red(), 0.25);
    EXPECT_DOUBLE_EQ(g.blue(), 0.25);
    const Color c = Color::deviceRGB(1, 0, 0);
    EXPECT_EQ(c.space(), Color::Space::DeviceRGB);
    // The grey of pure red is a weighted share; a plain mean of the components would give 0.333.
    EXPECT_NEAR(c.white(), 0.299, 1e-12);
    EXPECT_NEAR(c.usingGray()->white(), 0.299, 1e-12);
    // Components are kept within 0..1.
    const Color over = Color::calibratedRGB(1.5, -0.2, 0.5, 2);
    EXPECT_EQ(over.red(), 1);
    EXPECT_EQ(over.green(), 0);
    EXPECT_EQ(over.alpha(), 1);
    // 128 / 255 is stored as a fraction and must round back to 128, hex 80. The string holds no
    // alpha, so the default colour's alpha is checked separately.
    EXPECT_EQ(Color::fromRGB255(255, 128, 0).hexString(), "#ff8000");
    EXPECT_EQ(Color().hexString(), "#000000");
    EXPECT_EQ(Color().alpha(), 1);
}

TEST(Color, WithAlphaBlendAndSimilarity) {
    const Color red = Color::redColor();
    const Color half = red.withAlpha(0.5);
    EXPECT_EQ(half.space(), red.space());
    EXPECT_DOUBLE_EQ(half.alpha(), 0.5);
    // Components are not multiplied by alpha: red stays 1, not 0.5.
    EXPECT_DOUBLE_EQ(half.red(), 1);

    // The fraction is the share of the argument: 0 * 0.75 + 1 * 0.25 = 0.25.
    const auto mid = Color::blackColor().blended(0.25, Color::whiteColor());
    ASSERT_TRUE(mid.has_value());
    EXPECT_DOUBLE_EQ(mid->red(), 0.25);
    const auto clampedBlend = red.blended(3, Color::blueColor());
    EXPECT_TRUE(clampedBlend->isSimilarTo(Color::blueColor(), 1e-12));

    struct Case {
        Color a, b;
        double tol;
        bool similar;
    } cases[] = {
        {Color::calibratedRGB(0.5, 0.5, 0.5), Color::calibratedGray(0.5), 1e-9, true},  // across spaces
        {Color::calibratedRGB(0.5, 0.5, 0.5), Color::calibratedRGB(0.5, 0.5, 0.503), 1.0 / 255, true},
        {Color::calibratedRGB(0.5, 0.5, 0.5), Color::calibratedRGB(0.5, 0.5, 0.51), 1.0 / 255, false},
        {red, half, 0.1, false},  // alpha counts
    };
    // Both orders are tried, as similarity must be symmetric. The tolerance 1/255 is about 0.0039,
    // so a difference of 0.003 passes and 0.01 does not.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.isSimilarTo(c.b, c.tol), c.similar);
        EXPECT_EQ(c.b.isSimilarTo(c.a, c.tol), c.similar);
    }
}

TEST(Color, NamedColours) {
    const auto sel = Color::named("selectedControlColor");
    ASSERT_TRUE(sel.has_value());
    EXPECT_EQ(sel->space(), Color::Space::Named);
    EXPECT_EQ(sel->name(), "selectedControlColor");
    EXPECT_EQ(*sel, Color::selectedControlColor());
    EXPECT_EQ(*Color::named("grayColor"), Color::grayColor());
    EXPECT_FALSE(Color::named("noSuchColor").has_value());
    EXPECT_EQ(Color::clearColor().alpha(), 0);
    EXPECT_TRUE(Color::whiteColor().isLight());
    EXPECT_FALSE(Color::blackColor().isLight());
    EXPECT_TRUE(Color::clearColor().isLight());  // shows the white behind it
    // Blue and yellow both have an HSB brightness of 1, so lightness has to weigh the components
    // instead.
    EXPECT_FALSE(Color::blueColor().isLight());
    EXPECT_TRUE(Color::yellowColor().isLight());
}

TEST(Color, TheDarkAppearanceGivesDarkGroundsAndLightInk) {
    struct Case {
        // A function rather than a Color, because the factory must be called anew under each
        // appearance.
        Color (*color)();
        bool lightInLight, lightInDark;
    };
    const Case cases[] = {
        {&Color::windowBackgroundColor, true, false},
        {&Color::controlBackgroundColor, true, false},
        {&Color::textBackgroundColor, true, false},
        {&Color::textColor, false, true},
        {&Color::controlTextColor, false, true},
        {&Color::labelColor, false, true},
    };
    // The loop takes its first colour as the light one, so a switch left on would make every
    // comparison meaningless.
    ASSERT_FALSE(Color::darkSystemColors());
    for (const auto& c : cases) {
        const Color light = c.color();
        EXPECT_EQ(light.white() > 0.5, c.lightInLight) << light.name();
        Color::setDarkSystemColors(true);
        const Color dark = c.color();
        // Switched back before the checks, so that the lookup by name below runs in the light
        // appearance.
        Color::setDarkSystemColors(false);
        EXPECT_EQ(dark.white() > 0.5, c.lightInDark) << light.name();
        EXPECT_EQ(dark.name(), light.name());
        EXPECT_EQ(*Color::named(light.name()), light) << "back to the light values";
    }
    // Application colours take a "Dark" variant where one is registered, under their own name.
    Color::registerNamedColor("testTray", 0.9, 0.9, 0.9);
    // The variant is found by adding "Dark" to the plain name. Nothing here unregisters these
    // names, so other tests should choose different ones.
    Color::registerNamedColor("testTrayDark", 0.2, 0.2, 0.2);
    Color::registerNamedColor("testBorder", 0.7, 0.7, 0.7);
    Color::setDarkSystemColors(true);
    EXPECT_DOUBLE_EQ(Color::named("testTray")->red(), 0.2);
    EXPECT_EQ(Color::named("testTray")->name(), "testTray");
    EXPECT_DOUBLE_EQ(Color::named("testBorder")->red(), 0.7) << "no variant: the one colour";
    Color::setDarkSystemColors(false);
    EXPECT_DOUBLE_EQ(Color::named("testTray")->red(), 0.9);

    // A system colour made in the light appearance is drawn with the dark
    // value once the dark one is on, with its own alpha; other colours as they are.
    const Color ground = Color::textBackgroundColor().withAlpha(0.5);
    // Each call fills a new bitmap completely, so the pixel holds this colour alone, blended with
    // nothing.
    auto drawn = [](const Color& c) {
        auto target = BitmapTarget::create({2, 2}, BitmapOptions{});
        target.value()->context().fillRect({0, 0, 2, 2}, c);
        return target.value()->makeImage().value()->colorAt(0, 0);
    };
    const Rgba8 light = drawn(ground), plain = drawn(Color::calibratedGray(1, 0.5));
    Color::setDarkSystemColors(true);
    const Rgba8 dark = drawn(ground), plainInDark = drawn(Color::calibratedGray(1, 0.5));
    Color::setDarkSystemColors(false);
    // Red can exceed 200 at half alpha because colorAt gives colour not multiplied by alpha.
    EXPECT_GT(light.r, 200);
    EXPECT_LT(dark.r, 60);
    EXPECT_NEAR(dark.a, 128, 2);
    EXPECT_EQ(plainInDark, plain);
}

TEST(Color, PatternColours) {
    const auto img = fakeImage();
    const Color p = Color::patternWithImage(img);
    EXPECT_TRUE(p.isPattern());
    EXPECT_EQ(p.patternImage(), img);
    // A pattern has no components, so conversion and blending give an empty optional instead of a
    // made-up colour.
    EXPECT_FALSE(p.usingRGB().has_value());
    EXPECT_FALSE(p.blended(0.5, Color::redColor()).has_value());
    EXPECT_TRUE(p.isSimilarTo(Color::patternWithImage(img)));
    EXPECT_FALSE(p.isSimilarTo(Color::patternWithImage(fakeImage())));
    // A tolerance of 1 spans the whole component range, so the refusal has to come from the kind
    // of colour.
    EXPECT_FALSE(p.isSimilarTo(Color::blackColor(), 1));
    EXPECT_EQ(Color::patternWithImage(nullptr), Color::clearColor());
}
