// GIF decoding with giflib, record by record: only the wanted frame is
// decompressed (the others are skipped as raw blocks), so an animation of many
// large frames costs no memory beyond one screen.

#include <gif_lib.h>

#include <cairo.h>

#include <cstring>
#include <vector>

#include "draw/ImageDecoders.h"

namespace draw::detail {
namespace {

// Feeds giflib from memory and walks the records in one pass, unpacking the frame that was asked
// for and stepping over the others, which still count toward the page total. The wanted frame is
// held as palette indexes plus a 256-entry colour table until the walk ends, then painted onto a
// cleared surface of the logical screen's size. A read error before that frame is complete fails
// the decode, while a later one only ends the walk. Once ranOut is set, gifError reports
// truncation whatever code giflib gives.
struct GIFInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
    bool ranOut;
};

// Hands over what is left when giflib asks for more; the short count tells it that the read
// failed. A negative n copies nothing and sets ranOut too, since it converts to a huge size_t.
int readInput(GifFileType* gif, GifByteType* buf, int n) {
    auto* in = static_cast<GIFInput*>(gif->UserData);
    std::size_t avail = in->size - in->pos;
    std::size_t count = n < 0 ? 0 : std::min<std::size_t>(avail, std::size_t(n));
    if (count < std::size_t(n)) in->ranOut = true;
    std::memcpy(buf, in->data + in->pos, count);
    in->pos += count;
    return int(count);
}

struct GIFCloser {
    void operator()(GifFileType* g) const {
        int err = 0;
        DGifCloseFile(g, &err);
    }
};

fnd::Error gifError(const GIFInput& in, int code) {
    if (in.ranOut || code == D_GIF_ERR_READ_FAILED || code == D_GIF_ERR_EOF_TOO_SOON)
        return imageReadError("The GIF data is truncated.");
    // GifErrorString gives null for a code it does not know, and building a std::string from null
    // is undefined, hence the fallback text.
    const char* text = GifErrorString(code);
    return imageReadError(std::string("The GIF data is damaged (") + (text ? text : "unknown error") + ").");
}

}  // namespace

fnd::Result<DecodedBitmap> decodeGIF(const std::uint8_t* data, std::size_t size, int frameIndex) {
    if (size < 6 || std::memcmp(data, "GIF8", 4) != 0) return imageReadError("The data is not a GIF image.");
    GIFInput in{data, size, 0, false};
    int err = 0;
    // giflib keeps the pointer to in, which is declared first and so outlives the handle and its
    // closer.
    std::unique_ptr<GifFileType, GIFCloser> gif(DGifOpen(&in, readInput, &err));
    if (!gif) return gifError(in, err);

    const int screenW = gif->SWidth, screenH = gif->SHeight;
    if (screenW <= 0 || screenH <= 0) return imageReadError("The GIF data is damaged (no screen size).");
    if (!dimensionsOK(screenW, screenH)) return checkDimensions(screenW, screenH, "GIF");

    // Indexes of the chosen frame, or -1 where the frame does not paint.
    std::vector<int> indexes;
    std::vector<std::uint32_t> palette;  // premultiplied
    int frameX = 0, frameY = 0, frameW = 0, frameH = 0;
    bool decoded = false;
    int transparent = -1;     // from the graphics control extension before the next image
    bool frameTransparent = false;
    int frames = 0;

    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            if (decoded) break;  // later frames are damaged; the wanted one is whole
            return gifError(in, gif->Error);
        }
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) {
                if (decoded) break;
                return gifError(in, gif->Error);
            }
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                DGifExtensionToGCB(ext[0], ext + 1, &gcb);
                transparent = gcb.TransparentColor;
            }
            // The extension has to be read up to its terminator, where ext becomes null; otherwise
            // the next record read would start inside its data.
            while (ext) {
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) {
                    // A break would leave only this inner loop, so the jump ends the whole walk.
                    if (decoded) goto done;
                    return gifError(in, gif->Error);
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;

        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
            if (decoded) break;
            return gifError(in, gif->Error);
        }
        // Counting continues after the wanted frame is decoded, so the page total covers the file
        // as far as it could be read.
        const int index = frames++;
        const GifImageDesc& desc = gif->Image;
        if (index != frameIndex) {
            // Skip the compressed blocks of a frame we do not show.
            int codeSize = 0;
            GifByteType* block = nullptr;
            if (DGifGetCode(gif.get(), &codeSize, &block) == GIF_ERROR) {
                if (decoded) break;
                return gifError(in, gif->Error);
            }
            while (block) {
                if (DGifGetCodeNext(gif.get(), &block) == GIF_ERROR) {
                    if (decoded) goto done;
                    return gifError(in, gif->Error);
                }
            }
            // The transparent index applies to one image only; a skipped frame uses it up so that
            // it does not carry over to the next.
            transparent = -1;
            continue;
        }

        frameX = desc.Left;
        frameY = desc.Top;
        frameW = desc.Width;
        frameH = desc.Height;
        // A frame's size is independent of the screen's, so it needs its own check before frameW *
        // frameH indexes are allocated.
        if (frameW <= 0 || frameH <= 0 || !dimensionsOK(frameW, frameH))
            return imageReadError("The GIF data is damaged (bad frame size).");
        // The frame's own colour table takes precedence over the global one. Indexes beyond the
        // table, or with no table at all, show opaque black.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        palette.assign(256, 0xFF000000u);
        if (map && map->Colors) {
            for (int i = 0; i < map->ColorCount && i < 256; ++i)
                palette[i] = premultiply(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255);
        }
        frameTransparent = transparent >= 0 && transparent < 256;
        // Must come after the table is filled, which would overwrite it. A 0 entry is transparent
        // when premultiplied, so no separate test is needed while painting.
        if (frameTransparent) palette[transparent] = 0;

        std::vector<GifPixelType> line(static_cast<std::size_t>(frameW));
        indexes.assign(std::size_t(frameW) * frameH, 0);
        auto storeLine = [&](int row) {
            for (int x = 0; x < frameW; ++x) indexes[std::size_t(row) * frameW + x] = line[x];
        };
        if (desc.Interlace) {
            // Interlaced rows arrive in four passes. For 10 rows the order is 0, 8, then 4, then
            // 2, 6, then 1, 3, 5, 7, 9, which fills each row once.
            static const int offsets[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int row = offsets[pass]; row < frameH; row += steps[pass]) {
                    if (DGifGetLine(gif.get(), line.data(), frameW) == GIF_ERROR) return gifError(in, gif->Error);
                    storeLine(row);
                }
        } else {
            for (int row = 0; row < frameH; ++row) {
                if (DGifGetLine(gif.get(), line.data(), frameW) == GIF_ERROR) return gifError(in, gif->Error);
                storeLine(row);
            }
        }
        decoded = true;
        transparent = -1;
    }
done:
    if (!decoded) {
        if (frames == 0) return imageReadError("The GIF data is damaged (it holds no picture).");
        return imageReadError("The GIF image has no frame " + std::to_string(frameIndex + 1) + ".");
    }

    auto surface = newBitmapSurface(screenW, screenH, "GIF");
    if (!surface) return surface.error();
    cairo_surface_t* s = surface->get();
    unsigned char* dst = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::memset(dst, 0, std::size_t(stride) * screenH);
    // A 90 x 90 frame at (10, 10) on a 100 x 100 screen leaves a clear border, so the result has
    // alpha even without a transparent index.
    bool coversScreen = frameX <= 0 && frameY <= 0 && frameX + frameW >= screenW && frameY + frameH >= screenH;
    for (int row = 0; row < frameH; ++row) {
        const int y = frameY + row;
        // Frames may reach past the screen; rows and columns outside it are dropped to keep the
        // writes inside the surface.
        if (y < 0 || y >= screenH) continue;
        auto* out = reinterpret_cast<std::uint32_t*>(dst + std::size_t(y) * stride);
        for (int col = 0; col < frameW; ++col) {
            const int x = frameX + col;
            if (x < 0 || x >= screenW) continue;
            out[x] = palette[indexes[std::size_t(row) * frameW + col] & 0xFF];
        }
    }
    cairo_surface_mark_dirty(s);

    DecodedBitmap result;
    result.surface = std::move(*surface);
    result.hasAlpha = frameTransparent || !coversScreen;
    result.colorModel = ImageColorModel::RGB;  // a palette of RGB colours
    result.pageCount = frames;
    result.pageIndex = frameIndex;
    return result;
}

}  // namespace draw::detail
