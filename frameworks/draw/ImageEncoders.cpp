// Encoding by format chosen at run time, with one set of properties.

#include "draw/ImageEncoders.h"

#include "draw/ImageEncodersInternal.h"

namespace draw {

// Maps one set of optional properties onto the options of the chosen format and calls that
// format's encoder. Unset values keep the format's defaults, and properties a format has no use
// for are ignored. The Image overload below obtains a bitmap first, rasterizing if needed, and
// then comes through here.
fnd::Result<fnd::Bytes> encodeImage(const BitmapView& bitmap, ImageFormat format, const ImageEncodeProperties& p) {
    const double dpiX = p.dpiX.value_or(0), dpiY = p.dpiY.value_or(0);
    // True only when hasAlpha is set to false; unset leaves alpha to the encoder.
    const bool opaque = p.hasAlpha.has_value() && !*p.hasAlpha;
    switch (format) {
    case ImageFormat::PNG: {
        PNGOptions o;
        o.dpiX = dpiX;
        o.dpiY = dpiY;
        o.opaque = opaque;
        o.interlaced = p.interlaced.value_or(false);
        return encodePNG(bitmap, o);
    }
    case ImageFormat::JPEG: {
        JPEGOptions o;
        if (p.lossyCompressionQuality) o.quality = *p.lossyCompressionQuality;
        o.dpiX = dpiX;
        o.dpiY = dpiY;
        return encodeJPEG(bitmap, o);
    }
    case ImageFormat::TIFF: {
        TIFFOptions o;
        if (p.tiffCompression) o.compression = *p.tiffCompression;
        o.dpiX = dpiX;
        o.dpiY = dpiY;
        o.opaque = opaque;
        return encodeTIFF(bitmap, o);
    }
    case ImageFormat::GIF: {
        GIFOptions o;
        // No alpha lies below 0, so no pixel becomes transparent and all are flattened onto the
        // background.
        if (opaque) o.alphaThreshold = 0;
        o.dither = p.dither.value_or(false);
        o.interlaced = p.interlaced.value_or(false);
        return encodeGIF(bitmap, o);
    }
    case ImageFormat::BMP: {
        BMPOptions o;
        o.dpiX = dpiX;
        o.dpiY = dpiY;
        o.opaque = opaque;
        return encodeBMP(bitmap, o);
    }
    // These leave the switch and reach the error at the end.
    case ImageFormat::PDF:
    case ImageFormat::Unknown: break;
    }
    return detail::encodeError("The image cannot be written in that format.");
}

fnd::Result<fnd::Bytes> encodeImage(const Image& image, ImageFormat format, const ImageEncodeProperties& p,
                                    double scale) {
    // A bitmap is written at its own size; scale has no effect on it.
    if (image.isBitmap()) return encodeImage(image.bitmap(), format, p);
    auto raster = image.rasterize(scale);
    if (!raster) return detail::encodeError("The image could not be drawn for writing: " + raster.error().localizedDescription);
    // raster stays alive until the call returns, so the bitmap it provides remains valid while
    // encoding.
    return encodeImage((*raster)->bitmap(), format, p);
}

}  // namespace draw
