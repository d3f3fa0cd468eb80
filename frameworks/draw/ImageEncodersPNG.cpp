// PNG encoding into memory. Interlaced and small pictures go through libpng
// (its longjmp-protected part keeps its state in a caller-owned context);
// large ones are filtered and deflated in bands on threads of their own into
// one zlib stream, with libpng's default choices (its filter heuristic, level
// and strategy), so the file is the one libpng would write give or take the
// deflate blocks' boundaries.

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include "draw/ImageEncoders.h"
#include "draw/ImageEncodersInternal.h"

namespace draw {
namespace {

// One row of premultiplied ARGB words as the file stores it (straight
// alpha, or flattened).
void convertPixels(const std::uint8_t* argb, int width, bool alpha, const Rgba8& background, std::uint8_t* out) {
    const int channels = alpha ? 4 : 3;
    for (int x = 0; x < width; ++x, out += channels) {
        std::uint32_t p;
        std::memcpy(&p, argb + 4 * std::size_t(x), 4);
        if (alpha) detail::unpremultiply(p, out);
        else detail::flatten(p, background, out);
    }
}

void convertRow(const BitmapView& b, int y, bool alpha, const Rgba8& background, std::uint8_t* out) {
    convertPixels(b.data + std::size_t(y) * b.stride, b.width, alpha, background, out);
}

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
    if (o.compressionLevel >= 0) png_set_compression_level(png, o.compressionLevel > 9 ? 9 : o.compressionLevel);
    png_set_IHDR(png, info, png_uint_32(b.width), png_uint_32(b.height), 8,
                 ctx->alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const double dpiX = detail::chosenDpi(o.dpiX, b.dpiX), dpiY = detail::chosenDpi(o.dpiY, b.dpiY);
    png_set_pHYs(png, info, png_uint_32(std::lround(dpiX / 0.0254)), png_uint_32(std::lround(dpiY / 0.0254)),
                 PNG_RESOLUTION_METER);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);

    const int channels = ctx->alpha ? 4 : 3;
    ctx->row.resize(std::size_t(b.width) * channels);
    const int passes = o.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < b.height; ++y) {
            convertRow(b, y, ctx->alpha, o.background, ctx->row.data());
            png_write_row(png, ctx->row.data());
        }
    }
    png_write_end(png, info);
    return true;
}

// ---- the banded writer

// Pictures of at least this many pixels are written in bands on threads.
constexpr long long BandedPixels = 1 << 20;
// Rows of a band: a few hundred kilobytes of pixels each.
constexpr int BandBytes = 256 * 1024;

// The row filtered by each of the five filters, and the one libpng's
// heuristic picks (the least sum of the bytes taken as signed distances;
// the earlier filter on a tie), written with its type byte into out.
void filterRow(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, int bpp, std::uint8_t* candidates,
               std::uint8_t* out) {
    auto cost = [](const std::uint8_t* v, std::size_t count) {
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < count; ++i) sum += v[i] < 128 ? v[i] : 256u - v[i];
        return sum;
    };
    std::uint8_t* f[5];
    for (int k = 0; k < 5; ++k) f[k] = candidates + k * n;
    std::memcpy(f[0], row, n);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned a = i >= std::size_t(bpp) ? row[i - bpp] : 0, b = prior[i],
                       c = i >= std::size_t(bpp) ? prior[i - bpp] : 0;
        f[1][i] = std::uint8_t(row[i] - a);
        f[2][i] = std::uint8_t(row[i] - b);
        f[3][i] = std::uint8_t(row[i] - ((a + b) >> 1));
        const int pa = std::abs(int(b) - int(c)), pb = std::abs(int(a) - int(c)), pc = std::abs(int(a) + int(b) - 2 * int(c));
        const unsigned predicted = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
        f[4][i] = std::uint8_t(row[i] - predicted);
    }
    int best = 0;
    std::uint64_t least = cost(f[0], n);
    for (int k = 1; k < 5; ++k)
        if (const std::uint64_t c = cost(f[k], n); c < least) least = c, best = k;
    out[0] = std::uint8_t(best);
    std::memcpy(out + 1, f[best], n);
}

struct Band {
    int first = 0, end = 0;
    fnd::Bytes deflated;
    uLong adler = 1;
    uLong length = 0;
    bool ok = false;
};

// Filters and deflates the rows of one band: raw deflate blocks ending on a
// byte boundary (the last band finishes the stream), primed with the last
// 32 KB of filtered rows before the band so the blocks match across bands as
// one stream would.
// The premultiplied row y of the picture.
using RowAt = std::function<const std::uint8_t*(int y)>;

// The first row a band's filtering reads: the rows its dictionary is
// primed with and the one before those.
int firstRowReadFor(int first, int width, bool alpha) {
    const std::size_t n = std::size_t(width) * (alpha ? 4 : 3);
    const int primed = std::min(first, int(32768 / (n + 1)) + 1);
    return first - primed > 0 ? first - primed - 1 : first - primed;
}

void writeBand(int width, const RowAt& rowAt, const PNGOptions& o, bool alpha, bool last, Band& band) {
    const int bpp = alpha ? 4 : 3;
    const std::size_t n = std::size_t(width) * bpp;
    std::vector<std::uint8_t> rows[2] = {std::vector<std::uint8_t>(n, 0), std::vector<std::uint8_t>(n, 0)};
    std::vector<std::uint8_t> candidates(5 * n), filtered(n + 1);
    z_stream z{};
    const int level = o.compressionLevel < 0 ? Z_DEFAULT_COMPRESSION : std::min(o.compressionLevel, 9);
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) return;
    // The rows before the band that the dictionary holds, and the one before those.
    const int primed = std::min(band.first, int(32768 / (n + 1)) + 1);
    int y = band.first - primed;
    int current = 0;
    if (y > 0) convertPixels(rowAt(y - 1), width, alpha, o.background, rows[1 - current].data());
    std::vector<std::uint8_t> dictionary;
    auto step = [&](int row) {
        convertPixels(rowAt(row), width, alpha, o.background, rows[current].data());
        filterRow(rows[current].data(), rows[1 - current].data(), n, bpp, candidates.data(), filtered.data());
        current = 1 - current;
    };
    for (; y < band.first; ++y) {
        step(y);
        dictionary.insert(dictionary.end(), filtered.begin(), filtered.end());
    }
    if (!dictionary.empty()) {
        const std::size_t keep = std::min<std::size_t>(dictionary.size(), 32768);
        if (deflateSetDictionary(&z, dictionary.data() + dictionary.size() - keep, uInt(keep)) != Z_OK) {
            deflateEnd(&z);
            return;
        }
    }
    band.deflated.reserve(std::size_t(band.end - band.first) * n / 8 + 1024);
    std::uint8_t chunk[65536];
    bool ok = true;
    for (y = band.first; y < band.end && ok; ++y) {
        step(y);
        band.adler = adler32(band.adler, filtered.data(), uInt(filtered.size()));
        band.length += filtered.size();
        const bool final = y + 1 == band.end;
        z.next_in = filtered.data();
        z.avail_in = uInt(filtered.size());
        const int flush = final ? (last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH;
        do {
            z.next_out = chunk;
            z.avail_out = sizeof chunk;
            const int r = deflate(&z, flush);
            if (r == Z_STREAM_ERROR) ok = false;
            band.deflated.insert(band.deflated.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        } while (ok && (z.avail_out == 0 || z.avail_in > 0));
    }
    deflateEnd(&z);
    band.ok = ok;
}

void put32(fnd::Bytes& out, std::uint32_t v) {
    const std::uint8_t b[4] = {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
    out.insert(out.end(), b, b + 4);
}

void putChunk(fnd::Bytes& out, const char type[4], const std::uint8_t* data, std::size_t length) {
    put32(out, std::uint32_t(length));
    const std::size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    if (length) out.insert(out.end(), data, data + length);
    put32(out, std::uint32_t(crc32(0, out.data() + at, uInt(length + 4))));
}

// The bands of rows a picture of the height is filtered and deflated in.
std::vector<Band> bandsOf(int width, int height, bool alpha) {
    const std::size_t rowBytes = std::size_t(width) * (alpha ? 4 : 3) + 1;
    const int rowsPerBand = std::max(16, int(BandBytes / rowBytes));
    std::vector<Band> bands;
    for (int y = 0; y < height; y += rowsPerBand) {
        Band band;
        band.first = y;
        band.end = std::min(height, y + rowsPerBand);
        bands.push_back(std::move(band));
    }
    return bands;
}

// The file of the written bands (their deflated data handed over).
std::optional<fnd::Bytes> assemble(int width, int height, bool alpha, double dpiX, double dpiY, const PNGOptions& o,
                                   std::vector<Band>& bands) {
    fnd::Bytes out;
    std::size_t total = 64;
    for (const Band& band : bands) {
        if (!band.ok) return std::nullopt;
        total += band.deflated.size() + 12;
    }
    out.reserve(total);
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.insert(out.end(), signature, signature + 8);
    fnd::Bytes field;
    put32(field, std::uint32_t(width));
    put32(field, std::uint32_t(height));
    const std::uint8_t rest[5] = {8, std::uint8_t(alpha ? 6 : 2), 0, 0, 0};
    field.insert(field.end(), rest, rest + 5);
    putChunk(out, "IHDR", field.data(), field.size());
    const std::uint8_t perceptual = PNG_sRGB_INTENT_PERCEPTUAL;
    putChunk(out, "sRGB", &perceptual, 1);
    field.clear();
    put32(field, std::uint32_t(std::lround(dpiX / 0.0254)));
    put32(field, std::uint32_t(std::lround(dpiY / 0.0254)));
    field.push_back(1);  // pixels per metre
    putChunk(out, "pHYs", field.data(), field.size());
    // One zlib stream over the IDAT chunks: its header, the bands' blocks,
    // the checksum of all the filtered rows.
    const int level = o.compressionLevel < 0 ? 6 : std::min(o.compressionLevel, 9);
    const std::uint8_t levelFlag = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    std::uint8_t header[2] = {0x78, std::uint8_t(levelFlag << 6)};
    header[1] = std::uint8_t(header[1] + (31 - ((header[0] << 8) | header[1]) % 31) % 31);
    uLong adler = 1;
    for (const Band& band : bands) adler = adler32_combine(adler, band.adler, z_off_t(band.length));
    fnd::Bytes stream;
    stream.reserve(total);
    stream.insert(stream.end(), header, header + 2);
    for (Band& band : bands) {
        stream.insert(stream.end(), band.deflated.begin(), band.deflated.end());
        fnd::Bytes().swap(band.deflated);
    }
    put32(stream, std::uint32_t(adler));
    constexpr std::size_t IDATBytes = 1 << 20;
    for (std::size_t at = 0; at < stream.size(); at += IDATBytes)
        putChunk(out, "IDAT", stream.data() + at, std::min(IDATBytes, stream.size() - at));
    putChunk(out, "IEND", nullptr, 0);
    return out;
}

unsigned threadsFor(const PNGOptions& options) {
    return options.threads > 0 ? unsigned(options.threads) : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

std::optional<fnd::Bytes> writeInBands(const BitmapView& b, const PNGOptions& o, bool alpha, unsigned threads) {
    std::vector<Band> bands = bandsOf(b.width, b.height, alpha);
    const RowAt rowAt = [&b](int y) { return b.data + std::size_t(y) * b.stride; };
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k; (k = next++) < bands.size();)
            writeBand(b.width, rowAt, o, alpha, k + 1 == bands.size(), bands[k]);
    };
    {
        std::vector<std::future<void>> workers;
        try {
            for (unsigned t = 1; t < std::min<std::size_t>(threads, bands.size()); ++t)
                workers.push_back(std::async(std::launch::async, work));
        } catch (const std::system_error&) {
            // No more threads to be had: the bands left are written here.
        }
        work();
        for (auto& w : workers) w.get();
    }
    return assemble(b.width, b.height, alpha, detail::chosenDpi(o.dpiX, b.dpiX), detail::chosenDpi(o.dpiY, b.dpiY), o,
                    bands);
}

}  // namespace

fnd::Result<fnd::Bytes> encodePNG(const BitmapView& bitmap, const PNGOptions& options) {
    if (auto e = detail::checkEncodable(bitmap, "PNG"); e.code) return e;
    const bool alpha = detail::wantsAlpha(bitmap, options.opaque);
    const unsigned threads = threadsFor(options);
    if (!options.interlaced && threads > 1 && (long long)bitmap.width * bitmap.height >= BandedPixels) {
        if (auto written = writeInBands(bitmap, options, alpha, threads)) return std::move(*written);
        return detail::encodeError("The PNG image could not be written (deflate failed).");
    }
    PNGWriteContext ctx;
    ctx.bitmap = &bitmap;
    ctx.options = &options;
    ctx.alpha = alpha;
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
    return std::move(ctx.out);
}

// ---- rows handed over as they are drawn

struct PNGRowWriter::Impl {
    int width = 0, height = 0;
    PNGOptions options;
    bool alpha = true;
    unsigned threads = 1;
    std::size_t pixelRow = 0;  // bytes of a premultiplied row
    std::vector<Band> bands;
    int nextRow = 0;
    std::size_t nextBand = 0;
    // The last rows handed over, as many as a band's filtering reads
    // before its first (a ring of `kept` rows).
    std::vector<std::uint8_t> recent;
    int kept = 0;
    // The rows of the band being filled, from its first row read.
    std::vector<std::uint8_t> filling;
    int fillingFrom = 0;
    bool failed = false;

    struct Job {
        std::size_t band;
        int from;
        std::vector<std::uint8_t> pixels;
    };
    std::mutex mutex;
    std::condition_variable workToDo, workDone;
    std::deque<Job> queue;
    std::size_t busy = 0;
    bool stopping = false;
    std::vector<std::thread> workers;

    void run(Job& job) {
        const std::uint8_t* base = job.pixels.data();
        const int from = job.from;
        const std::size_t stride = pixelRow;
        const RowAt rowAt = [base, from, stride](int y) { return base + std::size_t(y - from) * stride; };
        writeBand(width, rowAt, options, alpha, job.band + 1 == bands.size(), bands[job.band]);
    }

    void work() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            workToDo.wait(lock, [&] { return stopping || !queue.empty(); });
            if (queue.empty()) return;
            Job job = std::move(queue.front());
            queue.pop_front();
            ++busy;
            lock.unlock();
            run(job);
            job.pixels = {};
            lock.lock();
            --busy;
            workDone.notify_all();
        }
    }

    void submit(Job job) {
        if (threads <= 1) {
            run(job);
            return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        if (workers.size() < threads) {
            try {
                workers.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // No more threads to be had: those there are do the work.
                if (workers.empty()) {
                    lock.unlock();
                    run(job);
                    return;
                }
            }
        }
        // One band waits beside those being written: the rows are not to
        // pile up while the drawing runs ahead of the encoder.
        workDone.wait(lock, [&] { return queue.size() + busy <= workers.size(); });
        queue.push_back(std::move(job));
        workToDo.notify_one();
    }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        workToDo.notify_all();
        for (auto& w : workers) w.join();
        workers.clear();
    }

    void add(const std::uint8_t* row) {
        const int y = nextRow++;
        const Band& band = bands[nextBand];
        if (y == band.first) {
            // The band's rows start with the rows before it that it reads.
            fillingFrom = firstRowReadFor(band.first, width, alpha);
            filling.clear();
            filling.reserve(std::size_t(band.end - fillingFrom) * pixelRow);
            for (int r = fillingFrom; r < y; ++r) {
                const std::uint8_t* before = recent.data() + std::size_t(r % kept) * pixelRow;
                filling.insert(filling.end(), before, before + pixelRow);
            }
        }
        filling.insert(filling.end(), row, row + pixelRow);
        std::memcpy(recent.data() + std::size_t(y % kept) * pixelRow, row, pixelRow);
        if (y + 1 == band.end) {
            submit(Job{nextBand, fillingFrom, std::move(filling)});
            filling = {};
            ++nextBand;
        }
    }
};

PNGRowWriter::PNGRowWriter(int width, int height, const PNGOptions& options) : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.options = options;
    d.failed = width < 1 || height < 1;
    d.width = std::max(1, width);
    d.height = std::max(1, height);
    d.alpha = !options.opaque;
    d.threads = threadsFor(options);
    d.pixelRow = std::size_t(d.width) * 4;
    d.bands = bandsOf(d.width, d.height, d.alpha);
    const std::size_t n = std::size_t(d.width) * (d.alpha ? 4 : 3);
    d.kept = int(32768 / (n + 1)) + 2;
    d.recent.resize(std::size_t(d.kept) * d.pixelRow);
}

PNGRowWriter::~PNGRowWriter() { impl_->stop(); }

bool PNGRowWriter::write(const BitmapView& rows) {
    Impl& d = *impl_;
    if (d.failed || !rows.isValid() || rows.width != d.width || d.nextRow + rows.height > d.height) {
        d.failed = true;
        return false;
    }
    for (int y = 0; y < rows.height; ++y) d.add(rows.data + std::size_t(y) * rows.stride);
    return true;
}

int PNGRowWriter::rowsWritten() const { return impl_->nextRow; }

fnd::Result<fnd::Bytes> PNGRowWriter::finish() {
    Impl& d = *impl_;
    d.stop();
    if (d.failed || d.nextRow != d.height) return detail::encodeError("The PNG image could not be written (rows missing).");
    auto written = assemble(d.width, d.height, d.alpha, detail::chosenDpi(d.options.dpiX, 0),
                            detail::chosenDpi(d.options.dpiY, 0), d.options, d.bands);
    d.failed = true;
    if (!written) return detail::encodeError("The PNG image could not be written (deflate failed).");
    return std::move(*written);
}

}  // namespace draw
