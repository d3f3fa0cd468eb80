// The renderer's export rules: pixel sizes, backgrounds by export type,
// resolutions, codes without output, layer rules, borders, the EPS header,
// font clean-up and DOS preview, and rendering on a worker. Files are read
// back with identify, ghostscript and rsvg-convert where they are installed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/DocumentReader.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ZDPortfolio.h"
#include "draw/Image.h"
#include "draw/Targets.h"
#include "DocumentModel.subproj/ZDBandedBitmap.h"
#include "foundation/OperationQueue.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "support/ExternalTools.h"
#include "support/ScratchFolder.h"

namespace {

// Fills a rectangle graphic with pure red and adds it to the canvas before returning it, so a test
// can go on to move, shadow or remove the same object. Red suits the pixel checks: on a red box
// the red channel is high and the green low, while white has both high and the blue fills have red
// low, so two channels are enough to tell them apart.
std::shared_ptr<Graphic> redBox(ZDModel& canvas, draw::Rect r) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", r);
    g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0)), nullptr);
    canvas.addGraphic(g, nullptr);
    return g;
}

// The files of this run, in a folder of its own removed at exit: runs at
// once never write or read each other's.
const zdtest::ScratchFolder& scratch() {
    // A function-local static is built on the first call and shared by the saves after it. If the
    // constructor throws, the exception reaches the test that asked first, and C++ tries the
    // construction again at the next call.
    static const zdtest::ScratchFolder folder("zd-image-export-");
    return folder;
}

std::string save(const fnd::Bytes& data, const std::string& name) {
    const std::string path = scratch().file(name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement. That
    // has to happen before the path is returned, because callers hand it straight to another
    // program. Opening truncates, so saving twice under one name keeps the second content only.
    // Binary mode keeps the bytes from being translated.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), long(data.size()));
    return path;
}

// Records a non-fatal failure and returns null when the data cannot be read as an image, so the
// test carries on. A caller that goes on to read pixels checks the pointer with ASSERT_TRUE first,
// which ends the test instead of dereferencing null.
draw::Image::Ptr decode(const fnd::Bytes& data) {
    auto image = draw::Image::fromData(data);
    EXPECT_TRUE(image.ok());
    return image.ok() ? *image : nullptr;
}

// A renderer for export of the canvas's graphics over the area.
std::unique_ptr<ZDGraphic2Image> exporter(ZDModel& canvas, draw::Rect area,
                                          std::shared_ptr<ZDExportSettings> settings) {
    // The renderer receives the graphics list as it stands at this call and a plain pointer to the
    // canvas. The area is then set explicitly, so a picture may be larger than its graphics: a
    // test can read background pixels beside a box, or crop to part of the canvas.
    auto r = std::make_unique<ZDGraphic2Image>(canvas.graphics(), &canvas, true);
    r->setBounds(area);
    r->setExportSettings(std::move(settings));
    return r;
}

}  // namespace

// A scratch folder that cannot be made stops the test: its files would
// otherwise go to the root of the file system.
TEST(ScratchFolder, OneThatCannotBeMadeStopsTheTest) {
    const char* was = std::getenv("TEST_TMPDIR");
    // The value is copied because changing the variable may invalidate the pointer that getenv
    // returned. After the setenv call below, `was` serves only to tell whether the variable
    // existed, and its text is read from `kept`.
    const std::string kept = was ? was : "";
    ::setenv("TEST_TMPDIR", "/nonexistent-zd-scratch/none", 1);
    EXPECT_THROW(zdtest::ScratchFolder("zd-unmade-"), std::runtime_error);
    // The environment is put back before the second half, which needs a usable folder. A variable
    // that was not set before is removed rather than set to an empty string, which would be a
    // different state for the tests that follow in this process.
    if (was) ::setenv("TEST_TMPDIR", kept.c_str(), 1);
    else ::unsetenv("TEST_TMPDIR");
    // Where it can be made, a file's path lies inside it.
    const zdtest::ScratchFolder made("zd-made-");
    EXPECT_TRUE(std::filesystem::is_directory(made.path()));
    EXPECT_EQ(made.file("a.png"), made.path() + "/a.png");
}

// The pixel size is the width and height times the scale times the backing scale, with the
// fraction dropped and at least one pixel left. A 7 by 3 area at scale 0.5 is 3.5 by 1.5 and gives
// 3 by 1, while 0.3 by 0.3 would drop to zero and gives 1 by 1. The origin (5, 5) in the third
// case has no effect on the size.
TEST(Graphic2ImageExport, PixelSizesAreFlooredAndNeverZero) {
    auto canvas = ZDModel::makeModel();
    struct Case {
        draw::Rect bounds;
        double scale, backing;
        int w, h;
    } cases[] = {
        {{0, 0, 10.9, 4.2}, 1, 1, 10, 4}, {{0, 0, 0.3, 0.3}, 1, 1, 1, 1},  {{5, 5, 10, 4}, 1, 2, 20, 8},
        {{0, 0, 10, 4}, 1.5, 2, 30, 12},  {{0, 0, 10, 4}, 1, 3, 30, 12},  {{0, 0, 7, 3}, 0.5, 1, 3, 1},
    };
    for (const Case& c : cases) {
        ZDGraphic2Image r({}, canvas.get());
        r.setBounds(c.bounds);
        r.setScale(c.scale);
        r.setBackingScale(c.backing);
        auto size = r.pixelSize();
        ASSERT_TRUE(size);
        EXPECT_EQ(size->first, c.w);
        EXPECT_EQ(size->second, c.h);
    }
    // The one-pixel minimum is for small positive sizes only: a width of 0 or -3 has no pixel
    // size, and so neither an image nor data. NaN is listed because every ordered comparison with
    // it is false, so a check written as "width <= 0" would let it pass.
    for (draw::Rect bad : {draw::Rect{0, 0, 0, 5}, draw::Rect{0, 0, -3, 5}, draw::Rect{0, 0, NAN, 5}}) {
        ZDGraphic2Image r({}, canvas.get());
        r.setBounds(bad);
        EXPECT_FALSE(r.pixelSize());
        EXPECT_FALSE(r.image());
        EXPECT_FALSE(r.dataRepresentationOfType(ExportTypePNG));
    }
}

TEST(Graphic2ImageExport, CodesWithoutAPictureGiveNothing) {
    auto canvas = ZDModel::makeModel();
    // The canvas holds a graphic so that the missing data is the answer to the type code and not
    // to an empty list. The code is printed with a failure, since the loop shares one expectation.
    redBox(*canvas, {0, 0, 10, 10});
    for (int code : {5, 6, 7, 10, 12, -1, 99}) {
        ZDGraphic2Image r(canvas->graphics(), canvas.get());
        EXPECT_FALSE(r.dataRepresentationOfType(code)) << code;
    }
}

TEST(Graphic2ImageExport, BackgroundsFollowTheTypeAndTheSettings) {
    auto canvas = ZDModel::makeModel();
    redBox(*canvas, {10, 10, 10, 10});
    auto settings = std::make_shared<ZDExportSettings>();
    settings->setDrawTIFFBackground(false);
    struct Case {
        int code;
        bool opaque;
    } cases[] = {{ExportTypeJPEG, true}, {ExportTypeBMP, true}, {ExportTypePNG, false}, {ExportTypeTIFF, false}};
    for (const Case& c : cases) {
        // A new renderer is made for each type over the same 40 by 40 area. The box covers 10 to
        // 20 in both directions, so the pixel (2, 2) shows the background alone and (15, 15) lies
        // in the middle of the fill.
        auto data = exporter(*canvas, {0, 0, 40, 40}, settings)->dataRepresentationOfType(c.code, 1.0);
        ASSERT_TRUE(data) << c.code;
        auto image = decode(*data);
        ASSERT_TRUE(image);
        const draw::Rgba8 corner = image->colorAt(2, 2);
        if (c.opaque) {
            // The limit is 240 and not 255 because JPEG is lossy and may shift white slightly.
            // JPEG has no alpha channel, so the background must be painted even though the setting
            // is off; BMP is expected to behave the same way.
            EXPECT_GT(corner.r, 240) << c.code;
            EXPECT_GT(corner.g, 240) << c.code;
            EXPECT_EQ(corner.a, 255) << c.code;
        } else {
            // With the setting off nothing is painted behind the graphics. Both the pixel's alpha
            // and the image's alpha channel are checked, since an image without a channel could
            // not carry the transparency to its reader.
            EXPECT_EQ(corner.a, 0) << c.code;
            EXPECT_TRUE(image->hasAlpha()) << c.code;
        }
        const draw::Rgba8 inside = image->colorAt(15, 15);
        EXPECT_GT(inside.r, 200) << c.code;
        EXPECT_LT(inside.g, 60) << c.code;
    }
    // With the setting on, PNG is opaque white behind the graphics.
    settings->setDrawTIFFBackground(true);
    // The setting governs PNG as well as TIFF, despite its name. With the background on, the
    // decoded image must also report no alpha, which is more than having each pixel opaque.
    auto png = decode(*exporter(*canvas, {0, 0, 40, 40}, settings)->dataRepresentationOfType(ExportTypePNG, 1.0));
    EXPECT_EQ(png->colorAt(2, 2).a, 255);
    EXPECT_FALSE(png->hasAlpha());
}

TEST(Graphic2ImageExport, PixelsPerPointSetSizeAndResolution) {
    auto canvas = ZDModel::makeModel();
    redBox(*canvas, {0, 0, 30, 20});
    auto settings = std::make_shared<ZDExportSettings>();
    for (int code : {ExportTypePNG, ExportTypeTIFF, ExportTypeJPEG, ExportTypeBMP}) {
        // Pixels per point are stored by export type, so each round sets the value for the code it
        // is about to export. At 2 pixels per point, 30 by 20 points become 60 by 40 pixels, and
        // the resolution written to the file is 2 times 72, or 144 per inch.
        settings->setPixelsPerPoint(2, code);
        auto data = exporter(*canvas, {0, 0, 30, 20}, settings)->dataRepresentationOfType(code, 1.0);
        ASSERT_TRUE(data) << code;
        auto image = decode(*data);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), 60) << code;
        EXPECT_EQ(image->pixelHeight(), 40) << code;
        EXPECT_NEAR(image->dpiX(), 144, 0.5) << code;
        if (zdtest::haveProgram("identify")) {
            const std::string path = save(*data, "ppp" + std::to_string(code));
            const std::string out = zdtest::runCommand("identify -units PixelsPerInch -format '%w %h %x' '" + path + "' 2>&1");
            int w = 0, h = 0;
            double dpi = 0;
            // All three fields must be parsed before they are compared. The command joins its
            // error output to its normal output, so when identify fails the text shown here holds
            // its message.
            ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %lf", &w, &h, &dpi), 3) << out;
            EXPECT_EQ(w, 60) << code;
            EXPECT_EQ(h, 40) << code;
            // The tolerance leaves room for formats that store whole pixels per metre: 144 per
            // inch is 5669.29 per metre, stored as 5669, which reads back as about 143.99.
            EXPECT_NEAR(dpi, 144, 0.05) << code;
        }
    }
    // The export scale multiplies the pixels per point.
    settings->setPixelsPerPoint(2, ExportTypePNG);
    // The scale given to the call and the pixels per point multiply: 30 points times 1.5 times 2
    // is 90 pixels.
    auto scaled = decode(*exporter(*canvas, {0, 0, 30, 20}, settings)->dataRepresentationOfType(ExportTypePNG, 1.5));
    EXPECT_EQ(scaled->pixelWidth(), 90);
}

TEST(Graphic2ImageExport, HiddenAndArtboardLayersAreNeverDrawn) {
    auto canvas = ZDModel::makeModel();
    auto hidden = redBox(*canvas, {0, 0, 20, 20});
    canvas->layers().front()->setIsVisible(false, nullptr);
    ZDGraphic2Image r(canvas->graphics(), canvas.get());
    r.setBounds({0, 0, 20, 20});
    // These two switches are turned on to show their limit: even with visibility and the printable
    // setting ignored, a graphic on a hidden layer leaves the pixel untouched at alpha 0. This
    // picture has no background, so alpha tells drawn from not drawn.
    r.setIgnoreVisibility(true);
    r.setIgnorePrintableSetting(true);
    auto image = r.image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->colorAt(10, 10).a, 0);

    // The layer is made visible again first, so that the artboard flag is the only thing left that
    // can keep the graphic out of the second picture.
    canvas->layers().front()->setIsVisible(true, nullptr);
    canvas->layers().front()->setIsArtboardLayer(true, nullptr);
    ZDGraphic2Image artboard(canvas->graphics(), canvas.get());
    artboard.setBounds({0, 0, 20, 20});
    EXPECT_EQ(artboard.image()->colorAt(10, 10).a, 0);

    // A graphic on no layer is drawn.
    auto loose = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 20, 20});
    loose->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 0, 1)), nullptr);
    // The blue box is passed to the renderer directly and is not added to the canvas, whose own
    // box is red. A blue pixel therefore shows that the list handed to the constructor decides
    // what is drawn, and that a graphic without a layer is not dropped by the layer rules.
    ZDGraphic2Image alone({loose}, canvas.get());
    alone.setBounds({0, 0, 20, 20});
    EXPECT_GT(alone.image()->colorAt(10, 10).b, 200);
}

TEST(Graphic2ImageExport, ADoubleBorderIsTwoRectanglesTwoPixelsApart) {
    auto canvas = ZDModel::makeModel();
    ZDGraphic2Image r({}, canvas.get());
    r.setBounds({0, 0, 40, 20});
    r.setBorderType(ZDGraphic2Image::DoubleSolidBorder);
    auto image = r.image();
    ASSERT_TRUE(image);
    // Rectangles (0.5, 2.5, 37, 17) and (2.5, 0.5, 37, 17) from the bottom
    // left; pixels here are counted from the top left.
    struct Px {
        // Counted from the top, the first rectangle runs from x 0.5 to 37.5 and y 0.5 to 17.5, the
        // second from x 2.5 to 39.5 and y 2.5 to 19.5. So (10, 0) is the top edge of the first and
        // (10, 19) the bottom edge of the second. The corners (0, 19) and (39, 0) lie outside
        // both, which catches a border shifted the wrong way vertically. Edges sit on half points
        // so that a one-point line fills one row of pixels.
        int x, y;
        bool ink;
    } pixels[] = {{10, 0, true}, {10, 19, true}, {0, 5, true},   {37, 10, true}, {39, 10, true},
                  {0, 19, false}, {39, 0, false}, {10, 10, false}, {1, 18, false}};
    for (const Px& p : pixels) EXPECT_EQ(image->colorAt(p.x, p.y).a > 100, p.ink) << p.x << "," << p.y;
}

TEST(Graphic2ImageExport, EPSHeadersCarryTheExportedArea) {
    const std::string cairo = "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: cairo\n%%BoundingBox: 3 4 50 60\n%%EndComments\nbody\n";
    // An existing box in the header is rewritten where it stands, and the high-resolution box goes
    // in right after the first line. The origin becomes 0 0 whatever it was (3 4 here), and the
    // height of 100.5 is written as 101 in the whole-number box.
    const std::string a = ZDGraphic2Image::rewriteEPSHeader(cairo, 200, 100.5);
    EXPECT_EQ(a, "%!PS-Adobe-3.0 EPSF-3.0\n%%HiResBoundingBox: 0.000000 0.000000 200.000000 100.500000\n"
                 "%%Creator: cairo\n%%BoundingBox: 0 0 200 101\n%%EndComments\nbody\n");
    // Without a box in the header, both boxes are inserted after the first line, the whole-number
    // one first. Here the fractions are dropped, 200.7 by 100.5 giving 200 100, unlike the
    // rewritten box above. The version line is replaced too, from 2.0 to the EPSF form.
    const std::string b = ZDGraphic2Image::rewriteEPSHeader("%!PS-Adobe-2.0\nrest\n", 200.7, 100.5);
    EXPECT_EQ(b, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n"
                 "%%HiResBoundingBox: 0.000000 0.000000 200.700000 100.500000\nrest\n");
    // A bounding box after the comments is the document's, not the header's.
    const std::string late = ZDGraphic2Image::rewriteEPSHeader(
        "%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\n%%BoundingBox: 1 1 2 2\n", 10, 10);
    EXPECT_NE(late.find("%%BoundingBox: 1 1 2 2"), std::string::npos);
}

TEST(Graphic2ImageExport, FontSubsetPrefixesAreStripped) {
    // The name on the marker comment loses what comes before and including its plus sign, and
    // later uses of the full name lose it too. A name without a plus sign is left alone. In the
    // third case the marker ends the text without a line break and the name stands before it, and
    // the text comes back unchanged. The last case shows that several markers each have their own
    // prefix removed.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"%RBIBeginFontSubset: ABCDEF+Helvetica\n/ABCDEF+Helvetica findfont ABCDEF+Helvetica\n",
         "%RBIBeginFontSubset: Helvetica\n/Helvetica findfont Helvetica\n"},
        {"%RBIBeginFontSubset: Helvetica\n/Helvetica findfont\n", "%RBIBeginFontSubset: Helvetica\n/Helvetica findfont\n"},
        {"/XYZ+Times\n%RBIBeginFontSubset: XYZ+Times", "/XYZ+Times\n%RBIBeginFontSubset: XYZ+Times"},
        {"%RBIBeginFontSubset: A+B\n%RBIBeginFontSubset: C+D\nA+B C+D\n",
         "%RBIBeginFontSubset: B\n%RBIBeginFontSubset: D\nB D\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(ZDGraphic2Image::stripFontSubsetPrefixes(c.in), c.out);
}

TEST(Graphic2ImageExport, TheDOSHeaderHasOffsetsLengthsAndChecksum) {
    // The two inputs are filled with different letters, so the first byte at each offset shows
    // which part lies there. The total is a 32-byte header, 1000 bytes of EPS and 500 of TIFF,
    // 1532 in all.
    const fnd::Bytes eps(1000, 'e'), tiff(500, 't');
    const fnd::Bytes dos = ZDGraphic2Image::addDOSPreviewToEPS(eps, nullptr, &tiff);
    ASSERT_EQ(dos.size(), 1532u);
    // Reads a 32-bit number with its low byte first. Each byte is widened to unsigned before the
    // shift, since a byte promoted to a signed int could be shifted into the sign bit at 24.
    auto u32 = [&](int at) {
        return std::uint32_t(dos[at]) | std::uint32_t(dos[at + 1]) << 8 | std::uint32_t(dos[at + 2]) << 16 |
               std::uint32_t(dos[at + 3]) << 24;
    };
    EXPECT_EQ(u32(0), 0xC6D3D0C5u);
    // The fields come in pairs of offset and length: the PostScript at 32 for 1000 bytes, the
    // Windows metafile, given as null here and so 0 and 0, then the TIFF at 32 + 1000 = 1032 for
    // 500 bytes.
    EXPECT_EQ(u32(4), 32u);
    EXPECT_EQ(u32(8), 1000u);
    EXPECT_EQ(u32(12), 0u);
    EXPECT_EQ(u32(16), 0u);
    EXPECT_EQ(u32(20), 1032u);
    EXPECT_EQ(u32(24), 500u);
    std::uint16_t sum = 0;
    // The checksum is the exclusive or of the fourteen 16-bit words in bytes 0 to 27. It is stored
    // in bytes 28 and 29, outside its own range, so any change to an offset or length has to be
    // made before it is computed.
    for (int at = 0; at < 28; at += 2) sum ^= std::uint16_t(dos[at] | dos[at + 1] << 8);
    EXPECT_EQ(dos[28] | dos[29] << 8, sum);
    EXPECT_EQ(dos[30] | dos[31] << 8, 0);
    EXPECT_EQ(dos[32], 'e');
    EXPECT_EQ(dos[1032], 't');
    // No preview: TIFF offset and length 0.
    const fnd::Bytes bare = ZDGraphic2Image::addDOSPreviewToEPS(eps, nullptr, nullptr);
    EXPECT_EQ(bare.size(), 1032u);
    // The low bytes of the TIFF offset and length are joined by or, so the result is 0 only if
    // both are. An offset of 1032 written in spite of the missing preview would show, its low byte
    // being 8.
    EXPECT_EQ(bare[20] | bare[24], 0);
}

TEST(Graphic2ImageExport, ThePreviewIsGreyWithWhiteAt253) {
    // Two pixels are the smallest bitmap that shows both cases: the left one is filled with white
    // and the right one is left transparent.
    auto bitmap = draw::BitmapTarget::createWithPixels(2, 1, {});
    ASSERT_TRUE(bitmap);
    (*bitmap)->context().fillRect({0, 0, 1, 1}, draw::Color::calibratedRGB(1, 1, 1, 1));
    auto tiff = ZDGraphic2Image::previewTIFF((*bitmap)->pixels());
    ASSERT_TRUE(tiff);
    auto image = decode(*tiff);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->colorAt(0, 0).r, 253);
    // Transparent pixels are not blended with white for this preview. A caller that wants a white
    // page in it must paint the page before asking for the TIFF.
    EXPECT_EQ(image->colorAt(1, 0).r, 0);  // transparent comes out black
    if (zdtest::haveProgram("identify")) {
        const std::string out = zdtest::runCommand("identify -format '%[channels] %z' '" + save(*tiff, "grey.tif") + "' 2>&1");
        // Only the first four letters are compared, because the output goes on after the colour
        // space with whatever other channels there are and with the bit depth.
        EXPECT_EQ(out.substr(0, 4), "gray") << out;
    }
}

TEST(Graphic2ImageExport, EPSOpensInGhostscriptWithAndWithoutPreview) {
    auto canvas = ZDModel::makeModel();
    redBox(*canvas, {20, 20, 60, 30});
    auto settings = std::make_shared<ZDExportSettings>();
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    for (const char* preview : {"none", "DOS_TIFF", "DOS_WMF", "EPSI"}) {
        // The preview kind is read from the user defaults at export time and not from the export
        // settings, so it has to be set before each export. Of the four values only DOS_TIFF is
        // expected to wrap the file in the binary header; the others give plain EPS text.
        defaults.setString("EPSPreview", preview);
        auto eps = exporter(*canvas, {10, 10, 100, 50}, settings)->dataRepresentationOfType(ExportTypeEPS, 1.0);
        ASSERT_TRUE(eps);
        const bool dos = std::string(preview) == "DOS_TIFF";
        EXPECT_EQ((*eps)[0] == 0xC5, dos) << preview;
        // The binary header is skipped to reach the PostScript text. With DOS_TIFF the string also
        // carries the TIFF bytes at its end, which does not disturb the two searches below.
        const std::string text(eps->begin() + (dos ? 32 : 0), eps->end());
        // rfind with position 0 can match only at the start of the text, so this is a "starts
        // with" check. The area begins at (10, 10), but the box in the header starts at 0 0,
        // because the export moves the area to the origin.
        EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0\n%%HiResBoundingBox: 0.000000 0.000000 100.000000 50.000000", 0), 0u)
            << text.substr(0, 200);
        EXPECT_NE(text.find("%%BoundingBox: 0 0 100 50\n"), std::string::npos) << text.substr(0, 300);
        if (zdtest::haveProgram("gs")) {
            const std::string path = save(*eps, std::string("out-") + preview + ".eps");
            const std::string png = path + ".png";
            // At 72 pixels per inch one point is one pixel, and cropping to the EPS box makes the
            // raster exactly 100 by 50. Without the crop it would have the device's page size, and
            // the pixel positions below would not hold.
            zdtest::runCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r72 -o '" + png + "' '" + path + "' 2>&1");
            auto raster = draw::Image::fromFile(png);
            ASSERT_TRUE(raster.ok()) << preview;
            EXPECT_EQ((*raster)->pixelWidth(), 100) << preview;
            EXPECT_EQ((*raster)->pixelHeight(), 50) << preview;
            // The box sits 10 points in from the area's top left.
            EXPECT_GT((*raster)->colorAt(30, 20).r, 200);
            // The box at (20, 20) moves to (10, 10) once the area's origin is subtracted and
            // reaches to (70, 40), so (30, 20) is inside it. The point (5, 5) is outside and must
            // show white paper.
            EXPECT_LT((*raster)->colorAt(30, 20).g, 60);
            EXPECT_GT((*raster)->colorAt(5, 5).g, 200);
        }
    }
    // The defaults object is shared by the whole process, so the key is removed lest the EPS tests
    // that follow run with the last preview kind of this loop.
    defaults.removeObjectForKey("EPSPreview");
}

namespace {

// The canvas's SVG export of the area drawn by rsvg-convert, and its PNG
// export; none when either fails or their sizes differ.
std::pair<draw::Image::Ptr, draw::Image::Ptr> svgAndPNGExports(ZDModel& canvas, draw::Rect area,
                                                               const std::string& name) {
    // Both exports use the same area and fresh default settings, so the file type is the only
    // difference between the two pictures being compared.
    auto settings = std::make_shared<ZDExportSettings>();
    auto svg = exporter(canvas, area, settings)->dataRepresentationOfType(ExportTypeSVG, 1.0);
    auto png = exporter(canvas, area, settings)->dataRepresentationOfType(ExportTypePNG, 1.0);
    EXPECT_TRUE(svg && png);
    if (!svg || !png) return {};
    const std::string path = save(*svg, name);
    // Both resolutions are set to 72, so that a size in points becomes the same number of pixels
    // as in the PNG at its default settings. The converter's output goes beside the SVG, under the
    // same name with .png added.
    zdtest::runCommand("rsvg-convert -d 72 -p 72 -o '" + path + ".png' '" + path + "' 2>&1");
    auto fromSVG = draw::Image::fromFile(path + ".png");
    EXPECT_TRUE(fromSVG.ok());
    auto ours = decode(*png);
    if (!fromSVG.ok() || !ours) return {};
    EXPECT_EQ((*fromSVG)->pixelWidth(), ours->pixelWidth());
    EXPECT_EQ((*fromSVG)->pixelHeight(), ours->pixelHeight());
    // Callers read both images at the same coordinates, so a difference in size must end here. The
    // expectations above only record it; this return keeps a caller from reading outside the
    // smaller image.
    if ((*fromSVG)->pixelWidth() != ours->pixelWidth() || (*fromSVG)->pixelHeight() != ours->pixelHeight()) return {};
    return {*fromSVG, ours};
}

}  // namespace

TEST(Graphic2ImageExport, SVGMatchesThePNGExport) {
    if (!zdtest::haveProgram("rsvg-convert")) GTEST_SKIP() << "rsvg-convert is not installed";
    auto canvas = ZDModel::makeModel();
    redBox(*canvas, {20, 20, 60, 30});
    auto [fromSVG, ours] = svgAndPNGExports(*canvas, {0, 0, 100, 60}, "out.svg");
    ASSERT_TRUE(fromSVG && ours);
    // The box covers 20 to 80 across and 20 to 50 down. The points (79, 49) and (81, 51) lie on
    // either side of its bottom right corner, so a small shift or a wrong scale shows there even
    // when the middle of the box still agrees.
    for (auto [x, y] : {std::pair{5, 5}, {30, 30}, {79, 49}, {81, 51}, {50, 35}}) {
        const draw::Rgba8 a = fromSVG->colorAt(x, y), b = ours->colorAt(x, y);
        EXPECT_NEAR(a.r, b.r, 8) << x << "," << y;
        EXPECT_NEAR(a.g, b.g, 8) << x << "," << y;
        EXPECT_NEAR(a.a, b.a, 8) << x << "," << y;
    }
}

// An outside stroke paints outside its outline only in an SVG reader too:
// the even-odd clip that cuts its inside half is read as even-odd. Among the
// outlines: one with a hole (the stroke paints inside the hole) and one that
// crosses itself, whose two lobes run opposite ways (a clip by the default
// rule would take one of them for outside and paint it over).
TEST(Graphic2ImageExport, AnOutsideStrokeInTheSVGPaintsWhatThePNGPaints) {
    if (!zdtest::haveProgram("rsvg-convert")) GTEST_SKIP() << "rsvg-convert is not installed";
    auto canvas = ZDModel::makeModel();
    // The stroke is wide, so that painting its inside half by mistake would cover many pixels, and
    // blue, so that it has no red at all while the fill and the background have full red.
    const auto stroke = StrokeStyleElement::defaultStroke()
                            ->styleWithLineWidth(8)
                            ->styleWithColor(draw::Color::calibratedRGB(0, 0, 1))
                            ->styleWithOutlinePosition(StrokeStyleElement::StrokeOutside);
    for (auto [shape, frame] : {std::pair{"Circle", draw::Rect{20, 20, 60, 60}}, {"Diamond", draw::Rect{110, 20, 60, 60}}}) {
        auto g = ShapedGraphic::graphicWithShapeName(shape, frame);
        // These two shapes have their fill turned off. An inside half of the stroke that escaped
        // the clip would then lie on bare background.
        g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::whiteColor())->styleWithDraws(false), nullptr);
        g->setStrokeStyle(stroke, nullptr);
        canvas->addGraphic(g, nullptr);
    }
    draw::BezierPath holed = draw::BezierPath::oval({200, 20, 70, 60});
    // The inner oval is reversed so that it runs against the outer one. It is then a hole under
    // both the even-odd and the nonzero winding rule, which makes this outline a hole however it
    // is filled.
    holed.append(draw::BezierPath::oval({220, 35, 30, 30}).reversed());
    draw::BezierPath bowTie;
    bowTie.moveTo({290, 20});
    bowTie.lineTo({370, 80});
    bowTie.lineTo({370, 20});
    bowTie.lineTo({290, 80});
    bowTie.closePath();
    for (const draw::BezierPath& path : {holed, bowTie}) {
        auto g = std::make_shared<ShapedGraphic>();
        // The path's own bounds serve both as the bounds of the shape and as the frame of the
        // graphic, so the outline is not stretched and keeps the coordinates written above.
        g->setShape(BezierShape::shapeWithPath(path, path.bounds()), path.bounds(), nullptr);
        g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0)), nullptr);
        g->setStrokeStyle(stroke, nullptr);
        canvas->addGraphic(g, nullptr);
    }
    auto [fromSVG, ours] = svgAndPNGExports(*canvas, {0, 0, 390, 100}, "outside-stroke.svg");
    ASSERT_TRUE(fromSVG && ours);
    // A blue stroke on white and red: the red channel tells the stroke from
    // the rest. Edges are antialiased a little differently; read by the
    // default rule, the clips let some 6,000 pixels more be painted.
    int painted = 0, off = 0;
    for (int y = 0; y < ours->pixelHeight(); ++y)
        for (int x = 0; x < ours->pixelWidth(); ++x) {
            const draw::Rgba8 a = fromSVG->colorAt(x, y), b = ours->colorAt(x, y);
            // The first counter looks at the PNG alone and the second at the difference between
            // the two. A quarter of the channel's range is allowed before a pixel counts as
            // different, which absorbs most differences in antialiasing.
            painted += b.r < 128;
            off += std::abs(int(a.r) - int(b.r)) > 64;
        }
    // This lower bound gives the next check its meaning: two pictures with no stroke at all would
    // also agree with each other.
    EXPECT_GT(painted, 7000);
    EXPECT_LT(off, 60);
}

TEST(Graphic2ImageExport, AWorkerRendersWhileTheMainThreadDeletesTheGraphics) {
    auto canvas = ZDModel::makeModel();
    redBox(*canvas, {0, 0, 50, 50});
    auto settings = std::make_shared<ZDExportSettings>();
    // The reference is drawn before anything is deleted. The snapshots that follow must also be
    // taken here, before the worker starts and before the removal, because from then on the
    // renderers may not depend on the canvas or its graphics.
    auto expected = exporter(*canvas, {0, 0, 60, 60}, settings)->dataRepresentationOfType(ExportTypePNG, 1.0);
    auto pdfRenderer = exporter(*canvas, {0, 0, 60, 60}, settings);
    auto pngRenderer = exporter(*canvas, {0, 0, 60, 60}, settings);
    pdfRenderer->takeSnapshot();
    pngRenderer->takeSnapshot();
    std::optional<fnd::Bytes> png, pdf;
    std::thread worker([&] {
        png = pngRenderer->dataRepresentationOfType(ExportTypePNG, 1.0);
        pdf = pdfRenderer->dataRepresentationOfType(ExportTypePDF, 1.0);
    });
    // The graphics are removed and the test's hold on the canvas is dropped while the worker may
    // be in the middle of drawing. Nothing synchronises the two threads at this point, so a
    // renderer that still read the live graphics would race with the removal.
    canvas->removeGraphics(canvas->allGraphics(), nullptr);
    canvas.reset();
    // The worker writes to locals captured by reference, so the join must come before they are
    // read and before the test can return.
    worker.join();
    ASSERT_TRUE(png && pdf && expected);
    // The files are compared byte for byte and not by their pixels. That works because encoding
    // the same picture with the same settings gives the same bytes.
    EXPECT_EQ(*png, *expected);
    EXPECT_EQ(std::string(pdf->begin(), pdf->begin() + 4), "%PDF");
}

// An export is asked for (its snapshot taken, as the export queue's
// driver takes it), then the canvas is edited before the queue draws it:
// the file shows the canvas as it was when asked, pixel for pixel, though
// an export asked for after the edit shows the edit. A canvas of many
// graphics (beyond the area drawn, so that the test stays quick) has its
// export's graphics built as they are drawn.
TEST(Graphic2ImageExport, AnExportQueuedBeforeAnEditShowsTheCanvasAsItWasAsked) {
    for (int beyond : {0, 20001}) {
        SCOPED_TRACE(testing::Message() << beyond << " graphics beyond the area");
        auto canvas = ZDModel::makeModel();
        // Page measurement is switched off before the size is set, so that 240 by 400 is not taken
        // as a number of pages. The area used below is then the top 160 points of a canvas of
        // known size.
        canvas->setCanvasSizeIsMeasuredInPages(false, nullptr);
        canvas->setCanvasSize({240, 400}, nullptr);
        const draw::Rect whole = canvas->finiteCanvasRect();
        const draw::Rect area{whole.minX(), whole.minY(), 240, 160};
        std::vector<std::shared_ptr<Graphic>> far;
        // The small squares start 200 points below the top of the area, which is 160 high, so they
        // add to the number of graphics without marking a pixel. They go in rows of 200; the last
        // index, 20000, gives row 100, at 300 points, still within the canvas height of 400.
        for (int i = 0; i < beyond; ++i)
            far.push_back(ShapedGraphic::graphicWithShapeName(
                "Rectangle", {area.minX() + (i % 200), area.minY() + 200 + (i / 200) % 150, 1, 1}));
        canvas->layers()[0]->addGraphics(far, nullptr);
        auto box = redBox(*canvas, {area.minX() + 20, area.minY() + 20, 80, 40});
        box->setShadowStyle(ShadowStyleElement::defaultShadow()->styleWithShadowType(2)->styleWithShadowVector({4, 6}),
                            nullptr);
        auto oval = ShapedGraphic::graphicWithShapeName("Circle", {area.minX() + 110, area.minY() + 30, 60, 60});
        oval->setTextContents("asked", nullptr);
        canvas->addGraphic(oval, nullptr);
        auto gone = redBox(*canvas, {area.minX() + 150, area.minY() + 100, 50, 30});
        auto settings = std::make_shared<ZDExportSettings>();
        settings->setDrawTIFFBackground(true);
        settings->setPixelsPerPoint(2, ExportTypePNG);
        ExportImageSpecifier picture;
        picture.model = canvas;
        picture.clippingBounds = area;
        // A new renderer is made on each call, so each export reads the canvas as it stands at
        // that moment. A failed export gives empty bytes, which then fail to decode below and end
        // the test there.
        auto exportNow = [&] {
            auto png =
                ZDGraphic2Image::rendererForSpecifier(picture, settings)->dataRepresentationOfType(ExportTypePNG, 1.0);
            EXPECT_TRUE(png);
            return png.value_or(fnd::Bytes{});
        };
        const fnd::Bytes asked = exportNow();
        auto queued = ZDGraphic2Image::rendererForSpecifier(picture, settings);
        // This call fixes what the later drawing shows. It has to come before the edits; the
        // renderer is then left untouched until the thread draws it.
        queued->takeSnapshot();

        // The edits are of different kinds: a move, a new fill, a new text, a removal and an
        // addition. A snapshot that still shared any of these with the live canvas would let one
        // of them through to the queued file.
        box->moveBy(30, 25, nullptr);
        oval->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 0.6, 0.2)), nullptr);
        oval->setTextContents("edited", nullptr);
        canvas->removeGraphics({gone.get()}, nullptr);
        redBox(*canvas, {area.minX() + 10, area.minY() + 110, 40, 40});
        const fnd::Bytes edited = exportNow();

        std::optional<fnd::Bytes> drawn;
        // The thread is joined at once, so unlike the test above nothing runs at the same time
        // here. What matters is that the drawing happens on another thread and after the edits are
        // complete.
        std::thread([&] { drawn = queued->dataRepresentationOfType(ExportTypePNG, 1.0); }).join();
        ASSERT_TRUE(drawn);
        auto was = decode(asked), now = decode(edited), file = decode(*drawn);
        ASSERT_TRUE(was && now && file);
        ASSERT_EQ(file->pixelWidth(), was->pixelWidth());
        ASSERT_EQ(file->pixelHeight(), was->pixelHeight());
        int differ = 0, edits = 0;
        for (int y = 0; y < was->pixelHeight(); ++y)
            for (int x = 0; x < was->pixelWidth(); ++x) {
                const draw::Rgba8 a = was->colorAt(x, y), b = file->colorAt(x, y), c = now->colorAt(x, y);
                // All four channels must be equal, with no tolerance: both pictures come from the
                // same renderer code at the same scale, so any difference means that the snapshot
                // was not the canvas as asked.
                differ += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a;
                edits += a.r != c.r || a.g != c.g || a.b != c.b || a.a != c.a;
            }
        EXPECT_EQ(differ, 0);
        // The added box alone accounts for more than the limit: 40 by 40 points at 2 pixels per
        // point are 80 by 80, or 6400 pixels. Without this check a pair of exports that missed the
        // edit altogether would pass.
        EXPECT_GT(edits, 2000) << "the edit shows in an export asked for after it";
    }
}

TEST(Graphic2ImageExport, TheExportShowsWhatTheCanvasDraws) {
    auto canvas = ZDModel::makeModel();
    canvas->setCanvasSizeIsMeasuredInPages(false, nullptr);
    canvas->setCanvasSize({200, 120}, nullptr);
    const draw::Rect area = canvas->finiteCanvasRect();
    redBox(*canvas, {area.minX() + 20, area.minY() + 20, 80, 40});
    auto oval = ShapedGraphic::graphicWithShapeName("Circle", {area.minX() + 110, area.minY() + 30, 60, 60});
    oval->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 0.5, 1)), nullptr);
    canvas->addGraphic(oval, nullptr);
    auto settings = std::make_shared<ZDExportSettings>();
    settings->setDrawTIFFBackground(true);
    settings->setPixelsPerPoint(2, ExportTypePNG);
    ExportImageSpecifier picture;
    picture.model = canvas;
    picture.clippingBounds = area;
    auto png = ZDGraphic2Image::rendererForSpecifier(picture, settings)->dataRepresentationOfType(ExportTypePNG, 1.0);
    ASSERT_TRUE(png);
    auto exported = decode(*png);
    ASSERT_TRUE(exported);

    // The canvas drawn by its own drawing code into a bitmap of the same pixels.
    draw::BitmapOptions options;
    // The bitmap must match the export in each respect that changes a pixel: y running downwards,
    // 2 pixels per point, and white behind the graphics as the export's background setting asks
    // for.
    options.flipped = true;
    options.scale = 2;
    options.background = draw::Color::calibratedRGB(1, 1, 1, 1);
    auto bitmap = draw::BitmapTarget::create(area.size, options);
    ASSERT_TRUE(bitmap);
    ZDDrawingViewProperties properties;
    // The canvas is drawn as for printing and not as on a screen, and the pixels per point repeat
    // the bitmap's scale. If the two values differed, drawing that depends on the resolution would
    // be fitted to the wrong pixel grid.
    properties.isScreen = false;
    properties.isPrinting = true;
    properties.pixelsPerPoint = 2;
    properties.defuzz = false;
    ZDModelDrawingOptions drawing;
    drawing.printing = true;
    (*bitmap)->context().translate(-area.origin.x, -area.origin.y);
    // The context was moved by the negative of the area's origin just before, so the canvas's own
    // corner lands on pixel (0, 0), as it does in the export.
    drawModel(*canvas, (*bitmap)->context(), properties, drawing);
    ASSERT_EQ(exported->pixelWidth(), (*bitmap)->pixelWidth());
    ASSERT_EQ(exported->pixelHeight(), (*bitmap)->pixelHeight());
    int differ = 0;
    for (int y = 0; y < exported->pixelHeight(); ++y)
        for (int x = 0; x < exported->pixelWidth(); ++x) {
            const draw::Rgba8 a = exported->colorAt(x, y), b = (*bitmap)->pixelAt(x, y);
            // A difference of 3 out of 255 is allowed for rounding, since the two pictures reach
            // their colours by separate paths. Alpha is left out because both have an opaque white
            // background.
            if (std::abs(a.r - b.r) > 3 || std::abs(a.g - b.g) > 3 || std::abs(a.b - b.b) > 3) ++differ;
        }
    EXPECT_EQ(differ, 0);
}

// A canvas showing a shared layer exports the layer's graphics with its
// own; a hidden shared layer is left out.
TEST(Graphic2ImageExport, SharedLayersAreExportedWithTheCanvas) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    while (portfolio->models().size() < 2) portfolio->addModelWithUndoManager(nullptr);
    auto first = portfolio->models()[0], second = portfolio->models()[1];
    const draw::Rect area = second->finiteCanvasRect();
    auto layer = first->addLayerAtCombinedIndex(0, nullptr);
    auto shared = ShapedGraphic::graphicWithShapeName("Rectangle", {area.minX() + 10, area.minY() + 10, 30, 30});
    shared->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 0, 1)), nullptr);
    layer->addGraphic(shared, nullptr);
    // The layer is made on the first canvas, turned into a shared one, and its master model is
    // then added to the second canvas. The pointer `shown` is the second canvas's own layer for
    // it, so hiding that one decides what the second canvas exports.
    auto clone = first->convertLayerToShared(layer.get(), nullptr);
    ASSERT_TRUE(clone);
    auto shown = second->addMasterModel(clone->masterModel(), 0, nullptr);
    ASSERT_TRUE(shown);
    redBox(*second, {area.minX() + 60, area.minY() + 10, 30, 30});
    for (bool visible : {false, true}) {
        shown->setIsVisible(visible, nullptr);
        ExportImageSpecifier picture;
        picture.model = second;
        picture.clippingBounds = area;
        auto png = ZDGraphic2Image::rendererForSpecifier(picture, std::make_shared<ZDExportSettings>())
                       ->dataRepresentationOfType(ExportTypePNG, 1.0);
        ASSERT_TRUE(png);
        auto image = decode(*png);
        ASSERT_TRUE(image);
        // The shared box covers 10 to 40 and the canvas's own box 60 to 90 across, both 10 to 40
        // down, so these are points near the middle of each.
        const draw::Rgba8 box = image->colorAt(25, 25), own = image->colorAt(75, 25);
        // The whole condition is compared with `visible`, so one line demands the blue box in one
        // round and its absence in the other. The red box is required in both rounds, which shows
        // that hiding the shared layer leaves the rest of the picture alone.
        EXPECT_EQ(box.a > 200 && box.b > 200 && box.r < 50, visible) << visible;  // the shared layer's box
        EXPECT_TRUE(own.a > 200 && own.r > 200) << visible;                      // the canvas's own
    }
}

TEST(Graphic2ImageExport, ShadowsOfBothLevelsAreDrawnInEveryBitmapType) {
    // Level 1 lies beneath its own graphic; level 2 beneath every graphic
    // (the sample document's gradient uses it). Both must reach the file,
    // whether drawn from a snapshot or from the live graphics.
    for (int level : {1, 2}) {
        auto canvas = ZDModel::makeModel();
        auto box = redBox(*canvas, {10, 10, 20, 20});
        // The box spans 10 to 30 down, and its shadow, moved by 8 without blur, spans 18 to 38. At
        // (20, 35) there is shadow and no box. With the fuzziness at 0 the shadow is fully opaque
        // there, which is why alpha 255 can be asked for.
        box->setShadowStyle(ShadowStyleElement::defaultShadow()
                                ->styleWithShadowType(level)
                                ->styleWithShadowVector({0, 8})
                                ->styleWithFuzziness(0)
                                ->styleWithColor(draw::Color::blackColor()),
                            nullptr);
        auto settings = std::make_shared<ZDExportSettings>();
        for (int code : {ExportTypePNG, ExportTypeTIFF, ExportTypeJPEG, ExportTypeBMP}) {
            SCOPED_TRACE(testing::Message() << "level " << level << " type " << code);
            auto data = exporter(*canvas, {0, 0, 50, 50}, settings)->dataRepresentationOfType(code, 1.0);
            ASSERT_TRUE(data);
            auto image = decode(*data);
            ASSERT_TRUE(image);
            // Below the box, inside its shadow: dark and opaque; the box: red.
            const draw::Rgba8 shadow = image->colorAt(20, 35);
            EXPECT_LT(shadow.r, 60);
            EXPECT_EQ(shadow.a, 255);
            EXPECT_GT(image->colorAt(20, 15).r, 200);
            EXPECT_LT(image->colorAt(20, 15).g, 60);
        }
        ZDGraphic2Image live(canvas->graphics(), canvas.get(), false);
        live.setBounds({0, 0, 50, 50});
        // Drawing the live graphics takes the other path, with no snapshot in between, and image()
        // gives the bitmap without an encoder. Checking the same two positions' worth of shadow
        // here keeps both paths to one rule.
        live.setDrawsLiveGraphics(true);
        auto image = live.image();
        ASSERT_TRUE(image);
        EXPECT_GT(image->colorAt(20, 35).a, 200) << "live, level " << level;
        EXPECT_LT(image->colorAt(20, 35).r, 60) << "live, level " << level;
    }
}

TEST(Graphic2ImageExport, PicturesBelowAQuarterOfTheSizeLeaveShadowsOut) {
    for (int level : {1, 2}) {
        auto canvas = ZDModel::makeModel();
        auto box = redBox(*canvas, {0, 0, 200, 200});
        // The box ends at 200 and the shadow, moved by 80, reaches 280, so there is a wide strip
        // of shadow alone. It has to be wide, because the picture is reduced to a quarter of its
        // size or less.
        box->setShadowStyle(ShadowStyleElement::defaultShadow()
                                ->styleWithShadowType(level)
                                ->styleWithShadowVector({0, 80})
                                ->styleWithFuzziness(0)
                                ->styleWithColor(draw::Color::blackColor()),
                            nullptr);
        auto settings = std::make_shared<ZDExportSettings>();
        // The limit itself belongs to the side that keeps shadows: at 0.25 they are drawn and at
        // 0.2 they are left out.
        for (double scale : {0.25, 0.2}) {
            SCOPED_TRACE(testing::Message() << "level " << level << " scale " << scale);
            auto data = exporter(*canvas, {0, 0, 300, 300}, settings)->dataRepresentationOfType(ExportTypePNG, scale);
            ASSERT_TRUE(data);
            auto image = decode(*data);
            ASSERT_TRUE(image);
            // The point (100, 240) lies in the shadow, below the box.
            const draw::Rgba8 below = image->colorAt(int(100 * scale), int(240 * scale));
            // The point (100, 240) becomes pixel (25, 60) at 0.25 and (20, 48) at 0.2. The
            // comparison with the scale asks for a dark opaque pixel in the first case and for
            // anything else in the second. The box is then checked in both, so an empty picture
            // cannot pass as one without a shadow.
            EXPECT_EQ(below.r < 60 && below.a == 255, scale >= 0.25) << int(below.r) << " " << int(below.a);
            EXPECT_GT(image->colorAt(int(100 * scale), int(100 * scale)).r, 200) << "the box itself";
        }
    }
}

TEST(Graphic2ImageExport, ARendererAskedAgainGivesTheSamePicture) {
    // The preview and the file (or an image map's page and its picture) may
    // ask one renderer more than once: the resolution applies once each time.
    auto canvas = ZDModel::makeModel();
    redBox(*canvas, {0, 0, 30, 20});
    auto settings = std::make_shared<ZDExportSettings>();
    for (int code : {ExportTypePNG, ExportTypeJPEG, ExportTypeTIFF}) {
        settings->setPixelsPerPoint(2, code);
        auto r = exporter(*canvas, {0, 0, 30, 20}, settings);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << "type " << code << " round " << round);
            // The same renderer is used in each round. The width is 30 times 1.5 times 2, or 90
            // pixels; a resolution that was multiplied into the stored scale and left there would
            // give 180 in the second round.
            auto data = r->dataRepresentationOfType(code, 1.5);
            ASSERT_TRUE(data);
            auto image = decode(*data);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->pixelWidth(), 90);
            EXPECT_EQ(image->pixelHeight(), 60);
            // The scale enlarges the picture but does not change its stated resolution, which
            // stays at 2 times 72.
            EXPECT_NEAR(image->dpiX(), 144, 0.5);
        }
        // The renderer is left with the scale the caller passed, 1.5, and not with 3, its product
        // with the pixels per point.
        EXPECT_DOUBLE_EQ(r->scale(), 1.5);
    }
}

TEST(Graphic2ImageExport, AnEPSKeepsSoftShadowsAndDrawsTheRestAsVectors) {
    if (!zdtest::haveProgram("gs")) GTEST_SKIP() << "Ghostscript is not installed";
    // A soft shadow has no PostScript form: it is a picture of its own, at
    // its own place, and the graphics around it stay vector drawing.
    for (int level : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        auto canvas = ZDModel::makeModel();
        auto box = redBox(*canvas, {10, 10, 20, 20});
        box->setShadowStyle(ShadowStyleElement::defaultShadow()
                                ->styleWithShadowType(level)
                                ->styleWithShadowVector({0, 8})
                                ->styleWithFuzziness(4)
                                ->styleWithColor(draw::Color::blackColor()),
                            nullptr);
        // A turned gradient with the usual shadow, as in the sample drawing.
        auto turned = ShapedGraphic::graphicWithShapeName("RoundedRectangle", {60, 40, 50, 30});
        turned->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.3, 0.6, 1.0))
                                 ->styleWithFillType(FillStyleElement::LinearGradient)
                                 ->styleWithGradientColor(draw::Color::whiteColor()),
                             nullptr);
        turned->setShadowStyle(ShadowStyleElement::defaultShadow()->styleWithShadowType(level), nullptr);
        // The rotation makes the gradient and its shadow lie at an angle to the page, so the area
        // a shadow picture has to cover is larger than the unrotated frame.
        turned->setRotation(15, nullptr);
        turned->textArea()->setTextContents("Gradient", nullptr);
        canvas->addGraphic(turned, nullptr);
        redBox(*canvas, {150, 80, 30, 10});  // far from the shadow
        auto settings = std::make_shared<ZDExportSettings>();
        auto eps = exporter(*canvas, {0, 0, 200, 100}, settings)->dataRepresentationOfType(ExportTypeEPS, 1.0);
        ASSERT_TRUE(eps);
        const std::string text(eps->begin(), eps->end());
        // Any picture cairo had to make in place of drawing covers the shadow, not the page.
        for (std::size_t at = text.find("%%BeginData"); at != std::string::npos; at = text.find("%%BeginData", at + 1)) {
            // The dictionary with the picture's size stands before its data, so the search runs
            // backwards from the data marker to the nearest width and height. Both results are
            // checked before use, because adding 7 or 8 to npos would wrap around to a small
            // index.
            const std::size_t width = text.rfind("/Width ", at), height = text.rfind("/Height ", at);
            ASSERT_NE(width, std::string::npos);
            ASSERT_NE(height, std::string::npos);
            // The limits stand for a part of the page, 120 by 60 points at 4 pixels per point, or
            // 480 by 240 pixels. A picture of the whole 200 by 100 point page at 300 pixels per
            // inch would be about 833 by 417 and fail both.
            EXPECT_LT(std::stoi(text.substr(width + 7)), 120 * 4) << "a picture across the page";
            EXPECT_LT(std::stoi(text.substr(height + 8)), 60 * 4) << "a picture across the page";
        }
        const std::string path = save(*eps, "shadow-" + std::to_string(level) + ".eps");
        const std::string png = path + ".png";
        zdtest::runCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r72 -o '" + png + "' '" + path +
                           "' 2>&1");
        auto raster = draw::Image::fromFile(png);
        ASSERT_TRUE(raster.ok());
        const draw::Image& r = **raster;
        // The box, red; below it its shadow, grey; far from both, white.
        EXPECT_GT(r.colorAt(20, 20).r, 200);
        EXPECT_LT(r.colorAt(20, 20).g, 60);
        // The box ends at 30 and the blurred shadow is centred 8 points lower, so (20, 34) is
        // darkened but not black. The limit of 200 therefore asks only for a visible shade.
        EXPECT_LT(r.colorAt(20, 34).g, 200) << "no shadow below the box";
        EXPECT_GT(r.colorAt(135, 15).g, 240);
        EXPECT_GT(r.colorAt(165, 85).r, 200);
        EXPECT_LT(r.colorAt(165, 85).g, 60);
    }
}

TEST(Graphic2ImageExport, TheSamplesEPSKeepsItsSoftShadowAndTheRestOfThePageAsVectors) {
    if (!zdtest::haveProgram("gs")) GTEST_SKIP() << "Ghostscript is not installed";
    // The sample's turned gradient casts its soft shadow beneath every
    // graphic: drawn as one layer, whose picture must cover only that graphic.
    auto reader = DocumentReader::readDocumentAtPath(ZD_SOURCE_DIR "/resources/samples/AllGraphics.dravel");
    ASSERT_TRUE(reader) << reader.error().message();
    // The model is taken by reference from the portfolio that the reader holds, so the reader has
    // to stay in scope for the whole test.
    ZDModel& m = *(*reader)->portfolio()->models()[0];
    // The loop keeps the last graphic that is turned and draws a shadow. The assertion after it
    // stops the test if the sample no longer holds one, since the later checks would have nothing
    // to measure.
    std::shared_ptr<Graphic> shadowed;
    for (const auto& g : m.graphics())
        if (g->shadowStyle() && g->shadowStyle()->draws() && g->rotation() != 0) shadowed = g;
    ASSERT_TRUE(shadowed);
    const draw::Rect page = m.finiteCanvasRect();
    auto settings = std::make_shared<ZDExportSettings>();
    auto eps = exporter(m, page, settings)->dataRepresentationOfType(ExportTypeEPS, 1.0);
    ASSERT_TRUE(eps);
    const std::string text(eps->begin(), eps->end());
    const draw::Rect withShadow = shadowed->drawingBounds();
    for (std::size_t at = text.find("Fallback Image: "); at != std::string::npos;
         at = text.find("Fallback Image: ", at + 1)) {
        // The position and size are parsed from the comment that precedes each substituted picture
        // in the PostScript. When the whole page is vector drawing the loop has nothing to check,
        // and the comparison with the PNG below still demands the shadow.
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_EQ(std::sscanf(text.c_str() + at, "Fallback Image: x=%d y=%d w=%d h=%d", &x, &y, &w, &h), 4);
        EXPECT_LT(w, page.width() / 3) << "a picture across the page";
        EXPECT_LT(h, page.height() / 3) << "a picture across the page";
    }
    // Ghostscript shows the shadow where the PNG export shows it.
    auto png = exporter(m, page, settings)->dataRepresentationOfType(ExportTypePNG, 1.0);
    ASSERT_TRUE(png);
    auto ours = decode(*png);
    ASSERT_TRUE(ours);
    const std::string path = save(*eps, "sample.eps");
    zdtest::runCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r72 -o '" + path + ".png' '" + path +
                       "' 2>&1");
    auto fromGS = draw::Image::fromFile(path + ".png");
    ASSERT_TRUE(fromGS.ok());
    ASSERT_EQ((*fromGS)->pixelWidth(), ours->pixelWidth());
    // The darkest pixel of the shadow beside the graphic: outside its own
    // drawing, inside its drawing with the shadow.
    const draw::Rect own = shadowed->drawingBoundsWithoutShadow();
    int bx = -1, by = -1, darkest = 256;
    for (int y = int(withShadow.minY() - page.minY()); y < int(withShadow.maxY() - page.minY()); ++y)
        for (int x = int(withShadow.minX() - page.minX()); x < int(withShadow.maxX() - page.minX()); ++x) {
            // The pixel is moved back to canvas coordinates by adding the page's origin, and half
            // a point more takes its centre, so a pixel is not judged by its corner at the edge of
            // the graphic.
            if (draw::pointInRect({x + page.minX() + 0.5, y + page.minY() + 0.5}, own)) continue;
            // The shadow may reach past the page, so the scan is kept within the image before any
            // pixel is read.
            if (x < 0 || y < 0 || x >= ours->pixelWidth() || y >= ours->pixelHeight()) continue;
            const draw::Rgba8 c = ours->colorAt(x, y);
            // The search starts from 256, above any channel value, so the first pixel read is
            // taken whatever its colour. Later ones must be strictly darker, and on a tie the
            // first position stays.
            if (c.g < darkest) {
                darkest = c.g;
                bx = x;
                by = y;
            }
        }
    ASSERT_GE(bx, 0);
    // If the darkest pixel found is nearly white there is no shadow to compare, and agreement with
    // the EPS would mean nothing. The position comes from the PNG only, so the EPS must show the
    // shadow in the same place and at nearly the same strength.
    ASSERT_LT(darkest, 240) << "the PNG export shows no shadow";
    EXPECT_NEAR((*fromGS)->colorAt(bx, by).g, darkest, 12) << "at " << bx << ", " << by;
}

// "InterlacePNG" writes PNG exports with Adam7 and "DitherGIFS" diffuses a
// GIF's colours into its palette, in one image and in bands alike; the
// pixels of an interlaced PNG are those of the plain one.
TEST(Graphic2ImageExport, InterlaceAndDitherFollowTheUserDefaults) {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    // The keys are removed in a destructor because the ASSERT macros return from the test early.
    // The defaults are shared by the process, and a key left set would change the PNG and GIF
    // files of later tests.
    struct Restore {
        ~Restore() {
            fnd::UserDefaults::standardUserDefaults().removeObjectForKey("InterlacePNG");
            fnd::UserDefaults::standardUserDefaults().removeObjectForKey("DitherGIFS");
        }
    } restore;
    // 400 colours: more than a GIF palette holds.
    auto canvas = ZDModel::makeModel();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // The squares are 3 by 3 points, 20 to a row, and fill the 60 by 60 area exactly. Red
            // follows the column and green the row in steps of 1/19, which gives 20 times 20
            // different colours against the 256 entries a GIF palette can have.
            auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x * 3.0, y * 3.0, 3, 3});
            g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(x / 19.0, y / 19.0, 0.5)), nullptr);
            // Without a stroke each small square is one flat colour, and the count of 400 is not
            // disturbed by outlines.
            g->setStrokeStyle(nullptr, nullptr);
            canvas->addGraphic(g, nullptr);
        }
    auto settings = std::make_shared<ZDExportSettings>();
    auto exportAs = [&](int code) { return *exporter(*canvas, {0, 0, 60, 60}, settings)->dataRepresentationOfType(code, 1.0); };
    // The IHDR chunk's interlace method: the 29th byte of the file.
    auto interlaceMethod = [](const fnd::Bytes& png) { return png.size() > 28 ? int(png[28]) : -1; };

    // The plain files are made first, while the two keys are still unset. They are the reference
    // for both comparisons, so they may not move below the lines that set the keys.
    const fnd::Bytes plainPNG = exportAs(ExportTypePNG), plainGIF = exportAs(ExportTypeGIF);
    // The index 28 comes from the file's fixed start: 8 bytes of signature, 4 of length, 4 of
    // chunk type, 8 of width and height, then depth, colour type, compression and filter method.
    // Here 0 means plain and 1 means Adam7.
    EXPECT_EQ(interlaceMethod(plainPNG), 0);
    defaults.setBool("InterlacePNG", true);
    defaults.setBool("DitherGIFS", true);
    const fnd::Bytes interlaced = exportAs(ExportTypePNG), dithered = exportAs(ExportTypeGIF);
    EXPECT_EQ(interlaceMethod(interlaced), 1);
    if (zdtest::haveProgram("file")) {
        EXPECT_NE(zdtest::runCommand("file -b '" + save(interlaced, "interlaced.png") + "'").find("interlaced"), std::string::npos);
    }
    auto a = decode(plainPNG), b = decode(interlaced);
    ASSERT_TRUE(a && b);
    // Adam7 spreads pixels over its passes in blocks of 8 by 8. Steps of 7 rows and 5 columns have
    // no factor in common with 8, and over 60 pixels they reach all 64 places of the block, so a
    // pixel put in the wrong place by any pass can be caught.
    for (int y = 0; y < 60; y += 7)
        for (int x = 0; x < 60; x += 5) ASSERT_EQ(a->colorAt(x, y), b->colorAt(x, y)) << x << "," << y;
    // The GIFs must differ, which shows that the key had an effect. They are not compared pixel by
    // pixel, because dithering changes pixels on purpose.
    EXPECT_NE(plainGIF, dithered);
    ASSERT_TRUE(decode(dithered));

    // The banded encoder: Adam7 over bands drawn once a pass, and dithering
    // that changes the rows but keeps the picture's size.
    auto scene = [](draw::Context& c, int) {
        // The scene paints its full height whatever band it is called for, and leaves the cutting
        // to the encoder. Sixty one-point columns of different colours give the dithering
        // something to diffuse.
        for (int x = 0; x < 60; ++x) c.fillRect({double(x), 0, 1, 40}, draw::Color::calibratedRGB(x / 59.0, 1 - x / 59.0, x / 118.0, 1));
    };
    ZDBandOptions options;
    // Forty rows in bands of 7 make five full bands and one of 5 rows. The band edges do not fall
    // on the 8-row blocks of Adam7, so the passes have to cope with blocks that are split between
    // bands.
    options.bandRows = 7;
    const auto plainBands = ZDEncodeInBands(60, 40, 1.0, ZDBandFormat::PNG, options, scene);
    const auto plainGIFBands = ZDEncodeInBands(60, 40, 1.0, ZDBandFormat::GIF, options, scene);
    options.interlaced = options.dither = true;
    const auto interlacedBands = ZDEncodeInBands(60, 40, 1.0, ZDBandFormat::PNG, options, scene);
    const auto ditheredBands = ZDEncodeInBands(60, 40, 1.0, ZDBandFormat::GIF, options, scene);
    ASSERT_TRUE(plainBands && interlacedBands && plainGIFBands && ditheredBands);
    EXPECT_EQ(interlaceMethod(*interlacedBands), 1);
    auto c = decode(*plainBands), d = decode(*interlacedBands), e = decode(*ditheredBands);
    ASSERT_TRUE(c && d && e);
    for (int y = 0; y < 40; y += 3)
        for (int x = 0; x < 60; x += 4) ASSERT_EQ(c->colorAt(x, y), d->colorAt(x, y)) << x << "," << y;
    EXPECT_EQ(e->pixelWidth(), 60);
    EXPECT_NE(*plainGIFBands, *ditheredBands);
}

TEST(Graphic2ImageExport, ALinearGradientsAngleTurnsClockwiseOnScreenInEveryExport) {
    // The fill colour (blue) sits where the angle comes from, the gradient
    // colour (white) where it points; the angle turns clockwise from
    // pointing right, so at 90 blue is at the top, as in a Visio vertical
    // blend (written as pattern 28 with the fill colour in front).
    struct Case {
        // The box covers 10 to 90 across and 10 to 50 down, and each sample lies 2 points inside
        // an edge. At 0 degrees, for example, blue is read at (12, 30) on the left and white at
        // (88, 30) on the right.
        double angle;
        std::pair<int, int> blue, white;  // pixels near two opposite edges of the box
    } cases[] = {
        {0, {12, 30}, {88, 30}},
        {90, {50, 12}, {50, 48}},
        {180, {88, 30}, {12, 30}},
        {270, {50, 48}, {50, 12}},
    };
    const bool havePDF = zdtest::haveProgram("pdftoppm"), haveSVG = zdtest::haveProgram("rsvg-convert");
    for (const Case& c : cases) {
        auto canvas = ZDModel::makeModel();
        auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 80, 40});
        box->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 0, 1))
                              ->styleWithFillType(FillStyleElement::LinearGradient)
                              ->styleWithGradientColor(draw::Color::whiteColor())
                              ->styleWithGradientAngle(c.angle),
                          nullptr);
        // The stroke is off because the samples are so close to the edges that an outline could
        // colour them.
        box->setStrokeStyleDraws(false, nullptr);
        canvas->addGraphic(box, nullptr);
        auto settings = std::make_shared<ZDExportSettings>();
        // The pictures are collected first and judged together afterwards, so each format has to
        // meet the same limits. PNG is there on all machines; PDF and SVG join it when their tools
        // are installed.
        std::vector<std::pair<std::string, draw::Image::Ptr>> pictures;
        auto png = exporter(*canvas, {0, 0, 100, 60}, settings)->dataRepresentationOfType(ExportTypePNG, 1.0);
        ASSERT_TRUE(png);
        pictures.emplace_back("PNG", decode(*png));
        const std::string name = "gradient-" + std::to_string(int(c.angle));
        if (havePDF) {
            auto pdf = exporter(*canvas, {0, 0, 100, 60}, settings)->dataRepresentationOfType(ExportTypePDF, 1.0);
            ASSERT_TRUE(pdf);
            const std::string path = save(*pdf, name + ".pdf");
            // The tool adds .png to the output name it is given, so the same path serves as input
            // and output: "gradient-0.pdf" gives "gradient-0.pdf.png". With a single file asked
            // for, no page number is put in between.
            zdtest::runCommand("pdftoppm -r 72 -png -singlefile '" + path + "' '" + path + "' 2>&1");
            auto raster = draw::Image::fromFile(path + ".png");
            ASSERT_TRUE(raster.ok());
            pictures.emplace_back("PDF", *raster);
        }
        if (haveSVG) {
            auto svg = exporter(*canvas, {0, 0, 100, 60}, settings)->dataRepresentationOfType(ExportTypeSVG, 1.0);
            ASSERT_TRUE(svg);
            const std::string path = save(*svg, name + ".svg");
            zdtest::runCommand("rsvg-convert -d 72 -p 72 -o '" + path + ".png' '" + path + "' 2>&1");
            auto raster = draw::Image::fromFile(path + ".png");
            ASSERT_TRUE(raster.ok());
            pictures.emplace_back("SVG", *raster);
        }
        for (const auto& [kind, image] : pictures) {
            SCOPED_TRACE(testing::Message() << kind << " at " << c.angle << " degrees");
            ASSERT_TRUE(image);
            const draw::Rgba8 blue = image->colorAt(c.blue.first, c.blue.second);
            const draw::Rgba8 white = image->colorAt(c.white.first, c.white.second);
            // Two points from the edge the blend has gone only a little way: 2 of 80 points, or
            // 2.5 percent, across and 5 percent down. Blue then has a red value of about 6 to 13,
            // well under 60, so the limits tell the ends apart without depending on how a reader
            // rounds.
            EXPECT_GT(blue.b, 200);
            EXPECT_LT(blue.r, 60);
            EXPECT_GT(white.r, 200);
            EXPECT_GT(white.g, 200);
        }
    }
}

// A renderer asked on a worker for a PDF or EPS page without a picture taken
// of the graphics hands the page to the main thread and waits; the main
// thread, itself waiting for the worker's queue, draws it. A PNG asked the
// same way has the main thread take the picture of the graphics.
TEST(Graphic2ImageExport, AWorkerWithoutAPictureOfTheGraphicsHasTheMainThreadDrawThePage) {
    // The result is not used: the call is made for its effect, on the main thread, before the
    // worker has anything to hand over to it.
    fnd::RunLoop::main();
    auto canvas = ZDModel::makeModel();
    redBox(*canvas, {10, 10, 30, 30});
    auto settings = std::make_shared<ZDExportSettings>();
    std::optional<fnd::Bytes> pdf, eps, png;
    auto pdfRenderer = exporter(*canvas, {0, 0, 50, 50}, settings);
    auto epsRenderer = exporter(*canvas, {0, 0, 50, 50}, settings);
    auto pngRenderer = exporter(*canvas, {0, 0, 50, 50}, settings);
    {
        fnd::OperationQueue queue("export");
        queue.addOperation([&](const fnd::Operation&) {
            // No snapshot was taken for these three renderers, which is the point of the test.
            // They run one after the other in one operation, so the worker has to come back to the
            // main thread more than once.
            pdf = pdfRenderer->dataRepresentationOfType(ExportTypePDF, 1.0);
            eps = epsRenderer->dataRepresentationOfType(ExportTypeEPS, 1.0);
            png = pngRenderer->dataRepresentationOfType(ExportTypePNG, 1.0);
        });
        // This wait must also carry out work handed to the main thread. A wait that merely blocked
        // would leave both sides stuck, the worker waiting for its page and the main thread for
        // the worker. The enclosing block then ends the queue before the results are read.
        queue.waitUntilAllOperationsAreFinished();
    }
    ASSERT_TRUE(pdf && eps && png);
    EXPECT_EQ(std::string(pdf->begin(), pdf->begin() + 4), "%PDF");
    auto page = draw::Image::fromData(*pdf);
    ASSERT_TRUE(page.ok() && *page);
    // The PDF is turned into pixels at one per point, so the positions are those of the canvas:
    // (25, 25) is the middle of the box, which ends at 40, and (45, 45) is paper beside it.
    auto raster = (*page)->rasterize(1.0);
    ASSERT_TRUE(raster.ok() && *raster);
    EXPECT_GT((*raster)->colorAt(25, 25).r, 200);
    EXPECT_LT((*raster)->colorAt(25, 25).g, 60);
    EXPECT_GT((*raster)->colorAt(45, 45).g, 200);
    EXPECT_NE(std::string(eps->begin(), eps->end()).find("%!PS-Adobe"), std::string::npos);
    auto bitmap = decode(*png);
    ASSERT_TRUE(bitmap);
    EXPECT_GT(bitmap->colorAt(25, 25).r, 200);
    EXPECT_LT(bitmap->colorAt(25, 25).g, 60);
}

// A large PNG is drawn a band of rows at a time into the encoder. Graphics
// that a band's edge cuts (slanted lines and edges, curves, blurred shadows
// of both levels, texts, fills that blur, pixelate or magnify what lies
// beneath them) come out as in the picture drawn whole, at whole and
// fractional scales, with and without alpha, from a kept snapshot, a
// streamed one and the live graphics.
TEST(Graphic2ImageExport, APNGDrawnInBandsIsThePictureDrawnWhole) {
    auto canvas = ZDModel::makeModel();
    canvas->setCanvasSizeIsMeasuredInPages(false, nullptr);
    canvas->setCanvasSize({600, 500}, nullptr);
    const draw::Rect whole = canvas->finiteCanvasRect();
    const double x0 = whole.minX(), y0 = whole.minY();
    // Each round changes position, angle, blur and line width, so the shapes meet the band edges
    // in different ways. The angles go from 7 to 62 degrees, the shadow fuzziness from 2 to 17,
    // and the shadow level alternates between 1 and 2.
    for (int i = 0; i < 6; ++i) {
        auto box = redBox(*canvas, {x0 + 20 + 90 * i, y0 + 15 + 37 * i, 70, 45});
        box->setRotation(11 * i + 7, nullptr);
        box->setShadowStyle(ShadowStyleElement::defaultShadow()
                                ->styleWithShadowType(i % 2 ? 2 : 1)
                                ->styleWithShadowVector({3, 5.5})
                                ->styleWithFuzziness(2 + 3 * i),
                            nullptr);
        auto oval = ShapedGraphic::graphicWithShapeName("Circle", {x0 + 10 + 95 * i, y0 + 250 + 13 * i, 80, 61});
        // The fill is partly transparent, so a pixel of an oval depends on what was drawn beneath
        // it. A band that left out a graphic lying below would show through.
        oval->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.1, 0.4, 0.9, 0.6)), nullptr);
        oval->setTextContents("Band edges cut words " + std::to_string(i), nullptr);
        canvas->addGraphic(oval, nullptr);
        auto line = LineGraphic::lineWithPoints({{x0 + 5 + 97 * i, y0 + 480}, {x0 + 80 + 90 * i, y0 + 130 + 7 * i}});
        line->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(0.7 + 0.9 * i), nullptr);
        canvas->addGraphic(line, nullptr);
    }
    auto label = ShapedGraphic::graphicWithShapeName("Rectangle", {x0 + 200, y0 + 180, 190, 60});
    label->setTextContents("A text across several bands of rows, in two lines of words", nullptr);
    canvas->addGraphic(label, nullptr);
    // 20,001 dots beyond the area drawn: the export's snapshot streams.
    std::vector<std::shared_ptr<Graphic>> far;
    // The dots begin 520 points down, past the 500 points that are exported, so they change how
    // the snapshot is held without changing the picture.
    for (int i = 0; i < 20001; ++i)
        far.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {x0 + (i % 200), y0 + 520 + (i / 200) % 50, 1, 1}));

    // Fills that filter what lies beneath them, over the boxes, ovals and lines.
    std::vector<std::shared_ptr<Graphic>> filtering;
    for (int i = 0; i < 3; ++i) {
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x0 + 30 + 190 * i, y0 + 60 + 110 * i, 150, 130});
        auto fill = FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 1, 1, 0.15))->styleWithFilterMode(i + 1);
        // One fill for each filter: blur, pixelate, then magnify. Each computes a pixel from
        // others around it, some of them in rows beyond the band's edge, so a band needs more of
        // the scene beneath than its own rows.
        fill = i == 0 ? fill->styleWithBlurRadius(7) : i == 1 ? fill->styleWithPixelateWidth(11) : fill->styleWithMagnificationLevel(2.2);
        g->setFillStyle(fill, nullptr);
        g->setRotation(9, nullptr);
        filtering.push_back(g);
    }

    struct Case {
        const char* what;
        double pixelsPerPoint;
        bool background;
        int rows;
        bool live, streamed;
        bool filters = false;
    } cases[] = {
        {"1 px/pt, on white, bands of 7 rows", 1, true, 7, false, false},
        {"1 px/pt, with alpha, bands of 13 rows", 1, false, 13, false, false},
        {"300 px/in, on white, bands of 64 rows", 300.0 / 72, true, 64, false, false},
        {"2 px/pt (a file the threaded encoder writes), bands of 100 rows", 2, true, 100, false, false},
        {"1.5 px/pt, live graphics, bands of 11 rows", 1.5, false, 11, true, false},
        {"1 px/pt, filtering fills, bands of 9 rows", 1, true, 9, false, false, true},
        {"300 px/in, filtering fills, live graphics, bands of 40 rows", 300.0 / 72, false, 40, true, false, true},
        {"2 px/pt, streamed snapshot, bands of 37 rows", 2, true, 37, false, true},  // last: the dots stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Graphics added for a case stay on the canvas unless they are taken off again. The dots
        // are not, which is why their case must be the last; the filtering fills are removed at
        // the end of their own round.
        if (c.streamed) canvas->layers()[0]->addGraphics(far, nullptr);
        if (c.filters) canvas->layers()[0]->addGraphics(filtering, nullptr);
        auto settings = std::make_shared<ZDExportSettings>();
        settings->setDrawTIFFBackground(c.background);
        settings->setPixelsPerPoint(c.pixelsPerPoint, ExportTypePNG);
        ExportImageSpecifier picture;
        picture.model = canvas;
        picture.clippingBounds = {x0, y0, 600, 500};
        // Both exports go through the same code and differ only in the number of rows to a band.
        // Each gets a new renderer, so nothing kept from the first drawing can help the second.
        auto exportIn = [&](int rows) {
            auto renderer = ZDGraphic2Image::rendererForSpecifier(picture, settings);
            renderer->setDrawsLiveGraphics(c.live);
            renderer->setPNGBandRows(rows);
            auto png = renderer->dataRepresentationOfType(ExportTypePNG, 1.0);
            EXPECT_TRUE(png);
            return png.value_or(fnd::Bytes{});
        };
        // A band of 1,048,576 rows is higher than any picture here, the tallest being about 2083
        // pixels (500 points at 300 per inch), so the first export is drawn in one piece.
        const fnd::Bytes drawnWhole = exportIn(1 << 20), inBands = exportIn(c.rows);
        auto a = decode(drawnWhole), b = decode(inBands);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(b->pixelWidth(), a->pixelWidth());
        ASSERT_EQ(b->pixelHeight(), a->pixelHeight());
        // The picture has to be more than three bands high, or the comparison would hardly test
        // any band edges. At 2 pixels per point it has 1000 rows against 3 times 100.
        EXPECT_GT(a->pixelHeight(), 3 * c.rows);
        EXPECT_EQ(b->hasAlpha(), a->hasAlpha());
        EXPECT_DOUBLE_EQ(b->dpiX(), a->dpiX());
        // The pixels are compared with their colour multiplied by alpha, as they are stored for
        // drawing, so no rounding from dividing the colour by alpha again gets in between.
        const draw::BitmapView pa = a->bitmap(), pb = b->bitmap();
        int differ = 0, firstDiffering = -1;
        for (int y = 0; y < pa.height; ++y)
            for (int x = 0; x < pa.width; ++x)
                if (pa.premultipliedAt(x, y) != pb.premultipliedAt(x, y) && differ++ == 0) firstDiffering = y;
        EXPECT_EQ(differ, 0) << "first at row " << firstDiffering;
        // At a million pixels and more both are written by the same encoder.
        if (std::int64_t(pa.width) * pa.height >= (1 << 20)) {
            // The size decides whether the files themselves are compared. At 2 pixels per point
            // the picture has 1200 by 1000, or 1,200,000 pixels, and passes 1,048,576; at 1.5 it
            // has 675,000, and only its pixels have to agree.
            EXPECT_TRUE(drawnWhole == inBands);
        }
        if (c.filters) {
            // The removal takes plain pointers, while `filtering` keeps its own hold on the
            // graphics. They therefore outlive their removal from the canvas and can be added
            // again by the second case that asks for them.
            std::vector<Graphic*> gone;
            for (const auto& g : filtering) gone.push_back(g.get());
            canvas->removeGraphics(gone, nullptr);
        }
    }
}
