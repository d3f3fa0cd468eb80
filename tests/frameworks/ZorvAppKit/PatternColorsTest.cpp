// The pattern palette in the framework: every row is found again from its
// own colour, plain and foreign colours, and the wheel's disc.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ZorvAppKit/ZAPatternColors.h"

// Builds pattern colours from palette rows and identifies them again, then tries colours that
// match no pattern row and checks the drawn wheel image. Rows 1 to 23 are patterns, row 0 is a
// plain colour, and numbers outside that range give no colour. Recognition returns a row number
// and fills in the foreground and background through optional outputs.
TEST(PatternColors, EveryRowIsRecognisedWithItsColours) {
    const draw::Color red = draw::Color::calibratedRGB(1, 0, 0), blue = draw::Color::calibratedRGB(0, 0, 1);
    for (long row = 1; row <= 23; ++row) {
        auto colour = ZAPatternColors::patternColorAtIndex(row, red, blue);
        ASSERT_TRUE(colour) << row;
        std::optional<draw::Color> fg, bg;
        EXPECT_EQ(ZAPatternColors::indexOfPattern(*colour, &fg, &bg), row);
        ASSERT_TRUE(fg && bg) << row;
        // Red in front and blue behind share no channel, so swapped colours would fail here.
        EXPECT_NEAR(fg->red(), 1, 0.01) << row;
        EXPECT_NEAR(bg->blue(), 1, 0.01) << row;
    }
}

TEST(PatternColors, PlainOneColourAndForeignPatterns) {
    struct Case {
        const char* what;
        draw::Color colour;
        long index;
        bool background;
    };
    std::vector<std::uint32_t> one(64, 0xFF00FF00u), foreign(64, 0xFF000000u);
    for (int i = 0; i < 8; ++i) foreign[std::size_t(i * 9)] = 0xFFFFFFFFu;  // a diagonal no row has
    // Together with the diagonal at indices 0, 9, 18 up to 63, this makes nine white pixels in the
    // 8 by 8 tile.
    foreign[1] = 0xFFFFFFFFu;
    auto image = [](std::vector<std::uint32_t>& px) {
        return draw::Image::fromBitmap(8, 8, 32, reinterpret_cast<const std::uint8_t*>(px.data())).value();
    };
    // Index 0 comes with a foreground only, while an unknown two-colour pattern still reports both
    // of its colours.
    const Case cases[] = {
        {"plain", draw::Color::calibratedRGB(0.2, 0.4, 0.6), 0, false},
        {"one colour", draw::Color::patternWithImage(image(one)), 0, false},
        {"foreign", draw::Color::patternWithImage(image(foreign)), ZAPatternColors::NotInPalette, true},
    };
    for (const Case& c : cases) {
        std::optional<draw::Color> fg, bg;
        EXPECT_EQ(ZAPatternColors::indexOfPattern(c.colour, &fg, &bg), c.index) << c.what;
        EXPECT_TRUE(fg) << c.what;
        EXPECT_EQ(bg.has_value(), c.background) << c.what;
    }
    EXPECT_FALSE(ZAPatternColors::patternColorAtIndex(-1, draw::Color::blackColor(), draw::Color::whiteColor()));
    EXPECT_FALSE(ZAPatternColors::patternColorAtIndex(24, draw::Color::blackColor(), draw::Color::whiteColor()));
    EXPECT_FALSE(ZAPatternColors::patternColorAtIndex(0, draw::Color::blackColor(), draw::Color::whiteColor())->isPattern());
}

TEST(PatternColors, TheWheelDiscHasASoftRimAndDoublesAtScaleTwo) {
    auto one = ZAPatternColors::colorWheelImage(68, 68, 1, 1), two = ZAPatternColors::colorWheelImage(68, 68, 2, 1);
    ASSERT_TRUE(one && two);
    // The disc is 4 pixels smaller than the requested size, and that margin does not scale: 68 - 4
    // is 64, and 68 * 2 - 4 is 132.
    EXPECT_EQ(one->pixelWidth(), 64);
    EXPECT_EQ(two->pixelWidth(), 132);
    EXPECT_EQ(one->colorAt(0, 0).a, 0);         // outside the rim
    EXPECT_EQ(one->colorAt(32, 32).a, 255);     // inside
    const int rim = one->colorAt(32, 0).a;      // the top of the rim
    EXPECT_LT(rim, 255);
    // A size of 3 leaves nothing once the margin of 4 is taken off, so there is no image.
    EXPECT_FALSE(ZAPatternColors::colorWheelImage(3, 3, 1, 1));
}
