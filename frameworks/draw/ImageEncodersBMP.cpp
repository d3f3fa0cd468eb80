// BMP encoding: 24 bits per pixel bottom-up, or 32 bits with a version 4
// header whose bit fields include an alpha mask (straight alpha).

#include "draw/ImageEncoders.h"
#include "draw/ImageEncodersInternal.h"

namespace draw {
namespace {

// Builds a complete BMP file in memory: a 14-byte file header, an info header and then the pixel
// rows, with all header fields little-endian through put16 and put32. encodeBMP works out the
// layout first, because the header stores the total size and the pixel offset ahead of the pixels.
// Each premultiplied pixel is then either turned into straight alpha or blended over the
// background, and written blue first.
void put16(fnd::Bytes& o, unsigned v) { o.push_back(std::uint8_t(v)); o.push_back(std::uint8_t(v >> 8)); }
void put32(fnd::Bytes& o, std::uint32_t v) { for (int i = 0; i < 4; ++i) o.push_back(std::uint8_t(v >> (8 * i))); }

}  // namespace

fnd::Result<fnd::Bytes> encodeBMP(const BitmapView& b, const BMPOptions& o) {
    if (auto e = detail::checkEncodable(b, "BMP"); e.code) return e;
    const bool alpha = detail::wantsAlpha(b, o.opaque);
    const unsigned bpp = alpha ? 32 : 24;
    const std::uint32_t headerSize = alpha ? 108 : 40;
    // Rows are padded to a multiple of 4 bytes: at 24 bits a width of 3 takes 72 bits, and (72 +
    // 31) / 32 * 4 gives 12 bytes for 9 bytes of colour.
    const std::size_t rowBytes = ((std::size_t(b.width) * bpp + 31) / 32) * 4;
    const std::uint64_t imageBytes = std::uint64_t(rowBytes) * std::uint64_t(b.height);
    const std::uint64_t offset = 14 + headerSize;
    // The header's size fields hold 32 bits, so the sum is checked in 64 bits before the narrowing
    // casts below.
    if (offset + imageBytes > 0xFFFFFFFFull) return detail::encodeError("The image is too large to write as BMP.");

    fnd::Bytes out;
    out.reserve(std::size_t(offset + imageBytes));
    out.push_back('B');
    out.push_back('M');
    put32(out, std::uint32_t(offset + imageBytes));
    put32(out, 0);
    put32(out, std::uint32_t(offset));
    put32(out, headerSize);
    put32(out, std::uint32_t(b.width));
    put32(out, std::uint32_t(b.height));  // positive: bottom-up rows
    put16(out, 1);
    put16(out, bpp);
    put32(out, alpha ? 3 : 0);  // BI_BITFIELDS : BI_RGB
    put32(out, std::uint32_t(imageBytes));
    // BMP stores pixels per metre, so 72 dpi becomes lround(72 / 0.0254) = 2835.
    put32(out, std::uint32_t(std::lround(detail::chosenDpi(o.dpiX, b.dpiX) / 0.0254)));
    put32(out, std::uint32_t(std::lround(detail::chosenDpi(o.dpiY, b.dpiY) / 0.0254)));
    put32(out, 0);  // colours used
    put32(out, 0);  // important colours
    if (alpha) {
        // Masks for red, green, blue and alpha in a little-endian word, which is why the alpha
        // branch below pushes B, G, R, A.
        put32(out, 0x00FF0000);
        put32(out, 0x0000FF00);
        put32(out, 0x000000FF);
        put32(out, 0xFF000000);
        put32(out, 0x73524742);  // 'sRGB'
        for (int i = 0; i < 12; ++i) put32(out, 0);  // endpoints and gamma, unused for sRGB
    }
    for (int y = b.height - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        for (int x = 0; x < b.width; ++x) {
            const std::uint32_t w = b.premultipliedAt(x, y);
            if (alpha) {
                std::uint8_t rgba[4];
                detail::unpremultiply(w, rgba);
                out.push_back(rgba[2]);
                out.push_back(rgba[1]);
                out.push_back(rgba[0]);
                out.push_back(rgba[3]);
            } else {
                std::uint8_t rgb[3];
                detail::flatten(w, o.background, rgb);
                out.push_back(rgb[2]);
                out.push_back(rgb[1]);
                out.push_back(rgb[0]);
            }
        }
        // Fills the row with zeros up to rowBytes.
        out.resize(start + rowBytes, 0);
    }
    return out;
}

}  // namespace draw
