// Large images drawn tile by tile: when tiling applies, and what the two
// tile settings (smoothing, borders) and the user default turning tiling off
// change in the pixels drawn.

#include <gtest/gtest.h>

#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "draw/BezierPath.h"
#include "draw/Targets.h"
#include "foundation/UserDefaults.h"

namespace {

// An image of w x h pixels: white, or black and white columns by turns.
std::shared_ptr<ImageReference> imageOf(int w, int h, bool stripes) {
    draw::BitmapOptions o;
    o.flipped = true;
    o.background = draw::Color::whiteColor();
    auto t = draw::BitmapTarget::createWithPixels(w, h, o);
    EXPECT_TRUE(t);
    if (stripes)
        for (int x = 0; x < w; x += 2) (*t)->context().fillRect({double(x), 0, 1, double(h)}, draw::Color::blackColor());
    return ImageReference::referenceWithImage(*(*t)->makeImage());
}

// The fill drawn over w x h points of a flipped bitmap (y down, as canvases draw).
std::unique_ptr<draw::BitmapTarget> drawn(const ImageFill& fill, double w, double h) {
    draw::BitmapOptions o;
    o.flipped = true;
    o.background = draw::Color::whiteColor();
    auto t = draw::BitmapTarget::create({w, h}, o);
    EXPECT_TRUE(t);
    const draw::Rect bounds{0, 0, w, h};
    fill.draw((*t)->context(), bounds, draw::BezierPath::rect(bounds));
    return std::move(*t);
}

class ImageFillTiling : public ::testing::Test {
protected:
    void TearDown() override {
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(ImageFill::disableImageTilingPreference());
        if (ImageFill::imageTileBorders()) ImageFill::toggleImageTileBorders();
        if (!ImageFill::imageTileInterpolation()) ImageFill::toggleImageTileInterpolation();
    }
    static void setTilingDisabled(bool off) {
        fnd::UserDefaults::standardUserDefaults().setBool(ImageFill::disableImageTilingPreference(), off);
    }
};

TEST_F(ImageFillTiling, OnlyImagesPastTheThresholdAreTiledWhileTilingIsOn) {
    struct Case {
        int w, h;
        bool disabled, tiled;
    };
    const int t = ImageFill::TilingThreshold;
    for (const Case& c : {Case{t, t, false, false}, Case{t + 1, 10, false, true}, Case{10, t + 1, false, true},
                          Case{t + 1, t + 1, true, false}}) {
        setTilingDisabled(c.disabled);
        EXPECT_EQ(ImageFill::drawsInTiles(c.w, c.h), c.tiled) << c.w << "x" << c.h << " off " << c.disabled;
    }
}

TEST_F(ImageFillTiling, TileBordersShowOnlyOnTiledImages) {
    const int w = ImageFill::TilingThreshold + 52;
    ImageFill fill(imageOf(w, 4, false));
    const int edge = ImageFill::TileSize;  // where the second tile starts
    auto redAt = [](const draw::BitmapTarget& t, int x) {
        const draw::Rgba8 p = t.pixelAt(x, 2);
        return p.r > 150 && p.g < 120 && p.b < 120;
    };
    struct Case {
        bool borders, disabled, red;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
        if (ImageFill::imageTileBorders() != c.borders) ImageFill::toggleImageTileBorders();
        setTilingDisabled(c.disabled);
        auto t = drawn(fill, w, 4);
        EXPECT_EQ(redAt(*t, edge), c.red) << c.borders << c.disabled;
        EXPECT_FALSE(redAt(*t, edge / 2)) << c.borders << c.disabled;  // inside a tile
    }
}

TEST_F(ImageFillTiling, SmoothTilesBlendNeighbouringPixels) {
    const int w = ImageFill::TilingThreshold + 2;
    ImageFill fill(imageOf(w, 2, true));
    // Twice the size: the second pixel of a black column lies a quarter of
    // the way to the white one beside it.
    auto t = drawn(fill, 2.0 * w, 4);
    EXPECT_GT(t->pixelAt(1, 2).r, 30);
    ImageFill::toggleImageTileInterpolation();
    ASSERT_FALSE(ImageFill::imageTileInterpolation());
    auto sharp = drawn(fill, 2.0 * w, 4);
    EXPECT_LT(sharp->pixelAt(1, 2).r, 10);
    EXPECT_GT(sharp->pixelAt(2, 2).r, 245);
}

}  // namespace
