// Rendering graphics to images and image data.

#include <gtest/gtest.h>

#include "support/CanvasWithTwoShapes.h"

#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "draw/Image.h"

namespace {

using testsupport::canvasWithTwoShapes;

// Clamping to the size keeps the iterator within the data: output shorter than the signature gives
// a shorter string, which compares unequal instead of being read past its end.
std::string prefix(const fnd::Bytes& bytes, std::size_t n) {
    return std::string(bytes.begin(), bytes.begin() + static_cast<long>(std::min(n, bytes.size())));
}

}  // namespace

TEST(Graphic2Image, EachExportTypeGivesItsKindOfData) {
    auto canvas = canvasWithTwoShapes();
    ZDGraphic2Image renderer(canvas->graphics(), canvas.get());
    struct Case {
        // Leading signature bytes of the format. A string built from a literal stops at the first
        // zero byte, so the TIFF entry holds just the three bytes before one.
        int type;
        std::string magic;
    } cases[] = {
        {ExportTypePNG, "\x89PNG"}, {ExportTypeJPEG, "\xFF\xD8"}, {ExportTypeGIF, "GIF8"},
        {ExportTypeBMP, "BM"},      {ExportTypeTIFF, "II*"},      {ExportTypePDF, "%PDF"},
        {ExportTypeEPS, "%!PS"},    {ExportTypeSVG, "<?xml"},
    };
    for (const Case& c : cases) {
        auto data = renderer.dataRepresentationOfType(c.type);
        // A fatal assertion leaves the test here, so the dereference below never meets an empty
        // result.
        ASSERT_TRUE(data) << c.type;
        EXPECT_EQ(prefix(*data, c.magic.size()), c.magic) << c.type;
    }
    EXPECT_FALSE(renderer.dataRepresentationOfType(ExportTypeVisioXML));
    // Nothing to draw: no data.
    EXPECT_FALSE(renderer.dataRepresentationOfType(ExportTypePNG, {}, {0, 0, 0, 0}, nullptr));
}

TEST(Graphic2Image, TheImageCoversTheGraphicsAtTheScale) {
    auto canvas = canvasWithTwoShapes();
    ZDGraphic2Image renderer(canvas->graphics(), canvas.get());
    // Fixed bounds make the pixel positions below predictable, whatever extent the shapes have.
    renderer.setBounds({0, 0, 120, 40});
    renderer.setBackingScale(2);
    auto image = renderer.image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (draw::Size{120, 40}));
    auto raster = image->rasterize(2.0);
    ASSERT_TRUE(raster && *raster);
    // Red on the left, blue on the right (pixels counted from the top left).
    auto left = (*raster)->bitmap().colorAt(60, 40);
    // At two pixels per point the raster is 240 by 80, so x 160 is point 80, in the right half,
    // and y 40 is mid-height.
    auto right = (*raster)->bitmap().colorAt(160, 40);
    EXPECT_GT(left.r, 200);
    EXPECT_LT(left.b, 60);
    EXPECT_GT(right.b, 200);
    EXPECT_LT(right.r, 60);

    // Layers that do not print are left out unless asked for.
    canvas->layers().front()->setIsPrintable(false, nullptr);
    auto hidden = ZDGraphic2Image(canvas->graphics(), canvas.get()).dataRepresentationOfType(ExportTypePNG);
    ZDGraphic2Image all(canvas->graphics(), canvas.get());
    all.setIgnorePrintableSetting(true);
    auto shown = all.dataRepresentationOfType(ExportTypePNG);
    ASSERT_TRUE(hidden && shown);
    // Only a difference in the encoded bytes is checked, not which shapes appear.
    EXPECT_NE(*hidden, *shown);
}

TEST(Graphic2Image, ScreenImagesTakeTheScreensRatioRoundedUpAndKeepTheirPointSize) {
    auto canvas = canvasWithTwoShapes();
    // Fractions round up, so 1.25 gives 2 and a width of 240 pixels. A tiny excess over a whole
    // number, as in 2.0000000001, must not push the factor to 3, and ratios below one, zero
    // included, still give 1.
    struct Case {
        double ratio;
        int factor;
    } cases[] = {{1.0, 1}, {1.25, 2}, {1.5, 2}, {2.0, 2}, {2.0000000001, 2}, {3.0, 3}, {0.5, 1}, {0.0, 1}};
    for (const Case& c : cases) {
        // screenImage leaves its factor behind as the backing scale, so each case starts with a
        // fresh renderer.
        ZDGraphic2Image renderer(canvas->graphics(), canvas.get());
        renderer.setBounds({0, 0, 120, 40});
        auto image = renderer.screenImage(c.ratio);
        ASSERT_TRUE(image) << c.ratio;
        EXPECT_EQ(image->pixelWidth(), 120 * c.factor) << c.ratio;
        EXPECT_EQ(image->size(), (draw::Size{120, 40})) << c.ratio;
        EXPECT_DOUBLE_EQ(renderer.backingScale(), c.factor) << c.ratio;
    }
}
