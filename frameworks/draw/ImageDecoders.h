#pragma once
// Internal to the image code: the bitmap decoders behind Image::fromData and
// the small helpers they share. Not for use outside frameworks/draw.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "draw/Image.h"
#include "foundation/Result.h"

namespace draw::detail {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const;
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// What a bitmap decoder produces.
struct DecodedBitmap {
    SurfacePtr surface;        // ARGB32, premultiplied, flushed
    double dpiX = 0, dpiY = 0; // 0 when the file gave no resolution
    bool hasAlpha = false;
    ImageColorModel colorModel = ImageColorModel::None;  // what the file stored
    int pageCount = 1;
    int pageIndex = 0;
};

// The error for dimensions past the decoder's limits, or an empty error
// (code 0) when width x height is acceptable.
fnd::Error checkDimensions(long long width, long long height, const char* formatName);
bool dimensionsOK(long long width, long long height);
// An ARGB32 image surface of the size, or an error naming the format.
fnd::Result<SurfacePtr> newBitmapSurface(int width, int height, const char* formatName);

// Packs straight-alpha 8-bit components into a premultiplied ARGB word.
inline std::uint32_t premultiply(unsigned r, unsigned g, unsigned b, unsigned a) {
    if (a == 255) return 0xFF000000u | (r << 16) | (g << 8) | b;
    if (a == 0) return 0;
    auto mul = [a](unsigned c) { unsigned t = c * a + 128; return (t + (t >> 8)) >> 8; };
    return (a << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

// A resolution in dots per inch from a count per metre, or 0 for none; values
// within rounding of a whole number of dots per inch are made whole.
double dpiFromPixelsPerMetre(double ppm);
// Rounds a resolution read from a file to a whole number when it is within
// the precision of the file's field of one.
double tidyDpi(double dpi);

fnd::Result<DecodedBitmap> decodePNG(const std::uint8_t* data, std::size_t size);
fnd::Result<DecodedBitmap> decodeJPEG(const std::uint8_t* data, std::size_t size);
fnd::Result<DecodedBitmap> decodeTIFF(const std::uint8_t* data, std::size_t size, int pageIndex);
fnd::Result<DecodedBitmap> decodeGIF(const std::uint8_t* data, std::size_t size, int frameIndex);
fnd::Result<DecodedBitmap> decodeBMP(const std::uint8_t* data, std::size_t size);

}  // namespace draw::detail
