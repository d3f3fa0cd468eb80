#pragma once
// Pixel fixtures shared by the image tests.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "draw/Image.h"
#include "draw/ImageDecoders.h"

namespace draw::test {

// Premultiplied ARGB pixels owned by the fixture, with a view onto them.
struct TestBitmap {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    double dpi = 72;
    bool hasAlpha = true;

    TestBitmap(int w, int h, const std::function<Rgba8(int, int)>& color) : width(w), height(h), pixels(std::size_t(w) * h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgba8 c = color(x, y);
                pixels[std::size_t(y) * w + x] = detail::premultiply(c.r, c.g, c.b, c.a);
            }
    }
    BitmapView view() const {
        BitmapView v;
        v.width = width;
        v.height = height;
        v.stride = width * 4;
        v.data = reinterpret_cast<const std::uint8_t*>(pixels.data());
        v.dpiX = v.dpiY = dpi;
        v.hasAlpha = hasAlpha;
        return v;
    }
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// A smooth, photograph-like picture: gradients with a little texture.
inline TestBitmap photoLike(int w = 96, int h = 64) {
    return TestBitmap(w, h, [w, h](int x, int y) {
        const unsigned noise = (unsigned(x * 7919 + y * 104729) % 17);
        return Rgba8{std::uint8_t(x * 255 / (w - 1)), std::uint8_t(y * 255 / (h - 1)),
                     std::uint8_t((x + y) * 127 / (w + h) + noise), 255};
    });
}

// Flat regions plus an alpha ramp and a fully transparent band: the pixels a
// diagram export holds.
inline TestBitmap diagramLike(int w = 40, int h = 30) {
    return TestBitmap(w, h, [w](int x, int y) -> Rgba8 {
        if (y < 10) return x < w / 2 ? Rgba8{200, 30, 40, 255} : Rgba8{20, 120, 220, 255};
        if (y < 20) return Rgba8{10, 200, 90, std::uint8_t(x * 255 / (w - 1))};
        return Rgba8{0, 0, 0, 0};
    });
}

inline double meanAbsoluteError(const BitmapView& a, const BitmapView& b) {
    double sum = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Rgba8 p = a.colorAt(x, y), q = b.colorAt(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
    return sum / (3.0 * a.width * a.height);
}

// A 4 x 2 PNG of the libpng colour type, bit depth 8, written by libpng.
// Grey levels run 0, 64, 128, 192 across; colour types repeat them in every
// channel (so the picture is the same grey ramp whatever the type).
inline fnd::Bytes makePNG(int colorType) {
    fnd::Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, [](png_structp p, png_bytep d, png_size_t n) {
        auto* o = static_cast<fnd::Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), d, d + n);
    }, nullptr);
    png_set_IHDR(png, info, 4, 2, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4] = {{0, 0, 0}, {64, 64, 64}, {128, 128, 128}, {192, 192, 192}};
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 4);
    png_write_info(png, info);
    const int channels = colorType == PNG_COLOR_TYPE_GRAY ? 1 : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                         : colorType == PNG_COLOR_TYPE_PALETTE ? 1 : colorType == PNG_COLOR_TYPE_RGB ? 3 : 4;
    std::vector<png_byte> row(std::size_t(4 * channels));
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < channels; ++c) {
            const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) && c == channels - 1;
            row[std::size_t(x * channels + c)] = colorType == PNG_COLOR_TYPE_PALETTE ? png_byte(x)
                                                 : alpha                           ? 255
                                                                                   : png_byte(x * 64);
        }
    for (int y = 0; y < 2; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A 4 x 2 JPEG stored in the given colour space (CMYK stored inverted, as
// Adobe's files are: all zero ink).
inline fnd::Bytes makeJPEG(J_COLOR_SPACE space, int components) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = 4;
    cinfo.image_height = 2;
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(std::size_t(4 * components), 255);
    for (int y = 0; y < 2; ++y) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    fnd::Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

}  // namespace draw::test
