// JPEG decoding with libjpeg(-turbo). Fatal errors longjmp out of the library;
// the protected function keeps all its state in a caller-owned context.
// Data that ends early is refused rather than shown half grey.

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>

#include <cairo.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "draw/ImageDecoders.h"

namespace draw::detail {
namespace {

// Turns a JPEG held in memory into an opaque cairo ARGB32 surface with its resolution and stored
// colour model. decodeJPEG checks the leading bytes, installs the error handlers and calls
// readProtected, which fills a JPEGReadContext with four-byte pixels. Whatever the outcome,
// decodeJPEG then destroys the decoder, and either turns the flags in JPEGErrorManager into an
// error or copies the rows into the surface. The handlers reach that manager through cinfo->err,
// so it must outlive the library calls.
struct JPEGErrorManager {
    // Must stay the first member: libjpeg only knows a pointer to base, and the handlers cast it
    // back to the whole struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool truncated = false;
    bool tooLarge = false;
    char message[JMSG_LENGTH_MAX] = {};
};

void onErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JPEGErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    if (cinfo->err->msg_code == JERR_IMAGE_TOO_BIG) err->tooLarge = true;
    // libjpeg requires that error_exit does not return. The message and flag are stored first,
    // because control resumes at the setjmp in readProtected.
    std::longjmp(err->jump, 1);
}

// Levels below 0 are warnings, the rest trace output. Whatever is not the end-of-data warning is
// dropped and decoding goes on.
void onMessage(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<JPEGErrorManager*>(cinfo->err);
    // A warning that the data ended early: the library would pad the picture
    // with grey; treat it as the truncated file it is.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        err->truncated = true;
        std::longjmp(err->jump, 1);
    }
}

// Progressive files may hold any number of scans; bound the work.
void onProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > 1000) {
        auto* err = reinterpret_cast<JPEGErrorManager*>(cinfo->err);
        std::strcpy(err->message, "too many scans");
        std::longjmp(err->jump, 1);
    }
}

struct JPEGReadContext {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    int width = 0, height = 0;
    double dpiX = 0, dpiY = 0;
    ImageColorModel colorModel = ImageColorModel::RGB;
    std::vector<std::uint8_t> pixels;  // width * height * 4: B G R A in memory order of cairo
};

bool readProtected(jpeg_decompress_struct* cinfo, JPEGErrorManager* err, JPEGReadContext* ctx) {
    // A jump lands here with a nonzero value. Results live in ctx and err, so no local set after
    // this point is read again.
    if (setjmp(err->jump)) return false;

    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, ctx->data, static_cast<unsigned long>(ctx->size));
    jpeg_read_header(cinfo, TRUE);
    ctx->width = int(cinfo->image_width);
    ctx->height = int(cinfo->image_height);
    if (!dimensionsOK(cinfo->image_width, cinfo->image_height)) {
        err->tooLarge = true;
        return false;
    }
    if (cinfo->saw_JFIF_marker && cinfo->X_density > 0 && cinfo->Y_density > 0) {
        // Unit 1 is dots per inch, unit 2 dots per centimetre: 118 becomes 118 * 2.54 = 299.72
        // before tidyDpi. Unit 0 gives only an aspect ratio and leaves the resolution at 0.
        if (cinfo->density_unit == 1) {
            ctx->dpiX = cinfo->X_density;
            ctx->dpiY = cinfo->Y_density;
        } else if (cinfo->density_unit == 2) {
            ctx->dpiX = tidyDpi(cinfo->X_density * 2.54);
            ctx->dpiY = tidyDpi(cinfo->Y_density * 2.54);
        }
    }

    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    ctx->colorModel = cmyk ? ImageColorModel::CMYK
                      : cinfo->jpeg_color_space == JCS_GRAYSCALE ? ImageColorModel::Gray
                                                                 : ImageColorModel::RGB;
    // libjpeg converts YCCK to CMYK but not CMYK to RGB, so the loop after reading does that step.
    if (cmyk) {
        cinfo->out_color_space = JCS_CMYK;
    } else {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // In memory these bytes form cairo's native ARGB32 word, with alpha filled as 255, so the
        // rows need no further conversion.
        cinfo->out_color_space = JCS_EXT_BGRA;
#else
        cinfo->out_color_space = JCS_EXT_ARGB;
#endif
    }
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != 4) {
        std::strcpy(err->message, "unexpected colour layout");
        std::longjmp(err->jump, 1);
    }

    ctx->pixels.resize(std::size_t(ctx->width) * ctx->height * 4);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = ctx->pixels.data() + std::size_t(cinfo->output_scanline) * ctx->width * 4;
        jpeg_read_scanlines(cinfo, &row, 1);
    }

    if (cmyk) {
        // Adobe writes CMYK inverted; so does nearly everyone after it.
        const bool inverted = cinfo->saw_Adobe_marker;
        for (std::size_t i = 0; i < ctx->pixels.size(); i += 4) {
            // With 255 meaning no ink, a colour is its stored value scaled by black: c = 128 and k
            // = 128 give red 128 * 128 / 255 = 64.
            unsigned c = ctx->pixels[i], m = ctx->pixels[i + 1], y = ctx->pixels[i + 2], k = ctx->pixels[i + 3];
            if (!inverted) { c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k; }
            const std::uint32_t word = premultiply(c * k / 255, m * k / 255, y * k / 255, 255);
            std::memcpy(&ctx->pixels[i], &word, 4);
        }
    }
    // Reads on to the end marker, so a file without one can still be refused as truncated after
    // its last row was decoded.
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

fnd::Result<DecodedBitmap> decodeJPEG(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        return imageReadError("The data is not a JPEG image.");

    jpeg_decompress_struct cinfo;
    // Zeroed so that the destroy call finds no memory manager if creation fails early.
    std::memset(&cinfo, 0, sizeof cinfo);
    JPEGErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = onErrorExit;
    err.base.emit_message = onMessage;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = onProgress;
    cinfo.progress = &progress;

    JPEGReadContext ctx;
    ctx.data = data;
    ctx.size = size;
    bool ok = readProtected(&cinfo, &err, &ctx);
    jpeg_destroy_decompress(&cinfo);

    if (err.tooLarge) {
        // The destroy call frees memory but leaves these plain fields readable. If they pass
        // dimensionsOK, the library's own limit was the one hit.
        const long long w = cinfo.image_width, h = cinfo.image_height;
        if (!dimensionsOK(w, h)) return checkDimensions(w, h, "JPEG");
        return imageReadError("The JPEG image is too large to open.");
    }
    if (!ok) {
        if (err.truncated) return imageReadError("The JPEG data is truncated.");
        return imageReadError(std::string("The JPEG data is damaged (") + err.message + ").");
    }

    auto surface = newBitmapSurface(ctx.width, ctx.height, "JPEG");
    if (!surface) return surface.error();
    cairo_surface_t* s = surface->get();
    unsigned char* dst = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // Copied row by row because cairo chooses the stride.
    for (int y = 0; y < ctx.height; ++y)
        std::memcpy(dst + std::size_t(y) * stride, ctx.pixels.data() + std::size_t(y) * ctx.width * 4,
                    std::size_t(ctx.width) * 4);
    cairo_surface_mark_dirty(s);

    DecodedBitmap result;
    result.surface = std::move(*surface);
    result.dpiX = ctx.dpiX;
    result.dpiY = ctx.dpiY;
    result.hasAlpha = false;
    result.colorModel = ctx.colorModel;
    return result;
}

}  // namespace draw::detail
