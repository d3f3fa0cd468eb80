// Decoding, PDF page images, drawing into cairo, and refusal of bad data.

#include <cairo-pdf.h>
#include <cairo.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include "ImageTestSupport.h"
#include "draw/ImageEncoders.h"
#include "draw/ImageTIFFMemory.h"

using namespace draw;
using draw::test::TestBitmap;
using draw::test::makeJPEG;
using draw::test::makePNG;

namespace {

// Gives null after recording a non-fatal failure, since gtest's ASSERT macros can't be used in a
// function that returns a value. A test that goes on to dereference the result needs its own
// ASSERT_TRUE. Pages count from 0.
Image::Ptr load(const fnd::Bytes& data, int page = 0) {
    ImageReadOptions o;
    o.pageIndex = page;
    auto r = Image::fromData(data, o);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
    return r.ok() ? *r : nullptr;
}

// Matches cairo's write callback, so the PDF and the PNG writer can share it. cairo may call it
// many times for one document, and appending keeps the pieces in order. The closure must be a live
// fnd::Bytes.
cairo_status_t appendToBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<fnd::Bytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A PDF of pages 200 x 100 points; page i has a filled rect of colour i.
fnd::Bytes makePDF(int pages) {
    fnd::Bytes out;
    // The surface keeps a pointer to `out` and writes through it until it is finished, so `out`
    // has to outlive the surface.
    cairo_surface_t* s = cairo_pdf_surface_create_for_stream(appendToBytes, &out, 200, 100);
    cairo_t* cr = cairo_create(s);
    for (int i = 0; i < pages; ++i) {
        if (i == 0)
            cairo_set_source_rgb(cr, 1, 0, 0);
        else
            cairo_set_source_rgb(cr, 0, 1, 0);
        // Covers x 50 to 150 and y 25 to 75. The margin around it stays unpainted, which lets
        // tests check for clear pixels next to coloured ones.
        cairo_rectangle(cr, 50, 25, 100, 50);
        cairo_fill(cr);
        // Emits the page and clears it, so the next round starts from an empty page and does not
        // carry the red rectangle over.
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes the end of the PDF through the callback. Only after this does `out` hold a
    // complete document that can be returned.
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    return out;
}

// Little-endian byte writer for hand-made files.
struct Writer {
    fnd::Bytes b;
    // Keeps the low 8 bits and drops the rest; the wider writers rely on that and end up here for
    // each byte.
    void u8(unsigned v) { b.push_back(std::uint8_t(v)); }
    void u16(unsigned v) { u8(v & 0xFF); u8(v >> 8); }
    // The low half goes first, so 0x01020304 comes out as 04 03 02 01.
    void u32(std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    void bytes(std::initializer_list<unsigned> v) { for (unsigned x : v) u8(x); }
};

// A BMP with a 40-byte header (or `headerSize` with masks), palette and pixels.
fnd::Bytes makeBMP(int w, int h, int bpp, int compression, const std::vector<std::uint32_t>& palette,
                   const fnd::Bytes& pixels, const std::vector<std::uint32_t>& masks = {}) {
    Writer o;
    // Pixels start after the 14-byte file header, the 40-byte info header, the masks and the
    // palette, at 4 bytes for each mask or colour. With two colours and no masks that is 14 + 40 +
    // 8 = 62.
    const std::uint32_t offset = 14 + 40 + std::uint32_t(masks.size() * 4 + palette.size() * 4);
    o.bytes({'B', 'M'});
    o.u32(offset + std::uint32_t(pixels.size()));
    o.u32(0);
    o.u32(offset);
    o.u32(40);
    o.u32(std::uint32_t(w));
    o.u32(std::uint32_t(h));
    o.u16(1);
    o.u16(unsigned(bpp));
    o.u32(std::uint32_t(compression));
    o.u32(std::uint32_t(pixels.size()));
    // 3780 pixels per metre times 0.0254 is 96.012 dpi, while the BMP test expects exactly 96, so
    // that test also holds the decoder to a rounded value.
    o.u32(3780);  // 96 dpi
    o.u32(3780);
    o.u32(std::uint32_t(palette.size()));
    o.u32(0);
    // The masks directly follow the 40-byte header and must come before any palette. The order of
    // these three writes has to agree with the sum in `offset`.
    for (std::uint32_t m : masks) o.u32(m);
    for (std::uint32_t c : palette) o.u32(c);  // B G R 0
    o.b.insert(o.b.end(), pixels.begin(), pixels.end());
    return o.b;
}

// Compares channel by channel with straight, not premultiplied, values. The default tolerance of 0
// demands an exact match; lossy sources such as JPEG pass a larger one.
void expectColor(const Image& image, int x, int y, Rgba8 expected, int tolerance = 0) {
    const Rgba8 c = image.colorAt(x, y);
    EXPECT_NEAR(c.r, expected.r, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(c.g, expected.g, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(c.b, expected.b, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(c.a, expected.a, tolerance) << "at " << x << "," << y;
}

Rgba8 surfaceColor(cairo_surface_t* s, int x, int y) {
    // cairo must complete pending drawing before its pixel memory is read directly, or the view
    // could show old contents.
    cairo_surface_flush(s);
    BitmapView v;
    v.width = cairo_image_surface_get_width(s);
    v.height = cairo_image_surface_get_height(s);
    v.stride = cairo_image_surface_get_stride(s);
    // The view only borrows the surface's memory, so the colour is read before the caller may
    // destroy the surface. This works for image surfaces only, as others have no pixel data to
    // hand out.
    v.data = cairo_image_surface_get_data(s);
    return v.colorAt(x, y);
}

// kClear is also what Image::colorAt is expected to give outside an image, so a check against it
// proves a transparent pixel only when the coordinates lie inside.
constexpr Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kClear{0, 0, 0, 0};

}  // namespace

// ---- formats ---------------------------------------------------------------

TEST(Image, FormatsAreKnownByContentAndByName) {
    struct Case { fnd::Bytes data; ImageFormat format; };
    // Entries hold little more than the leading bytes, so detection has to work without a complete
    // file. The PDF entry begins with a newline, so its marker need not be at offset 0, and "GIF8"
    // without the rest of its version is not enough.
    const Case cases[] = {
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, ImageFormat::PNG},
        {{0xFF, 0xD8, 0xFF, 0xE0}, ImageFormat::JPEG},
        {{'I', 'I', 42, 0}, ImageFormat::TIFF},
        {{'M', 'M', 0, 42}, ImageFormat::TIFF},
        {{'G', 'I', 'F', '8', '9', 'a'}, ImageFormat::GIF},
        {{'B', 'M', 0, 0}, ImageFormat::BMP},
        {{'\n', '%', 'P', 'D', 'F', '-', '1'}, ImageFormat::PDF},
        {{'<', 's', 'v', 'g'}, ImageFormat::Unknown},
        {{'G', 'I', 'F', '8'}, ImageFormat::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(imageFormatOfData(c.data.data(), c.data.size()), c.format);

    // One lookup takes file extensions, with a dot and in capitals here, as well as MIME types and
    // uniform type identifiers.
    EXPECT_EQ(imageFormatFromName(".JPG"), ImageFormat::JPEG);
    EXPECT_EQ(imageFormatFromName("image/png"), ImageFormat::PNG);
    EXPECT_EQ(imageFormatFromName("public.tiff"), ImageFormat::TIFF);
    EXPECT_EQ(imageFormatFromName("com.adobe.pdf"), ImageFormat::PDF);
    EXPECT_EQ(imageFormatFromName("svg"), ImageFormat::Unknown);
    EXPECT_EQ(imageFormatExtension(ImageFormat::GIF), "gif");
}

// ---- decoding --------------------------------------------------------------

TEST(Image, DecodesAPNGWrittenByCairo) {
    TestBitmap src = draw::test::diagramLike();
    // The surface draws on src.pixels without copying them, so `src` must stay alive until the
    // surface is destroyed. The stride is 4 bytes per pixel with no padding.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(src.pixels.data()), CAIRO_FORMAT_ARGB32, src.width, src.height, src.width * 4);
    fnd::Bytes png;
    ASSERT_EQ(cairo_surface_write_to_png_stream(s, appendToBytes, &png), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);

    ImageReadOptions o;
    o.keepOriginalData = true;
    auto image = Image::fromData(png, o);
    ASSERT_TRUE(image.ok()) << image.error().message();
    const Image& img = **image;
    EXPECT_EQ(img.sourceFormat(), ImageFormat::PNG);
    EXPECT_FALSE(img.isVector());
    EXPECT_FALSE(img.hasResolution());
    // Without a stored resolution 72 dpi applies, which makes one pixel one point; that is why the
    // size in points can be compared with the pixel width.
    EXPECT_EQ(img.dpiX(), 72);
    EXPECT_EQ(img.size().width, src.width);
    ASSERT_TRUE(img.originalData());
    EXPECT_EQ(*img.originalData(), png);
    const BitmapView got = img.bitmap();
    // PNG stores straight alpha while cairo's pixels are premultiplied, so each value has been
    // converted on writing and again on decoding. The comparison demands that the round trip gives
    // back the same premultiplied pixel.
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) ASSERT_EQ(got.premultipliedAt(x, y), src.at(x, y)) << x << "," << y;

    // The same data without keepOriginalData must not retain the encoded bytes.
    auto plain = Image::fromData(png);
    ASSERT_TRUE(plain.ok());
    EXPECT_FALSE((*plain)->originalData());
}

TEST(Image, DecodesBMPVariants) {
    // Written low byte first, 0x00FF0000 becomes 00 00 FF 00, which is B G R 0 for red. The
    // indices are 0 black, 1 white, 2 red and 3 blue.
    const std::vector<std::uint32_t> pal = {0x00000000, 0x00FFFFFF, 0x00FF0000 /* red */, 0x000000FF /* blue */};
    struct Case {
        const char* name;
        fnd::Bytes data;
        int width, height;
        std::vector<std::tuple<int, int, Rgba8>> expect;
    };
    // Uncompressed BMP rows are padded to a multiple of 4 bytes, hence the trailing zeros in the
    // pixel data. Rows run from bottom to top unless the height is negative, so y 0 in an
    // expectation is the last row stored.
    std::vector<Case> cases;
    // 1 bit, 3 x 2, bottom-up: bottom row 1 0 1, top row 0 1 0.
    cases.push_back({"1-bit", makeBMP(3, 2, 1, 0, {0x000000, 0xFFFFFF}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}), 3, 2,
                     {{0, 1, kWhite}, {1, 1, Rgba8{0, 0, 0, 255}}, {1, 0, kWhite}}});
    // The high half of each byte is the left pixel: 0x23 0x10 gives indices 2, 3, 1 and an unused
    // 0, so red, blue and white.
    cases.push_back({"4-bit", makeBMP(3, 1, 4, 0, pal, {0x23, 0x10, 0, 0}), 3, 1, {{0, 0, kRed}, {1, 0, kBlue}, {2, 0, kWhite}}});
    cases.push_back({"8-bit", makeBMP(2, 1, 8, 0, pal, {3, 2, 0, 0}), 2, 1, {{0, 0, kBlue}, {1, 0, kRed}}});
    // RLE8, 4 x 2: bottom row a run of red; top row absolute [blue, white, blue] then a skipped pixel.
    cases.push_back({"RLE8", makeBMP(4, 2, 8, 1, pal, {4, 2, 0, 0, 0, 3, 3, 1, 3, 0, 0, 1}), 4, 2,
                     {{0, 1, kRed}, {3, 1, kRed}, {0, 0, kBlue}, {1, 0, kWhite}, {2, 0, kBlue}, {3, 0, kClear}}});
    // A run of 4 pixels alternates the two halves of 0x23, giving 2, 3, 2, 3. The pair 0, 1 then
    // ends the bitmap.
    cases.push_back({"RLE4", makeBMP(4, 1, 4, 2, pal, {4, 0x23, 0, 1}), 4, 1,
                     {{0, 0, kRed}, {1, 0, kBlue}, {2, 0, kRed}, {3, 0, kBlue}}});
    {
        // 24 bits, top-down: negative height.
        fnd::Bytes bmp = makeBMP(2, 2, 24, 0, {}, {0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0});
        const std::int32_t negative = -2;
        // The height sits at byte 22, after the 14-byte file header and the info header's size and
        // width. With -2 there, the first stored row, red then blue plus two bytes of padding, is
        // the top one.
        std::memcpy(&bmp[22], &negative, 4);
        cases.push_back({"24-bit top-down", bmp, 2, 2, {{0, 0, kRed}, {1, 0, kBlue}, {0, 1, kGreen}}});
    }
    // Compression 3 means the masks define the channels. The bytes 00 F8 read as 0xF800, all red
    // bits, and 1F 00 as 0x001F, all blue bits.
    cases.push_back({"16-bit 565", makeBMP(2, 1, 16, 3, {}, {0x00, 0xF8, 0x1F, 0x00}, {0xF800, 0x07E0, 0x001F}), 2, 1,
                     {{0, 0, kRed}, {1, 0, kBlue}}});
    // The fourth byte is 0, yet the pixel must come out opaque: without bit fields that byte is
    // not alpha.
    cases.push_back({"32-bit, alpha unused", makeBMP(1, 1, 32, 0, {}, {0, 255, 0, 0}), 1, 1, {{0, 0, kGreen}}});
    // The three masks cover red, green and blue only. The pixels differ in their fourth byte, 255
    // and 0, and both are expected as opaque red.
    cases.push_back({"32-bit bit fields with alpha",
                     makeBMP(2, 1, 32, 3, {}, {0, 0, 255, 255, 0, 0, 255, 0}, {0x00FF0000, 0x0000FF00, 0x000000FF}), 2, 1,
                     {{0, 0, kRed}, {1, 0, kRed}}});

    for (const Case& c : cases) {
        // Adds the variant's name to failures below, including those raised inside load and
        // expectColor.
        SCOPED_TRACE(c.name);
        auto image = load(c.data);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.width);
        EXPECT_EQ(image->pixelHeight(), c.height);
        EXPECT_EQ(image->dpiX(), 96);
        for (const auto& [x, y, color] : c.expect) expectColor(*image, x, y, color);
    }
}

TEST(Image, ChoosesGIFFramesAndTIFFPages) {
    // A GIF of two frames: a red screen, then a blue 2 x 2 frame at (2, 2)
    // with one transparent pixel.
    fnd::Bytes gifData;
    {
        int err = 0;
        // The lambda captures nothing, so it converts to the plain function pointer giflib wants,
        // and reaches the buffer through UserData. Returning n tells giflib that the whole block
        // was written.
        GifFileType* gif = EGifOpen(&gifData, [](GifFileType* g, const GifByteType* d, int n) {
            auto* out = static_cast<fnd::Bytes*>(g->UserData);
            out->insert(out->end(), d, d + n);
            return n;
        }, &err);
        ASSERT_NE(gif, nullptr);
        // A GIF colour table must have a power of two entries, so the list is filled up to 4.
        // Index 0 is red, 1 is blue and 2 serves as the transparent one.
        GifColorType colors[4] = {{255, 0, 0}, {0, 0, 255}, {0, 0, 0}, {0, 0, 0}};
        ColorMapObject* map = GifMakeMapObject(4, colors);
        // Must come before the screen descriptor, because that call writes the header with the
        // version. Graphics control extensions belong to GIF89.
        EGifSetGifVersion(gif, true);
        ASSERT_EQ(EGifPutScreenDesc(gif, 4, 4, 8, 0, map), GIF_OK);
        ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 4, 4, false, nullptr), GIF_OK);
        GifPixelType zeros[4] = {0, 0, 0, 0};
        for (int y = 0; y < 4; ++y) ASSERT_EQ(EGifPutLine(gif, zeros, 4), GIF_OK);
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = 2;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        // A graphics control block applies to the image that follows it, so writing it here makes
        // index 2 transparent in the second frame only.
        ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext), GIF_OK);
        ASSERT_EQ(EGifPutImageDesc(gif, 2, 2, 2, 2, false, nullptr), GIF_OK);
        GifPixelType row0[2] = {1, 2}, row1[2] = {1, 1};
        ASSERT_EQ(EGifPutLine(gif, row0, 2), GIF_OK);
        ASSERT_EQ(EGifPutLine(gif, row1, 2), GIF_OK);
        // giflib made its own copy of the map for the screen descriptor, so this one can be
        // released before the file is closed.
        GifFreeMapObject(map);
        ASSERT_EQ(EGifCloseFile(gif, &err), GIF_OK);
    }
    auto first = load(gifData);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->sourcePageCount(), 2);
    // Nothing in the first frame is transparent, since no control block precedes it, so it must
    // report no alpha.
    EXPECT_FALSE(first->hasAlpha());
    expectColor(*first, 3, 3, kRed);
    auto second = load(gifData, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->sourcePageIndex(), 1);
    EXPECT_TRUE(second->hasAlpha());
    expectColor(*second, 2, 2, kBlue);
    // The frame's second pixel has index 2 and lies at 2 + 1 across, so it shows as clear. Pixel
    // (0, 0) is outside the frame and must be clear too, which means the frame is placed on an
    // empty screen and not over the red one.
    expectColor(*second, 3, 2, kClear);
    expectColor(*second, 0, 0, kClear);
    ImageReadOptions third;
    // Indices 0 and 1 exist; one past the end must be an error and not fall back to another frame.
    third.pageIndex = 2;
    EXPECT_FALSE(Image::fromData(gifData, third).ok());

    // A TIFF of two pages, red then green, 3 x 2 pixels.
    fnd::Bytes tiffData;
    {
        detail::TIFFMemory mem;
        // The output buffer has to be set before opening, as libtiff may write the file header
        // straight away.
        mem.out = &tiffData;
        TIFF* tif = mem.open("w", 1u << 20);
        ASSERT_NE(tif, nullptr);
        // Each round sets the tags again, because writing a directory ends the page and starts the
        // next with fresh tags.
        for (int page = 0; page < 2; ++page) {
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 3);
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, 100.0f);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, 100.0f);
            std::uint8_t row[9];
            for (int x = 0; x < 3; ++x) {
                row[x * 3] = page == 0 ? 255 : 0;
                row[x * 3 + 1] = page == 0 ? 0 : 255;
                row[x * 3 + 2] = 0;
            }
            for (int y = 0; y < 2; ++y) ASSERT_EQ(TIFFWriteScanline(tif, row, std::uint32_t(y), 0), 1);
            ASSERT_EQ(TIFFWriteDirectory(tif), 1);
        }
        TIFFClose(tif);
    }
    auto page1 = load(tiffData);
    ASSERT_TRUE(page1);
    EXPECT_EQ(page1->sourcePageCount(), 2);
    // 100 pixels per centimetre times 2.54 is 254 dpi, so the unit tag has to be honoured along
    // with the number.
    EXPECT_DOUBLE_EQ(page1->dpiX(), 254);  // 100 per centimetre
    expectColor(*page1, 2, 1, kRed);
    auto page2 = load(tiffData, 1);
    ASSERT_TRUE(page2);
    expectColor(*page2, 0, 0, kGreen);
}

TEST(Image, DecodesAdobeCMYKJPEG) {
    fnd::Bytes jpeg;
    {
        jpeg_compress_struct cinfo;
        jpeg_error_mgr jerr;
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_compress(&cinfo);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        // libjpeg allocates the buffer itself and settles `buffer` and `size` when compression
        // finishes. They are read only after that, and the memory is returned with free, which
        // jpeg_destroy_compress does not do.
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = 16;
        cinfo.image_height = 8;
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_CMYK;
        // Reads the input components and colour space, so it must follow them, and it resets the
        // quality, so that is set afterwards. For CMYK input it also turns on the Adobe marker.
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 100, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        // Stored inverted, as Adobe's files do: full cyan ink on the left half.
        std::uint8_t row[16 * 4];
        for (int x = 0; x < 16; ++x) {
            // Inverted values mean 0 is full ink and 255 none. The left half is therefore cyan,
            // RGB 0, 255, 255, and the right half has no ink and shows white.
            row[x * 4] = x < 8 ? 0 : 255;
            row[x * 4 + 1] = row[x * 4 + 2] = row[x * 4 + 3] = 255;
        }
        for (int y = 0; y < 8; ++y) {
            JSAMPROW r = row;
            jpeg_write_scanlines(&cinfo, &r, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg.assign(buffer, buffer + size);
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
    auto image = load(jpeg);
    ASSERT_TRUE(image);
    // Each half fills its own 8 x 8 block, so no block mixes the two colours and a tolerance of 6
    // is enough for compression and conversion.
    expectColor(*image, 2, 4, Rgba8{0, 255, 255, 255}, 6);
    expectColor(*image, 13, 4, kWhite, 6);
}

// ---- source colour models --------------------------------------------------

namespace {

// A 2 x 2 uncompressed TIFF of the photometric interpretation, every sample 128.
fnd::Bytes makeTIFF(std::uint16_t photometric, int samples) {
    fnd::Bytes out;
    detail::TIFFMemory mem;
    mem.out = &out;
    TIFF* tif = mem.open("w", 1u << 20);
    // An empty result signals failure; the table test checks for empty data before it decodes.
    if (!tif) return out;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Separated samples could stand for any inks, so the tag states that the four are CMYK.
    if (photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    // Two interleaved pixels per row: 8 bytes for four samples, 6 for three.
    std::vector<std::uint8_t> row(std::size_t(2 * samples), 128);
    for (int y = 0; y < 2; ++y) TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0);
    TIFFWriteDirectory(tif);
    // Closing completes the file, so `out` is returned only after it, while `mem` is still alive
    // to receive the last writes.
    TIFFClose(tif);
    return out;
}

}  // namespace

// Each image keeps the colour model its source stored, while its pixels are
// decoded to RGB as before; images made from pixels and PDF pages have none.
TEST(Image, KeepsTheColourModelOfItsSource) {
    // The picture has real colour, with red running 0, 60, 120, 180. A grey result can thus only
    // come from the encoder's grayscale option and not from grey input.
    const TestBitmap opaque(4, 2, [](int x, int) { return Rgba8{std::uint8_t(x * 60), 20, 200, 255}; });
    JPEGOptions grayJPEG;
    grayJPEG.grayscale = true;
    TIFFOptions grayTIFF;
    grayTIFF.grayscale = true;
    struct Case {
        const char* name;
        fnd::Bytes data;
        ImageColorModel model;
    } cases[] = {
        {"grey PNG", makePNG(PNG_COLOR_TYPE_GRAY), ImageColorModel::Gray},
        {"grey PNG with alpha", makePNG(PNG_COLOR_TYPE_GRAY_ALPHA), ImageColorModel::Gray},
        {"RGB PNG", makePNG(PNG_COLOR_TYPE_RGB), ImageColorModel::RGB},
        {"RGBA PNG", makePNG(PNG_COLOR_TYPE_RGB_ALPHA), ImageColorModel::RGB},
        {"palette PNG", makePNG(PNG_COLOR_TYPE_PALETTE), ImageColorModel::RGB},
        {"grey JPEG", *encodeJPEG(opaque.view(), grayJPEG), ImageColorModel::Gray},
        {"RGB JPEG", *encodeJPEG(opaque.view()), ImageColorModel::RGB},
        {"CMYK JPEG", makeJPEG(JCS_CMYK, 4), ImageColorModel::CMYK},
        {"grey TIFF", *encodeTIFF(opaque.view(), grayTIFF), ImageColorModel::Gray},
        {"RGB TIFF", *encodeTIFF(opaque.view()), ImageColorModel::RGB},
        {"CMYK TIFF", makeTIFF(PHOTOMETRIC_SEPARATED, 4), ImageColorModel::CMYK},
        {"Lab TIFF", makeTIFF(PHOTOMETRIC_CIELAB, 3), ImageColorModel::Lab},
        {"GIF", *encodeGIF(opaque.view()), ImageColorModel::RGB},
        {"BMP", *encodeBMP(opaque.view()), ImageColorModel::RGB},
        {"PDF page", makePDF(1), ImageColorModel::None},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.data.empty()) << c.name;
        auto image = load(c.data);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->colorModel(), c.model) << c.name;
    }
    // The grey PNG's pixels are RGB with equal components, as before.
    auto gray = load(makePNG(PNG_COLOR_TYPE_GRAY));
    ASSERT_TRUE(gray);
    expectColor(*gray, 2, 1, Rgba8{128, 128, 128, 255});
    // Scaling makes new pixels but must carry the source's model along, whereas the rasterized PDF
    // page and the image from a plain bitmap report None.
    EXPECT_EQ(gray->rasterize(2.0).value()->colorModel(), ImageColorModel::Gray) << "a rescaled bitmap is the same picture";
    EXPECT_EQ(load(makePDF(1))->rasterize(1.0).value()->colorModel(), ImageColorModel::None);
    EXPECT_EQ(Image::fromBitmap(opaque.view()).value()->colorModel(), ImageColorModel::None);

    EXPECT_EQ(imageColorModelName(ImageColorModel::Gray), "Gray");
    EXPECT_EQ(imageColorModelName(ImageColorModel::RGB), "RGB");
    EXPECT_EQ(imageColorModelName(ImageColorModel::CMYK), "CMYK");
    EXPECT_EQ(imageColorModelName(ImageColorModel::None), "");
}

// ---- PDF pages -------------------------------------------------------------

TEST(Image, PDFPageIsAVectorImage) {
    const fnd::Bytes pdf = makePDF(2);
    auto image = load(pdf);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isVector());
    EXPECT_EQ(image->sourceFormat(), ImageFormat::PDF);
    EXPECT_EQ(image->sourcePageCount(), 2);
    EXPECT_DOUBLE_EQ(image->size().width, 200);
    EXPECT_DOUBLE_EQ(image->size().height, 100);
    // load does not ask to keep the original data, yet a PDF image has it, unlike the plain PNG
    // above.
    EXPECT_TRUE(image->originalData());
    // A vector image has no pixels of its own; they come into being through rasterize.
    EXPECT_FALSE(image->bitmap().isValid());

    // At scale 2 the 200 x 100 point page becomes 400 x 200 pixels at 144 dpi. The size in points
    // stays the same, because twice the pixels are matched by twice the resolution.
    auto raster = image->rasterize(2.0);
    ASSERT_TRUE(raster.ok()) << raster.error().message();
    const Image& r = **raster;
    EXPECT_EQ(r.pixelWidth(), 400);
    EXPECT_EQ(r.pixelHeight(), 200);
    EXPECT_DOUBLE_EQ(r.dpiX(), 144);
    EXPECT_DOUBLE_EQ(r.size().width, 200);
    expectColor(r, 200, 100, kRed);
    expectColor(r, 10, 10, kClear);
    expectColor(r, 98, 100, kClear);   // just left of the rect (x 100 at 2x)
    expectColor(r, 102, 100, kRed);

    auto second = load(pdf, 1);
    ASSERT_TRUE(second);
    auto r2 = second->rasterize(1.0);
    ASSERT_TRUE(r2.ok());
    expectColor(**r2, 100, 50, kGreen);

    ImageReadOptions missing;
    // The option counts from 0 but the message counts from 1, so index 2 is reported as page 3.
    missing.pageIndex = 2;
    auto none = Image::fromData(pdf, missing);
    ASSERT_FALSE(none.ok());
    EXPECT_NE(none.error().localizedDescription.find("no page 3"), std::string::npos);

    // The recording surface used for tiles shows the page too.
    cairo_surface_t* rec = image->cairoSurface();
    // The recording surface belongs to the image, so the test destroys only `target`. One unit is
    // one point here, which puts the page's rectangle at its original 50 to 150.
    ASSERT_NE(rec, nullptr);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_surface(cr, rec, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    EXPECT_EQ(surfaceColor(target, 100, 50), kRed);
    EXPECT_EQ(surfaceColor(target, 10, 10), kClear);
    cairo_surface_destroy(target);
}

// ---- drawing ---------------------------------------------------------------

namespace {

// 4 x 4 pixels: quadrants red (top left), green (top right), blue (bottom
// left), white (bottom right).
Image::Ptr quadrants(double dpi = 72) {
    // Four distinct colours make any flip, mirroring or wrong offset visible. The dpi sets the
    // size in points: 4 x 4 at 72, 2 x 2 at 144.
    TestBitmap b(4, 4, [](int x, int y) { return y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kWhite); });
    auto r = Image::fromBitmap(b.width, b.height, b.width * 4, reinterpret_cast<const std::uint8_t*>(b.pixels.data()),
                               dpi, dpi, false);
    EXPECT_TRUE(r.ok());
    return r.ok() ? *r : nullptr;
}

// Owns the surface and the context and releases them on destruction, so it is meant as a local and
// not for copying. A new surface is fully transparent, which lets kClear stand for "nothing was
// drawn here".
struct Canvas {
    cairo_surface_t* surface;
    cairo_t* cr;
    explicit Canvas(int size = 20) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
        cr = cairo_create(surface);
    }
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    Rgba8 at(int x, int y) const { return surfaceColor(surface, x, y); }
};

}  // namespace

TEST(Image, DrawnAtTwiceTheScaleCoversTheRightPixels) {
    auto image = quadrants();
    ASSERT_TRUE(image);
    Canvas c;
    cairo_scale(c.cr, 2, 2);
    Image::DrawOptions o;
    // Without smoothing each image pixel becomes a hard-edged block, so colours can be compared
    // exactly right up to the edges.
    o.interpolation = InterpolationQuality::None;
    // Two user units become 4 device pixels and the width of 4 becomes 8, so each image pixel
    // covers 2 x 2 device pixels and the quadrants meet at 8.
    image->draw(c.cr, Rect(2, 2, 4, 4), o);
    // The image covers device pixels 4..11 in both directions.
    EXPECT_EQ(c.at(4, 4), kRed);
    EXPECT_EQ(c.at(7, 7), kRed);
    EXPECT_EQ(c.at(8, 4), kGreen);
    EXPECT_EQ(c.at(11, 4), kGreen);
    EXPECT_EQ(c.at(4, 11), kBlue);
    EXPECT_EQ(c.at(11, 11), kWhite);
    EXPECT_EQ(c.at(3, 4), kClear);
    EXPECT_EQ(c.at(12, 11), kClear);
    EXPECT_EQ(c.at(4, 3), kClear);
    EXPECT_EQ(c.at(4, 12), kClear);
    // The context's state is untouched.
    cairo_matrix_t m;
    cairo_get_matrix(c.cr, &m);
    // draw has to place and scale the image itself, so the caller's matrix, scale 2 and no offset,
    // must be back afterwards.
    EXPECT_EQ(m.xx, 2);
    EXPECT_EQ(m.x0, 0);
}

TEST(Image, DrawsUprightInAnUnflippedSpaceAndHonoursSourceAndAlpha) {
    auto image = quadrants(144);  // 2 x 2 points
    ASSERT_TRUE(image);
    EXPECT_DOUBLE_EQ(image->size().width, 2);
    {
        // y grows upward: the rect's origin is its bottom-left corner.
        Canvas c;
        cairo_translate(c.cr, 0, 20);
        // Device y is 20 - 4 * y, so y 0 is the bottom edge of the canvas. The context is
        // mirrored, and with flipped set to false draw must turn the image back upright.
        cairo_scale(c.cr, 4, -4);
        Image::DrawOptions o;
        o.flipped = false;
        o.interpolation = InterpolationQuality::None;
        image->draw(c.cr, Rect(1, 1, 2, 2), o);
        // Device rows 8..15 (y up from 20 - 4 * 3 to 20 - 4 * 1); red stays on top.
        EXPECT_EQ(c.at(4, 8), kRed);
        EXPECT_EQ(c.at(11, 8), kGreen);
        EXPECT_EQ(c.at(4, 15), kBlue);
        EXPECT_EQ(c.at(11, 15), kWhite);
        EXPECT_EQ(c.at(4, 16), kClear);

        // Source rects in an unflipped space are measured from the bottom: the lower half is blue and white.
        Canvas d;
        cairo_translate(d.cr, 0, 20);
        cairo_scale(d.cr, 1, -1);
        // Source rects are in points, not pixels: 2 x 1 points at 144 dpi are 4 x 2 pixels. The
        // other options carry over from the drawing above.
        o.sourceRect = Rect(0, 0, 2, 1);
        // With y pointing up from 20, a height of 4 fills device rows 16 to 19, so row 15 must
        // stay clear.
        image->draw(d.cr, Rect(0, 0, 8, 4), o);
        EXPECT_EQ(d.at(1, 18), kBlue);
        EXPECT_EQ(d.at(6, 18), kWhite);
        EXPECT_EQ(d.at(1, 15), kClear);
    }
    {
        // Flipped: the source's top half, drawn at half alpha.
        Canvas c;
        Image::DrawOptions o;
        o.sourceRect = Rect(0, 0, 2, 1);
        o.alpha = 0.5;
        o.interpolation = InterpolationQuality::None;
        image->draw(c.cr, Rect(0, 0, 8, 4), o);
        const Rgba8 left = c.at(1, 1), right = c.at(6, 2);
        // Half of 255 is 127.5, so either rounding passes. The colour is read back as straight
        // alpha, which is why red is still 255.
        EXPECT_NEAR(left.a, 128, 1);
        EXPECT_EQ(left.r, 255);
        EXPECT_EQ(left.g, 0);
        EXPECT_EQ(right.g, 255);
        EXPECT_EQ(c.at(1, 4), kClear);
    }
    {
        // A source rect reaching past the image draws only the part inside,
        // at the scale the whole rect implies.
        Canvas c;
        Image::DrawOptions o;
        // The rect spans x 1 to 3 but the image ends at 2. Mapped to 8 pixels that is 4 per point,
        // so only columns 0 to 3 are drawn; stretching the visible part over all 8 would wrongly
        // colour column 5.
        o.sourceRect = Rect(1, 0, 2, 2);  // right half of the image and 1 point beyond
        o.interpolation = InterpolationQuality::None;
        image->draw(c.cr, Rect(0, 0, 8, 8), o);
        EXPECT_EQ(c.at(1, 1), kGreen);
        EXPECT_EQ(c.at(3, 6), kWhite);
        EXPECT_EQ(c.at(5, 1), kClear);
    }
}

TEST(Image, PDFPageDrawnAtTwiceTheScale) {
    auto image = load(makePDF(1));
    ASSERT_TRUE(image);
    Canvas c(100);
    cairo_scale(c.cr, 2, 2);
    image->draw(c.cr, Rect(0, 0, 40, 20));  // a fifth of the page size
    // The page's rect (50, 25, 100, 50) lands at (10, 5, 20, 10) points, (20, 10, 40, 20) pixels.
    EXPECT_EQ(c.at(40, 20), kRed);
    // Just inside the rectangle's top-left corner, while 18 and 62 lie just outside its columns 20
    // to 59. A wrong scale or offset moves an edge across one of these points.
    EXPECT_EQ(c.at(21, 11), kRed);
    EXPECT_EQ(c.at(18, 20), kClear);
    EXPECT_EQ(c.at(62, 20), kClear);
}

TEST(Image, RasterizeAndSurfaces) {
    auto image = quadrants();
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->hasAlpha());
    auto same = image->rasterize(1.0);
    ASSERT_TRUE(same.ok());
    // A bitmap at 72 dpi already has one pixel per point, so scale 1 needs no new pixels and hands
    // back the same surface.
    EXPECT_EQ((*same)->cairoSurface(), image->cairoSurface());  // pixels shared
    auto doubled = image->rasterize(2.0);
    ASSERT_TRUE(doubled.ok());
    EXPECT_EQ((*doubled)->pixelWidth(), 8);
    EXPECT_DOUBLE_EQ((*doubled)->size().width, 4);
    EXPECT_FALSE(image->rasterize(0).ok());
    // A scale of 1e6 would ask for 4,000,000 pixels a side; such a request must fail with an error
    // and not attempt the allocation.
    EXPECT_FALSE(image->rasterize(1e6).ok());

    // RGB24 leaves its fourth byte unused, so the import must treat the pixels as opaque for the
    // blue to match.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3, 3);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    auto fromSurface = Image::fromCairoSurface(s, 144, 144);
    // Gone before the image is examined, so the image must not depend on the caller keeping its
    // own reference.
    cairo_surface_destroy(s);
    ASSERT_TRUE(fromSurface.ok());
    EXPECT_EQ((*fromSurface)->colorAt(1, 1), kBlue);
    // 3 pixels at 144 dpi are 3 * 72 / 144 = 1.5 points.
    EXPECT_DOUBLE_EQ((*fromSurface)->size().width, 1.5);
    EXPECT_EQ((*fromSurface)->colorAt(5, 5), kClear);  // outside
}

TEST(Image, ReadsFilesAndReportsMissingOnes) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("zd-image-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto png = encodePNG(draw::test::diagramLike().view());
    ASSERT_TRUE(png.ok());
    {
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before anything reads it.
        std::ofstream(dir / "a.png", std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
        std::ofstream(dir / "b.png", std::ios::binary) << "not a picture at all";
    }
    auto good = Image::fromFile((dir / "a.png").string());
    ASSERT_TRUE(good.ok()) << good.error().message();
    EXPECT_EQ((*good)->pixelWidth(), 40);

    auto bad = Image::fromFile((dir / "b.png").string());
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().code, fnd::FileReadCorruptFileError);
    // The text has no known signature, so the format in the message can only come from the file's
    // name.
    EXPECT_EQ(bad.error().localizedDescription, "The data is not a valid PNG image.");

    auto missing = Image::fromFile((dir / "none.png").string());
    ASSERT_FALSE(missing.ok());
    // A file that can't be read must be distinguishable from one whose contents are bad.
    EXPECT_NE(missing.error().code, fnd::FileReadCorruptFileError);
    std::filesystem::remove_all(dir);
}

// ---- bad data --------------------------------------------------------------

namespace {

// The name serves as a label and also as the word a read error for this data must mention, so it
// has to match the format name used in messages.
struct Sample {
    const char* name;
    fnd::Bytes data;
};

std::vector<Sample> validSamples() {
    TestBitmap noisy(64, 64, [](int x, int y) {
        // Unsigned arithmetic wraps, which scatters the values like noise. The compressors then
        // can't shrink the picture to almost nothing, and a cut or overwritten byte is likely to
        // hit pixel data. v >> 25 is at most 127, so alpha stays within 128 to 255.
        const unsigned v = unsigned(x * 2654435761u ^ y * 40503u);
        return Rgba8{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(128 + (v >> 25))};
    });
    TIFFOptions tiff;
    tiff.compression = TIFFCompression::None;
    return {
        {"PNG", *encodePNG(noisy.view())},
        {"JPEG", *encodeJPEG(noisy.view())},
        {"TIFF", *encodeTIFF(noisy.view(), tiff)},
        {"GIF", *encodeGIF(noisy.view())},
        {"BMP", *encodeBMP(noisy.view())},
    };
}

// A failed ASSERT leaves this helper only, so the calling loop goes on to its next case.
void expectReadError(const fnd::Bytes& data, const std::string& mustMention) {
    auto r = Image::fromData(data);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().domain, fnd::PlatformErrorDomain);
    EXPECT_EQ(r.error().code, fnd::FileReadCorruptFileError);
    EXPECT_NE(r.error().localizedDescription.find(mustMention), std::string::npos) << r.error().localizedDescription;
}

// PNG numbers are stored high byte first: 100000 is 0x000186A0, stored as 00 01 86 A0.
std::uint32_t be32(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
void putBe32(std::uint8_t* p, std::uint32_t v) { p[0] = std::uint8_t(v >> 24); p[1] = std::uint8_t(v >> 16); p[2] = std::uint8_t(v >> 8); p[3] = std::uint8_t(v); }

}  // namespace

TEST(Image, TruncatedDataOfEveryFormatIsAnError) {
    for (const Sample& s : validSamples()) {
        // Proves the complete file decodes, so a failure further down is due to the cut.
        ASSERT_TRUE(Image::fromData(s.data).ok()) << s.name;
        const std::size_t n = s.data.size();
        // The fixed lengths cut within or near the headers, the fractions mostly within the
        // picture data, where a decoder might be tempted to return a partly filled image.
        for (std::size_t length : {std::size_t(1), std::size_t(16), std::size_t(30), std::size_t(60), n / 4, n / 2, n * 3 / 4, n * 9 / 10}) {
            SCOPED_TRACE(testing::Message() << s.name << " cut to " << length << " of " << n);
            // One byte is too little to recognise a format, so only the general wording is
            // expected. From 16 bytes on the signature is present and the message must name the
            // format.
            expectReadError(fnd::Bytes(s.data.begin(), s.data.begin() + std::ptrdiff_t(length)),
                            length < 2 ? std::string("image") : std::string(s.name));
        }
    }
}

TEST(Image, TruncatedPDFIsAnErrorOrStillTheSamePage) {
    const fnd::Bytes pdf = makePDF(1);
    const std::size_t n = pdf.size();
    for (std::size_t length : {std::size_t(9), std::size_t(40), n / 4, n / 2, n * 3 / 4, n - 10}) {
        SCOPED_TRACE(length);
        auto r = Image::fromData(fnd::Bytes(pdf.begin(), pdf.begin() + std::ptrdiff_t(length)));
        // The two short cuts hold hardly more than the header and must fail. For longer ones
        // either outcome passes, as long as a recovered page has the right size and can be drawn.
        if (length < n / 4) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().code, fnd::FileReadCorruptFileError);
            EXPECT_NE(r.error().localizedDescription.find("PDF"), std::string::npos);
        } else if (r.ok()) {
            // poppler rebuilds damaged cross-reference tables; what it recovers
            // must be the real page.
            EXPECT_DOUBLE_EQ((*r)->size().width, 200);
            EXPECT_TRUE((*r)->rasterize(0.5).ok());
        }
    }
}

TEST(Image, GarbageIsAnError) {
    // A fixed seed gives the same bytes in every run, so a failure can be repeated. Adding or
    // reordering calls to rng changes all data generated after them.
    std::mt19937 rng(7);
    auto random = [&](std::size_t n) {
        fnd::Bytes b(n);
        for (auto& x : b) x = std::uint8_t(rng());
        return b;
    };
    expectReadError({}, "empty");
    expectReadError(fnd::Bytes(1000, 0), "not in an image format");
    expectReadError(random(1000), "not in an image format");

    // Here the signature is right and everything after it is not, so the format is recognised, its
    // decoder runs, and the error must name it. A tail of 0 leaves the bare signature.
    const std::vector<std::pair<const char*, fnd::Bytes>> signatures = {
        {"PNG", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}},
        {"JPEG", {0xFF, 0xD8, 0xFF}},
        {"TIFF", {'I', 'I', 42, 0}},
        {"TIFF", {'M', 'M', 0, 42}},
        {"GIF", {'G', 'I', 'F', '8', '9', 'a'}},
        {"BMP", {'B', 'M'}},
        {"PDF", {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n'}},
    };
    for (const auto& [name, sig] : signatures)
        for (std::size_t tail : {0, 5, 100, 5000}) {
            SCOPED_TRACE(testing::Message() << name << " + " << tail << " random bytes");
            fnd::Bytes data = sig;
            fnd::Bytes rest = random(tail);
            data.insert(data.end(), rest.begin(), rest.end());
            expectReadError(data, name);
        }

    // Valid files with random bytes in their middle are refused or decode
    // to a picture of their own size; they never crash.
    for (const Sample& s : validSamples())
        for (int round = 0; round < 20; ++round) {
            fnd::Bytes data = s.data;
            // Leaves the first 16 bytes alone, so the signature survives and the damage reaches
            // the decoder itself. Positions may repeat, so up to 8 bytes change.
            for (int k = 0; k < 8; ++k) data[16 + rng() % (data.size() - 16)] = std::uint8_t(rng());
            auto r = Image::fromData(data);
            if (r.ok()) {
                EXPECT_GT((*r)->pixelWidth(), 0);
            } else {
                EXPECT_EQ(r.error().code, fnd::FileReadCorruptFileError);
            }
        }
}

TEST(Image, PNGWithBadChecksumIsAnError) {
    fnd::Bytes png = *encodePNG(draw::test::diagramLike().view());
    png[8 + 8 + 12] ^= 0x01;  // a byte of IHDR's data (its bit depth / colour type area)
    // The checksum stored after IHDR is not recomputed, so it no longer matches the changed data.
    expectReadError(png, "PNG");
}

TEST(Image, ImagesClaimingHugeSizesAreRefused) {
    const std::string tooLarge = "too large";
    // PNG: IHDR of 100000 x 100000 with a correct checksum.
    {
        fnd::Bytes png = *encodePNG(draw::test::diagramLike().view());
        // After the 8-byte signature come the chunk's length and, at 12, its type. Width is at 16,
        // height at 20, and the 13 data bytes end where the checksum starts, at 29.
        putBe32(&png[16], 100000);
        putBe32(&png[20], 100000);
        // The checksum covers the 4 type bytes and 13 data bytes. Without updating it the file
        // would be refused as corrupt, and the size limit would not be tested.
        putBe32(&png[29], std::uint32_t(crc32(0, &png[12], 17)));
        ASSERT_EQ(be32(&png[16]), 100000u);
        expectReadError(png, tooLarge);
    }
    // JPEG: the frame header's size set to 65535 x 65535.
    {
        fnd::Bytes jpeg = *encodeJPEG(draw::test::photoLike(16, 16).view());
        bool patched = false;
        // Starts after the two-byte start marker and looks for a baseline (C0) or progressive (C2)
        // frame header. The bound keeps i + 8, the last byte patched, inside the data.
        for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
            if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
                // Marker, length and precision take 5 bytes; height and width follow with 2 bytes
                // each, so all FF gives 65535 for each.
                jpeg[i + 5] = jpeg[i + 6] = jpeg[i + 7] = jpeg[i + 8] = 0xFF;
                patched = true;
                break;
            }
        ASSERT_TRUE(patched);
        expectReadError(jpeg, tooLarge);
    }
    // BMP: a header of 100000 x 100000 with almost no pixels.
    expectReadError(makeBMP(100000, 100000, 24, 0, {}, {0, 0, 0, 0}), tooLarge);
    // GIF: a screen of 65535 x 65535.
    {
        fnd::Bytes gif = *encodeGIF(draw::test::photoLike(8, 8).view());
        // The screen's width and height follow the 6-byte signature, 2 bytes each.
        gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;
        expectReadError(gif, tooLarge);
    }
    // TIFF: a hand-made directory of 100000 x 100000 grey pixels in one strip.
    {
        Writer t;
        t.bytes({'I', 'I', 42, 0});
        // Offset of the first directory, directly after this 8-byte header.
        t.u32(8);
        const std::uint16_t count = 8;
        t.u16(count);
        // One 12-byte directory entry. Short values (type 3) may be written as 32 bits too: in
        // little-endian order the value comes first and the rest of the field is zero.
        auto entry = [&](unsigned tag, unsigned type, std::uint32_t n, std::uint32_t value) {
            t.u16(tag);
            t.u16(type);
            t.u32(n);
            t.u32(value);
        };
        entry(256, 4, 1, 100000);  // width
        entry(257, 4, 1, 100000);  // height
        entry(258, 3, 1, 8);       // bits per sample
        entry(259, 3, 1, 1);       // no compression
        entry(262, 3, 1, 1);       // min-is-black
        entry(273, 4, 1, 200);     // strip offset
        entry(278, 4, 1, 100000);  // rows per strip
        entry(279, 4, 1, 16);      // strip byte count
        // No further directory. This one ends at 8 + 2 + 8 * 12 + 4 = 110, so the strip offset of
        // 200 lies clear of it.
        t.u32(0);
        // Makes room for the 16 strip bytes at 200, so the strip lies within the file and the
        // claimed size is what the reader has to object to.
        t.b.resize(216, 0);
        expectReadError(t.b, tooLarge);
    }
}
