#include "DocumentModel.subproj/ZDBandedBitmap.h"

#include <gif_lib.h>
#include <png.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <zlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "draw/Context.h"
#include "draw/Image.h"
#include "draw/Targets.h"
#include "foundation/Log.h"

// Bands cut the height only, so width alone never asks for them. The product is taken in 64 bits
// because 60000 x 60000 is 3,600,000,000, more than an int holds.
bool ZDBitmapNeedsBands(int width, int height) {
    return height > draw::Image::MaxPixelDimension ||
           static_cast<std::int64_t>(width) * height > draw::Image::MaxPixelCount;
}

namespace {

// One row of premultiplied ARGB words as straight RGBA (or RGB on white).
void convertRow(const std::uint8_t* argb, int width, bool opaque, std::uint8_t* out) {
    for (int x = 0; x < width; ++x) {
        std::uint32_t px;
        // memcpy reads the pixel as a native 32-bit word without asking the row to be aligned.
        std::memcpy(&px, argb + 4 * x, 4);
        const unsigned a = px >> 24, r = (px >> 16) & 255, g = (px >> 8) & 255, b = px & 255;
        // At alpha 128 a premultiplied red of 64 becomes 64 + 127 = 191 on white.
        if (opaque) {
            // Premultiplied over white: c + (255 - a).
            out[3 * x] = static_cast<std::uint8_t>(std::min(255u, r + 255 - a));
            out[3 * x + 1] = static_cast<std::uint8_t>(std::min(255u, g + 255 - a));
            out[3 * x + 2] = static_cast<std::uint8_t>(std::min(255u, b + 255 - a));
        } else {
            // Undoes the premultiplication, rounding to nearest: 64 at alpha 128 gives (64 * 255 +
            // 64) / 128 = 128. Alpha 0 gives 0, which avoids the division by zero, and the cap at
            // 255 covers a channel larger than its alpha.
            auto straight = [a](unsigned c) { return a ? static_cast<std::uint8_t>(std::min(255u, (c * 255 + a / 2) / a)) : 0; };
            out[4 * x] = straight(r);
            out[4 * x + 1] = straight(g);
            out[4 * x + 2] = straight(b);
            out[4 * x + 3] = static_cast<std::uint8_t>(a);
        }
    }
}

// The manager must stay the first member: the error handler gets a pointer to it from libjpeg and
// casts that back to JPEGError to reach the jump buffer.
struct JPEGError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

using RowSink = std::function<bool(const std::function<bool(const std::uint8_t*)>&)>;

// Swallows libtiff's own message when opening fails; the encoder logs its own line instead.
void tiffQuiet(const char*, const char*, va_list) {}

// LZW strips with the horizontal predictor, written through a temporary
// file (BigTIFF when the picture may pass 4 GB).
std::optional<fnd::Bytes> encodeTIFFInBands(int width, int height, bool opaque, double dpi, const RowSink& bands) {
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/zd-banded-XXXXXX";
    // mkstemp creates the file and overwrites the X's in place, so from here on path holds the
    // real name.
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        fnd::logf("Could not make a temporary file for a TIFF image of %d x %d pixels", width, height);
        return std::nullopt;
    }
    // libtiff opens the file by name, so the descriptor is not needed; the empty file stays and
    // keeps the name taken.
    close(fd);
    const int samples = opaque ? 3 : 4;
    // Classic TIFF has 32-bit offsets. The limit, 4,026,531,840 bytes before compression, lies
    // below 4 GB to leave room for the directory and strip tables: 30000 x 30000 RGBA is 3.6
    // billion bytes and stays classic, 40000 x 40000 RGB is 4.8 billion and becomes BigTIFF.
    const bool big = std::uint64_t(width) * height * samples > 0xF0000000ull;
    TIFFSetWarningHandler(nullptr);
    TIFFErrorHandler previous = TIFFSetErrorHandler(tiffQuiet);
    TIFF* tif = TIFFOpen(path.c_str(), big ? "w8" : "w");
    // The handler is global to libtiff, so the earlier one goes back as soon as the open call
    // returns.
    TIFFSetErrorHandler(previous);
    if (!tif) {
        std::remove(path.c_str());
        fnd::logf("Could not write a TIFF image of %d x %d pixels", width, height);
        return std::nullopt;
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (!opaque) {
        // Unassociated alpha matches the straight colours that convertRow writes; readers would
        // otherwise treat them as premultiplied.
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(dpi));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(dpi));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // libtiff derives the strip height from the bytes in a row, so the width, bit depth and sample
    // count have to be set before this.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::uint32_t y = 0;
    // y counts on across the bands. LZW strips can only be written in row order, which the row
    // source keeps.
    const bool ok = bands([&](const std::uint8_t* row) {
        return TIFFWriteScanline(tif, const_cast<std::uint8_t*>(row), y++, 0) >= 0;
    });
    // Closing writes the last strip and the directory, so it must come before the file is read
    // back.
    TIFFClose(tif);
    std::optional<fnd::Bytes> out;
    if (ok) {
        std::ifstream in(path, std::ios::binary);
        out = fnd::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) out.reset();
    }
    // The temporary file goes whether or not the encoding worked.
    std::remove(path.c_str());
    if (!out) fnd::logf("Could not encode a TIFF image of %d x %d pixels", width, height);
    return out;
}

// 24-bit rows, top-down (a negative height), padded to 4 bytes.
std::optional<fnd::Bytes> encodeBMPInBands(int width, int height, double dpi, const RowSink& bands) {
    // Five pixels take 15 bytes and are padded to 16.
    const std::size_t rowBytes = (std::size_t(width) * 3 + 3) / 4 * 4;
    const std::uint64_t imageBytes = std::uint64_t(rowBytes) * std::uint64_t(height);
    fnd::Bytes out;
    out.reserve(std::size_t(54 + imageBytes));
    // Values are split into bytes by hand, low byte first, so the result does not depend on the
    // machine's byte order.
    auto put16 = [&](unsigned v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    out.push_back('B');
    out.push_back('M');
    // The header takes 54 bytes, 14 for the file part and 40 for the picture part; that sum is
    // also the offset of the first row. The size check in ZDEncodeInBands keeps this total within
    // 32 bits.
    put32(std::uint32_t(54 + imageBytes));
    put32(0);
    put32(54);
    put32(40);
    put32(std::uint32_t(width));
    put32(std::uint32_t(-height));
    put16(1);
    put16(24);
    put32(0);
    put32(std::uint32_t(imageBytes));
    // Pixels per metre: 72 dpi gives 2834.6, rounded to 2835.
    const auto perMetre = std::uint32_t(std::lround(dpi / 0.0254));
    put32(perMetre);
    put32(perMetre);
    put32(0);
    put32(0);
    const bool ok = bands([&](const std::uint8_t* row) {
        for (int x = 0; x < width; ++x) {
            // BMP stores blue first, so the channels are swapped from the RGB row.
            out.push_back(row[3 * x + 2]);
            out.push_back(row[3 * x + 1]);
            out.push_back(row[3 * x]);
        }
        for (std::size_t k = std::size_t(width) * 3; k < rowBytes; ++k) out.push_back(0);
        return true;
    });
    if (!ok) return std::nullopt;
    return out;
}


// GIF: the palette comes from the whole picture, so the bands are drawn
// twice: once to count colours (five bits a channel), once to write the
// rows as palette indices (LZW as they come). Pixels with alpha below half
// become the transparent index; the others are flattened onto white.
constexpr int Bins = 1 << 15;
// Maps a pixel to a 15-bit bin, red in the top five bits. Half-transparent black (alpha 128) is
// flattened to (255 * 127 + 127) / 255 = 127 a channel, which falls in step 15 of each. White
// gives 32767, the last bin.
int binOf(const std::uint8_t* rgba, bool opaque) {
    std::uint8_t r = rgba[0], g = rgba[1], b = rgba[2];
    if (!opaque) {
        const unsigned a = rgba[3];
        r = std::uint8_t((r * a + 255 * (255 - a) + 127) / 255);
        g = std::uint8_t((g * a + 255 * (255 - a) + 127) / 255);
        b = std::uint8_t((b * a + 255 * (255 - a) + 127) / 255);
    }
    return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
}

// Median cut over the counted bins: the box holding most pixels with more
// than one bin is split at the median of its longest side until there are
// `colours` boxes; each box's colour is its pixels' mean.
std::vector<GifColorType> medianCut(const std::vector<std::uint64_t>& counts, int colours) {
    struct Box {
        std::vector<int> bins;
        std::uint64_t pixels = 0;
    };
    std::vector<Box> boxes(1);
    for (int i = 0; i < Bins; ++i)
        if (counts[std::size_t(i)]) {
            boxes[0].bins.push_back(i);
            boxes[0].pixels += counts[std::size_t(i)];
        }
    // Channel 0 is red, 1 green, 2 blue, each 0 to 31.
    auto channel = [](int bin, int c) { return (bin >> (10 - 5 * c)) & 31; };
    while (int(boxes.size()) < colours) {
        int pick = -1;
        for (int i = 0; i < int(boxes.size()); ++i)
            if (boxes[std::size_t(i)].bins.size() > 1 && (pick < 0 || boxes[std::size_t(i)].pixels > boxes[std::size_t(pick)].pixels))
                pick = i;
        // No box has two bins left to part, so the picture has fewer distinct bins than colours
        // asked for and the palette stays shorter.
        if (pick < 0) break;
        Box& box = boxes[std::size_t(pick)];
        int side = 0, longest = -1;
        for (int c = 0; c < 3; ++c) {
            int lo = 31, hi = 0;
            for (int bin : box.bins) lo = std::min(lo, channel(bin, c)), hi = std::max(hi, channel(bin, c));
            if (hi - lo > longest) longest = hi - lo, side = c;
        }
        std::sort(box.bins.begin(), box.bins.end(), [&](int a, int b) { return channel(a, side) < channel(b, side); });
        std::uint64_t half = 0;
        std::size_t cut = 0;
        while (cut + 1 < box.bins.size() && (half += counts[std::size_t(box.bins[cut])]) < box.pixels / 2) ++cut;
        // cut becomes the number of bins kept. Counts 1, 1, 1, 1 stop at the second bin and split
        // 2 and 2; counts 1, 10 would keep both, so the next line pulls the cut back to 1. Both
        // halves thus hold at least one bin.
        cut = std::max<std::size_t>(1, cut + 1);
        if (cut >= box.bins.size()) cut = box.bins.size() - 1;
        Box other;
        other.bins.assign(box.bins.begin() + long(cut), box.bins.end());
        box.bins.resize(cut);
        other.pixels = 0;
        for (int bin : other.bins) other.pixels += counts[std::size_t(bin)];
        // The old box must be finished before push_back, which may move the vector's storage and
        // leave the reference dangling.
        box.pixels -= other.pixels;
        boxes.push_back(std::move(other));
    }
    std::vector<GifColorType> palette;
    for (const Box& box : boxes) {
        if (box.bins.empty()) continue;
        double sum[3] = {0, 0, 0};
        // A bin counts as the middle of its range: step 10 covers 80 to 87 and stands for 84.
        // Weighting by pixel count draws the mean to the commoner shades.
        for (int bin : box.bins)
            for (int c = 0; c < 3; ++c) sum[c] += double(counts[std::size_t(bin)]) * (channel(bin, c) * 8 + 4);
        auto mean = [&](int c) { return std::uint8_t(std::clamp(std::lround(sum[c] / double(box.pixels)), 0L, 255L)); };
        palette.push_back({mean(0), mean(1), mean(2)});
    }
    return palette;
}

std::optional<fnd::Bytes> encodeGIFInBands(int width, int height, bool opaque, bool dither, const RowSink& bands) {
    if (width > 65535 || height > 65535) {
        // GIF holds at most 65535 pixels a side.
        fnd::logf("Could not create bitmap context for image sized %d x %d", width, height);
        return std::nullopt;
    }
    const int channels = opaque ? 3 : 4;
    std::vector<std::uint64_t> counts(Bins, 0);
    bool transparent = false;
    if (!bands([&](const std::uint8_t* row) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* px = row + channels * x;
                if (!opaque && px[3] < 128) transparent = true;
                else ++counts[std::size_t(binOf(px, opaque))];
            }
            return true;
        }))
        return std::nullopt;
    std::vector<GifColorType> palette = medianCut(counts, transparent ? 255 : 256);
    if (palette.empty()) palette.push_back({255, 255, 255});
    const int transparentIndex = transparent ? int(palette.size()) : -1;
    if (transparent) palette.push_back({0, 0, 0});
    int bits = 1;
    while ((1 << bits) < int(palette.size())) ++bits;
    palette.resize(std::size_t(1) << bits, GifColorType{0, 0, 0});
    // Each bin's nearest palette entry, found when first met.
    std::vector<std::int16_t> nearest(Bins, -1);
    auto indexOf = [&](int bin) {
        if (nearest[std::size_t(bin)] >= 0) return nearest[std::size_t(bin)];
        const int r = ((bin >> 10) & 31) * 8 + 4, g = ((bin >> 5) & 31) * 8 + 4, b = (bin & 31) * 8 + 4;
        int best = 0;
        long bestDistance = -1;
        for (int i = 0; i < int(palette.size()); ++i) {
            if (i == transparentIndex) continue;
            const long dr = palette[std::size_t(i)].Red - r, dg = palette[std::size_t(i)].Green - g,
                       db = palette[std::size_t(i)].Blue - b;
            const long d = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || d < bestDistance) bestDistance = d, best = i;
        }
        return nearest[std::size_t(bin)] = std::int16_t(best);
    };

    fnd::Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, [](GifFileType* f, const GifByteType* data, int length) {
        auto* bytes = static_cast<fnd::Bytes*>(f->UserData);
        bytes->insert(bytes->end(), data, data + length);
        return length;
    }, &error);
    if (!gif) return std::nullopt;
    if (transparent) EGifSetGifVersion(gif, true);  // the transparent index needs GIF89a
    ColorMapObject* map = GifMakeMapObject(int(palette.size()), palette.data());
    bool ok = map && EGifPutScreenDesc(gif, width, height, bits, 0, map) == GIF_OK;
    if (ok && transparent) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.TransparentColor = transparentIndex;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    // Dithering: each pixel's error against its palette colour goes on to
    // the pixels right and below it (7, 3, 5 and 1 sixteenths).
    std::vector<int> errors(dither ? std::size_t(width + 2) * 3 * 2 : 0, 0);
    int y = 0;
    ok = ok && bands([&](const std::uint8_t* row) {
        int* cur = dither ? &errors[std::size_t(y % 2) * std::size_t(width + 2) * 3] : nullptr;
        int* next = dither ? &errors[std::size_t((y + 1) % 2) * std::size_t(width + 2) * 3] : nullptr;
        if (dither) std::fill(next, next + (width + 2) * 3, 0);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* px = row + channels * x;
            if (!opaque && px[3] < 128) {
                line[std::size_t(x)] = GifPixelType(transparentIndex);
                continue;
            }
            if (!dither) {
                line[std::size_t(x)] = GifPixelType(indexOf(binOf(px, opaque)));
                continue;
            }
            std::uint8_t wanted[4] = {0, 0, 0, 255};
            int value[3];
            const unsigned a = opaque ? 255 : px[3];
            for (int c = 0; c < 3; ++c) {
                const int flat = int((px[c] * a + 255 * (255 - a) + 127) / 255);  // onto white
                value[c] = std::clamp(flat + cur[(x + 1) * 3 + c] / 16, 0, 255);
                wanted[c] = std::uint8_t(value[c]);
            }
            const int index = indexOf(binOf(wanted, true));
            line[std::size_t(x)] = GifPixelType(index);
            const GifColorType& got = palette[std::size_t(index)];
            const int found[3] = {got.Red, got.Green, got.Blue};
            for (int c = 0; c < 3; ++c) {
                const int e = value[c] - found[c];
                cur[(x + 2) * 3 + c] += e * 7;
                next[x * 3 + c] += e * 3;
                next[(x + 1) * 3 + c] += e * 5;
                next[(x + 2) * 3 + c] += e;
            }
        }
        ++y;
        return EGifPutLine(gif, line.data(), width) == GIF_OK;
    });
    if (map) GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    if (!ok) {
        fnd::logf("Could not encode a GIF image of %d x %d pixels", width, height);
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::optional<fnd::Bytes> ZDEncodeInBands(int width, int height, double scale, ZDBandFormat format,
                                          const ZDBandOptions& options,
                                          const std::function<void(draw::Context& context, int firstRow)>& drawBand) {
    const bool jpeg = format == ZDBandFormat::JPEG;
    // BMP holds up to 4 GB of rows of 24 bits padded to 4 bytes.
    const bool bmpTooLarge = format == ZDBandFormat::BMP &&
                             (std::uint64_t(width) * 3 + 3) / 4 * 4 * std::uint64_t(height) + 54 > 0xFFFFFFFFull;
    if (width < 1 || height < 1 || width > draw::Image::MaxPixelDimension || (jpeg && (width > 65500 || height > 65500)) ||
        bmpTooLarge) {
        fnd::logf("Could not create bitmap context for image sized %d x %d", width, height);
        return std::nullopt;
    }
    // Each band is drawn in the whole picture's device space with the rows
    // around it that may cast a shadow into it or that a filtering fill
    // reads, into one bitmap as tall as a band and its margins. A cairo
    // surface holds at most 32,767 rows: a taller picture's bands are drawn
    // in blocks of 16,384 rows, each block moved up to the device's first
    // rows by a translation. The bitmap is held while the picture is drawn:
    // at most 2^26 pixels (256 MB) unless the band alone is more.
    constexpr int SurfaceRows = 32767, BlockRows = 16384;
    constexpr std::int64_t MarginedBandPixels = std::int64_t(1) << 26;
    const int bound = static_cast<int>(std::min<std::int64_t>(BlockRows - 1, std::max<std::int64_t>(1, MarginedBandPixels / width)));
    int rows = options.bandRows > 0 ? options.bandRows
                                    : static_cast<int>(std::max<std::int64_t>(1, (std::int64_t(1) << 24) / width));
    // A band of the chosen height is at least twice as tall as its margins,
    // as far as the bound keeps them whole (far reaching margins would have
    // each band draw several bands' rows).
    if (options.bandRows <= 0) {
        const int wanted = std::clamp(options.marginRows, 0, height);
        rows = std::max(rows, std::min(2 * wanted, bound - 2 * wanted));
    }
    // A band stays well inside one image's side (a narrow picture would ask for more).
    rows = std::clamp(rows, 1, std::min(height, 8192));
    const bool opaque = options.opaque || jpeg || format == ZDBandFormat::BMP;
    const int channels = opaque ? 3 : 4;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * channels);
    fnd::Bytes out;

    const int mostRows = std::max(rows, bound);
    const int margin = std::clamp(options.marginRows, 0, std::min(height, (mostRows - rows) / 2));
    if (margin < std::min(options.marginRows, height))
        fnd::logf("A picture of %d x %d pixels is drawn in bands with %d rows around each, not the %d its shadows and "
                  "filtering fills reach: their pixels may differ at the bands' edges",
                  width, height, margin, options.marginRows);
    const int tallest = std::min(height, rows + 2 * margin);
    std::unique_ptr<draw::BitmapTarget> band;
    // Draws the band starting at row `top` and hands each of its rows on.
    auto bands = [&](const std::function<bool(const std::uint8_t*)>& writeRow) {
        for (int top = 0; top < height; top += rows) {
            if (options.cancelled && options.cancelled()) return false;
            const int n = std::min(rows, height - top);
            // From as far above the band as the margin goes, and no lower
            // than the bitmap's rows from the picture's end.
            const int from = std::max(0, std::min(top - margin, height - tallest));
            const int block = height <= SurfaceRows ? 0 : from / BlockRows * BlockRows;
            if (!band) {
                draw::BitmapOptions bitmapOptions;
                bitmapOptions.scale = scale;
                bitmapOptions.flipped = true;
                bitmapOptions.firstRow = from - block;
                auto made = draw::BitmapTarget::createWithPixels(width, tallest, bitmapOptions);
                if (!made) {
                    fnd::logf("Could not create bitmap context for image sized %d x %d", width, tallest);
                    return false;
                }
                band = std::move(*made);
            } else {
                band->startBand(from - block);
            }
            draw::Context& context = band->context();
            if (block > 0) context.translate(0, -block / scale);
            drawBand(context, from);
            const draw::BitmapView pixels = band->pixels();
            for (int y = top - from; y < top - from + n; ++y) {
                convertRow(pixels.data + static_cast<std::size_t>(y) * pixels.stride, width, opaque, row.data());
                if (!writeRow(row.data())) return false;
            }
        }
        return true;
    };

    if (format == ZDBandFormat::TIFF) return encodeTIFFInBands(width, height, opaque, options.dpi, bands);
    if (format == ZDBandFormat::BMP) return encodeBMPInBands(width, height, options.dpi, bands);
    if (format == ZDBandFormat::GIF) return encodeGIFInBands(width, height, opaque, options.dither, bands);
    if (!jpeg) {
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        if (!info) {
            png_destroy_write_struct(&png, nullptr);
            return std::nullopt;
        }
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            fnd::logf("Could not encode a PNG image of %d x %d pixels", width, height);
            return std::nullopt;
        }
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep data, png_size_t length) {
                auto* bytes = static_cast<fnd::Bytes*>(png_get_io_ptr(p));
                bytes->insert(bytes->end(), data, data + length);
            },
            nullptr);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                     options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        const auto perMetre = static_cast<png_uint_32>(std::lround(options.dpi / 0.0254));
        png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
        // One filter for every row and deflate by runs: trying each filter on
        // every row and the default deflate search took nearly all of a
        // picture's time at billions of pixels, and a diagram's flat colours
        // (rows like the one above them) still pack small: about a third of the
        // time for twice the default's bytes, on a diagram.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_set_compression_strategy(png, Z_RLE);
        png_write_info(png, info);
        // Adam7 takes every row once per pass: the bands are drawn again for
        // each pass rather than holding the whole picture.
        const int passes = options.interlaced ? png_set_interlace_handling(png) : 1;
        bool ok = true;
        for (int pass = 0; ok && pass < passes; ++pass)
            ok = bands([&](const std::uint8_t* r) {
                png_write_row(png, const_cast<png_bytep>(r));
                return true;
            });
        if (ok) png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        if (!ok) return std::nullopt;
        return out;
    }

    jpeg_compress_struct cinfo;
    JPEGError error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JPEGError*>(c->err)->jump, 1); };
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        fnd::logf("Could not encode a JPEG image of %d x %d pixels", width, height);
        return std::nullopt;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(static_cast<int>(std::lround(options.jpegQuality * 100)), 0, 100), TRUE);
    cinfo.density_unit = 1;
    cinfo.X_density = cinfo.Y_density = static_cast<UINT16>(std::clamp(std::lround(options.dpi), 1L, 65535L));
    jpeg_start_compress(&cinfo, TRUE);
    const bool ok = bands([&](const std::uint8_t* r) {
        JSAMPROW line = const_cast<JSAMPROW>(r);
        jpeg_write_scanlines(&cinfo, &line, 1);
        return true;
    });
    if (ok) jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    if (ok) out.assign(buffer, buffer + size);
    std::free(buffer);
    if (!ok) return std::nullopt;
    return out;
}
