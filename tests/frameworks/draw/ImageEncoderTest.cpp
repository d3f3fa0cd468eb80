// Every encoder round-trips through its decoder with its options kept.

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <fstream>
#include <set>

#include "ImageTestSupport.h"
#include "support/ExternalTools.h"
#include "draw/ImageEncoders.h"
#include "draw/ImageTIFFMemory.h"

using namespace draw;
using draw::test::TestBitmap;

namespace {

// Returns null once a failure is recorded, so callers must ASSERT the image before they use it.
// The checks here are EXPECTs because a fatal gtest assertion can only stand in a function that
// returns void.
Image::Ptr decode(const fnd::Result<fnd::Bytes>& encoded) {
    EXPECT_TRUE(encoded.ok()) << (encoded.ok() ? "" : encoded.error().message());
    if (!encoded.ok()) return nullptr;
    auto image = Image::fromData(*encoded);
    EXPECT_TRUE(image.ok()) << (image.ok() ? "" : image.error().message());
    return image.ok() ? *image : nullptr;
}

// Compares premultiplied values, so the colour under a fully transparent pixel does not count. The
// ASSERTs on the size leave only this helper: the calling test runs on, though it is already
// marked as failed.
void expectSamePremultiplied(const TestBitmap& expected, const Image& image) {
    ASSERT_EQ(image.pixelWidth(), expected.width);
    ASSERT_EQ(image.pixelHeight(), expected.height);
    const BitmapView got = image.bitmap();
    int mismatches = 0;
    // The increment runs for each differing pixel, but only the first four are printed one by one.
    // The check after the loop gives the total, so a wholly wrong image does not flood the log.
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            if (got.premultipliedAt(x, y) != expected.at(x, y) && ++mismatches < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got.premultipliedAt(x, y)
                              << " != " << expected.at(x, y);
    EXPECT_EQ(mismatches, 0);
}

// An extra of -1 means the file has no ExtraSamples tag. 0 would not do for that, because it is a
// legal value of the tag (unspecified data). The other fields stay 0 where their tag is missing.
struct TIFFTags {
    int compression = 0, samples = 0, photometric = 0, extra = -1;
    float xres = 0, yres = 0;
};

// Reads the tags with libtiff itself and not through Image, so what the encoder wrote is checked
// apart from how the decoder understands it. mem only points at the caller's bytes, so data and
// mem must both outlive the open handle.
TIFFTags readTIFFTags(const fnd::Bytes& data) {
    TIFFTags t;
    detail::TIFFMemory mem;
    mem.data = data.data();
    mem.size = data.size();
    TIFF* tif = mem.open("r", 64u << 20);
    EXPECT_NE(tif, nullptr);
    if (!tif) return t;
    // TIFFGetField is variadic and writes through the pointer in the tag's own type, which the
    // compiler cannot check. These tags are 16 bits wide, so they are read into v and then
    // widened; the resolutions further down need floats.
    std::uint16_t v = 0;
    if (TIFFGetField(tif, TIFFTAG_COMPRESSION, &v)) t.compression = v;
    if (TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &v)) t.samples = v;
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &v)) t.photometric = v;
    std::uint16_t count = 0;
    std::uint16_t* types = nullptr;
    // types points at memory the TIFF handle owns, so its first entry is copied out before
    // TIFFClose. The test of count keeps an empty list from being indexed.
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &types) && count) t.extra = types[0];
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &t.xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &t.yres);
    TIFFClose(tif);
    return t;
}

// Mean error of the averages of size x size blocks.
double blockMeanError(const BitmapView& a, const BitmapView& b, int size) {
    double sum = 0;
    int blocks = 0;
    // Only whole blocks count: 128 x 96 pixels at size 8 give 16 x 12 = 192 blocks, and a partial
    // strip at the right or bottom is left out. Both views need the same size, and at least one
    // block must fit, or the final division is 0 / 0.
    for (int by = 0; by + size <= a.height; by += size)
        for (int bx = 0; bx + size <= a.width; bx += size) {
            double d[3] = {0, 0, 0};
            for (int y = by; y < by + size; ++y)
                for (int x = bx; x < bx + size; ++x) {
                    const Rgba8 p = a.colorAt(x, y), q = b.colorAt(x, y);
                    // The differences keep their sign, so within a block an error of +10 and one
                    // of -10 cancel. That is what tells dithering, which spreads its error over
                    // neighbours, from a flat shift in colour. The bytes are promoted to int
                    // before the subtraction, so negative results survive.
                    d[0] += p.r - q.r;
                    d[1] += p.g - q.g;
                    d[2] += p.b - q.b;
                }
            // The absolute value is taken per channel only after the whole block is summed; taken
            // per pixel it would give the plain mean error instead. At size 8 the divisor is 3 *
            // 64 = 192, so a block one level off in each channel adds exactly 1.
            sum += (std::abs(d[0]) + std::abs(d[1]) + std::abs(d[2])) / (3.0 * size * size);
            ++blocks;
        }
    return sum / blocks;
}

}  // namespace

// PNG stores resolution as whole pixels per metre: 144 dpi is 5669.29, kept as 5669, which
// converts back to about 143.993. The exact comparisons therefore need whole dpi values restored
// on reading, not merely approached. The size is in points, 72 to the inch, so at 144 dpi it is
// half the pixel width.
TEST(ImageEncoder, PNGKeepsAlphaExactlyAndResolution) {
    TestBitmap src = draw::test::diagramLike();
    PNGOptions o;
    o.dpiX = 144;
    o.dpiY = 300;
    auto image = decode(encodePNG(src.view(), o));
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_DOUBLE_EQ(image->dpiX(), 144);
    EXPECT_DOUBLE_EQ(image->dpiY(), 300);
    EXPECT_DOUBLE_EQ(image->size().width, src.width * 72.0 / 144);
    expectSamePremultiplied(src, *image);

    // Interlacing and the compression level change the order and packing of the data, never a
    // pixel, so the same comparison must hold again.
    o.interlaced = true;
    o.compressionLevel = 9;
    auto interlaced = decode(encodePNG(src.view(), o));
    ASSERT_TRUE(interlaced);
    expectSamePremultiplied(src, *interlaced);
}

TEST(ImageEncoder, LargePNGsWrittenInBandsDecodeAsLibpngsOwn) {
    // Flat fills, soft edges and lines over clear ground, as a drawing is;
    // a photograph; one of varying transparency; a tall narrow strip.
    auto drawing = [](int w, int h) {
        // The first matching rule wins, so fills cover lines and lines cover the soft curves. The
        // lines' alpha runs from 128 to 255 and the curves' over the whole byte range. In the
        // tallest bitmap x * x + y * y comes to about 225 million, well within an int.
        return TestBitmap(w, h, [](int x, int y) -> Rgba8 {
            if ((x / 37 + y / 23) % 5 == 0) return Rgba8{30, 90, 200, 255};
            if (x % 97 == 0 || y % 61 == 0) return Rgba8{0, 0, 0, std::uint8_t(128 + (x + y) % 128)};
            if ((x * x + y * y) % 7919 < 40) return Rgba8{240, 40, 10, std::uint8_t((x * 13 + y) % 256)};
            return Rgba8{0, 0, 0, 0};
        });
    };
    struct Case {
        const char* what;
        TestBitmap bitmap;
        bool opaque;
        int level;
    } cases[] = {
        {"a drawing with alpha", drawing(1200, 900), false, -1},
        {"a drawing, opaque", drawing(1201, 899), true, -1},
        {"a photograph, opaque", draw::test::photoLike(1031, 1019), true, -1},
        {"a photograph at level 9", draw::test::photoLike(1024, 1024), false, 9},
        {"varying transparency", TestBitmap(1100, 1000, [](int x, int y) {
             return Rgba8{std::uint8_t(x % 256), std::uint8_t(y % 256), std::uint8_t((x ^ y) % 256), std::uint8_t((x + 3 * y) % 256)};
         }), false, -1},
        {"a tall narrow strip", drawing(70, 15000), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PNGOptions o;
        o.opaque = c.opaque;
        o.compressionLevel = c.level;
        o.dpiX = 144;
        o.dpiY = 216;
        // The same bitmap and options are encoded twice and differ only in the thread count. One
        // thread is the reference; four must take the banded path, which these bitmaps have to be
        // large enough to reach.
        o.threads = 1;
        const auto byLibpng = encodePNG(c.bitmap.view(), o);
        o.threads = 4;
        const auto inBands = encodePNG(c.bitmap.view(), o);
        ASSERT_TRUE(byLibpng.ok() && inBands.ok());
        // If both calls ended up in one writer, the pixel comparison below would pass without
        // testing the bands at all. Files that differ in bytes show that two writers ran, so what
        // is compared afterwards is the decoded pixels.
        EXPECT_NE(*byLibpng, *inBands);  // not the same writer
        auto expected = decode(byLibpng), got = decode(inBands);
        ASSERT_TRUE(expected && got);
        EXPECT_EQ(got->hasAlpha(), !c.opaque);
        EXPECT_DOUBLE_EQ(got->dpiX(), 144);
        EXPECT_DOUBLE_EQ(got->dpiY(), 216);
        ASSERT_EQ(got->pixelWidth(), c.bitmap.width);
        ASSERT_EQ(got->pixelHeight(), c.bitmap.height);
        const BitmapView a = expected->bitmap(), b = got->bitmap();
        int mismatches = 0;
        for (int y = 0; y < c.bitmap.height; ++y)
            for (int x = 0; x < c.bitmap.width; ++x) mismatches += a.premultipliedAt(x, y) != b.premultipliedAt(x, y);
        EXPECT_EQ(mismatches, 0);
        // libpng's own filter choice and level: a file of about its size.
        EXPECT_LT(double(inBands->size()), 1.02 * double(byLibpng->size()) + 4096) << byLibpng->size();
        // A second opinion from another decoder, taken only where the program is installed. Its
        // error output is merged into the text compared, so a warning breaks the match just as a
        // wrong size does.
        if (zdtest::haveProgram("identify")) {
            const std::string path = ::testing::TempDir() + "banded.png";
            // The stream is a temporary, destroyed at the end of this statement. The file is
            // therefore flushed and closed before the command below opens it.
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(inBands->data()), long(inBands->size()));
            EXPECT_EQ(zdtest::runCommand("identify -regard-warnings -format '%w %h' '" + path + "' 2>&1"),
                      std::to_string(c.bitmap.width) + " " + std::to_string(c.bitmap.height));
        }
    }
}

// Rows handed over a few at a time, as a picture drawn in bands hands them,
// make the file encodePNG writes of the whole picture, byte for byte.
TEST(ImageEncoder, APNGWrittenFromItsRowsAsTheyComeIsTheWholePicturesFile) {
    auto drawing = [](int w, int h) {
        return TestBitmap(w, h, [](int x, int y) -> Rgba8 {
            if ((x / 37 + y / 23) % 5 == 0) return Rgba8{30, 90, 200, 255};
            if (x % 97 == 0 || y % 61 == 0) return Rgba8{0, 0, 0, std::uint8_t(128 + (x + y) % 128)};
            return Rgba8{0, 0, 0, 0};
        });
    };
    // The chunk sizes are used in turn and start over when they run out. The last chunk is cut to
    // the rows left: {1, 50, 333} over 899 rows gives 1, 50, 333, 1, 50, 333, 1, 50 and then 80.
    struct Case {
        const char* what;
        TestBitmap bitmap;
        bool opaque;
        int level, threads;
        std::vector<int> chunks;  // rows handed over each time, repeated
    } cases[] = {
        {"a drawing with alpha, 7 rows at a time", drawing(1200, 900), false, -1, 4, {7}},
        {"opaque, bands of rows that straddle the encoder's", drawing(1201, 899), true, -1, 8, {1, 50, 333}},
        {"a photograph at level 9, one thread", draw::test::photoLike(1024, 1030), false, 9, 1, {100}},
        {"a tall narrow strip", drawing(70, 15000), false, 1, 3, {4096}},
        {"all at once", drawing(1100, 1000), true, -1, 2, {1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PNGOptions o;
        o.opaque = c.opaque;
        o.compressionLevel = c.level;
        o.dpiX = 144;
        o.dpiY = 216;
        o.threads = 4;
        const auto whole = encodePNG(c.bitmap.view(), o);
        ASSERT_TRUE(whole.ok());
        // The whole picture is encoded with four threads, the rows with 1 to 8, yet the files must
        // be equal. So the writer's bytes may depend neither on its thread count nor on how the
        // rows were split. With one thread it must still match the banded encoder's file.
        o.threads = c.threads;
        PNGRowWriter writer(c.bitmap.width, c.bitmap.height, o);
        const BitmapView all = c.bitmap.view();
        for (int y = 0, k = 0; y < all.height; ++k) {
            // A window onto the same pixels: only the start and the height change, while width,
            // stride and resolution carry over from the full view. The offset is computed in
            // std::size_t, so it cannot overflow an int for a large picture.
            BitmapView rows = all;
            rows.data = all.data + std::size_t(y) * all.stride;
            rows.height = std::min(c.chunks[std::size_t(k) % c.chunks.size()], all.height - y);
            ASSERT_TRUE(writer.write(rows));
            y += rows.height;
        }
        const auto streamed = writer.finish();
        ASSERT_TRUE(streamed.ok());
        EXPECT_TRUE(*streamed == *whole) << streamed->size() << " bytes against " << whole->size();
    }
    // Rows missing, too many or of another width: an error, never a file.
    TestBitmap small = drawing(300, 40);
    BitmapView rows = small.view();
    // Too few rows can only be noticed at the end: the write of 40 rows into a picture of 41
    // succeeds and finish reports the error. Too many rows, or rows of the wrong width, are
    // refused by write itself, and finish must go on failing after that.
    PNGRowWriter missing(300, 41);
    ASSERT_TRUE(missing.write(rows));
    EXPECT_FALSE(missing.finish().ok());
    PNGRowWriter over(300, 39);
    EXPECT_FALSE(over.write(rows));
    EXPECT_FALSE(over.finish().ok());
    PNGRowWriter wider(301, 40);
    EXPECT_FALSE(wider.write(rows));
    EXPECT_FALSE(wider.finish().ok());
}

TEST(ImageEncoder, ResolutionDefaultsToTheBitmapsAndSurvivesFractions) {
    TestBitmap src = draw::test::photoLike(16, 8);
    // No options are passed, so the resolution comes from the bitmap. In whole pixels per metre
    // 108.5 dpi is 4271.65, stored as 4272, which reads back as about 108.509. One unit is 0.0254
    // dpi, so rounding costs at most 0.0127 and the tolerance of 0.02 covers it.
    src.dpi = 108.5;
    auto png = decode(encodePNG(src.view()));
    ASSERT_TRUE(png);
    EXPECT_NEAR(png->dpiX(), 108.5, 0.02);
    src.dpi = 96;
    auto bmp = decode(encodeBMP(src.view()));
    ASSERT_TRUE(bmp);
    EXPECT_DOUBLE_EQ(bmp->dpiX(), 96);
    auto tiff = decode(encodeTIFF(src.view()));
    ASSERT_TRUE(tiff);
    EXPECT_DOUBLE_EQ(tiff->dpiY(), 96);
}

TEST(ImageEncoder, OpaqueOutputFlattensOntoTheBackground) {
    // Red at alpha 128 over blue keeps 255 * 128 / 255 = 128 of red and lets 127 of blue through;
    // the tolerance of 1 allows for rounding. The clear pixel must become exactly the background.
    TestBitmap src(2, 1, [](int x, int) { return x == 0 ? Rgba8{255, 0, 0, 128} : Rgba8{0, 0, 0, 0}; });
    PNGOptions o;
    o.opaque = true;
    o.background = {0, 0, 255, 255};
    auto image = decode(encodePNG(src.view(), o));
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->hasAlpha());
    EXPECT_EQ(image->colorAt(1, 0), (Rgba8{0, 0, 255, 255}));
    const Rgba8 mixed = image->colorAt(0, 0);
    EXPECT_NEAR(mixed.r, 128, 1);
    EXPECT_NEAR(mixed.b, 127, 1);
}

TEST(ImageEncoder, JPEGQualityTradesSizeForError) {
    TestBitmap src = draw::test::photoLike(128, 96);
    std::size_t lastSize = 0;
    double lastError = 1e9;
    // The qualities must rise, since each round is compared with the one before: a larger file and
    // a smaller error. The starting values, size 0 and error 1e9, let the first round pass.
    for (double q : {0.1, 0.5, 0.95}) {
        JPEGOptions o;
        o.quality = q;
        auto data = encodeJPEG(src.view(), o);
        ASSERT_TRUE(data.ok());
        auto image = decode(data);
        ASSERT_TRUE(image);
        const double error = draw::test::meanAbsoluteError(src.view(), image->bitmap());
        EXPECT_GT(data->size(), lastSize) << "quality " << q;
        EXPECT_LT(error, lastError) << "quality " << q;
        EXPECT_LT(error, q < 0.2 ? 20.0 : q < 0.9 ? 8.0 : 3.0) << "quality " << q;
        lastSize = data->size();
        lastError = error;
    }
}

TEST(ImageEncoder, JPEGWritesDensityAndFlattensAlpha) {
    TestBitmap src(16, 16, [](int x, int) { return x < 8 ? Rgba8{0, 0, 0, 0} : Rgba8{255, 0, 0, 255}; });
    JPEGOptions o;
    o.dpiX = 300;
    o.dpiY = 150;
    o.quality = 1.0;
    o.background = {0, 255, 0, 255};
    auto image = decode(encodeJPEG(src.view(), o));
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->hasAlpha());
    EXPECT_DOUBLE_EQ(image->dpiX(), 300);
    EXPECT_DOUBLE_EQ(image->dpiY(), 150);
    // JPEG is lossy even at quality 1, so the channels are checked within 12 levels. The samples
    // lie well away from the edge at x = 8, where colours can bleed into each other. The left half
    // was clear and must now be the green background.
    const Rgba8 left = image->colorAt(2, 8), right = image->colorAt(13, 8);
    EXPECT_EQ(left.a, 255);
    EXPECT_LT(left.r, 12);
    EXPECT_GT(left.g, 243);
    EXPECT_GT(right.r, 243);
    EXPECT_LT(right.g, 12);

    // The options carry over, so this is a progressive file as well. Equal channels show that the
    // colour is gone, whatever the exact grey level.
    o.grayscale = true;
    o.progressive = true;
    auto grey = decode(encodeJPEG(src.view(), o));
    ASSERT_TRUE(grey);
    const Rgba8 g = grey->colorAt(13, 8);
    EXPECT_EQ(g.r, g.g);
    EXPECT_EQ(g.g, g.b);
}

TEST(ImageEncoder, TIFFCompressionTagsAndAlphaModes) {
    TestBitmap src = draw::test::diagramLike(64, 30);
    struct Case {
        TIFFCompression compression;
        TIFFAlpha alpha;
        int extra;
    };
    // The uncompressed case has to come first in the list, because it sets the size the other two
    // must stay below. Left at 0, this bound would fail them both.
    std::size_t uncompressedSize = 0;
    for (Case c : {Case{TIFFCompression::None, TIFFAlpha::Unassociated, EXTRASAMPLE_UNASSALPHA},
                   Case{TIFFCompression::LZW, TIFFAlpha::Associated, EXTRASAMPLE_ASSOCALPHA},
                   Case{TIFFCompression::PackBits, TIFFAlpha::Unassociated, EXTRASAMPLE_UNASSALPHA}}) {
        SCOPED_TRACE(int(c.compression));
        TIFFOptions o;
        o.compression = c.compression;
        o.alpha = c.alpha;
        o.dpiX = 150;
        o.dpiY = 75;
        auto data = encodeTIFF(src.view(), o);
        ASSERT_TRUE(data.ok());
        const TIFFTags tags = readTIFFTags(*data);
        // This holds only while the enum's values are the compression codes of the TIFF format
        // itself.
        EXPECT_EQ(tags.compression, int(c.compression));
        EXPECT_EQ(tags.samples, 4);
        EXPECT_EQ(tags.extra, c.extra);
        EXPECT_FLOAT_EQ(tags.xres, 150);
        EXPECT_FLOAT_EQ(tags.yres, 75);
        if (c.compression == TIFFCompression::None)
            uncompressedSize = data->size();
        else
            EXPECT_LT(data->size(), uncompressedSize);
        auto image = decode(data);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->dpiX(), 150);
        EXPECT_EQ(image->dpiY(), 75);
        expectSamePremultiplied(src, *image);
    }
}

TEST(ImageEncoder, TIFFOpaqueAndGreyscalePreview) {
    // The top row is two white pixels and two of a colour with three different channels, so a
    // mix-up of the grey weights would show. The bottom row is fully transparent.
    TestBitmap src(4, 2, [](int x, int y) {
        if (y == 1) return Rgba8{0, 0, 0, 0};
        return x < 2 ? Rgba8{255, 255, 255, 255} : Rgba8{200, 100, 40, 255};
    });
    TIFFOptions o;
    o.opaque = true;
    auto opaque = encodeTIFF(src.view(), o);
    ASSERT_TRUE(opaque.ok());
    // Opaque output has three samples and no ExtraSamples tag at all, hence the -1 that
    // readTIFFTags starts from.
    EXPECT_EQ(readTIFFTags(*opaque).samples, 3);
    EXPECT_EQ(readTIFFTags(*opaque).extra, -1);

    TIFFOptions g;
    g.grayscale = true;
    g.compression = TIFFCompression::None;
    auto grey = encodeTIFF(src.view(), g);
    ASSERT_TRUE(grey.ok());
    const TIFFTags tags = readTIFFTags(*grey);
    EXPECT_EQ(tags.samples, 1);
    EXPECT_EQ(tags.photometric, PHOTOMETRIC_MINISBLACK);
    EXPECT_EQ(tags.compression, COMPRESSION_NONE);
    auto image = decode(grey);
    ASSERT_TRUE(image);
    // White is 63 + 127 + 63; transparent (premultiplied black) stays black.
    EXPECT_EQ(image->colorAt(0, 0), (Rgba8{253, 253, 253, 255}));
    // Each channel is shifted, and so cut down, before the sum: 50 + 50 + 10 = 110. The same
    // truncation is why white gives 253 and not 255.
    EXPECT_EQ(image->colorAt(2, 0).r, (200 >> 2) + (100 >> 1) + (40 >> 2));
    EXPECT_EQ(image->colorAt(0, 1), (Rgba8{0, 0, 0, 255}));
}

TEST(ImageEncoder, GIFWithFewColoursIsExactAndKeepsTransparency) {
    // 20 values of red times 8 of green make 160 colours, and the clear rows add one transparent
    // entry. All 161 fit a GIF palette of 256, so no quantization is needed and the pixels must
    // match exactly.
    TestBitmap src(20, 10, [](int x, int y) -> Rgba8 {
        if (y >= 8) return {0, 0, 0, 0};
        return {std::uint8_t(x * 10), std::uint8_t(y * 20), 77, 255};
    });
    for (bool interlaced : {false, true}) {
        GIFOptions o;
        o.interlaced = interlaced;
        auto image = decode(encodeGIF(src.view(), o));
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->hasAlpha());
        expectSamePremultiplied(src, *image);
    }
}

TEST(ImageEncoder, GIFQuantizesManyColoursToAPalette) {
    TestBitmap src = draw::test::photoLike(128, 96);
    for (GIFQuantization q : {GIFQuantization::MedianCut, GIFQuantization::Octree}) {
        for (int maxColors : {256, 16}) {
            double undithered = 0;
            // The order matters: the undithered round stores its area error, which the dithered
            // round must then beat.
            for (bool dither : {false, true}) {
                SCOPED_TRACE(testing::Message() << "method " << int(q) << " colours " << maxColors << " dither " << dither);
                GIFOptions o;
                o.quantization = q;
                o.maxColors = maxColors;
                o.dither = dither;
                auto data = encodeGIF(src.view(), o);
                ASSERT_TRUE(data.ok());
                auto image = decode(data);
                ASSERT_TRUE(image);
                EXPECT_FALSE(image->hasAlpha());
                std::set<std::uint32_t> colours;
                const BitmapView got = image->bitmap();
                for (int y = 0; y < got.height; ++y)
                    for (int x = 0; x < got.width; ++x) colours.insert(got.premultipliedAt(x, y));
                EXPECT_LE(int(colours.size()), maxColors);
                // A lower bound too, so that a quantizer that merges nearly everything into a few
                // colours does not pass.
                EXPECT_GT(int(colours.size()), maxColors / 2);
                const double error = draw::test::meanAbsoluteError(src.view(), got);
                // Diffusion adds noise per pixel and removes it over areas.
                EXPECT_LT(error, (maxColors == 256 ? 6.0 : 24.0) + (dither ? 2.0 : 0.0));
                const double areaError = blockMeanError(src.view(), got, 8);
                if (!dither)
                    undithered = areaError;
                else
                    EXPECT_LT(areaError, undithered);

                // The file's own colour table is no larger than asked.
                int err = 0;
                // A cursor over the encoded bytes, which giflib hands back to the callback through
                // UserData. It has to live until the file is closed.
                struct Reader { const fnd::Bytes* d; std::size_t pos; } reader{&*data, 0};
                GifFileType* gif = DGifOpen(&reader, [](GifFileType* g, GifByteType* buf, int n) {
                    auto* r = static_cast<Reader*>(g->UserData);
                    // Near the end of the data fewer bytes are returned than were asked for, then
                    // 0, so giflib sees an ordinary end of file and the copy stays inside the
                    // buffer.
                    const int count = int(std::min<std::size_t>(std::size_t(n), r->d->size() - r->pos));
                    std::memcpy(buf, r->d->data() + r->pos, std::size_t(count));
                    r->pos += std::size_t(count);
                    return count;
                }, &err);
                ASSERT_NE(gif, nullptr);
                ASSERT_NE(gif->SColorMap, nullptr);
                // GIF colour tables have power-of-two sizes. Both limits, 256 and 16, are powers
                // of two, so a table rounded up to the next size still meets them.
                EXPECT_LE(gif->SColorMap->ColorCount, maxColors);
                DGifCloseFile(gif, &err);
            }
        }
    }
}

TEST(ImageEncoder, GIFTransparentIndexFollowsTheThreshold) {
    // The alphas 40, 200 and 255 fall below the default threshold, above it, and at full opacity.
    // Flattened onto white, red at alpha 200 gets a green of about 55, so a value over 20 shows
    // that blending took place.
    TestBitmap src(3, 1, [](int x, int) { return Rgba8{255, 0, 0, std::uint8_t(x == 0 ? 40 : x == 1 ? 200 : 255)}; });
    auto image = decode(encodeGIF(src.view()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->colorAt(0, 0).a, 0);
    EXPECT_EQ(image->colorAt(1, 0).a, 255);  // kept, flattened onto white
    EXPECT_GT(image->colorAt(1, 0).g, 20);
    EXPECT_EQ(image->colorAt(2, 0), (Rgba8{255, 0, 0, 255}));

    GIFOptions o;
    // With a threshold of 0 even the pixel at alpha 40 counts as opaque, so no transparent entry
    // is written.
    o.alphaThreshold = 0;  // nothing transparent
    auto opaque = decode(encodeGIF(src.view(), o));
    ASSERT_TRUE(opaque);
    EXPECT_FALSE(opaque->hasAlpha());
}

TEST(ImageEncoder, BMPWritesTwentyFourOrThirtyTwoBits) {
    TestBitmap src = draw::test::diagramLike(13, 30);  // odd width: row padding
    auto withAlpha = encodeBMP(src.view());
    ASSERT_TRUE(withAlpha.ok());
    // Byte 28 is the low byte of the bits-per-pixel field: 14 bytes of file header, then 14 into
    // the info header.
    EXPECT_EQ((*withAlpha)[28], 32);
    auto image = decode(withAlpha);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->hasAlpha());
    expectSamePremultiplied(src, *image);

    // At 24 bits a row of 13 pixels takes 39 bytes and BMP pads it to 40, so a slip in the padding
    // would shift each row after the first. Clearing hasAlpha is what selects 24 bits here.
    TestBitmap opaqueSrc = draw::test::photoLike(13, 7);
    opaqueSrc.hasAlpha = false;
    auto rgb = encodeBMP(opaqueSrc.view());
    ASSERT_TRUE(rgb.ok());
    EXPECT_EQ((*rgb)[28], 24);
    auto opaque = decode(rgb);
    ASSERT_TRUE(opaque);
    EXPECT_FALSE(opaque->hasAlpha());
    expectSamePremultiplied(opaqueSrc, *opaque);
}

TEST(ImageEncoder, PropertiesSelectFormatAndOptions) {
    TestBitmap src = draw::test::photoLike(64, 48);
    ImageEncodeProperties low, high;
    low.lossyCompressionQuality = 0.1;
    high.lossyCompressionQuality = 0.9;
    auto small = encodeImage(src.view(), ImageFormat::JPEG, low);
    auto large = encodeImage(src.view(), ImageFormat::JPEG, high);
    ASSERT_TRUE(small.ok() && large.ok());
    EXPECT_LT(small->size(), large->size());

    ImageEncodeProperties p;
    p.dpiX = p.dpiY = 144;
    p.hasAlpha = false;
    // The temporary bitmap lives until the end of this statement, so its view stays valid during
    // the call. The result must own its bytes, as it is read afterwards.
    auto tiff = encodeImage(draw::test::diagramLike().view(), ImageFormat::TIFF, p);
    ASSERT_TRUE(tiff.ok());
    const TIFFTags tags = readTIFFTags(*tiff);
    EXPECT_EQ(tags.compression, COMPRESSION_LZW);  // the default
    // The source has alpha, yet hasAlpha = false must leave only the three colour samples.
    EXPECT_EQ(tags.samples, 3);
    EXPECT_FLOAT_EQ(tags.xres, 144);

    for (ImageFormat f : {ImageFormat::PNG, ImageFormat::GIF, ImageFormat::BMP}) {
        auto image = decode(encodeImage(src.view(), f, p));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->sourceFormat(), f);
    }
    // A format with no bitmap encoder must give an error result, not an empty file.
    auto pdf = encodeImage(src.view(), ImageFormat::PDF, p);
    ASSERT_FALSE(pdf.ok());
    EXPECT_EQ(pdf.error().code, fnd::FileWriteUnknownError);
}

TEST(ImageEncoder, InvalidBitmapsAreRefused) {
    // A default view describes no pixels. All five encoders must refuse it with the same domain
    // and code and with a readable message.
    BitmapView empty;
    for (auto result : {encodePNG(empty), encodeJPEG(empty), encodeTIFF(empty), encodeGIF(empty), encodeBMP(empty)}) {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().domain, fnd::PlatformErrorDomain);
        EXPECT_EQ(result.error().code, fnd::FileWriteUnknownError);
        EXPECT_FALSE(result.error().localizedDescription.empty());
    }
    TestBitmap src = draw::test::photoLike(4, 4);
    BitmapView badStride = src.view();
    // Four pixels of four bytes need 16 bytes a row. With a stride of 8 the rows would overlap, so
    // the view is refused although its size and data are valid.
    badStride.stride = 8;
    EXPECT_FALSE(encodePNG(badStride).ok());
}
