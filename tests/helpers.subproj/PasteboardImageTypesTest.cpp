// The image types a pasteboard of copied graphics leaves to be rendered
// when a reader asks for them.

#include <gtest/gtest.h>

#include "support/CanvasWithTwoShapes.h"

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "draw/Image.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Pasteboard.h"

namespace {

using testsupport::canvasWithTwoShapes;

}  // namespace

TEST(PasteboardImageTypes, APasteboardsImageTypesAreRenderedFromItsGraphicsWhenAsked) {
    auto canvas = canvasWithTwoShapes();
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    // The graphics are declared and loaded before the image types are added, and the image types
    // come with a renderer instead of data. The picture is made from the loaded graphics when
    // dataForType asks for it.
    pb.declareTypes({GraphicsPasteboardType}, nullptr);
    PasteboardHelper::pasteboardHelper()->loadGraphics(canvas->graphics(), std::nullopt, 1.0, pb);
    pb.addTypes({kit::PasteboardTypePDF, kit::PasteboardTypePNG, kit::PasteboardTypeTIFF},
                PasteboardHelper::imageTypesRenderer());
    auto png = pb.dataForType(kit::PasteboardTypePNG);
    auto pdf = pb.dataForType(kit::PasteboardTypePDF);
    auto tiff = pb.dataForType(kit::PasteboardTypeTIFF);
    ASSERT_TRUE(png && pdf && tiff);
    // The bytes are decoded again, so a PNG that is present but unreadable fails here too.
    auto image = draw::Image::fromData(fnd::Bytes(png->begin(), png->end()));
    ASSERT_TRUE(image);
    EXPECT_GE((*image)->size().width, 90);
    EXPECT_EQ(pdf->substr(0, 4), "%PDF");
    // A little-endian TIFF starts with the bytes "II" and then the number 42, whose low byte is
    // the character '*'.
    EXPECT_EQ(tiff->substr(0, 3), std::string("II*", 3));
    pb.releaseGlobally();
}

// The rendered types take the copied zoom as their scale; only TIFF carries
// the copied background (the gap between the two shapes shows it).
TEST(PasteboardImageTypes, RenderedPasteboardTypesTakeTheCopiedZoomAndOnlyTIFFTheBackground) {
    auto canvas = canvasWithTwoShapes();
    struct Rendered {
        int width = 0;
        draw::Rgba8 gap;
    };
    // Each call fills a pasteboard of its own, so the zoom and background of one rendering cannot
    // reach the next. When the data is missing or does not decode, the result keeps its width of
    // 0.
    auto render = [&](double pixelsPerPoint, const char* type) {
        kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
        pb.declareTypes({GraphicsPasteboardType}, nullptr);
        PasteboardHelper::pasteboardHelper()->loadGraphics(canvas->graphics(), draw::Color::calibratedRGB(1, 1, 0),
                                                           pixelsPerPoint, pb);
        pb.addTypes({type}, PasteboardHelper::imageTypesRenderer());
        Rendered r;
        if (auto data = pb.dataForType(type))
            if (auto image = draw::Image::fromData(fnd::Bytes(data->begin(), data->end())); image && *image) {
                r.width = (*image)->pixelWidth();
                // The middle pixel lies in the gap between the two shapes, so it shows the
                // background and no fill.
                r.gap = (*image)->colorAt(r.width / 2, (*image)->pixelHeight() / 2);
            }
        pb.releaseGlobally();
        return r;
    };
    const Rendered png1 = render(1.0, kit::PasteboardTypePNG);
    const Rendered png2 = render(2.0, kit::PasteboardTypePNG);
    const Rendered tiff = render(1.0, kit::PasteboardTypeTIFF);
    // This must hold before the widths are compared: two failed renderings would both have width
    // 0, and 0 is near 2 * 0.
    ASSERT_GT(png1.width, 80);
    EXPECT_NEAR(png2.width, 2 * png1.width, 2);
    // Only alpha is checked, since the colour of a fully transparent pixel says nothing.
    EXPECT_EQ(png1.gap.a, 0);
    EXPECT_EQ(tiff.width, png1.width);
    EXPECT_GT(tiff.gap.a, 200);
    // The copied background is yellow (1, 1, 0), hence high red and green and low blue; the wide
    // limits leave room for colour conversion.
    EXPECT_GT(tiff.gap.r, 200);
    EXPECT_GT(tiff.gap.g, 200);
    EXPECT_LT(tiff.gap.b, 60);
}
