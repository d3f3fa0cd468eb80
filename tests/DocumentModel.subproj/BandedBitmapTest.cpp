// Bitmaps past one image's size drawn in bands into the PNG, JPEG, TIFF,
// BMP and GIF encoders: bands join without seams, and a canvas too large for one image
// exports.

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <cstdio>
#include <fstream>

#include "DocumentModel.subproj/ZDBandedBitmap.h"
#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "draw/Context.h"
#include "draw/Image.h"

namespace {

// An opaque red rectangle over columns 3 to 22 and rows 3 to 11, and a half-transparent blue one
// over columns 10 to 24 and rows 8 to 22. They overlap, so blending is tested too. With bands of 7
// rows, the edge at row 7 cuts the red one, and those at 14 and 21 cut the blue one.
void drawScene(draw::Context& context) {
    context.fillRect({3, 3, 20, 9}, draw::Color::calibratedRGB(1, 0, 0, 1));
    context.fillRect({10, 8, 15, 15}, draw::Color::calibratedRGB(0, 0, 1, 0.5));
}

}  // namespace

TEST(BandedBitmap, BandsJoinWithoutSeams) {
    for (ZDBandFormat format : {ZDBandFormat::PNG, ZDBandFormat::JPEG, ZDBandFormat::TIFF, ZDBandFormat::BMP}) {
        // Holds the number of whichever format is being tested, for the failure messages.
        const int jpeg = static_cast<int>(format);
        ZDBandOptions whole, banded;
        // More rows than the picture's 26, so this version is drawn in one piece and serves as the
        // reference.
        whole.bandRows = 1000;
        banded.bandRows = 7;  // band edges run through both rectangles
        // The drawing function ignores its second argument and draws the whole scene in the
        // picture's own coordinates each time it is called. Placing each band over the right rows
        // is up to the encoder.
        auto a = ZDEncodeInBands(30, 26, 1.0, format, whole, [](draw::Context& c, int) { drawScene(c); });
        auto b = ZDEncodeInBands(30, 26, 1.0, format, banded, [](draw::Context& c, int) { drawScene(c); });
        ASSERT_TRUE(a && b);
        auto ia = draw::Image::fromData(*a), ib = draw::Image::fromData(*b);
        ASSERT_TRUE(ia.ok() && ib.ok());
        ASSERT_EQ((*ib)->pixelWidth(), 30);
        ASSERT_EQ((*ib)->pixelHeight(), 26);
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < 30; ++x) {
                // Equality is exact even for JPEG. Both sides are decoded from files of the same
                // format, so the loss is the same as long as the encoder was fed the same rows.
                const draw::Rgba8 p = (*ia)->colorAt(x, y), q = (*ib)->colorAt(x, y);
                ASSERT_TRUE(p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a) << jpeg << " " << x << "," << y;
            }
        // PNG and TIFF keep alpha, and BMP is flattened onto white. JPEG gets no absolute values
        // here, only the comparison above. The pixel at (5, 5) lies in the red rectangle, clear of
        // the blue one.
        if (format == ZDBandFormat::PNG || format == ZDBandFormat::TIFF) {
            EXPECT_EQ((*ib)->colorAt(0, 0).a, 0) << jpeg;  // transparent where nothing is drawn
            EXPECT_GT((*ib)->colorAt(5, 5).r, 240) << jpeg;
        } else if (format == ZDBandFormat::BMP) {
            EXPECT_EQ((*ib)->colorAt(0, 0), (draw::Rgba8{255, 255, 255, 255}));  // on white
            EXPECT_EQ((*ib)->colorAt(5, 5), (draw::Rgba8{255, 0, 0, 255}));
        }
    }
}

// A canvas drawn in bands of a few rows, with the rows around each band the
// renderer draws, is the canvas drawn whole, pixel for pixel, in every
// format that keeps pixels as drawn: shadows that fall across band edges
// from graphics in other bands, a level-2 shadow, slanted mitred joins and
// text across the edges; fills that blur, pixelate or magnify what lies
// beneath them across band edges, alone, over one another and under a
// shadow; at whole and fractional scales.
TEST(BandedBitmap, ACanvasDrawnInBandsIsTheCanvasDrawnWhole) {
    using Add = std::function<std::shared_ptr<ShapedGraphic>(const char*, draw::Rect)>;
    // Stripes of colours beneath the filtering fills, so that every filter changes pixels.
    auto stripes = [](const Add& add) {
        // Thirty stripes of 3 points fill the 90 points of the scene's height. The colour parts
        // repeat every 2, 3 and 5 stripes, so the same mix would return only after 30, and no two
        // stripes are alike.
        for (int i = 0; i < 30; ++i)
            add(i % 3 == 0 ? "Rectangle" : i % 3 == 1 ? "Circle" : "Diamond", {2.0 + i % 4, 3.0 * i, 56, 3})
                ->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(i % 2, (i % 3) / 2.0, (i % 5) / 4.0)),
                               nullptr);
    };
    // The meaning of amount depends on the mode: a blur radius or a pixelate width, both cut to
    // whole numbers, or otherwise a magnification that keeps its fraction, such as 2.5.
    auto filtering = [](const Add& add, draw::Rect r, int mode, double amount) {
        // White at a fifth of full opacity, so that the filtered picture beneath shows through the
        // fill.
        auto fill = FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 1, 1, 0.2))->styleWithFilterMode(mode);
        fill = mode == FillStyleElement::FilterBlur       ? fill->styleWithBlurRadius(static_cast<int>(amount))
               : mode == FillStyleElement::FilterPixelate ? fill->styleWithPixelateWidth(static_cast<int>(amount))
                                                          : fill->styleWithMagnificationLevel(amount);
        auto g = add("Rectangle", r);
        g->setFillStyle(fill, nullptr);
        return g;
    };
    // A scene receives a function that adds shapes and never sees the canvas, so each can be built
    // on a fresh one. The name appears in the failure messages.
    struct Scene {
        const char* name;
        std::function<void(const Add&)> build;
    } scenes[] = {
        {"shadows, joins and text",
         [](const Add& add) {
             // The offset of 8 points is more than a band's 7 rows at scale 1, so a shadow can
             // land in a band that its graphic does not touch.
             add("Rectangle", {4, 3, 30, 9})->setShadowStyle(
                 ShadowStyleElement::defaultShadow()->styleWithShadowVector({3, 8}), nullptr);
             add("Circle", {40, 2, 16, 16})->setShadowStyle(
                 ShadowStyleElement::defaultShadow()->styleWithShadowType(2)->styleWithShadowVector({-4, 9}), nullptr);
             // Mitred corners of a 3-point line stick out past the diamond's own outline, so the
             // rows a band needs cannot be worked out from the shape's rectangle alone.
             auto diamond = add("Diamond", {8, 18, 40, 13});
             diamond->setStrokeStyle(
                 diamond->strokeStyle()->styleWithLineWidth(3)->styleWithLineJoin(draw::LineJoinStyle::Miter), nullptr);
             // The box covers rows 32 to 43 at scale 1, and the band edges at rows 35 and 42 run
             // through it.
             add("Rectangle", {2, 32, 56, 12})->setTextContents("Text across two bands", nullptr);
         }},
        {"a blur", [&](const Add& add) { stripes(add), filtering(add, {6, 5, 40, 30}, FillStyleElement::FilterBlur, 6); }},
        {"a pixelation",
         [&](const Add& add) { stripes(add), filtering(add, {5, 4, 44, 33}, FillStyleElement::FilterPixelate, 9); }},
        {"a magnifier",
         [&](const Add& add) { stripes(add), filtering(add, {4, 2, 48, 40}, FillStyleElement::FilterMagnify, 2.5); }},
        {"a blur over a magnifier under a shadow",
         [&](const Add& add) {
             // Order matters, because a filter works on what already lies beneath it. The stripes
             // come first, then the magnifier over them, then the blur.
             stripes(add);
             filtering(add, {4, 30, 30, 40}, FillStyleElement::FilterMagnify, 3);
             // This overlaps the magnifier in columns 20 to 33 and rows 44 to 69. There the blur
             // reads rows that the magnifier has made from others further off, so the two
             // distances add up.
             filtering(add, {20, 44, 36, 30}, FillStyleElement::FilterBlur, 4);
             add("Circle", {30, 20, 10, 10})->setShadowStyle(
                 ShadowStyleElement::defaultShadow()->styleWithShadowVector({2, 5}), nullptr);
         }},
    };
    const draw::Rect area{0, 0, 60, 90};
    for (const Scene& scene : scenes) {
        auto canvas = ZDModel::makeModel();
        // Gives each shape a plain orange fill and returns it, so that a scene can replace the
        // fill or add a shadow, stroke or text.
        scene.build([&canvas](const char* shape, draw::Rect r) {
            auto g = ShapedGraphic::graphicWithShapeName(shape, r);
            g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.9, 0.5, 0.1)), nullptr);
            canvas->addGraphic(g, nullptr);
            return g;
        });
        // Measured once for each canvas, since the scale only comes in when the reach is turned
        // into rows below.
        const ZDBandReach reach = ZDBandReach::ofGraphics(canvas->graphics());
        // Returns the drawing function for one scale. The scale is captured by value because the
        // parameter is gone by the time the encoder calls the function; the canvas is captured by
        // reference and outlives the encoding.
        auto draws = [&canvas, area](double scale) {
            return [&canvas, area, scale](draw::Context& c, int) {
                ZDDrawingViewProperties properties;
                properties.isScreen = false;
                properties.isPrinting = properties.isExporting = true;
                properties.defuzz = false;
                // Has to agree with the scale given to the encoder, or the model would be drawn
                // for another resolution than the one it is written at.
                properties.pixelsPerPoint = scale;
                ZDModelDrawingOptions options;
                options.printing = true;
                // Saved and restored so that the shift does not stay on the context after the
                // call.
                c.saveGState();
                c.translate(-area.origin.x, -area.origin.y);
                drawModel(*canvas, c, properties, options);
                c.restoreGState();
            };
        };
        // The last scale is 300 dots per inch, about 4.17 pixels to a point. Most whole points
        // then fall between pixel rows, and the picture is about 250 by 375 pixels.
        for (double scale : {1.0, 2.0, 300.0 / 72}) {
            const int w = static_cast<int>(area.size.width * scale), h = static_cast<int>(area.size.height * scale);
            for (ZDBandFormat format : {ZDBandFormat::PNG, ZDBandFormat::TIFF, ZDBandFormat::BMP}) {
                SCOPED_TRACE(testing::Message() << scene.name << ", scale " << scale << ", format " << static_cast<int>(format));
                ZDBandOptions whole, banded;
                // One band as high as the picture. It needs no margin, as nothing lies outside it.
                whole.bandRows = h;
                banded.bandRows = 7;
                // Without these extra rows, a band would miss shadows cast from its neighbours,
                // and a blur at its edge would read rows that were never drawn. The picture's
                // height is passed along with the scale.
                banded.marginRows = reach.marginRows(scale, h);
                auto a = ZDEncodeInBands(w, h, scale, format, whole, draws(scale));
                auto b = ZDEncodeInBands(w, h, scale, format, banded, draws(scale));
                ASSERT_TRUE(a && b);
                auto ia = draw::Image::fromData(*a), ib = draw::Image::fromData(*b);
                ASSERT_TRUE(ia.ok() && ib.ok());
                // Gathered over the whole picture instead of stopping at the first bad pixel, so a
                // failure tells its extent. A first row that is a multiple of 7 points to a band
                // edge.
                int differing = 0, worst = 0, firstY = -1;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const draw::Rgba8 p = (*ia)->colorAt(x, y), q = (*ib)->colorAt(x, y);
                        // The largest gap among the four channels; a pixel counts as differing
                        // once, however many of its channels are off.
                        const int d =
                            std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
                        if (d > 0 && firstY < 0) firstY = y;
                        differing += d > 0;
                        worst = std::max(worst, d);
                    }
                EXPECT_EQ(differing, 0) << "by up to " << worst << " levels, first in row " << firstY;
            }
        }
    }
}

// TIFF and BMP drawn in bands of a few rows, read back by ImageMagick.
TEST(BandedBitmap, BandedTIFFAndBMPOpenInImageMagick) {
    // The shell's "command -v" exits with zero only if the program can be found, and its output is
    // thrown away.
    auto have = [](const char* program) {
        return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
    };
    // Both tools are needed: identify reads the header fields, and convert reads single pixels.
    if (!have("identify") || !have("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    struct Case {
        ZDBandFormat format;
        const char* name;
        // What identify must print: format, width, height and resolution. The 144 comes from the
        // dpi set in the options below.
        const char* magick;
        const char* corner;  // the pixel at (1, 1): transparent or on white
    } cases[] = {
        {ZDBandFormat::TIFF, "banded.tiff", "TIFF 41 300 144x144", "0,0,0,0"},
        {ZDBandFormat::BMP, "banded.bmp", "BMP3 41 300 144x144", "255,255,255,255"},
    };
    for (const Case& c : cases) {
        ZDBandOptions options;
        options.dpi = 144;
        // 300 rows make 42 full bands and a last one of 6 rows, so a short final band is covered
        // too.
        options.bandRows = 7;
        // A red bar near the bottom, in a band of its own.
        auto data = ZDEncodeInBands(41, 300, 1.0, c.format, options, [](draw::Context& context, int) {
            // The bar starts at row 280, which is 40 times 7 and so exactly the first row of a
            // band.
            context.fillRect({10, 280, 20, 10}, draw::Color::calibratedRGB(1, 0, 0, 1));
        });
        ASSERT_TRUE(data) << c.name;
        const std::string path = ::testing::TempDir() + c.name;
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // another program opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data->data()), long(data->size()));
        // Runs a command and returns all it prints. Error output is mixed in, so a warning about
        // the file makes the comparison fail and shows up in the message.
        auto out = [&](const std::string& command) {
            std::string text;
            if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
                char buf[256];
                while (std::size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
                pclose(p);
            }
            return text;
        };
        // The resolution is rounded because BMP stores whole pixels per metre: 144 per inch is
        // 5669.29, kept as 5669, which reads back as slightly less than 144.
        EXPECT_EQ(out("identify -units PixelsPerInch -format '%m %w %h %[fx:int(resolution.x+0.5)]x%[fx:int(resolution.y+0.5)]' '" + path + "'"), c.magick);
        auto pixel = [&](int x, int y) {
            // Cuts out a single pixel and prints its four channels on a scale of 0 to 255.
            return out("convert '" + path + "' -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                       " -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)],%[fx:int(255*a)]' info:");
        };
        EXPECT_EQ(pixel(20, 285), "255,0,0,255") << c.name;
        // Five rows above the bar and in the band before it: the colour would be wrong here if a
        // band were written too early.
        EXPECT_EQ(pixel(20, 275), c.corner) << c.name;
        EXPECT_EQ(pixel(1, 1), c.corner) << c.name;
    }
}

// Taller than one image (ImageMagick's own limits stop it here, so libtiff
// reads the TIFF and the BMP's header is checked).
TEST(BandedBitmap, TIFFAndBMPTallerThanOneImage) {
    // Only 1.6 million pixels, so it is the height and not the area that calls for bands.
    ASSERT_TRUE(ZDBitmapNeedsBands(40, 40000));
    auto bar = [](draw::Context& context, int) { context.fillRect({10, 39900, 20, 50}, draw::Color::calibratedRGB(1, 0, 0, 1)); };
    auto tiff = ZDEncodeInBands(40, 40000, 1.0, ZDBandFormat::TIFF, {}, bar);
    ASSERT_TRUE(tiff);
    const std::string path = ::testing::TempDir() + "tall.tiff";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(tiff->data()), long(tiff->size()));
    TIFF* t = TIFFOpen(path.c_str(), "r");
    ASSERT_TRUE(t);
    // TIFFGetField() writes through untyped pointers, so these types must match the tags: 32 bits
    // for width and length, 16 for samples and compression.
    std::uint32_t w = 0, h = 0;
    std::uint16_t samples = 0, compression = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
    EXPECT_EQ(w, 40u);
    EXPECT_EQ(h, 40000u);
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(compression, COMPRESSION_LZW);
    std::vector<std::uint8_t> row(TIFFScanlineSize(t));
    // Compressed rows are read in order from the top, as LZW gives no way to jump into the middle
    // of a strip. Each read overwrites the buffer, which ends up holding row 39920, inside the
    // bar.
    for (std::uint32_t y = 0; y <= 39920; ++y) ASSERT_GE(TIFFReadScanline(t, row.data(), y, 0), 0) << y;
    // Column 20 at four bytes to a pixel; the bar covers columns 10 to 29.
    EXPECT_EQ(row[20 * 4], 255);      // red
    EXPECT_EQ(row[20 * 4 + 1], 0);
    EXPECT_EQ(row[20 * 4 + 3], 255);  // opaque
    EXPECT_EQ(row[3], 0);             // transparent beside the bar
    TIFFClose(t);

    auto bmp = ZDEncodeInBands(40, 40000, 1.0, ZDBandFormat::BMP, {}, bar);
    ASSERT_TRUE(bmp);
    // Puts together a little-endian number. The top byte is made unsigned before the shift,
    // because a value of 128 or more would not fit a signed int; the negative height below needs
    // this.
    auto le32 = [&](std::size_t at) {
        return std::int32_t((*bmp)[at] | (*bmp)[at + 1] << 8 | (*bmp)[at + 2] << 16 | std::uint32_t((*bmp)[at + 3]) << 24);
    };
    // The header holds the file's size at byte 2, the width at 18 and the height at 22.
    EXPECT_EQ(le32(2), std::int32_t(bmp->size()));
    EXPECT_EQ(le32(18), 40);
    EXPECT_EQ(le32(22), -40000);  // top-down rows
    // The two headers take 14 and 40 bytes. A row is 40 pixels of 3 bytes, and 120 is already a
    // multiple of four, so there is no padding. As rows run from the top, row 39920 and column 20
    // lie at byte 4,790,514.
    const std::size_t at = 54 + std::size_t(39920) * 120 + 20 * 3;
    EXPECT_EQ((*bmp)[at + 2], 255);  // BGR: red
    EXPECT_EQ((*bmp)[at], 0);
}

TEST(BandedBitmap, PastTheFormatsLimitFails) {
    ZDBandOptions options;
    // Draws nothing, so the failures below come from the size and format alone.
    auto nothing = [](draw::Context&, int) {};
    EXPECT_FALSE(ZDEncodeInBands(70000, 10, 1.0, ZDBandFormat::JPEG, options, nothing));   // JPEG: 65,500 at most
    EXPECT_FALSE(ZDEncodeInBands(40000, 10, 1.0, ZDBandFormat::PNG, options, nothing));  // wider than a band can be
    EXPECT_FALSE(ZDEncodeInBands(0, 10, 1.0, ZDBandFormat::PNG, options, nothing));
    // 30000 pixels of 3 bytes make rows of 90,000 bytes, and 50000 of them come to 4.5 billion,
    // more than a 32-bit size field can hold.
    EXPECT_FALSE(ZDEncodeInBands(30000, 50000, 1.0, ZDBandFormat::BMP, options, nothing));  // BMP: 4 GB at most
    // Bands are needed for either of two reasons: here the area of 144 million pixels, in the next
    // line the height alone. The 64 million pixels of the last case stay within one image.
    EXPECT_TRUE(ZDBitmapNeedsBands(12000, 12000));
    EXPECT_TRUE(ZDBitmapNeedsBands(10, 40000));
    EXPECT_FALSE(ZDBitmapNeedsBands(8000, 8000));
}

TEST(BandedBitmap, ACanvasLargerThanOneImageExportsAsPNG) {
    auto canvas = ZDModel::makeModel();
    // Placed near the far corner, so it is only right if late bands and far columns both end up
    // where they belong.
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {11000, 11000, 500, 500});
    g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0)), nullptr);
    canvas->addGraphic(g, nullptr);
    auto settings = std::make_shared<ZDExportSettings>();
    // This gives the PNG its white, opaque background as well: the checks below expect three
    // channels and a white pixel where nothing is drawn.
    settings->setDrawTIFFBackground(true);
    ZDGraphic2Image renderer(canvas->graphics(), canvas.get(), true);
    renderer.setExportSettings(settings);
    renderer.setBounds({0, 0, 11600, 11600});  // 134.6 million pixels: past one image
    auto png = renderer.dataRepresentationOfType(ExportTypePNG, 1.0);
    ASSERT_TRUE(png);
    // Too large to read back in one piece as well: the header, then rows.
    ASSERT_GT(png->size(), 24u);
    // PNG numbers are big-endian. The signature takes 8 bytes, and the first chunk's length and
    // type 4 each, so the width starts at byte 16 and the height at 20.
    auto be32 = [&](int at) { return (*png)[at] << 24 | (*png)[at + 1] << 16 | (*png)[at + 2] << 8 | (*png)[at + 3]; };
    EXPECT_EQ(be32(16), 11600);
    EXPECT_EQ(be32(20), 11600);
    // Rows 100 and 11200 decoded one at a time.
    struct Reader {
        // A reading position over bytes it does not own; the encoded picture has to outlive the
        // decoding.
        const fnd::Bytes* data;
        std::size_t at = 0;
    } reader{&*png};
    png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(read);
    // libpng reports a decoding error by jumping back to this point with a value other than zero,
    // which makes the assertion fail. It must be set before the first call that can read data.
    ASSERT_FALSE(setjmp(png_jmpbuf(read)));
    // libpng expects exactly the number of bytes it asks for, and the position moves on by as
    // many.
    png_set_read_fn(read, &reader, [](png_structp p, png_bytep out, png_size_t n) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        std::memcpy(out, r->data->data() + r->at, n);
        r->at += n;
    });
    png_read_info(read, info);
    const int channels = png_get_channels(read, info);
    std::vector<png_byte> row(png_get_rowbytes(read, info));
    std::vector<png_byte> near, far;
    // Rows can only be decoded in sequence, and one buffer serves them all, so the two pixels are
    // copied out as their rows go by. The rows after 11200 are not needed and stay unread.
    for (int y = 0; y <= 11200; ++y) {
        png_read_row(read, row.data(), nullptr);
        if (y == 100) near.assign(row.begin() + 100 * channels, row.begin() + 101 * channels);
        if (y == 11200) far.assign(row.begin() + 11200 * channels, row.begin() + 11201 * channels);
    }
    png_destroy_read_struct(&read, &info, nullptr);
    EXPECT_EQ(channels, 3);  // opaque: no alpha
    EXPECT_EQ(near, (std::vector<png_byte>{255, 255, 255}));
    EXPECT_GT(far[0], 240);
    EXPECT_LT(far[1], 20);
}

// GIF in bands takes one palette from the whole picture: colours that only
// appear in late bands keep their own entries, transparency its index.
TEST(BandedBitmap, BandedGIFTakesItsPaletteFromTheWholePicture) {
    // Red fills rows 0 to 9, the ramp rows 12 to 27 and blue rows 30 to 39; the last four rows
    // stay empty and so transparent. With bands of 6 rows, blue first appears in the sixth, and a
    // palette taken from the first bands would not have it.
    auto scene = [](draw::Context& c, int) {
        c.fillRect({0, 0, 40, 10}, draw::Color::calibratedRGB(1, 0, 0, 1));
        c.fillRect({0, 30, 40, 10}, draw::Color::calibratedRGB(0, 0.5, 1, 1));  // only in the last bands
        for (int i = 0; i < 40; ++i)  // a grey ramp: more colours than a band's share
            c.fillRect({double(i), 12, 1, 16}, draw::Color::calibratedRGB(i / 39.0, i / 39.0, i / 39.0, 1));
    };
    ZDBandOptions options;
    options.bandRows = 6;
    auto gif = ZDEncodeInBands(40, 44, 1.0, ZDBandFormat::GIF, options, scene);
    ASSERT_TRUE(gif);
    ASSERT_GE(gif->size(), 6u);
    // The 89a version is the one that can mark a palette index as transparent.
    EXPECT_EQ(std::string(gif->begin(), gif->begin() + 6), "GIF89a");
    auto image = draw::Image::fromData(*gif);
    ASSERT_TRUE(image.ok());
    ASSERT_EQ((*image)->pixelWidth(), 40);
    ASSERT_EQ((*image)->pixelHeight(), 44);
    struct Probe {
        // One point in each part of the scene, with the colour expected there: half green becomes
        // 128, and the point in row 42 is transparent.
        int x, y;
        draw::Rgba8 colour;
    } probes[] = {{5, 5, {255, 0, 0, 255}}, {5, 35, {0, 128, 255, 255}}, {0, 20, {0, 0, 0, 255}},
                  {39, 20, {255, 255, 255, 255}}, {5, 42, {0, 0, 0, 0}}};
    for (const Probe& p : probes) {
        const draw::Rgba8 c = (*image)->colorAt(p.x, p.y);
        EXPECT_EQ(c.a, p.colour.a) << p.x << "," << p.y;
        // A transparent pixel has no colour worth comparing, only its alpha.
        if (p.colour.a == 0) continue;
        // The allowance covers the reduction to a palette. It stays just below the ramp's step of
        // 255 / 39, about 6.5 levels, so a neighbouring grey would not pass for the expected one.
        EXPECT_NEAR(c.r, p.colour.r, 6) << p.x << "," << p.y;
        EXPECT_NEAR(c.g, p.colour.g, 6) << p.x << "," << p.y;
        EXPECT_NEAR(c.b, p.colour.b, 6) << p.x << "," << p.y;
    }
    // The ramp keeps its steps: no two neighbours of eight apart share a colour.
    EXPECT_NE((*image)->colorAt(8, 20).r, (*image)->colorAt(16, 20).r);
    // Past GIF's own limit the export fails and says so.
    EXPECT_FALSE(ZDEncodeInBands(70000, 2, 1.0, ZDBandFormat::GIF, options, scene));
}

// A canvas past one image exports as GIF too: one palette for the whole
// picture, the far corner's red kept.
TEST(BandedBitmap, ACanvasLargerThanOneImageExportsAsGIF) {
    auto canvas = ZDModel::makeModel();
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {11000, 11000, 500, 500});
    g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0)), nullptr);
    canvas->addGraphic(g, nullptr);
    auto settings = std::make_shared<ZDExportSettings>();
    // Puts white beneath the graphic here too, which the near pixel is checked for at the end.
    settings->setDrawTIFFBackground(true);
    ZDGraphic2Image renderer(canvas->graphics(), canvas.get(), true);
    renderer.setExportSettings(settings);
    renderer.setBounds({0, 0, 11600, 11600});  // 134.6 million pixels: past one image
    auto gif = renderer.dataRepresentationOfType(ExportTypeGIF, 1.0);
    ASSERT_TRUE(gif);
    // The signature takes 6 bytes and the screen descriptor 7; the width and height read below lie
    // within them, at bytes 6 and 8, as little-endian pairs.
    ASSERT_GT(gif->size(), 13u);
    auto le16 = [&](int at) { return (*gif)[at] | (*gif)[at + 1] << 8; };
    EXPECT_EQ(le16(6), 11600);
    EXPECT_EQ(le16(8), 11600);
    struct Reader {
        const fnd::Bytes* data;
        std::size_t at = 0;
    } reader{&*gif};
    int error = 0;
    // giflib passes the position back through UserData. At the end of the data the callback
    // returns fewer bytes than were asked for, which is how giflib learns that there are no more.
    GifFileType* file = DGifOpen(&reader, [](GifFileType* f, GifByteType* out, int n) {
        auto* r = static_cast<Reader*>(f->UserData);
        const int take = int(std::min<std::size_t>(std::size_t(n), r->data->size() - r->at));
        std::memcpy(out, r->data->data() + r->at, std::size_t(take));
        r->at += std::size_t(take);
        return take;
    }, &error);
    ASSERT_TRUE(file);
    // Decodes the whole picture into memory at one byte a pixel, about 135 million bytes.
    ASSERT_EQ(DGifSlurp(file), GIF_OK);
    // The bands must be joined into one image; a file with one frame for each band would count
    // more.
    ASSERT_EQ(file->ImageCount, 1);
    // A GIF may carry its palette for the whole file or for the single image, and either is
    // accepted.
    const ColorMapObject* map = file->SColorMap ? file->SColorMap : file->SavedImages[0].ImageDesc.ColorMap;
    ASSERT_TRUE(map);
    // The raster holds palette indices row after row, 11600 to a row, so a colour takes two
    // lookups.
    auto colourAt = [&](int x, int y) { return map->Colors[file->SavedImages[0].RasterBits[std::size_t(y) * 11600 + std::size_t(x)]]; };
    // Copied by value, so the colours do not depend on the palette, which is freed when the file
    // is closed.
    const GifColorType far = colourAt(11200, 11200), near = colourAt(100, 100);
    EXPECT_GT(far.Red, 240);
    EXPECT_LT(far.Green, 15);
    EXPECT_GT(near.Red, 240);  // white background
    EXPECT_GT(near.Green, 240);
    DGifCloseFile(file, &error);
}
