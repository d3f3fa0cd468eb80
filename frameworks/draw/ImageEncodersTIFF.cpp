// TIFF encoding with libtiff into memory: RGB(A) or one grey channel, 8 bits
// per sample, uncompressed, LZW or PackBits.

#include "draw/ImageEncoders.h"
#include "draw/ImageEncodersInternal.h"
#include "draw/ImageTIFFMemory.h"

namespace draw {

// Encodes the bitmap row by row through libtiff, which writes through the TIFFMemory callbacks
// into a growing byte buffer. The options are checked before a handle exists; then the tags are
// set, each row is converted from premultiplied 32-bit pixels, and the directory is written last.
// The sample count chosen early on (1, 3 or 4) decides both the tags and the row layout, so the
// two have to change together. A failed row ends the loop, but the handle is still closed before
// the error is returned with libtiff's first message.
fnd::Result<fnd::Bytes> encodeTIFF(const BitmapView& b, const TIFFOptions& o) {
    if (auto e = detail::checkEncodable(b, "TIFF"); e.code) return e;
    const int compression = int(o.compression);
    if (compression != COMPRESSION_NONE && compression != COMPRESSION_LZW && compression != COMPRESSION_PACKBITS)
        return detail::encodeError("The TIFF compression " + std::to_string(compression) + " is not supported.");

    fnd::Bytes out;
    detail::TIFFMemory mem;
    mem.out = &out;
    // Caps a single libtiff allocation at 256 MiB (256 << 20 bytes). Both mem and out have to
    // outlive the handle, because libtiff calls back into them until TIFFClose.
    TIFF* tif = mem.open("w", 256u << 20);
    if (!tif) return detail::encodeError("The TIFF image could not be written (" + mem.firstError + ").");

    const bool alpha = !o.grayscale && detail::wantsAlpha(b, o.opaque);
    const int samples = o.grayscale ? 1 : alpha ? 4 : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(b.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(b.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, o.grayscale ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    // The predictor tag belongs to the LZW codec, so it can be set only after the compression tag
    // has selected that codec.
    if (compression == COMPRESSION_LZW) TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (alpha) {
        const std::uint16_t extra[] = {std::uint16_t(o.alpha == TIFFAlpha::Associated ? EXTRASAMPLE_ASSOCALPHA
                                                                                        : EXTRASAMPLE_UNASSALPHA)};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(detail::chosenDpi(o.dpiX, b.dpiX)));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(detail::chosenDpi(o.dpiY, b.dpiY)));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // The default strip size is worked out from the scanline size, so width, sample depth and
    // sample count must already be set.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));

    std::vector<std::uint8_t> row(std::size_t(b.width) * samples);
    bool ok = true;
    for (int y = 0; y < b.height && ok; ++y) {
        std::uint8_t* p = row.data();
        for (int x = 0; x < b.width; ++x, p += samples) {
            const std::uint32_t w = b.premultipliedAt(x, y);
            if (o.grayscale) {
                // Each term shifted before adding, from the premultiplied samples.
                p[0] = std::uint8_t((((w >> 16) & 0xFF) >> 2) + (((w >> 8) & 0xFF) >> 1) + ((w & 0xFF) >> 2));
            } else if (!alpha) {
                detail::flatten(w, o.background, p);
            } else if (o.alpha == TIFFAlpha::Associated) {
                p[0] = std::uint8_t(w >> 16); p[1] = std::uint8_t(w >> 8); p[2] = std::uint8_t(w); p[3] = std::uint8_t(w >> 24);
            } else {
                detail::unpremultiply(w, p);
            }
        }
        ok = TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0) == 1;
    }
    // Written explicitly because TIFFClose returns nothing, so a failure there could not reach ok.
    if (ok) ok = TIFFWriteDirectory(tif) == 1;
    TIFFClose(tif);
    if (!ok) return detail::encodeError("The TIFF image could not be written (" + mem.firstError + ").");
    return out;
}

}  // namespace draw
