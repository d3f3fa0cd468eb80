// GIF encoding with giflib: one frame, a palette of at most 256 colours, and
// one transparent index when some pixels are (nearly) transparent.

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "draw/ImageEncoders.h"
#include "draw/ImageEncodersInternal.h"
#include "draw/ImageEncodersQuantize.h"

namespace draw {
namespace {

// Turns a bitmap into a one-frame GIF held in memory. encodeGIF flattens the pixels to opaque RGB
// and marks the transparent ones, picks a palette (exact if the colours fit, otherwise quantized),
// maps the opaque pixels to indexes with optional dithering, and only then opens giflib. giflib
// hands its output to writeOutput, which appends it to the byte buffer passed as UserData, so that
// buffer must outlive the GIF handle. Transparent pixels share one extra index just past the
// palette.
int writeOutput(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<fnd::Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

fnd::Error gifWriteError(int code) {
    const char* text = GifErrorString(code);
    return detail::encodeError(std::string("The GIF image could not be written (") + (text ? text : "unknown error") + ").");
}

}  // namespace

fnd::Result<fnd::Bytes> encodeGIF(const BitmapView& b, const GIFOptions& o) {
    if (auto e = detail::checkEncodable(b, "GIF"); e.code) return e;
    if (b.width > 65535 || b.height > 65535) return detail::encodeError("The image is too large to write as GIF.");
    const std::size_t n = std::size_t(b.width) * b.height;
    const int maxColors = std::clamp(o.maxColors, 2, 256);
    // In a bitmap with alpha, pixels below the threshold become transparent: 0 selects none of
    // them and 256 selects all, since alpha stops at 255.
    const int threshold = std::clamp(o.alphaThreshold, 0, 256);

    // Opaque colours, and which pixels become transparent.
    std::vector<std::uint8_t> rgb(n * 3), use(n, 1);
    bool anyTransparent = false;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const std::size_t i = std::size_t(y) * b.width + x;
            const std::uint32_t w = b.premultipliedAt(x, y);
            if (b.hasAlpha && int(w >> 24) < threshold) {
                use[i] = 0;
                anyTransparent = true;
            }
            // Without alpha the top byte is forced to 255, which leaves the background no weight
            // in the blend.
            detail::flatten(b.hasAlpha ? w : (w | 0xFF000000u), o.background, &rgb[i * 3]);
        }

    const int colorSlots = maxColors - (anyTransparent ? 1 : 0);
    detail::QuantizeInput in{rgb.data(), use.data(), n};
    std::vector<detail::Rgb> palette = detail::exactPalette(in, colorSlots);
    // An empty palette means either too many colours or no opaque pixel at all. The second case
    // counts as exact, so no quantizer runs and the background colour becomes the sole entry.
    const bool exact = !palette.empty() || !std::count(use.begin(), use.end(), 1);
    if (palette.empty() && !exact)
        palette = o.quantization == GIFQuantization::Octree ? detail::octreePalette(in, colorSlots)
                                                            : detail::medianCutPalette(in, colorSlots);
    if (palette.empty()) palette.push_back({o.background.r, o.background.g, o.background.b});
    const int transparentIndex = anyTransparent ? int(palette.size()) : -1;
    const int used = int(palette.size()) + (anyTransparent ? 1 : 0);
    // GIF colour tables have a power-of-two size: 5 colours plus a transparent index need 6
    // entries and get 8, the spare ones staying black.
    int mapSize = 2;
    while (mapSize < used) mapSize *= 2;

    // Indexes, with optional error diffusion over the opaque pixels.
    std::vector<std::uint8_t> indexes(n);
    // The mapper keeps a reference to palette, so the palette must not change from here on.
    detail::PaletteMapper mapper(palette);
    const bool dither = o.dither && !exact;
    // Two rows of error in sixteenths, which swap roles with the parity of y. A spare column on
    // each side lets pixel x live at x + 1 and spill to both neighbours without bounds checks.
    std::vector<int> err(dither ? std::size_t(b.width + 2) * 3 * 2 : 0, 0);
    for (int y = 0; y < b.height; ++y) {
        int* cur = dither ? &err[std::size_t(y % 2) * (b.width + 2) * 3] : nullptr;
        int* next = dither ? &err[std::size_t((y + 1) % 2) * (b.width + 2) * 3] : nullptr;
        if (dither) std::fill(next, next + (b.width + 2) * 3, 0);
        for (int x = 0; x < b.width; ++x) {
            const std::size_t i = std::size_t(y) * b.width + x;
            if (!use[i]) {
                indexes[i] = std::uint8_t(transparentIndex);
                continue;
            }
            int c[3] = {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
            if (dither)
                for (int k = 0; k < 3; ++k) c[k] = std::clamp(c[k] + cur[(x + 1) * 3 + k] / 16, 0, 255);
            const int idx = mapper.map(c[0], c[1], c[2]);
            indexes[i] = std::uint8_t(idx);
            if (dither)
                for (int k = 0; k < 3; ++k) {
                    // The weights 7, 3, 5 and 1 add up to 16. With c = 100 and a palette value of
                    // 90, e is 10, and the right neighbour gets 70, which adds 70 / 16 = 4 to its
                    // colour.
                    const int e = c[k] - palette[idx][k];
                    cur[(x + 2) * 3 + k] += e * 7;
                    next[x * 3 + k] += e * 3;
                    next[(x + 1) * 3 + k] += e * 5;
                    next[(x + 2) * 3 + k] += e;
                }
        }
    }

    std::vector<GifColorType> colors(static_cast<std::size_t>(mapSize));
    for (int i = 0; i < int(palette.size()); ++i) colors[i] = {palette[i][0], palette[i][1], palette[i][2]};
    ColorMapObject* map = GifMakeMapObject(mapSize, colors.data());
    if (!map) return detail::encodeError("The GIF image could not be written (no memory for the palette).");

    fnd::Bytes out;
    int code = 0;
    GifFileType* gif = EGifOpen(&out, writeOutput, &code);
    if (!gif) {
        GifFreeMapObject(map);
        return gifWriteError(code);
    }
    // The graphics control extension belongs to GIF89a, and the version must be set before the
    // screen descriptor writes the file header.
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, b.width, b.height, 8, 0, map) == GIF_OK;
    if (ok && anyTransparent) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.DelayTime = 0;
        gcb.TransparentColor = transparentIndex;
        GifByteType ext[4];
        const size_t len = EGifGCBToExtension(&gcb, ext);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(len), ext) == GIF_OK;
    }
    if (ok) ok = EGifPutImageDesc(gif, 0, 0, b.width, b.height, o.interlaced, nullptr) == GIF_OK;
    if (ok) {
        auto putRow = [&](int y) {
            return EGifPutLine(gif, &indexes[std::size_t(y) * b.width], b.width) == GIF_OK;
        };
        if (o.interlaced) {
            // giflib writes rows in the order given, so the interlaced order is made here: for 8
            // rows it is 0, then 4, then 2 and 6, then 1, 3, 5 and 7.
            static const int offsets[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4 && ok; ++pass)
                for (int y = offsets[pass]; y < b.height && ok; y += steps[pass]) ok = putRow(y);
        } else {
            for (int y = 0; y < b.height && ok; ++y) ok = putRow(y);
        }
    }
    // Read before EGifCloseFile, which frees gif. An earlier write error takes precedence over a
    // failure to close.
    const int failure = ok ? 0 : gif->Error;
    GifFreeMapObject(map);
    int closeError = 0;
    if (EGifCloseFile(gif, &closeError) != GIF_OK && ok) return gifWriteError(closeError);
    if (!ok) return gifWriteError(failure);
    return out;
}

}  // namespace draw
