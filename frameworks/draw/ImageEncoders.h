#pragma once
// Encoders that write a bitmap as PNG, JPEG, TIFF, GIF or BMP file data.
//
// Every encoder takes premultiplied ARGB32 pixels (a BitmapView, or an Image,
// whose vector pages are rasterized at 1 pixel per point first) and an options
// struct of its format. A resolution of 0 in the options means the bitmap's own
// DPI. Failures (an invalid bitmap, a library error) answer an fnd::Error in
// PlatformErrorDomain with FileWriteUnknownError.

#include <cstdint>
#include <memory>
#include <optional>

#include "draw/Image.h"
#include "foundation/Result.h"
#include "foundation/Value.h"

namespace draw {

struct PNGOptions {
    double dpiX = 0, dpiY = 0;        // written as a pHYs chunk (pixels per metre)
    bool opaque = false;              // flatten onto `background` and write no alpha
    Rgba8 background{255, 255, 255, 255};
    int compressionLevel = -1;        // zlib level 0..9, -1 for zlib's default
    bool interlaced = false;          // Adam7
    // Threads a large picture is filtered and deflated on, in bands of rows
    // (0: as many as the machine offers, at most 8; 1: libpng on the calling
    // thread, as every small or interlaced picture is written).
    int threads = 0;
};

struct JPEGOptions {
    double quality = 0.75;            // 0 (smallest file) .. 1 (best picture)
    double dpiX = 0, dpiY = 0;        // written as the JFIF density in dots per inch
    Rgba8 background{255, 255, 255, 255};  // JPEG has no alpha: pixels are flattened onto it
    bool grayscale = false;           // one luminance channel
    bool progressive = false;
};

// TIFF compression schemes, by their values in the Compression tag.
enum class TIFFCompression : int { None = 1, LZW = 5, PackBits = 32773 };

// How a TIFF stores alpha in its extra sample.
enum class TIFFAlpha {
    Unassociated,   // straight colour, ExtraSamples = 2
    Associated,     // premultiplied colour, ExtraSamples = 1
};

struct TIFFOptions {
    TIFFCompression compression = TIFFCompression::LZW;
    double dpiX = 0, dpiY = 0;        // XResolution / YResolution in inches
    bool opaque = false;              // flatten onto `background`, three samples per pixel
    Rgba8 background{255, 255, 255, 255};
    TIFFAlpha alpha = TIFFAlpha::Unassociated;
    // One 8-bit grey channel (min-is-black, no alpha), with grey taken as
    // (r >> 2) + (g >> 1) + (b >> 2) from the premultiplied samples, as an EPS
    // preview wants it.
    bool grayscale = false;
};

enum class GIFQuantization { MedianCut, Octree };

struct GIFOptions {
    GIFQuantization quantization = GIFQuantization::MedianCut;
    int maxColors = 256;              // 2..256 palette entries, transparency included
    // Pixels with alpha below this (0..255) become the transparent index; when
    // the bitmap has no such pixel no transparent index is written. Other
    // pixels are flattened onto `background` by their alpha.
    int alphaThreshold = 128;
    Rgba8 background{255, 255, 255, 255};
    bool dither = false;              // Floyd-Steinberg error diffusion
    bool interlaced = false;
};

struct BMPOptions {
    double dpiX = 0, dpiY = 0;        // written as pixels per metre
    // 32 bits per pixel with an alpha mask when the bitmap has alpha and
    // `opaque` is false; 24 bits otherwise (flattened onto `background`).
    bool opaque = false;
    Rgba8 background{255, 255, 255, 255};
};

fnd::Result<fnd::Bytes> encodePNG(const BitmapView& bitmap, const PNGOptions& options = {});

// A PNG written from its rows as they are made, top first, so that a large
// picture can be drawn a band at a time and never held whole: the file is
// the one encodePNG writes for a large picture of the same pixels (rows
// filtered and deflated in bands on up to `options.threads` threads while
// the next rows are made; never interlaced). The rows are premultiplied
// ARGB32 with alpha unless `options.opaque`; a resolution of 0 is 72 dpi.
class PNGRowWriter {
public:
    PNGRowWriter(int width, int height, const PNGOptions& options = {});
    ~PNGRowWriter();
    PNGRowWriter(const PNGRowWriter&) = delete;
    PNGRowWriter& operator=(const PNGRowWriter&) = delete;

    // The next rows (as wide as the picture); false, and nothing more
    // written, when they do not fit or writing has failed.
    bool write(const BitmapView& rows);
    int rowsWritten() const;
    // The file once every row is written; an error otherwise.
    fnd::Result<fnd::Bytes> finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
fnd::Result<fnd::Bytes> encodeJPEG(const BitmapView& bitmap, const JPEGOptions& options = {});
fnd::Result<fnd::Bytes> encodeTIFF(const BitmapView& bitmap, const TIFFOptions& options = {});
fnd::Result<fnd::Bytes> encodeGIF(const BitmapView& bitmap, const GIFOptions& options = {});
fnd::Result<fnd::Bytes> encodeBMP(const BitmapView& bitmap, const BMPOptions& options = {});

// The properties a bitmap export sets, in one record for every format; unset
// fields keep each format's default. Used where the format is chosen at run
// time (an export type code).
struct ImageEncodeProperties {
    std::optional<double> lossyCompressionQuality;     // JPEG quality 0..1
    std::optional<TIFFCompression> tiffCompression;    // TIFF only
    std::optional<double> dpiX, dpiY;                  // every format
    // False writes no alpha channel: the image is flattened onto white (GIF
    // then writes no transparent index).
    std::optional<bool> hasAlpha;
    std::optional<bool> interlaced;                    // PNG (Adam7) and GIF
    std::optional<bool> dither;                        // GIF: error diffusion into the palette
};

// Encodes in one of the bitmap formats (PNG, JPEG, TIFF, GIF, BMP); any other
// format answers an error.
fnd::Result<fnd::Bytes> encodeImage(const BitmapView& bitmap, ImageFormat format,
                                    const ImageEncodeProperties& properties = {});
// The same for an image; PDF pages are rasterized at `scale` pixels per point.
fnd::Result<fnd::Bytes> encodeImage(const Image& image, ImageFormat format,
                                    const ImageEncodeProperties& properties = {}, double scale = 1.0);

}  // namespace draw
