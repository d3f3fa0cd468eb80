// Drawing targets on cairo surfaces: image, PDF, PostScript/EPS, SVG and
// recording surfaces. Each sets up its context's default user space (points,
// bottom-left origin and y up unless flipped) once, on the cairo context,
// before the draw::Context takes it as its base.

#include "draw/Targets.h"

#include "draw/ContextPrivate.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <map>
#include <string_view>

namespace draw {

namespace {

// Used for failures that have no errno behind them; the ones that do go through fnd::Error::posix,
// which also gets the path.
fnd::Error drawingError(std::string description) {
    return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError, std::move(description));
}

// Sets up cr so that user space is points of a page `height` points high:
// bottom-left origin and y up, or (flipped) top-left origin and y down.
void setUpPageSpace(cairo_t* cr, double height, double scale, bool flipped) {
    // A cairo image or page has its origin at the top left with y down, so the flipped case needs
    // the scale alone.
    if (flipped) {
        cairo_scale(cr, scale, scale);
    } else {
        // The translation comes before the scale and is therefore in device units, hence height *
        // scale. With height 100 and scale 2, user y 0 lands on device y 200 (the bottom edge) and
        // user y 100 on device y 0. Swapping the two calls would scale the offset a second time.
        cairo_translate(cr, 0, height * scale);
        cairo_scale(cr, scale, -scale);
    }
}

// Forces each side into 1 to 14400 points, so the surfaces get a positive, finite size: 0 becomes
// 1, 20000 becomes 14400, and NaN or infinity becomes 1.
Size sanitizedPageSize(Size s) {
    auto fix = [](double v) { return std::isfinite(v) ? std::clamp(v, 1.0, 14400.0) : 1.0; };
    return {fix(s.width), fix(s.height)};
}

// Output of a vector surface: a file or a byte buffer, with the first
// error kept.
struct Sink {
    // Null when the destination has no path; the output then stays in bytes for the target's
    // data().
    std::FILE* file = nullptr;
    std::string path;
    fnd::Bytes bytes;
    // The errno of the first failed write, or 0. Cairo reports just a generic write error, so the
    // real cause is kept here for close().
    int writeErrno = 0;
    // Collect everything in bytes and write the file at close (output that
    // is rewritten after cairo is done with it).
    bool buffered = false;

    // Covers a sink that was opened but not closed, as when create() fails. close() sets file to
    // null, so the handle is not closed twice.
    ~Sink() {
        if (file) std::fclose(file);
    }

    // The stream callback handed to cairo, with the sink as its closure. Cairo keeps that raw
    // pointer, so the sink must stay at one address and outlive the surface; it lives inside a
    // heap-allocated Impl for this reason.
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* sink = static_cast<Sink*>(closure);
        if (sink->file && !sink->buffered) {
            if (std::fwrite(data, 1, length, sink->file) != length) {
                if (!sink->writeErrno) sink->writeErrno = errno ? errno : EIO;
                // This status puts the cairo surface into an error state, which close() later
                // receives as surfaceStatus.
                return CAIRO_STATUS_WRITE_ERROR;
            }
        } else {
            sink->bytes.insert(sink->bytes.end(), data, data + length);
        }
        return CAIRO_STATUS_SUCCESS;
    }

    fnd::Status open(const OutputDestination& destination) {
        path = destination.path;
        // An empty path is no error: it selects output to memory.
        if (path.empty()) return {};
        errno = 0;
        // Mode "wb" creates or empties the file at once, so an existing file loses its contents as
        // soon as the target is created, before anything is drawn.
        file = std::fopen(path.c_str(), "wb");
        if (!file) return fnd::Error::posix(errno ? errno : EIO, path);
        return {};
    }

    // Closes the file; answers the first error of writing or closing.
    fnd::Status close(cairo_status_t surfaceStatus) {
        // Buffered output reaches the file here in one piece. If the surface failed, nothing is
        // written and the file stays empty. The bytes are cleared either way, so data() is empty
        // after a buffered document went to a file.
        if (file && buffered) {
            if (surfaceStatus == CAIRO_STATUS_SUCCESS && !bytes.empty() &&
                std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
                writeErrno = errno ? errno : EIO;
            bytes.clear();
        }
        if (file) {
            // fclose flushes what stdio still holds, so a full disk may first show up here. An
            // earlier write error keeps precedence.
            if (std::fclose(file) != 0 && !writeErrno) writeErrno = errno ? errno : EIO;
            file = nullptr;
        }
        // Tested before the surface status because a failed write also leaves cairo in an error
        // state, and the errno with the path says more than cairo's text.
        if (writeErrno) return fnd::Error::posix(writeErrno, path);
        if (surfaceStatus != CAIRO_STATUS_SUCCESS)
            return drawingError(std::string("The drawing could not be written: ") +
                                cairo_status_to_string(surfaceStatus));
        return {};
    }
};

// What the PDF, PostScript and SVG targets share: a cairo stream surface
// writing into a sink, the context of the open page, and the outcome of
// finishing, which later calls answer again.
struct StreamedDocument {
    // Declared before the surface and context. The destructor may finish the surface, which calls
    // Sink::write, and members are destroyed only after the destructor body has run, so the sink
    // is still there.
    Sink sink;
    cairo_surface_t* surface = nullptr;
    std::unique_ptr<Context> context;
    bool finished = false;
    // Set by closeSink(); meaningful once finished is true.
    fnd::Status finishStatus;

    StreamedDocument() = default;
    StreamedDocument(const StreamedDocument&) = delete;
    StreamedDocument& operator=(const StreamedDocument&) = delete;
    ~StreamedDocument() {
        // The context goes first, since it holds a cairo_t that draws on the surface.
        context.reset();
        if (surface) {
            if (!finished) cairo_surface_finish(surface);
            cairo_surface_destroy(surface);
        }
    }

    // A context for a page of the given height in the page space of the
    // targets (see setUpPageSpace), replacing any open one.
    Context& openPage(double pageHeight, bool flipped, bool supportsLinks) {
        // The surface must already have this page's size: pageHeight places the origin, and a
        // mismatch would shift everything on an unflipped page.
        cairo_t* cr = cairo_create(surface);
        setUpPageSpace(cr, pageHeight, 1.0, flipped);
        ContextInfo info;
        info.drawingToScreen = false;
        info.supportsLinks = supportsLinks;
        info.vectorDevice = true;
        // Assigning destroys the previous Context, so references from an earlier openPage() are
        // dead after this.
        context = std::make_unique<Context>(cr, info);
        // Gives up just the local reference; the context keeps the cairo_t alive.
        cairo_destroy(cr);
        return *context;
    }

    // The surface writes its last bytes into the sink.
    void finishSurface() {
        // Cairo calls Sink::write during this call, so the sink has to be open still. Finishing
        // and closing are separate steps so that the EPS header can be rewritten between them.
        cairo_surface_finish(surface);
        finished = true;
    }
    fnd::Status closeSink() {
        finishStatus = sink.close(cairo_surface_status(surface));
        return finishStatus;
    }
};

// Formats in UTC with a Z suffix, independent of the local time zone: the Unix epoch gives
// 1970-01-01T00:00:00Z. That form is 20 characters, well within the buffer.
std::string isoDate(std::chrono::system_clock::time_point t) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// cairo measures an EPS's bounding box from what is inked; the picture's
// box is its whole page, so the header's box line is replaced by the page's.
void setBoundingBoxToPage(fnd::Bytes& ps, Size page) {
    const std::string text(ps.begin(), ps.end());
    const std::size_t headerEnd = text.find("%%EndComments");
    const std::size_t line = text.find("%%BoundingBox:");
    // The box line counts only within the header comments. If either marker is absent or the box
    // comes after the header's end, the bytes stay as they were.
    if (line == std::string::npos || headerEnd == std::string::npos || line > headerEnd) return;
    const std::size_t eol = text.find('\n', line);
    if (eol == std::string::npos) return;
    char box[96];
    // Rounds up to whole points so that the box covers the full page: a width of 200.5 gives 201.
    // Subtracting 1e-9 first keeps floating-point noise such as 200.0000000001 from becoming 201.
    // The doubled percent signs print as two.
    std::snprintf(box, sizeof box, "%%%%BoundingBox: 0 0 %.0f %.0f", std::ceil(page.width - 1e-9),
                  std::ceil(page.height - 1e-9));
    // The tail starts at the newline itself, so the replaced line keeps its ending even when its
    // length changes.
    std::string out = text.substr(0, line) + box + text.substr(eol);
    ps.assign(out.begin(), out.end());
}

// cairo writes an even-odd clip's rule on the group the clip cuts, where SVG
// readers ignore it (a clip path's contents take their properties from the
// clip path's own ancestors), so they clip by the default rule: the outside
// half of an outside stroke came with its inside half. The rule is put on
// the clip path itself, for every clip that only even-odd groups use.
void putClipRulesOnClipPaths(fnd::Bytes& svg) {
    const std::string_view text(reinterpret_cast<const char*>(svg.data()), svg.size());
    static constexpr std::string_view use = "clip-path=\"url(#", rule = ")\" clip-rule=\"evenodd\"";
    std::map<std::string_view, bool> evenOdd;  // clip id: every use is even-odd
    for (std::size_t at = text.find(use); at != std::string_view::npos; at = text.find(use, at)) {
        at += use.size();
        const std::size_t end = text.find(')', at);
        if (end == std::string_view::npos) break;
        const std::string_view id = text.substr(at, end - at);
        const bool odd = text.compare(end, rule.size(), rule) == 0;
        auto [it, fresh] = evenOdd.emplace(id, odd);
        if (!fresh) it->second = it->second && odd;
    }
    if (std::none_of(evenOdd.begin(), evenOdd.end(), [](const auto& e) { return e.second; })) return;
    static constexpr std::string_view open = "<clipPath id=\"", put = " clip-rule=\"evenodd\"";
    fnd::Bytes out;
    out.reserve(svg.size() + put.size() * evenOdd.size());
    auto append = [&](std::string_view part) { out.insert(out.end(), part.begin(), part.end()); };
    std::size_t copied = 0;
    for (std::size_t at = text.find(open); at != std::string_view::npos; at = text.find(open, at)) {
        at += open.size();
        const std::size_t end = text.find('"', at);
        if (end == std::string_view::npos) break;
        auto it = evenOdd.find(text.substr(at, end - at));
        if (it == evenOdd.end() || !it->second) continue;
        append(text.substr(copied, end + 1 - copied));
        append(put);
        copied = end + 1;
    }
    append(text.substr(copied));
    svg.swap(out);
}

}  // namespace

// ---- bitmap -----------------------------------------------------------------------

struct BitmapTarget::Impl {
    cairo_surface_t* surface = nullptr;
    std::unique_ptr<Context> context;
    int width = 0, height = 0;
    double scale = 1, dpi = 72;
    bool flipped = false;
    bool drawingToScreen = false;
    // A band of a taller picture: the rows held (the surface spans the
    // picture's rows from its top, only these of them in memory, drawing
    // clipped to them).
    std::uint8_t* band = nullptr;
    int stride = 0;

    ~Impl() {
        context.reset();
        if (surface) cairo_surface_destroy(surface);
        std::free(band);
    }

    // The surface and context of the band that starts at the picture's
    // device row firstRow; false when there is no memory for it.
    bool makeBand(int firstRow) {
        context.reset();
        if (surface) cairo_surface_destroy(surface);
        surface = nullptr;
        if (!band) {
            stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
            band = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(stride), static_cast<std::size_t>(height)));
            if (!band) return false;
        } else {
            std::memset(band, 0, static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
        }
        // The picture's own device space, so that everything drawn lands on
        // the pixels it has in the whole picture (cairo's joins and curves
        // are worked out in doubles from device coordinates): the surface's
        // first row is the picture's, the rows above the band never touched.
        auto* top = reinterpret_cast<std::uint8_t*>(reinterpret_cast<std::uintptr_t>(band) -
                                                    static_cast<std::uintptr_t>(firstRow) * static_cast<std::uintptr_t>(stride));
        surface = cairo_image_surface_create_for_data(top, CAIRO_FORMAT_ARGB32, width, firstRow + height, stride);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return false;
        detail::setFirstRowOfSurface(surface, firstRow);
        cairo_t* cr = cairo_create(surface);
        cairo_rectangle(cr, 0, firstRow, width, height);
        cairo_clip(cr);
        setUpPageSpace(cr, (firstRow + height) / scale, scale, flipped);
        ContextInfo info;
        info.drawingToScreen = drawingToScreen;
        context = std::make_unique<Context>(cr, info);
        cairo_destroy(cr);
        return true;
    }
    std::uint8_t* rows() const { return band ? band : cairo_image_surface_get_data(surface); }
};

BitmapTarget::BitmapTarget(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
BitmapTarget::~BitmapTarget() = default;

fnd::Result<std::unique_ptr<BitmapTarget>> BitmapTarget::create(Size pointSize, const BitmapOptions& options) {
    const double s = options.scale;
    // Written as !(s > 0) so that NaN is refused too; s <= 0 would let it through.
    if (!(s > 0) || !std::isfinite(s)) return drawingError("The bitmap scale must be a positive number.");
    auto pixels = [s](double points) {
        // Partial pixels are dropped, but at least one remains: 10.6 points at scale 2 is 21.2, so
        // 21 pixels. Sizes that are zero, negative or not finite also end up as 1.
        const double v = std::floor(points * s);
        return std::isfinite(v) && v >= 1 ? v : 1.0;
    };
    const double w = pixels(pointSize.width), h = pixels(pointSize.height);
    // Compared while still double, because converting an out-of-range double to int is undefined.
    // The limit on the pixel count is checked in createWithPixels().
    if (w > Image::MaxPixelDimension || h > Image::MaxPixelDimension)
        return drawingError("The bitmap is too large to be made.");
    return createWithPixels(static_cast<int>(w), static_cast<int>(h), options);
}

fnd::Result<std::unique_ptr<BitmapTarget>> BitmapTarget::createWithPixels(int pixelWidth, int pixelHeight,
                                                                          const BitmapOptions& options) {
    const double s = options.scale;
    if (!(s > 0) || !std::isfinite(s)) return drawingError("The bitmap scale must be a positive number.");
    if (pixelWidth < 1 || pixelHeight < 1) return drawingError("A bitmap needs at least one pixel.");
    if (pixelWidth > Image::MaxPixelDimension || pixelHeight > Image::MaxPixelDimension ||
        static_cast<std::int64_t>(pixelWidth) * pixelHeight > Image::MaxPixelCount)
        return drawingError("The bitmap is too large to be made.");

    auto impl = std::make_unique<Impl>();
    impl->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
    if (cairo_surface_status(impl->surface) != CAIRO_STATUS_SUCCESS)
        return drawingError("There is not enough memory for the bitmap.");
    impl->width = pixelWidth;
    impl->height = pixelHeight;
    impl->scale = s;
    impl->dpi = options.dpi > 0 && std::isfinite(options.dpi) ? options.dpi : 72.0 * s;
    impl->flipped = options.flipped;
    impl->drawingToScreen = options.drawingToScreen;

    if (options.flipped && options.firstRow != 0) {
        if (!impl->makeBand(options.firstRow)) return drawingError("There is not enough memory for the bitmap.");
        if (options.background)
            impl->context->fillRect(Rect(0, options.firstRow / s, pixelWidth / s, pixelHeight / s), *options.background,
                                    CompositingOperation::Copy);
        return std::unique_ptr<BitmapTarget>(new BitmapTarget(std::move(impl)));
    }
    cairo_t* cr = cairo_create(impl->surface);
    setUpPageSpace(cr, pixelHeight / s, s, options.flipped);
    ContextInfo info;
    info.drawingToScreen = options.drawingToScreen;
    impl->context = std::make_unique<Context>(cr, info);
    cairo_destroy(cr);  // the context holds its own reference
    if (options.background) {
        impl->context->fillRect(Rect(0, 0, pixelWidth / s, pixelHeight / s), *options.background,
                                CompositingOperation::Copy);
    }
    return std::unique_ptr<BitmapTarget>(new BitmapTarget(std::move(impl)));
}

Context& BitmapTarget::context() { return *impl_->context; }

void BitmapTarget::startBand(int firstRow) {
    Impl& d = *impl_;
    if (!d.flipped) return;
    if (!d.makeBand(std::max(0, firstRow))) {
        // No memory: an empty bitmap's context, so that drawing goes nowhere.
        if (d.surface) cairo_surface_destroy(d.surface);
        d.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
        cairo_t* cr = cairo_create(d.surface);
        d.context = std::make_unique<Context>(cr, ContextInfo{});
        cairo_destroy(cr);
    }
}
int BitmapTarget::pixelWidth() const { return impl_->width; }
int BitmapTarget::pixelHeight() const { return impl_->height; }
Size BitmapTarget::size() const { return {impl_->width / impl_->scale, impl_->height / impl_->scale}; }
double BitmapTarget::scale() const { return impl_->scale; }
double BitmapTarget::dpi() const { return impl_->dpi; }
bool BitmapTarget::isFlipped() const { return impl_->flipped; }
cairo_surface_t* BitmapTarget::cairoSurface() const { return impl_->surface; }

BitmapView BitmapTarget::pixels() const {
    cairo_surface_flush(impl_->surface);
    BitmapView v;
    v.width = impl_->width;
    v.height = impl_->height;
    v.stride = cairo_image_surface_get_stride(impl_->surface);
    v.data = impl_->rows();
    v.dpiX = v.dpiY = impl_->dpi;
    v.hasAlpha = true;
    return v;
}

// x and y are pixel indices counted from the top-left corner, whichever way user space points.
// Outside the bitmap the answer is a default Rgba8.
Rgba8 BitmapTarget::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= impl_->width || y >= impl_->height) return {};
    const BitmapView v = pixels();
    const std::uint32_t p = v.premultipliedAt(x, y);
    const std::uint8_t a = p >> 24;
    // A fully transparent pixel holds no colour to recover, and the division below needs a
    // non-zero alpha.
    if (a == 0) return {};
    // Undoes the premultiplication, rounding to nearest: a stored 64 at alpha 128 gives (64 * 255
    // + 64) / 128 = 128. The min keeps a component larger than its alpha from wrapping in eight
    // bits.
    auto un = [a](std::uint32_t c) { return static_cast<std::uint8_t>(std::min(255u, (c * 255 + a / 2) / a)); };
    return {un((p >> 16) & 0xff), un((p >> 8) & 0xff), un(p & 0xff), a};
}

Rgba8 BitmapTarget::colorAtPoint(Point point) const {
    const double px = point.x * impl_->scale;
    // Same mapping as setUpPageSpace: in an unflipped bitmap 21 pixels high at scale 2, y 0.25
    // gives 20.5 and so row 20, the bottom one.
    const double py = impl_->flipped ? point.y * impl_->scale : impl_->height - point.y * impl_->scale;
    if (!std::isfinite(px) || !std::isfinite(py)) return {};
    // floor instead of a plain cast, which would turn -0.5 into pixel 0; as -1 it is rejected by
    // pixelAt().
    return pixelAt(static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py)));
}

fnd::Result<Image::Ptr> BitmapTarget::makeImage() const {
    const BitmapView v = pixels();
    return Image::fromBitmap(v.width, v.height, v.stride, v.data, impl_->dpi, impl_->dpi, true);
}

// ---- PDF ------------------------------------------------------------------------------

struct PDFTarget::Impl : StreamedDocument {
    struct OutlineEntry {
        // An id as addOutlineEntry() answers it, counted from 1, or the root. It is also an index
        // into cairoIds in finish().
        int parent = 0;
        std::string title;
        std::string destination;  // named destination, or
        // Counted from 0; -1 when the entry uses a named destination.
        int pageIndex = -1;       // a page and a point on it
        Point point;
        bool open = true;
    };

    bool flipped = false;
    // One size for each begun page, in order. It provides the page count, and finish() needs the
    // heights to convert outline points.
    std::vector<Size> pageSizes;
    std::vector<OutlineEntry> outline;
};

PDFTarget::PDFTarget(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PDFTarget::~PDFTarget() {
    // Completes the document if the owner did not, but the status is lost here; call finish() to
    // learn of write errors.
    if (impl_ && !impl_->finished) (void)finish();
}

fnd::Result<std::unique_ptr<PDFTarget>> PDFTarget::create(const OutputDestination& destination,
                                                          const PDFDocumentInfo& info, bool flipped) {
    auto impl = std::make_unique<Impl>();
    if (auto st = impl->sink.open(destination); !st) return st.error();
    // The size is a starting value that beginPage() replaces. The sink's address stays valid when
    // impl moves into the target, because only the unique_ptr moves.
    impl->surface = cairo_pdf_surface_create_for_stream(&Sink::write, &impl->sink, 612, 792);
    if (cairo_surface_status(impl->surface) != CAIRO_STATUS_SUCCESS)
        return drawingError("The PDF document could not be started.");
    impl->flipped = flipped;
    auto meta = [&](cairo_pdf_metadata_t key, const std::string& value) {
        // Empty fields are left out of the metadata altogether.
        if (!value.empty()) cairo_pdf_surface_set_metadata(impl->surface, key, value.c_str());
    };
    meta(CAIRO_PDF_METADATA_TITLE, info.title);
    meta(CAIRO_PDF_METADATA_AUTHOR, info.author);
    meta(CAIRO_PDF_METADATA_SUBJECT, info.subject);
    meta(CAIRO_PDF_METADATA_KEYWORDS, info.keywords);
    meta(CAIRO_PDF_METADATA_CREATOR, info.creator);
    if (info.creationDate) meta(CAIRO_PDF_METADATA_CREATE_DATE, isoDate(*info.creationDate));
    if (info.modificationDate) meta(CAIRO_PDF_METADATA_MOD_DATE, isoDate(*info.modificationDate));
    return std::unique_ptr<PDFTarget>(new PDFTarget(std::move(impl)));
}

Context& PDFTarget::beginPage(Size pageSize) {
    // An open page is completed first, so callers may omit endPage() between pages. The context
    // returned for it is then gone.
    if (impl_->context) endPage();
    const Size size = sanitizedPageSize(pageSize);
    // Cairo wants the size set before anything is drawn on the page.
    cairo_pdf_surface_set_size(impl_->surface, size.width, size.height);
    impl_->pageSizes.push_back(size);
    return impl_->openPage(size.height, impl_->flipped, true);
}

Context* PDFTarget::currentContext() { return impl_->context.get(); }

void PDFTarget::endPage() {
    // Without an open page nothing happens, so a repeated call adds no blank page.
    if (!impl_->context) return;
    impl_->context.reset();
    if (!impl_->finished) cairo_surface_show_page(impl_->surface);
}

int PDFTarget::pageCount() const { return static_cast<int>(impl_->pageSizes.size()); }

int PDFTarget::addOutlineEntry(int parent, const std::string& title, const std::string& destinationName, bool open) {
    Impl::OutlineEntry e;
    // A parent must be an entry added earlier; anything else is placed at the root. With two
    // entries present, 2 is kept while 3 and -1 are not. So a parent precedes its children in the
    // list, which finish() relies on.
    e.parent = parent >= 0 && parent <= static_cast<int>(impl_->outline.size()) ? parent : OutlineRoot;
    e.title = title;
    e.destination = destinationName;
    e.open = open;
    impl_->outline.push_back(std::move(e));
    return static_cast<int>(impl_->outline.size());
}

int PDFTarget::addOutlineEntry(int parent, const std::string& title, int pageIndex, Point point, bool open) {
    Impl::OutlineEntry e;
    e.parent = parent >= 0 && parent <= static_cast<int>(impl_->outline.size()) ? parent : OutlineRoot;
    e.title = title;
    // Stored unchecked, because the page may be drawn later; finish() tests it against the final
    // page count.
    e.pageIndex = pageIndex;
    e.point = point;
    e.open = open;
    impl_->outline.push_back(std::move(e));
    return static_cast<int>(impl_->outline.size());
}

fnd::Status PDFTarget::finish() {
    // A repeated call answers the first outcome without touching the finished surface.
    if (impl_->finished) return impl_->finishStatus;
    endPage();
    // Outline entries are added last so that they may name pages drawn
    // after them. cairo numbers entries from 1 in the order they are added,
    // the same ids this target answered.
    std::vector<int> cairoIds(impl_->outline.size() + 1, CAIRO_PDF_OUTLINE_ROOT);
    // Slot 0 of cairoIds stands for the root and slot i + 1 for entry i. Since parents come
    // earlier in the list, their slot is already filled when a child needs it.
    for (std::size_t i = 0; i < impl_->outline.size(); ++i) {
        const Impl::OutlineEntry& e = impl_->outline[i];
        std::string link;
        // A named destination takes precedence over a page index.
        if (!e.destination.empty()) {
            link = "dest=" + detail::quotedAttribute(pdfDestinationKey(e.destination));
        } else if (e.pageIndex >= 0 && e.pageIndex < pageCount()) {
            // cairo positions are from the page's top-left corner, y down.
            const Size page = impl_->pageSizes[static_cast<std::size_t>(e.pageIndex)];
            // On an unflipped page 800 points high, y 700 becomes 100 from the top. The page
            // number in the link counts from 1, so index 0 is written as page=1.
            const double y = impl_->flipped ? e.point.y : page.height - e.point.y;
            link = "page=" + std::to_string(e.pageIndex + 1) + " pos=[" + detail::attributeNumber(e.point.x) + " " + detail::attributeNumber(y) + "]";
        }
        // An entry leading nowhere (a page that was never drawn) still shows
        // its title; it points at the first page.
        if (link.empty()) link = "page=1";
        const int flags = e.open ? CAIRO_PDF_OUTLINE_FLAG_OPEN : 0;
        cairoIds[i + 1] = cairo_pdf_surface_add_outline(impl_->surface, cairoIds[static_cast<std::size_t>(e.parent)],
                                                        e.title.c_str(), link.c_str(),
                                                        static_cast<cairo_pdf_outline_flags_t>(flags));
    }
    impl_->finishSurface();
    return impl_->closeSink();
}

// Complete only after finish(). Empty when the document goes to a file, since those bytes are
// written straight through.
const fnd::Bytes& PDFTarget::data() const { return impl_->sink.bytes; }

// ---- PostScript and EPS ------------------------------------------------------------------

struct PostScriptTarget::Impl : StreamedDocument {
    bool eps = false;
    bool flipped = false;
    // Counts begun pages; for an EPS it goes no higher than 1 while its page is open.
    int pages = 0;
    // The clamped page size, kept for the bounding box that finish() writes.
    Size epsSize;
};

PostScriptTarget::PostScriptTarget(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PostScriptTarget::~PostScriptTarget() {
    if (impl_ && !impl_->finished) (void)finish();
}

fnd::Result<std::unique_ptr<PostScriptTarget>> PostScriptTarget::create(const OutputDestination& destination,
                                                                        bool eps, bool flipped) {
    auto impl = std::make_unique<Impl>();
    if (auto st = impl->sink.open(destination); !st) return st.error();
    impl->surface = cairo_ps_surface_create_for_stream(&Sink::write, &impl->sink, 612, 792);
    if (cairo_surface_status(impl->surface) != CAIRO_STATUS_SUCCESS)
        return drawingError("The PostScript document could not be started.");
    cairo_ps_surface_restrict_to_level(impl->surface, CAIRO_PS_LEVEL_3);
    // Has to be chosen before the first page is drawn.
    cairo_ps_surface_set_eps(impl->surface, eps);
    impl->eps = eps;
    impl->flipped = flipped;
    // An EPS is held in memory even for a file destination, because its header can be corrected
    // only after cairo has finished. Plain PostScript is written as it comes.
    impl->sink.buffered = eps;
    return std::unique_ptr<PostScriptTarget>(new PostScriptTarget(std::move(impl)));
}

bool PostScriptTarget::isEPS() const { return impl_->eps; }

Context& PostScriptTarget::beginPage(Size pageSize) {
    // An EPS has a single page: beginning again returns the open context with its drawing, and the
    // new size is ignored.
    if (impl_->eps && impl_->context) return *impl_->context;
    if (impl_->context) endPage();
    const Size size = sanitizedPageSize(pageSize);
    cairo_ps_surface_set_size(impl_->surface, size.width, size.height);
    impl_->openPage(size.height, impl_->flipped, false);
    if (impl_->eps) impl_->epsSize = size;
    ++impl_->pages;
    return *impl_->context;
}

Context* PostScriptTarget::currentContext() { return impl_->context.get(); }

void PostScriptTarget::endPage() {
    if (!impl_->context || impl_->eps) return;  // an EPS page stays open until finish()
    impl_->context.reset();
    if (!impl_->finished) cairo_surface_show_page(impl_->surface);
}

int PostScriptTarget::pageCount() const { return impl_->pages; }

fnd::Status PostScriptTarget::finish() {
    if (impl_->finished) return impl_->finishStatus;
    // Does not go through endPage(), which leaves an EPS page open on purpose.
    if (impl_->context) {
        impl_->context.reset();
        cairo_surface_show_page(impl_->surface);
    }
    impl_->finishSurface();
    // Must stand between these two calls: before finishSurface() the bytes are not complete, and
    // closeSink() sends them to the file and clears them. Without a page there is no size to
    // write.
    if (impl_->eps && impl_->pages > 0) setBoundingBoxToPage(impl_->sink.bytes, impl_->epsSize);
    return impl_->closeSink();
}

const fnd::Bytes& PostScriptTarget::data() const { return impl_->sink.bytes; }

// ---- SVG ----------------------------------------------------------------------------------

struct SVGTarget::Impl : StreamedDocument {
    Size size;
};

SVGTarget::SVGTarget(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SVGTarget::~SVGTarget() {
    if (impl_ && !impl_->finished) (void)finish();
}

fnd::Result<std::unique_ptr<SVGTarget>> SVGTarget::create(const OutputDestination& destination, Size size,
                                                          bool flipped) {
    auto impl = std::make_unique<Impl>();
    if (auto st = impl->sink.open(destination); !st) return st.error();
    impl->size = sanitizedPageSize(size);
    impl->surface =
        cairo_svg_surface_create_for_stream(&Sink::write, &impl->sink, impl->size.width, impl->size.height);
    if (cairo_surface_status(impl->surface) != CAIRO_STATUS_SUCCESS)
        return drawingError("The SVG document could not be started.");
    cairo_svg_surface_set_document_unit(impl->surface, CAIRO_SVG_UNIT_PT);
    impl->sink.buffered = true;  // its clips' rules are mended when cairo is done
    impl->openPage(impl->size.height, flipped, false);
    return std::unique_ptr<SVGTarget>(new SVGTarget(std::move(impl)));
}

// Valid until finish(), which destroys the context.
Context& SVGTarget::context() { return *impl_->context; }
Size SVGTarget::size() const { return impl_->size; }

fnd::Status SVGTarget::finish() {
    if (impl_->finished) return impl_->finishStatus;
    impl_->context.reset();
    impl_->finishSurface();
    putClipRulesOnClipPaths(impl_->sink.bytes);
    return impl_->closeSink();
}

const fnd::Bytes& SVGTarget::data() const { return impl_->sink.bytes; }

// ---- recording ------------------------------------------------------------------------------
// The recording's device space is its default user space with y reversed
// when unflipped (device y = -y), so recorded coordinates need no page
// height.

struct RecordingTarget::Impl {
    cairo_surface_t* surface = nullptr;
    std::unique_ptr<Context> context;
    bool flipped = false;

    ~Impl() {
        context.reset();
        if (surface) cairo_surface_destroy(surface);
    }
};

RecordingTarget::RecordingTarget(std::optional<Rect> extents, bool flipped) : impl_(std::make_unique<Impl>()) {
    impl_->flipped = flipped;
    if (extents) {
        const Rect r = extents->standardized();
        // Cairo expects the extents in device space. Unflipped, y is negated, so the rectangle's
        // top edge becomes the smallest y: user y 10 to 30 turns into -30 with height 20.
        cairo_rectangle_t e{r.x(), flipped ? r.y() : -r.maxY(), std::max(0.0, r.width()), std::max(0.0, r.height())};
        impl_->surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &e);
    } else {
        // Null extents make the recording unbounded.
        impl_->surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    }
    cairo_t* cr = cairo_create(impl_->surface);
    if (!flipped) cairo_scale(cr, 1, -1);
    ContextInfo info;
    info.drawingToScreen = false;
    info.vectorDevice = true;
    impl_->context = std::make_unique<Context>(cr, info);
    cairo_destroy(cr);
}

RecordingTarget::~RecordingTarget() = default;

Context& RecordingTarget::context() { return *impl_->context; }
bool RecordingTarget::isFlipped() const { return impl_->flipped; }
cairo_surface_t* RecordingTarget::cairoSurface() const { return impl_->surface; }

Rect RecordingTarget::inkBounds() const {
    double x0 = 0, y0 = 0, w = 0, h = 0;
    cairo_recording_surface_ink_extents(impl_->surface, &x0, &y0, &w, &h);
    // Nothing was inked; the answer is a default Rect.
    if (!(w > 0) || !(h > 0)) return {};
    // The reverse of the conversion in the constructor: device y -30 with height 20 gives user y
    // 10.
    return impl_->flipped ? Rect(x0, y0, w, h) : Rect(x0, -(y0 + h), w, h);
}

void RecordingTarget::replay(Context& context, const AffineTransform& transform) const {
    cairo_surface_t* surface = impl_->surface;
    const bool flipped = impl_->flipped;
    context.drawWithCairo([&](cairo_t* c) {
        cairo_matrix_t t;
        cairo_matrix_init(&t, transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty);
        // Cairo applies the latest transformation to coordinates first, so recorded points are
        // turned back to user space by the scale below and only then go through the caller's
        // transform.
        cairo_transform(c, &t);
        if (!flipped) cairo_scale(c, 1, -1);  // recording device space -> its user space
        // The source is fixed to the matrix in force at this call, so it must follow both
        // transformations.
        cairo_set_source_surface(c, surface, 0, 0);
        cairo_paint(c);
    });
}

}  // namespace draw
