// TIFF decoding through libtiff's RGBA interface, which handles every
// photometric interpretation, bit depth, planar layout and compression the
// library knows and gives premultiplied pixels.

#include <cairo.h>

#include <vector>

#include "draw/ImageDecoders.h"
#include "draw/ImageTIFFMemory.h"

namespace draw::detail {
namespace {

// Turns one page of a TIFF held in memory into a premultiplied cairo ARGB32 surface, with
// resolution, alpha, stored colour model and page count. decodeTIFF opens the data through
// TIFFMemory, selects the page, checks its size and reads its tags, then lets libtiff convert the
// pixels into a raster that is repacked for cairo. The page must be selected before the tags are
// read, as they belong to the current directory. TIFFMemory also records read failures, which
// tiffError and the check after decoding consult.
struct TIFFCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

// Truncation takes precedence, since reading past the end usually causes the library error as
// well. Otherwise the first error recorded is added to what failed.
fnd::Error tiffError(const TIFFMemory& mem, const char* what) {
    if (mem.readPastEnd) return imageReadError("The TIFF data is truncated.");
    std::string d = std::string("The TIFF data is damaged (") + what;
    if (!mem.firstError.empty()) d += ": " + mem.firstError;
    return imageReadError(d + ").");
}

}  // namespace

fnd::Result<DecodedBitmap> decodeTIFF(const std::uint8_t* data, std::size_t size, int pageIndex) {
    if (size < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')))
        return imageReadError("The data is not a TIFF image.");
    TIFFMemory mem;
    mem.data = data;
    mem.size = size;
    // The m turns off memory mapping in libtiff. mem is declared before the handle, so it is
    // destroyed only after the handle is closed.
    std::unique_ptr<TIFF, TIFFCloser> tif(mem.open("rm", 256u << 20));
    if (!tif) return tiffError(mem, "no valid header");

    int pages = 1;
    {
        tdir_t n = TIFFNumberOfDirectories(tif.get());
        pages = n > 0 ? int(n) : 1;
    }
    // The index counts from 0 but the message from 1: index 2 in a two-page file reports no page
    // 3.
    if (pageIndex < 0 || pageIndex >= pages) return imageReadError("The TIFF image has no page " + std::to_string(pageIndex + 1) + ".");
    if (!TIFFSetDirectory(tif.get(), tdir_t(pageIndex))) return tiffError(mem, "bad directory");

    // TIFFGetField leaves its output alone when a tag is absent, so a missing size stays 0 and is
    // caught below.
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0) return tiffError(mem, "no image size");
    if (!dimensionsOK(width, height)) return checkDimensions(width, height, "TIFF");

    char emsg[1024] = {};
    if (!TIFFRGBAImageOK(tif.get(), emsg)) return imageReadError(std::string("The TIFF image is in a form that cannot be read (") + emsg + ").");

    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    bool hasAlpha = false;
    // Only the first extra sample decides, and one of unspecified kind counts as alpha. The array
    // belongs to libtiff and must not be freed.
    if (TIFFGetField(tif.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) && extraCount > 0 && extraTypes)
        hasAlpha = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA ||
                   extraTypes[0] == EXTRASAMPLE_UNSPECIFIED;

    // What the directory stores; libtiff converts every one of them to RGBA.
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    ImageColorModel colorModel = ImageColorModel::RGB;
    if (TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric)) {
        switch (photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_LOGL: colorModel = ImageColorModel::Gray; break;
        case PHOTOMETRIC_SEPARATED: colorModel = ImageColorModel::CMYK; break;
        case PHOTOMETRIC_CIELAB:
        case PHOTOMETRIC_ICCLAB:
        case PHOTOMETRIC_ITULAB: colorModel = ImageColorModel::Lab; break;
        default: colorModel = ImageColorModel::RGB; break;  // RGB, palette, YCbCr, LogLuv
        }
    }

    double dpiX = 0, dpiY = 0;
    float rx = 0, ry = 0;
    std::uint16_t unit = RESUNIT_INCH;
    // Gives inches when the tag is absent. With a unit of none, the resolution stays 0.
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &rx) && TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &ry) &&
        rx > 0 && ry > 0) {
        if (unit == RESUNIT_INCH) {
            dpiX = tidyDpi(rx);
            dpiY = tidyDpi(ry);
        } else if (unit == RESUNIT_CENTIMETER) {
            // 100 pixels per centimetre become 254 dpi.
            dpiX = tidyDpi(rx * 2.54);
            dpiY = tidyDpi(ry * 2.54);
        }
    }

    std::vector<std::uint32_t> raster;
    raster.resize(std::size_t(width) * height);
    // Asks for the top row first, as cairo stores it; libtiff's plain RGBA call starts at the
    // bottom. The final 1 stops at the first error.
    if (!TIFFReadRGBAImageOriented(tif.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 1))
        return tiffError(mem, "unreadable pixels");
    // A strip cut short may still be reported as read; the reads say otherwise.
    if (mem.readPastEnd) return imageReadError("The TIFF data is truncated.");

    auto surface = newBitmapSurface(int(width), int(height), "TIFF");
    if (!surface) return surface.error();
    cairo_surface_t* s = surface->get();
    unsigned char* dst = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (std::uint32_t y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(dst + std::size_t(y) * stride);
        const std::uint32_t* in = raster.data() + std::size_t(y) * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            // libtiff's packed ABGR, already premultiplied.
            const std::uint32_t p = in[x];
            // Red is the lowest byte: 0x80402010 has alpha 80, blue 40, green 20 and red 10, and
            // is written as 0x80102040.
            std::uint32_t a = TIFFGetA(p), r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
            // Must come before the clamp, which would otherwise cut colours down to an alpha the
            // file does not declare. With alpha 128, a red of 200 becomes 128.
            if (!hasAlpha) a = 255;
            // Keep the premultiplied invariant even for odd files.
            r = std::min(r, a); g = std::min(g, a); b = std::min(b, a);
            out[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(s);

    DecodedBitmap result;
    result.surface = std::move(*surface);
    result.dpiX = dpiX;
    result.dpiY = dpiY;
    result.hasAlpha = hasAlpha;
    result.colorModel = colorModel;
    result.pageCount = pages;
    result.pageIndex = pageIndex;
    return result;
}

}  // namespace draw::detail
