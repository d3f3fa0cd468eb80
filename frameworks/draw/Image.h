#pragma once
// draw::Image: an immutable picture with a size in points.
//
// An image is either a bitmap (decoded pixels, premultiplied ARGB32 in the
// native byte order of a cairo image surface, with a resolution in dots per
// inch) or a vector page of a PDF document, drawn as vectors through poppler.
// Images are shared as std::shared_ptr<const Image> and never change after
// they are made, so one image may be drawn from several threads at once.
//
// Decoding is defensive: bad, truncated or oversized data gives an fnd::Error
// (PlatformErrorDomain, FileReadCorruptFileError) with a description that
// names the format, never a crash.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "draw/Geometry.h"
#include "foundation/Result.h"
#include "foundation/Value.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace draw {

// File formats the image code reads (and, for the bitmap ones, writes).
enum class ImageFormat { Unknown, PNG, JPEG, TIFF, GIF, BMP, PDF };

// Lower-case common file name extension of a format ("png", "jpeg", "tiff",
// "gif", "bmp", "pdf"); empty for Unknown.
std::string_view imageFormatExtension(ImageFormat format);
// The format named by an extension ("jpg", ".TIFF"), a MIME type
// ("image/png") or a type identifier ("public.jpeg", "com.adobe.pdf");
// Unknown when the name is none of them.
ImageFormat imageFormatFromName(std::string_view name);
// The format the bytes are in, judged by their signature only.
ImageFormat imageFormatOfData(const std::uint8_t* data, std::size_t size);

// The colour model of the data an image was decoded from. The decoded
// pixels are always RGB; this names what the source stored, so a greyscale
// PNG answers Gray and a CMYK JPEG answers CMYK. Images made from pixels and
// PDF pages (whose content may mix models) have None.
enum class ImageColorModel { None, Gray, RGB, CMYK, Lab };

// The model's name: "Gray", "RGB", "CMYK", "Lab"; empty for None.
std::string_view imageColorModelName(ImageColorModel model);

// How smoothly a bitmap is resampled when it is drawn scaled.
enum class InterpolationQuality { Default, None, Low, Medium, High };

// One pixel with straight (not premultiplied) 8-bit components.
struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba8&) const = default;
};

// A read-only view of premultiplied ARGB32 pixels (cairo's CAIRO_FORMAT_ARGB32:
// one native-endian 32-bit word per pixel, alpha in the high byte, colour
// components already multiplied by alpha). Rows are `stride` bytes apart,
// top row first. The view does not own the pixels.
struct BitmapView {
    int width = 0;
    int height = 0;
    int stride = 0;
    const std::uint8_t* data = nullptr;
    double dpiX = 72.0;
    double dpiY = 72.0;
    // False when every pixel is known to be opaque (the encoders then write
    // no alpha channel unless asked to).
    bool hasAlpha = true;

    bool isValid() const { return width > 0 && height > 0 && data && stride >= width * 4; }
    // The premultiplied ARGB word at (x, y), top-left origin; no range check.
    std::uint32_t premultipliedAt(int x, int y) const {
        return *reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride +
                                                       static_cast<std::size_t>(x) * 4);
    }
    // The straight-alpha colour at (x, y), top-left origin; no range check.
    Rgba8 colorAt(int x, int y) const;
};

// Options for making an image from encoded data.
struct ImageReadOptions {
    // A file name extension, MIME type or type identifier naming the expected
    // format. The format is judged by content; the hint only sharpens the
    // error message when the content is in no known format.
    std::string typeHint;
    // The page (PDF), directory (TIFF) or frame (GIF) to read; 0 is the first.
    int pageIndex = 0;
    // Keep a copy of the encoded bytes, answered by originalData().
    bool keepOriginalData = false;
};

class Image {
public:
    // Largest width or height in pixels that decoding accepts.
    static constexpr int MaxPixelDimension = 32768;
    // Largest number of pixels (width * height) that decoding accepts.
    static constexpr std::int64_t MaxPixelCount = std::int64_t(1) << 27;

    using Ptr = std::shared_ptr<const Image>;

    // Decodes PNG, JPEG, TIFF (one directory, the first by default), GIF (one
    // frame, composed on its logical screen), BMP (1, 4, 8, 16, 24 and 32 bits
    // per pixel, uncompressed, bit fields and RLE4/RLE8) or PDF (one page,
    // kept as vectors). The format is found from the bytes.
    static fnd::Result<Ptr> fromData(const std::uint8_t* data, std::size_t size,
                                     const ImageReadOptions& options = {});
    static fnd::Result<Ptr> fromData(const fnd::Bytes& data, const ImageReadOptions& options = {});
    // Reads a file and decodes it as fromData does; the file's extension is
    // the type hint when the options give none. A missing or unreadable file
    // answers the POSIX error of the read.
    static fnd::Result<Ptr> fromFile(const std::string& path, const ImageReadOptions& options = {});
    // A bitmap from premultiplied ARGB32 pixels (copied). dpi <= 0 means 72.
    // When hasAlpha is false the alpha bytes are taken as opaque.
    static fnd::Result<Ptr> fromBitmap(int width, int height, int stride, const std::uint8_t* argb,
                                       double dpiX = 72.0, double dpiY = 72.0, bool hasAlpha = true);
    // A bitmap copy of a view's pixels.
    static fnd::Result<Ptr> fromBitmap(const BitmapView& pixels);
    // A bitmap over a cairo image surface of format ARGB32 (shared: the image
    // takes a reference of its own, the caller still releases its own, and
    // nobody may draw into the surface afterwards) or RGB24 (copied, opaque).
    static fnd::Result<Ptr> fromCairoSurface(cairo_surface_t* imageSurface, double dpiX = 72.0,
                                             double dpiY = 72.0);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // The format the image was decoded from (Unknown for images made from pixels).
    ImageFormat sourceFormat() const;
    // Pages (PDF), directories (TIFF) or frames (GIF) in the source; 1 otherwise.
    int sourcePageCount() const;
    // The page, directory or frame of the source that this image shows.
    int sourcePageIndex() const;
    // The colour model of the decoded source (None for images made from
    // pixels and for PDF pages). A bitmap rasterized from an image keeps its model.
    ImageColorModel colorModel() const;
    // The encoded bytes when they were kept (always for PDF pages); else null.
    std::shared_ptr<const fnd::Bytes> originalData() const;

    bool isVector() const;   // a PDF page
    bool isBitmap() const { return !isVector(); }

    // Size in points: pixels * 72 / DPI for bitmaps, the page size for PDF.
    Size size() const;
    // Pixel size of a bitmap; for a PDF page its size in points, rounded up.
    int pixelWidth() const;
    int pixelHeight() const;
    // Resolution in dots per inch (72 when the source gave none; 72 for PDF).
    double dpiX() const;
    double dpiY() const;
    // Whether the source gave a resolution of its own.
    bool hasResolution() const;
    // Whether any pixel may be less than opaque (always true for PDF pages,
    // whose unpainted parts are transparent).
    bool hasAlpha() const;

    // The pixels of a bitmap; an invalid view for a PDF page (use rasterize).
    BitmapView bitmap() const;
    // The straight-alpha colour of a bitmap pixel (top-left origin); transparent
    // black outside the bitmap or for a PDF page.
    Rgba8 colorAt(int x, int y) const;

    // A cairo surface that shows the image at its size in points: the bitmap's
    // image surface (pixel sized; scale it by 72/DPI) or, for a PDF page, a
    // recording surface of the page with its extents in points. Owned by the
    // image, valid while it lives; used as a pattern source for image tiles.
    cairo_surface_t* cairoSurface() const;

    // A bitmap of the image at `scale` pixels per point: the pixel size is the
    // point size times scale, rounded to whole pixels (at least 1), and the
    // resolution is 72 * scale. A bitmap at its own resolution answers itself.
    fnd::Result<Ptr> rasterize(double scale = 1.0) const;

    // How an image is drawn into a cairo context.
    struct DrawOptions {
        // The part of the image to draw, in the image's points; the whole
        // image when empty. It has the same orientation as the destination:
        // origin at the image's top-left corner when the user space is
        // flipped (y grows downward), at its bottom-left corner otherwise.
        std::optional<Rect> sourceRect;
        InterpolationQuality interpolation = InterpolationQuality::Default;
        // Opacity multiplied into the image, 0..1.
        double alpha = 1.0;
        // True when the user space's y axis grows downward (cairo's own
        // orientation, a flipped view); false when it grows upward (an
        // unflipped view): the image is then flipped so it still shows upright.
        bool flipped = true;
    };

    // Draws the image (or its source part) scaled into destRect, given in the
    // context's current user space. Leaves the context's state as it was.
    void draw(cairo_t* cr, const Rect& destRect, const DrawOptions& options) const;
    void draw(cairo_t* cr, const Rect& destRect) const { draw(cr, destRect, DrawOptions{}); }

    struct Impl;

private:
    explicit Image(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    friend struct ImageFactory;
};

// The error that decoding gives for bad data: PlatformErrorDomain,
// FileReadCorruptFileError, with the given description.
fnd::Error imageReadError(std::string description);

}  // namespace draw
