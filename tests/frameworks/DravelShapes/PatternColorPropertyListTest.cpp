// Pattern colours in the style property lists: the tile is kept, so a
// pattern fill survives saving; older colours read as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DravelShapes/StyleElements.h"
#include "draw/Color.h"
#include "draw/Image.h"

namespace {

// Builds an 8 by 8 tile of 32-bit pixels, stored row by row. Where x + y is odd the pixel is a,
// otherwise b: (3, 2) is index 19 and gets a, while (0, 0) gets b.
draw::Color checker(std::uint32_t a, std::uint32_t b) {
    std::vector<std::uint32_t> px(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) px[std::size_t(y * 8 + x)] = ((x + y) % 2) ? a : b;
    return draw::Color::patternWithImage(
        draw::Image::fromBitmap(8, 8, 32, reinterpret_cast<const std::uint8_t*>(px.data())).value());
}

TEST(PatternColorPropertyList, APatternColourKeepsItsTile) {
    const draw::Color pattern = checker(0xFFFF0000u, 0xFF0000FFu);
    const fnd::Value plist = colorPropertyList(pattern);
    ASSERT_TRUE(plist["pattern"].isData());
    const draw::Color read = colorFromPropertyList(plist);
    // Asserted, since the lines below dereference the pattern's image.
    ASSERT_TRUE(read.isPattern());
    const auto& image = *read.patternImage();
    ASSERT_EQ(image.pixelWidth(), 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(image.colorAt(x, y), pattern.patternImage()->colorAt(x, y)) << x << "," << y;
}

TEST(PatternColorPropertyList, PlainAndOlderColoursReadAsBefore) {
    // The alpha of 0.5 makes the round trip show that opacity is kept too.
    const draw::Color red = draw::Color::calibratedRGB(1, 0, 0, 0.5);
    EXPECT_TRUE(colorFromPropertyList(colorPropertyList(red)).isSimilarTo(red));
    const fnd::Value old = fnd::dict({{"r", 0.0}, {"g", 1.0}, {"b", 0.0}, {"a", 1.0}});
    EXPECT_TRUE(colorFromPropertyList(old).isSimilarTo(draw::Color::calibratedRGB(0, 1, 0, 1)));
    // Tile data that is no image: the plain components stand.
    fnd::Value damaged = fnd::dict({{"w", 0.5}, {"a", 1.0}});
    // Four bytes that do not decode as an image; reading must fall back to w and a rather than
    // fail.
    damaged.set("pattern", fnd::Value::data("junk", 4));
    const draw::Color read = colorFromPropertyList(damaged);
    EXPECT_FALSE(read.isPattern());
    EXPECT_NEAR(read.white(), 0.5, 1e-9);
}

TEST(PatternColorPropertyList, ADescribedPatternCarriesItsRowAndColours) {
    // The describer calls colorPropertyList itself, so it must pass plain colours; a pattern there
    // would lead back into the describer.
    setPatternColorDescriber([](const draw::Color&) {
        return fnd::Value(fnd::Dictionary{{"row", fnd::Value(4LL)},
                                          {"foreground", colorPropertyList(draw::Color::calibratedRGB(1, 0, 0, 1))},
                                          {"background", colorPropertyList(draw::Color::calibratedRGB(0, 0, 1, 1))}});
    });
    const fnd::Value plist = colorPropertyList(checker(0xFFFF0000u, 0xFF0000FFu));
    // The describer is shared by later calls, so it is removed before the checks and cannot affect
    // other tests.
    setPatternColorDescriber(nullptr);
    EXPECT_EQ(plist["row"], fnd::Value(4LL));
    // Red is 1 in the foreground and 0 in the background, so this tells which of the two fills the
    // plain components.
    EXPECT_EQ(plist["r"].realValue(), 1.0) << "older readers see the foreground";
    EXPECT_TRUE(plist["background"].isDictionary());
}

}  // namespace
