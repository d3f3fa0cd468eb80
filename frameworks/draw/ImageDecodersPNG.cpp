// PNG decoding with libpng. libpng reports errors by longjmp; the protected
// part below keeps no C++ objects of its own alive across that jump, all state
// lives in a context owned by the caller.

#include <png.h>

#include <cairo.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "draw/ImageDecoders.h"

namespace draw::detail {
namespace {

// Turns a PNG held in memory into a premultiplied cairo ARGB32 surface, noting resolution, alpha
// and whether the file stores grey. decodePNG checks the signature and size, then readProtected
// has libpng pull bytes through readData and expand every pixel form to 8-bit RGBA in this
// context. Errors pass through onError, which stores the text and jumps back into readProtected.
// The context outlives libpng's structs, so decodePNG can destroy them first and then report the
// failure or premultiply the pixels.
struct PNGReadContext {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    bool ranOut = false;
    char message[200] = {};
    bool tooLarge = false;
    png_uint_32 width = 0, height = 0;
    double dpiX = 0, dpiY = 0;
    bool hasAlpha = false;
    bool gray = false;  // the file stores grey levels (with or without alpha)
    std::vector<std::uint8_t> rgba;
    // Pointers into rgba, one per row; rgba must not be resized once they are set.
    std::vector<png_bytep> rows;
};

void readData(png_structp png, png_bytep out, png_size_t length) {
    auto* ctx = static_cast<PNGReadContext*>(png_get_io_ptr(png));
    // pos never exceeds size, so the subtraction cannot wrap, whereas pos + length could overflow.
    if (length > ctx->size - ctx->pos) {
        // Set before png_error, which does not return; decodePNG uses it to tell truncation from
        // damage.
        ctx->ranOut = true;
        png_error(png, "read past end");
    }
    std::memcpy(out, ctx->data + ctx->pos, length);
    ctx->pos += length;
}

void onError(png_structp png, png_const_charp msg) {
    auto* ctx = static_cast<PNGReadContext*>(png_get_error_ptr(png));
    // The last byte is never written and stays zero from the initializer, so a long message is cut
    // but still terminated.
    std::strncpy(ctx->message, msg ? msg : "", sizeof ctx->message - 1);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Returns false when libpng gave up (the reason is in ctx).
bool readProtected(png_structp png, png_infop info, PNGReadContext* ctx) {
    if (setjmp(png_jmpbuf(png))) return false;

    png_set_read_fn(png, ctx, readData);
    png_set_user_limits(png, Image::MaxPixelDimension, Image::MaxPixelDimension);
    // Caps the memory one chunk may take at 64 MiB, so a small compressed chunk cannot expand
    // without limit.
    png_set_chunk_malloc_max(png, 64u << 20);
    png_read_info(png, info);

    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &ctx->width, &ctx->height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (!dimensionsOK(ctx->width, ctx->height)) {
        ctx->tooLarge = true;
        return false;
    }

    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
        ctx->dpiX = dpiFromPixelsPerMetre(resX);
        ctx->dpiY = dpiFromPixelsPerMetre(resY);
    }

    // A palette type has the colour bit set, so a palette image counts as RGB even if all its
    // entries are grey.
    ctx->gray = !(colorType & PNG_COLOR_MASK_COLOR);
    // A tRNS chunk gives transparency to images that have no alpha channel of their own.
    ctx->hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // These requests together bring every colour type to four 8-bit samples: a 4-bit palette row
    // of 10 pixels grows from 5 bytes to 40. The filler is added only where no alpha exists.
    // png_read_update_info must follow them all, because the row size checked next depends on it.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    // Rows are spaced width * 4 apart, so a longer row would run into the next one or past the
    // buffer.
    if (png_get_rowbytes(png, info) != std::size_t(ctx->width) * 4) png_error(png, "unexpected row layout");
    ctx->rgba.resize(std::size_t(ctx->width) * ctx->height * 4);
    ctx->rows.resize(ctx->height);
    for (png_uint_32 y = 0; y < ctx->height; ++y) ctx->rows[y] = ctx->rgba.data() + std::size_t(y) * ctx->width * 4;
    png_read_image(png, ctx->rows.data());
    // Chunks after the image data carry nothing we use; a file cut after its
    // last image byte still shows the whole picture.
    return true;
}

}  // namespace

fnd::Result<DecodedBitmap> decodePNG(const std::uint8_t* data, std::size_t size) {
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return imageReadError("The data is not a PNG image.");
    // Refuse oversized images before libpng, which reports them only as a bad header.
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        auto be32 = [](const std::uint8_t* p) {
            // Big-endian, shifted unsigned so the top bit is no sign: 00 00 01 00 gives 256.
            return (long long)((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]);
        };
        const long long w = be32(data + 16), h = be32(data + 20);
        if (w > 0 && h > 0 && !dimensionsOK(w, h)) return checkDimensions(w, h, "PNG");
    }
    PNGReadContext ctx;
    ctx.data = data;
    ctx.size = size;
    // Must agree with png_set_sig_bytes below: the signature is already checked, and libpng is
    // told not to expect it.
    ctx.pos = 8;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, onError, onWarning);
    if (!png) return imageReadError("The PNG image could not be read.");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return imageReadError("The PNG image could not be read.");
    }
    png_set_sig_bytes(png, 8);
    bool ok = readProtected(png, info, &ctx);
    png_destroy_read_struct(&png, &info, nullptr);

    if (ctx.tooLarge) return checkDimensions(ctx.width, ctx.height, "PNG");
    if (!ok) {
        if (ctx.ranOut) return imageReadError("The PNG data is truncated.");
        if (std::strstr(ctx.message, "exceeds user limit") || std::strstr(ctx.message, "too large"))
            return imageReadError("The PNG image is too large to open.");
        return imageReadError(std::string("The PNG data is damaged (") + ctx.message + ").");
    }

    auto surface = newBitmapSurface(int(ctx.width), int(ctx.height), "PNG");
    if (!surface) return surface.error();
    cairo_surface_t* s = surface->get();
    unsigned char* dst = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (png_uint_32 y = 0; y < ctx.height; ++y) {
        const std::uint8_t* src = ctx.rows[y];
        auto* out = reinterpret_cast<std::uint32_t*>(dst + std::size_t(y) * stride);
        // PNG stores straight colour in R, G, B, A order, while cairo expects colour multiplied by
        // alpha in a native word.
        for (png_uint_32 x = 0; x < ctx.width; ++x, src += 4) out[x] = premultiply(src[0], src[1], src[2], src[3]);
    }
    cairo_surface_mark_dirty(s);

    DecodedBitmap result;
    result.surface = std::move(*surface);
    result.dpiX = ctx.dpiX;
    result.dpiY = ctx.dpiY;
    result.hasAlpha = ctx.hasAlpha;
    result.colorModel = ctx.gray ? ImageColorModel::Gray : ImageColorModel::RGB;
    return result;
}

}  // namespace draw::detail
