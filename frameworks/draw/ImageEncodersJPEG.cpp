// JPEG encoding with libjpeg(-turbo) into memory. JPEG has no alpha: pixels
// are composited over the background colour first.

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "draw/ImageEncoders.h"
#include "draw/ImageEncodersInternal.h"

namespace draw {
namespace {

// Compresses a bitmap to JPEG in memory through libjpeg, whose errors leave by longjmp instead of
// a return value. encodeJPEG owns the compressor, the error manager and the context, and
// writeProtected does the work under setjmp. An error lands in onErrorExit, which saves the
// message and jumps back so that writeProtected returns false. The row buffer lives in the context
// because a jump would skip the destructors of locals in writeProtected.
struct JPEGErrorManager {
    // Must stay the first member: onErrorExit casts the jpeg_error_mgr pointer back to the whole
    // struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

// Replaces libjpeg's default handler, which ends the process. It must not return to its caller.
void onErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JPEGErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}
void onMessage(j_common_ptr, int) {}

struct JPEGWriteContext {
    const BitmapView* bitmap = nullptr;
    const JPEGOptions* options = nullptr;
    unsigned char* buffer = nullptr;  // malloc'ed by libjpeg's memory destination
    unsigned long size = 0;
    std::vector<std::uint8_t> row;
};

bool writeProtected(jpeg_compress_struct* cinfo, JPEGErrorManager* err, JPEGWriteContext* ctx) {
    if (setjmp(err->jump)) return false;
    const BitmapView& b = *ctx->bitmap;
    const JPEGOptions& o = *ctx->options;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, &ctx->buffer, &ctx->size);
    cinfo->image_width = JDIMENSION(b.width);
    cinfo->image_height = JDIMENSION(b.height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    if (o.grayscale) jpeg_set_colorspace(cinfo, JCS_GRAYSCALE);
    const double q = std::isfinite(o.quality) ? std::clamp(o.quality, 0.0, 1.0) : 0.75;
    // Comes after jpeg_set_defaults, which sets a quality of its own. 0.756 becomes 76, and a
    // value that rounds to 0 is raised to 1.
    jpeg_set_quality(cinfo, std::max(1, int(std::lround(q * 100))), TRUE);
    // At high quality keep full colour resolution instead of halving chroma.
    if (q >= 0.9 && !o.grayscale)
        for (int i = 0; i < cinfo->num_components; ++i) {
            // Equal factors for all components mean no subsampling. They are set after the colour
            // space calls, which would reset them.
            cinfo->comp_info[i].h_samp_factor = 1;
            cinfo->comp_info[i].v_samp_factor = 1;
        }
    // The scan script depends on the component count and colour space, so those are fixed first.
    if (o.progressive) jpeg_simple_progression(cinfo);
    const double dpiX = detail::chosenDpi(o.dpiX, b.dpiX), dpiY = detail::chosenDpi(o.dpiY, b.dpiY);
    cinfo->write_JFIF_header = TRUE;
    cinfo->density_unit = 1;  // dots per inch
    cinfo->X_density = UINT16(std::clamp<long>(std::lround(dpiX), 1, 65535));
    cinfo->Y_density = UINT16(std::clamp<long>(std::lround(dpiY), 1, 65535));

    jpeg_start_compress(cinfo, TRUE);
    ctx->row.resize(std::size_t(b.width) * 3);
    // jpeg_write_scanlines advances next_scanline, which drives this loop.
    while (cinfo->next_scanline < cinfo->image_height) {
        const int y = int(cinfo->next_scanline);
        std::uint8_t* out = ctx->row.data();
        for (int x = 0; x < b.width; ++x, out += 3) detail::flatten(b.premultipliedAt(x, y), o.background, out);
        JSAMPROW rowPtr = ctx->row.data();
        jpeg_write_scanlines(cinfo, &rowPtr, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

}  // namespace

fnd::Result<fnd::Bytes> encodeJPEG(const BitmapView& bitmap, const JPEGOptions& options) {
    if (auto e = detail::checkEncodable(bitmap, "JPEG"); e.code) return e;
    if (bitmap.width > 65500 || bitmap.height > 65500)
        return detail::encodeError("The image is too large to write as JPEG.");
    jpeg_compress_struct cinfo;
    // Zeroed before err is set, so that jpeg_destroy_compress finds a null memory manager if
    // creation fails early.
    std::memset(&cinfo, 0, sizeof cinfo);
    JPEGErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = onErrorExit;
    err.base.emit_message = onMessage;
    JPEGWriteContext ctx;
    ctx.bitmap = &bitmap;
    ctx.options = &options;
    const bool ok = writeProtected(&cinfo, &err, &ctx);
    jpeg_destroy_compress(&cinfo);
    fnd::Bytes out;
    // The buffer and size are final once jpeg_finish_compress has run, so they are read only on
    // success.
    if (ok && ctx.buffer) out.assign(ctx.buffer, ctx.buffer + ctx.size);
    std::free(ctx.buffer);
    if (!ok) return detail::encodeError(std::string("The JPEG image could not be written (") + err.message + ").");
    return out;
}

}  // namespace draw
