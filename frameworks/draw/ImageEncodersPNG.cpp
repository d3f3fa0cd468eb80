// PNG encoding with libpng into memory. The longjmp-protected part keeps its
// state in a caller-owned context.

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "draw/ImageEncoders.h"
#include "draw/ImageEncodersInternal.h"

namespace draw {
namespace {

// Encodes a bitmap as an 8-bit RGB or RGBA PNG through libpng. encodePNG creates the libpng
// structs and hands them with its context to writeProtected, which writes the header chunks, the
// rows and the end chunk. Output reaches the context's byte buffer by way of writeData, while a
// libpng error there passes through onError, which stores the message and jumps to the setjmp in
// writeProtected. encodePNG destroys the structs whether or not the write succeeded.
struct PNGWriteContext {
    const BitmapView* bitmap = nullptr;
    const PNGOptions* options = nullptr;
    bool alpha = false;
    fnd::Bytes out;
    std::vector<std::uint8_t> row;
    char message[200] = {};
};

void writeData(png_structp png, png_bytep data, png_size_t length) {
    auto* ctx = static_cast<PNGWriteContext*>(png_get_io_ptr(png));
    ctx->out.insert(ctx->out.end(), data, data + length);
}
void flushData(png_structp) {}

void onError(png_structp png, png_const_charp msg) {
    auto* ctx = static_cast<PNGWriteContext*>(png_get_error_ptr(png));
    // Copies at most 199 characters; the array starts zeroed, so its last byte still ends the
    // string.
    std::strncpy(ctx->message, msg ? msg : "", sizeof ctx->message - 1);
    png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

bool writeProtected(png_structp png, png_infop info, PNGWriteContext* ctx) {
    if (setjmp(png_jmpbuf(png))) return false;
    const BitmapView& b = *ctx->bitmap;
    const PNGOptions& o = *ctx->options;
    png_set_write_fn(png, ctx, writeData, flushData);
    // A negative level keeps the library's default, and levels above 9 are cut to 9.
    if (o.compressionLevel >= 0) png_set_compression_level(png, o.compressionLevel > 9 ? 9 : o.compressionLevel);
    png_set_IHDR(png, info, png_uint_32(b.width), png_uint_32(b.height), 8,
                 ctx->alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const double dpiX = detail::chosenDpi(o.dpiX, b.dpiX), dpiY = detail::chosenDpi(o.dpiY, b.dpiY);
    // pHYs counts pixels per metre: 300 dpi becomes lround(300 / 0.0254) = 11811.
    png_set_pHYs(png, info, png_uint_32(std::lround(dpiX / 0.0254)), png_uint_32(std::lround(dpiY / 0.0254)),
                 PNG_RESOLUTION_METER);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    // Writes out the chunks set so far, so size, density and sRGB must be in place before it.
    png_write_info(png, info);

    const int channels = ctx->alpha ? 4 : 3;
    ctx->row.resize(std::size_t(b.width) * channels);
    const int passes = o.interlaced ? png_set_interlace_handling(png) : 1;
    // Adam7 takes 7 passes, and libpng expects every full row in each of them and picks out the
    // pixels it needs. The row buffer is reused, so the conversion runs again in each pass.
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < b.height; ++y) {
            std::uint8_t* out = ctx->row.data();
            for (int x = 0; x < b.width; ++x, out += channels) {
                const std::uint32_t p = b.premultipliedAt(x, y);
                if (ctx->alpha)
                    detail::unpremultiply(p, out);
                else
                    detail::flatten(p, o.background, out);
            }
            png_write_row(png, ctx->row.data());
        }
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

fnd::Result<fnd::Bytes> encodePNG(const BitmapView& bitmap, const PNGOptions& options) {
    if (auto e = detail::checkEncodable(bitmap, "PNG"); e.code) return e;
    PNGWriteContext ctx;
    ctx.bitmap = &bitmap;
    ctx.options = &options;
    ctx.alpha = detail::wantsAlpha(bitmap, options.opaque);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, onError, onWarning);
    if (!png) return detail::encodeError("The PNG image could not be written.");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return detail::encodeError("The PNG image could not be written.");
    }
    const bool ok = writeProtected(png, info, &ctx);
    png_destroy_write_struct(&png, &info);
    if (!ok) return detail::encodeError(std::string("The PNG image could not be written (") + ctx.message + ").");
    // A member is not moved implicitly on return; the explicit move avoids copying the whole file.
    return std::move(ctx.out);
}

}  // namespace draw
