/*
 * Reads the flattened picture at the end of a PSD file and hands it on as a premultiplied bitmap.
 * decodePSDComposite walks the file once with a Reader: header, three skipped sections, then the
 * planes, raw or unpacked row by row by unpackRow. The sections must be passed in that order,
 * since each one's length is the only way to find the next. Planes are stored one after another,
 * so they are gathered separately and interleaved at the end.
 */
#include "draw/ImageDecodersPSD.h"

#include <cerrno>
#include <vector>

namespace draw {

namespace {

// A big-endian cursor whose failure sticks: once ok is false, has() refuses everything, u()
// returns 0 and skip() stays put. Callers can therefore chain several reads and test ok once.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool ok = true;

    bool has(std::size_t n) const { return ok && at <= size && size - at >= n; }
    std::uint32_t u(int bytes) {
        if (!has(static_cast<std::size_t>(bytes))) {
            ok = false;
            return 0;
        }
        // The first byte ends up highest: 00 00 01 2C gives 300. At most four bytes fit.
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v = (v << 8) | data[at++];
        return v;
    }
    void skip(std::size_t n) {
        if (!has(n)) ok = false;
        else at += n;
    }
};

// One error serves both broken files and forms that are not supported, such as 16-bit depth.
fnd::Error damaged() { return fnd::Error::posix(EILSEQ, "PSD"); }

// Unpacks one PackBits row of `width` bytes from [p, end) into out.
bool unpackRow(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t* out, std::size_t width) {
    std::size_t n = 0;
    while (n < width && p < end) {
        // Read as signed: 0 to 127 copies header + 1 bytes, -1 to -127 repeats one byte 1 - header
        // times, and -128 does nothing. FE 41 is header -2, so 41 is written three times.
        const int header = static_cast<std::int8_t>(*p++);
        if (header >= 0) {
            const std::size_t count = static_cast<std::size_t>(header) + 1;
            if (static_cast<std::size_t>(end - p) < count || n + count > width) return false;
            for (std::size_t i = 0; i < count; ++i) out[n++] = *p++;
        } else if (header != -128) {
            const std::size_t count = static_cast<std::size_t>(1 - header);
            if (p >= end || n + count > width) return false;
            const std::uint8_t v = *p++;
            for (std::size_t i = 0; i < count; ++i) out[n++] = v;
        }
    }
    // Input that ends early fails here. Bytes left over after a full row are ignored.
    return n == width;
}

}  // namespace

bool isPSDData(const std::uint8_t* data, std::size_t size) {
    return size >= 6 && data[0] == '8' && data[1] == 'B' && data[2] == 'P' && data[3] == 'S' && data[4] == 0 &&
           data[5] == 1;
}

fnd::Result<Image::Ptr> decodePSDComposite(const std::uint8_t* data, std::size_t size) {
    if (!isPSDData(data, size)) return damaged();
    Reader r{data, size};
    r.skip(4 + 2 + 6);
    const std::uint32_t channels = r.u(2);
    const std::uint32_t height = r.u(4);
    const std::uint32_t width = r.u(4);
    const std::uint32_t depth = r.u(2);
    const std::uint32_t mode = r.u(2);
    if (!r.ok || depth != 8 || mode != 3 || channels < 3 || channels > 56 || width == 0 || height == 0 ||
        width > 30000 || height > 30000)
        return damaged();
    r.skip(r.u(4));  // colour mode data
    r.skip(r.u(4));  // image resources
    r.skip(r.u(4));  // layers and masks
    const std::uint32_t compression = r.u(2);
    if (!r.ok || (compression != 0 && compression != 1)) return damaged();
    const std::size_t w = width, h = height;
    // A fourth channel is taken as alpha; further ones are not decoded.
    const std::size_t planes = channels >= 4 ? 4 : 3;
    // The planes are only allocated once the file holds enough bytes to fill
    // them: raw planes byte for byte; a PackBits row of w bytes needs at least
    // two bytes per 128, after a table of two bytes per channel row.
    const std::size_t packedRow = 2 * ((w + 127) / 128);
    if (compression == 0 && !r.has(w * h * planes)) return damaged();
    // For 300 x 200 pixels and 5 channels the table takes 2 * 5 * 200 = 2000 bytes and four planes
    // at least 4 * 200 * 6 = 4800.
    if (compression == 1 && !r.has(2 * channels * h + planes * h * packedRow)) return damaged();
    std::vector<std::vector<std::uint8_t>> plane(planes, std::vector<std::uint8_t>(w * h));
    if (compression == 0) {
        for (std::size_t c = 0; c < planes; ++c) {
            if (!r.has(w * h)) return damaged();
            std::copy(data + r.at, data + r.at + w * h, plane[c].begin());
            r.at += w * h;
        }
    } else {
        // The table covers every channel, even those not decoded, and must be read whole because
        // the packed rows start after it.
        std::vector<std::size_t> counts(channels * h);
        for (auto& c : counts) c = r.u(2);
        if (!r.ok) return damaged();
        for (std::size_t c = 0; c < planes; ++c)
            for (std::size_t y = 0; y < h; ++y) {
                const std::size_t n = counts[c * h + y];
                if (!r.has(n)) return damaged();
                if (!unpackRow(data + r.at, data + r.at + n, plane[c].data() + y * w, w)) return damaged();
                // Moves by the table's count, not by what unpackRow used, so the next row starts
                // in the right place.
                r.at += n;
            }
    }
    // Premultiplied ARGB32, native byte order.
    std::vector<std::uint32_t> pixels(w * h);
    for (std::size_t i = 0; i < w * h; ++i) {
        const std::uint32_t a = planes == 4 ? plane[3][i] : 255;
        // Rounds to nearest: v = 200 with a = 128 gives 25727 / 255 = 100. For v = 255 the result
        // is exactly a, so colour never exceeds alpha.
        auto pre = [a](std::uint32_t v) { return (v * a + 127) / 255; };
        pixels[i] = (a << 24) | (pre(plane[0][i]) << 16) | (pre(plane[1][i]) << 8) | pre(plane[2][i]);
    }
    return Image::fromBitmap(static_cast<int>(w), static_cast<int>(h), static_cast<int>(w * 4),
                             reinterpret_cast<const std::uint8_t*>(pixels.data()), 72.0, 72.0, planes == 4);
}

}  // namespace draw
