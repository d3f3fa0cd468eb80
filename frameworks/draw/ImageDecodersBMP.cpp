// BMP decoding: Windows and OS/2 headers; 1, 4 and 8 bits with a palette
// (uncompressed, RLE4, RLE8), 16 and 32 bits with or without bit fields, and
// 24 bits. Every read is bounds-checked against the data.

#include <cairo.h>

#include <cstring>
#include <vector>

#include "draw/ImageDecoders.h"

namespace draw::detail {
namespace {

// Reads headers of several sizes into one set of variables, settles how a stored pixel becomes a
// colour (palette, bit fields or plain bytes), then fills a cairo ARGB32 surface either by
// interpreting run-length codes or by copying rows. The header checks come first because later
// offsets and shifts rely on them. Both paths place their rows through one lambda that turns file
// order into top-first order. le32 and le16 assemble values byte by byte, so unaligned data works,
// but they check no range: callers compare against the data size first.
std::uint32_t le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// One channel of a packed pixel. The mask's lowest set bit gives shift and the run of ones from
// there gives bits, so 0x03E0 has shift 5 and bits 5. A zero mask means the channel is absent.
struct BitField {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    explicit BitField(std::uint32_t m = 0) : mask(m) {
        // Without this return a zero mask would keep the next loop running until it shifted by 32,
        // which is undefined.
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        while (bits + shift < 32 && ((m >> (shift + bits)) & 1)) ++bits;
    }
    unsigned get(std::uint32_t v) const {
        if (!mask) return 0;
        std::uint32_t x = (v & mask) >> shift;
        // Wide fields keep their top 8 bits: a 10-bit 1023 becomes 1023 >> 2 = 255.
        if (bits >= 8) return unsigned(x >> (bits - 8));
        // Scale a short field up to 8 bits.
        const std::uint32_t max = (1u << bits) - 1;
        // Adding max / 2 rounds to nearest. With 5 bits, 31 gives 255 and 16 gives (4080 + 15) /
        // 31 = 132.
        return unsigned((x * 255 + max / 2) / max);
    }
};

fnd::Error truncated() { return imageReadError("The BMP data is truncated."); }
fnd::Error damaged(const std::string& why) { return imageReadError("The BMP data is damaged (" + why + ")."); }

}  // namespace

fnd::Result<DecodedBitmap> decodeBMP(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || data[0] != 'B' || data[1] != 'M') return imageReadError("The data is not a BMP image.");
    if (size < 14 + 12) return truncated();
    const std::uint32_t pixelOffset = le32(data + 10);
    const std::uint32_t headerSize = le32(data + 14);
    if (headerSize < 12 || headerSize > 1024) return damaged("unknown header");
    // From here on the whole header lies inside the data, so the field reads below only need to
    // compare headerSize. Fields a short header lacks keep their 0 defaults.
    if (14 + std::size_t(headerSize) > size) return truncated();
    const std::uint8_t* h = data + 14;

    long long width = 0, height = 0;
    unsigned planes = 0, bpp = 0;
    std::uint32_t compression = 0, colorsUsed = 0;
    std::int32_t ppmX = 0, ppmY = 0;
    int paletteEntrySize = 4;
    if (headerSize == 12) {  // OS/2 1.x core header
        width = le16(h + 4);
        height = std::int16_t(le16(h + 6));
        planes = le16(h + 8);
        bpp = le16(h + 10);
        paletteEntrySize = 3;
    } else {
        if (headerSize < 16) return damaged("unknown header");
        width = std::int32_t(le32(h + 4));
        height = std::int32_t(le32(h + 8));
        planes = le16(h + 12);
        bpp = le16(h + 14);
        if (headerSize >= 20) compression = le32(h + 16);
        if (headerSize >= 32) {
            ppmX = std::int32_t(le32(h + 24));
            ppmY = std::int32_t(le32(h + 28));
        }
        if (headerSize >= 36) colorsUsed = le32(h + 32);
    }
    // The sign of the height carries only the row order. Negating in long long keeps even
    // -2147483648 representable for the limit check below.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (planes != 1) return damaged("bad plane count");
    if (width <= 0 || height <= 0) return damaged("bad size");
    if (!dimensionsOK(width, height)) return checkDimensions(width, height, "BMP");

    enum { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };
    BitField red, green, blue, alpha;
    bool useFields = false;
    if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
        if (bpp != 16 && bpp != 32) return damaged("bit fields need 16 or 32 bits per pixel");
        // Masks follow a 40-byte header, or sit inside the larger ones.
        const std::size_t maskAt = 14 + 40;
        // A 56-byte header has room for a fourth mask, at header offset 52. With three masks
        // alpha.mask stays 0 and the pixel loop takes every pixel as opaque.
        const std::size_t maskCount = compression == BI_ALPHABITFIELDS ? 4 : (headerSize >= 56 ? 4 : 3);
        if (maskAt + maskCount * 4 > size) return truncated();
        red = BitField(le32(data + maskAt));
        green = BitField(le32(data + maskAt + 4));
        blue = BitField(le32(data + maskAt + 8));
        if (maskCount == 4) alpha = BitField(le32(data + maskAt + 12));
        useFields = true;
    } else if (compression == BI_RGB) {
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
            return damaged("unsupported bit depth " + std::to_string(bpp));
        if (bpp == 16) {
            // Without masks in the file, 16-bit pixels hold 5 bits per channel and the top bit is
            // ignored, so 0x7FFF is white.
            red = BitField(0x7C00); green = BitField(0x03E0); blue = BitField(0x001F);
            useFields = true;
        }
    } else if (compression == BI_RLE8) {
        if (bpp != 8) return damaged("RLE8 needs 8 bits per pixel");
    } else if (compression == BI_RLE4) {
        if (bpp != 4) return damaged("RLE4 needs 4 bits per pixel");
    } else {
        return imageReadError("The BMP image uses a compression that cannot be read.");
    }

    // Palette.
    std::vector<std::uint32_t> palette;
    if (bpp <= 8) {
        // Zero colours used means a full table: 16 entries at 4 bits per pixel.
        std::size_t count = colorsUsed ? colorsUsed : (1u << bpp);
        if (count > 256) return damaged("palette too large");
        const std::size_t at = 14 + std::size_t(headerSize) + (compression == BI_BITFIELDS && headerSize == 40 ? 12 : 0);
        if (at + count * paletteEntrySize > size) return truncated();
        // All 256 slots start as opaque black, so an index past the file's own table still reads a
        // defined colour.
        palette.assign(256, 0xFF000000u);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* e = data + at + i * paletteEntrySize;
            palette[i] = premultiply(e[2], e[1], e[0], 255);
        }
    }

    // Also keeps the subtraction below from wrapping.
    if (pixelOffset >= size) return truncated();
    const std::uint8_t* pix = data + pixelOffset;
    const std::size_t pixSize = size - pixelOffset;
    const std::size_t W = std::size_t(width), H = std::size_t(height);

    auto surface = newBitmapSurface(int(W), int(H), "BMP");
    if (!surface) return surface.error();
    cairo_surface_t* s = surface->get();
    unsigned char* dst = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::memset(dst, 0, std::size_t(stride) * H);
    auto rowOut = [&](std::size_t fileRow) {
        // In a bottom-up file of 10 rows, file row 0 lands at y = 9. The caller must keep fileRow
        // below H, or the subtraction wraps.
        const std::size_t y = topDown ? fileRow : H - 1 - fileRow;
        return reinterpret_cast<std::uint32_t*>(dst + y * stride);
    };

    bool hasAlpha = false;
    if (compression == BI_RLE8 || compression == BI_RLE4) {
        if (topDown) return damaged("compressed images cannot be top-down");
        // Pixels the encoded runs skip stay transparent.
        std::size_t i = 0, x = 0, row = 0;
        bool finished = false;
        // Pixels outside the bitmap are dropped but still advance x, so an overlong run is cut at
        // the row's edge and does not spill into the next row.
        auto put = [&](unsigned index) {
            if (x < W && row < H) rowOut(row)[x] = palette[index & 0xFF];
            ++x;
        };
        while (!finished) {
            if (i + 2 > pixSize) return truncated();
            const unsigned count = pix[i], value = pix[i + 1];
            i += 2;
            if (count > 0) {
                // An RLE4 run alternates the two halves of its byte: count 5 with value 0x3A draws
                // 3, A, 3, A, 3.
                for (unsigned k = 0; k < count; ++k)
                    put(compression == BI_RLE8 ? value : (k % 2 == 0 ? value >> 4 : value & 0x0F));
            } else if (value == 0) {  // end of line
                x = 0;
                ++row;
            } else if (value == 1) {  // end of bitmap
                finished = true;
            } else if (value == 2) {  // delta
                if (i + 2 > pixSize) return truncated();
                // A delta may move outside the bitmap. An x that is too large is clipped by put,
                // and a row that is too large ends the loop below.
                x += pix[i];
                row += pix[i + 1];
                i += 2;
            } else {  // absolute run of `value` pixels, padded to 16 bits
                const std::size_t bytes = compression == BI_RLE8 ? value : (value + 1) / 2;
                if (i + bytes > pixSize) return truncated();
                for (unsigned k = 0; k < value; ++k)
                    put(compression == BI_RLE8 ? pix[i + k] : (k % 2 == 0 ? pix[i + k / 2] >> 4 : pix[i + k / 2] & 0x0F));
                // Five RLE4 pixels take 3 bytes and advance i by 4. If the padding byte is absent,
                // i passes pixSize and the check at the top of the loop catches it.
                i += (bytes + 1) & ~std::size_t(1);
            }
            // Lets a stream without an end-of-bitmap code decode, provided that its last row has
            // an end-of-line code.
            if (row >= H) finished = true;
        }
        hasAlpha = true;
    } else {
        // Rows are padded to 4 bytes: 5 pixels at 24 bits are 15 bytes, stored as 16.
        const std::size_t rowBytes = ((W * bpp + 31) / 32) * 4;
        // The last row needs only its pixels, not its padding.
        const std::size_t lastRowBytes = (W * bpp + 7) / 8;
        if ((H - 1) * rowBytes + lastRowBytes > pixSize) return truncated();
        bool anyAlpha = false;
        for (std::size_t r = 0; r < H; ++r) {
            const std::uint8_t* in = pix + r * rowBytes;
            std::uint32_t* out = rowOut(r);
            for (std::size_t x = 0; x < W; ++x) {
                switch (bpp) {
                // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 shifted right by
                // 5.
                case 1: out[x] = palette[(in[x / 8] >> (7 - x % 8)) & 1]; break;
                case 4: out[x] = palette[(in[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F]; break;
                case 8: out[x] = palette[in[x]]; break;
                case 24: out[x] = premultiply(in[x * 3 + 2], in[x * 3 + 1], in[x * 3], 255); break;
                case 16: {
                    const std::uint32_t v = le16(in + x * 2);
                    const unsigned a = alpha.mask ? alpha.get(v) : 255;
                    if (a != 255) anyAlpha = true;
                    out[x] = premultiply(red.get(v), green.get(v), blue.get(v), a);
                    break;
                }
                case 32: {
                    const std::uint32_t v = le32(in + x * 4);
                    if (useFields) {
                        const unsigned a = alpha.mask ? alpha.get(v) : 255;
                        if (a != 255) anyAlpha = true;
                        out[x] = premultiply(red.get(v), green.get(v), blue.get(v), a);
                    } else {
                        // Plain 32-bit: the fourth byte is alpha when any pixel sets it.
                        const unsigned a = in[x * 4 + 3];
                        if (a) anyAlpha = true;
                        // Stored unmultiplied for now. Until the last pixel is read it is unknown
                        // whether the fourth byte is alpha, and multiplying by a 0 here would lose
                        // the colour.
                        out[x] = (a << 24) | (unsigned(in[x * 4 + 2]) << 16) | (unsigned(in[x * 4 + 1]) << 8) | in[x * 4];
                    }
                    break;
                }
                }
            }
        }
        if (bpp == 32 && !useFields) {
            // Convert the raw words now that we know whether alpha is used.
            for (std::size_t y = 0; y < H; ++y) {
                auto* out = reinterpret_cast<std::uint32_t*>(dst + y * stride);
                for (std::size_t x = 0; x < W; ++x) {
                    const std::uint32_t v = out[x];
                    // If all fourth bytes are 0 the picture comes out opaque; once one is set,
                    // pixels with 0 become fully transparent.
                    const unsigned a = anyAlpha ? v >> 24 : 255;
                    out[x] = premultiply((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, a);
                }
            }
        }
        hasAlpha = anyAlpha;
    }
    // cairo has to be told that its pixels were written directly, or it may go on using cached
    // state.
    cairo_surface_mark_dirty(s);

    DecodedBitmap result;
    result.surface = std::move(*surface);
    // Both values must be positive, otherwise the resolution stays 0 for "none". 2835 per metre is
    // about 72 per inch.
    if (ppmX > 0 && ppmY > 0) {
        result.dpiX = dpiFromPixelsPerMetre(ppmX);
        result.dpiY = dpiFromPixelsPerMetre(ppmY);
    }
    result.hasAlpha = hasAlpha;
    result.colorModel = ImageColorModel::RGB;
    return result;
}

}  // namespace draw::detail
