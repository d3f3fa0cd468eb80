// draw::Image: construction from data, files and pixels; size and pixel
// queries; drawing into cairo; rasterizing.

#include "draw/Image.h"

#include <cairo.h>
#include <poppler.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>

#include "draw/ImageDecoders.h"

namespace draw {

// Geometry accessors kept in one place.
namespace {
inline double rectX(const Rect& r) { return r.origin.x; }
inline double rectY(const Rect& r) { return r.origin.y; }
inline double rectW(const Rect& r) { return r.size.width; }
inline double rectH(const Rect& r) { return r.size.height; }
}  // namespace

// An Impl holds either a bitmap (surface set, page null) or a PDF page (page set, surface null),
// and isVector() tells which. Bitmaps are filled by bitmapImpl() or rasterize(), pages by
// pdfImage().
struct Image::Impl {
    ImageFormat format = ImageFormat::Unknown;
    ImageColorModel colorModel = ImageColorModel::None;
    int pageCount = 1;
    int pageIndex = 0;
    // The encoded bytes the image was read from, or null if they were not kept or the image came
    // from pixels.
    std::shared_ptr<const fnd::Bytes> original;

    // Bitmap.
    cairo_surface_t* surface = nullptr;
    // Pixels for a bitmap. For a PDF page these are its points rounded up, while the exact size
    // stays in pageWidth and pageHeight.
    int width = 0, height = 0;
    // Both must stay above zero, because size() and draw() divide by them. At 72 one pixel is one
    // point.
    double dpiX = 72, dpiY = 72;
    bool hasResolution = false;
    bool hasAlpha = true;

    // PDF page. poppler is not safe for concurrent use of one document.
    PopplerDocument* document = nullptr;
    PopplerPage* page = nullptr;
    double pageWidth = 0, pageHeight = 0;
    // Null for bitmaps. pdfImage() sets it before the Impl goes into an Image, since renderPage()
    // dereferences it without a check.
    std::shared_ptr<std::mutex> documentMutex;
    // Mutable because cairoSurface() is const yet builds the recording on its first call for a
    // page.
    mutable std::once_flag recordingOnce;
    mutable cairo_surface_t* recording = nullptr;

    // Drops one reference per handle and skips null ones, so an Impl abandoned halfway through
    // pdfImage() is released correctly too. The surface may live on if another Image shares it.
    ~Impl() {
        if (surface) cairo_surface_destroy(surface);
        if (recording) cairo_surface_destroy(recording);
        if (page) g_object_unref(page);
        if (document) g_object_unref(document);
    }

    bool isVector() const { return page != nullptr; }

    // Renders the page at the current user space of cr (points, y down).
    void renderPage(cairo_t* cr) const {
        std::lock_guard<std::mutex> lock(*documentMutex);
        poppler_page_render(page, cr);
    }
};

// Lets the free functions in this file turn a finished Impl into an Image. Ownership of the Impl
// passes to the Image.
struct ImageFactory {
    static Image::Ptr make(std::unique_ptr<Image::Impl> impl) { return Image::Ptr(new Image(std::move(impl))); }
};

Image::Image(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, after Impl, because destroying impl_ needs the complete type.
Image::~Image() = default;

// Format and decoding failures share this domain and code, so only the description tells them
// apart.
fnd::Error imageReadError(std::string description) {
    return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError, std::move(description));
}

// ---- formats ---------------------------------------------------------------

std::string_view imageColorModelName(ImageColorModel model) {
    switch (model) {
    case ImageColorModel::Gray: return "Gray";
    case ImageColorModel::RGB: return "RGB";
    case ImageColorModel::CMYK: return "CMYK";
    case ImageColorModel::Lab: return "Lab";
    case ImageColorModel::None: break;
    }
    // None and values outside the enumeration give an empty view.
    return {};
}

std::string_view imageFormatExtension(ImageFormat format) {
    switch (format) {
    case ImageFormat::PNG: return "png";
    case ImageFormat::JPEG: return "jpeg";
    case ImageFormat::TIFF: return "tiff";
    case ImageFormat::GIF: return "gif";
    case ImageFormat::BMP: return "bmp";
    case ImageFormat::PDF: return "pdf";
    case ImageFormat::Unknown: break;
    }
    return {};
}

// Accepts extensions, MIME types and type identifiers, in upper or lower case and with one leading
// dot allowed: ".JPG" becomes "jpg" and gives JPEG.
ImageFormat imageFormatFromName(std::string_view name) {
    std::string n;
    // The cast matters because std::tolower is undefined for negative char values, which non-ASCII
    // bytes can be.
    for (char c : name) n += char(std::tolower(static_cast<unsigned char>(c)));
    if (!n.empty() && n[0] == '.') n.erase(0, 1);
    struct Entry { const char* name; ImageFormat format; };
    static const Entry table[] = {
        {"png", ImageFormat::PNG}, {"image/png", ImageFormat::PNG}, {"public.png", ImageFormat::PNG},
        {"jpg", ImageFormat::JPEG}, {"jpeg", ImageFormat::JPEG}, {"jpe", ImageFormat::JPEG},
        {"image/jpeg", ImageFormat::JPEG}, {"public.jpeg", ImageFormat::JPEG},
        {"tif", ImageFormat::TIFF}, {"tiff", ImageFormat::TIFF}, {"image/tiff", ImageFormat::TIFF},
        {"public.tiff", ImageFormat::TIFF},
        {"gif", ImageFormat::GIF}, {"image/gif", ImageFormat::GIF}, {"com.compuserve.gif", ImageFormat::GIF},
        {"bmp", ImageFormat::BMP}, {"dib", ImageFormat::BMP}, {"image/bmp", ImageFormat::BMP},
        {"com.microsoft.bmp", ImageFormat::BMP},
        {"pdf", ImageFormat::PDF}, {"application/pdf", ImageFormat::PDF}, {"com.adobe.pdf", ImageFormat::PDF},
    };
    for (const auto& e : table)
        if (n == e.name) return e.format;
    return ImageFormat::Unknown;
}

// Judges by the leading bytes alone. Each test checks n before it reads, so short data falls
// through to Unknown. The PDF search comes last, so a signature at the very start wins over a
// "%PDF-" found further in.
ImageFormat imageFormatOfData(const std::uint8_t* d, std::size_t n) {
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFormat::PNG;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return ImageFormat::JPEG;
    // The number after the byte order mark is 42 for classic TIFF and 43 for BigTIFF, stored low
    // byte first after "II" and high byte first after "MM".
    if (n >= 4 && ((d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0) ||
                   (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43))))
        return ImageFormat::TIFF;
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return ImageFormat::GIF;
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') return ImageFormat::BMP;
    // PDF readers accept the header anywhere in the first kilobyte.
    const std::size_t limit = std::min<std::size_t>(n, 1024);
    // Writing the bound as i + 5 <= limit keeps the five-byte compare inside the data and avoids
    // unsigned underflow: with n = 3 the loop never runs, and with n = 5000 the last i is 1019.
    for (std::size_t i = 0; i + 5 <= limit; ++i)
        if (std::memcmp(d + i, "%PDF-", 5) == 0) return ImageFormat::PDF;
    return ImageFormat::Unknown;
}

// ---- decoder helpers -------------------------------------------------------

namespace detail {

void SurfaceDeleter::operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }

// The product is formed only after both sides have passed their own limit, and in long long, so
// large int dimensions do not overflow it.
bool dimensionsOK(long long width, long long height) {
    return width > 0 && height > 0 && width <= Image::MaxPixelDimension && height <= Image::MaxPixelDimension &&
           width * height <= Image::MaxPixelCount;
}

// Returns a default Error when the dimensions are fine. Otherwise it separates an empty image from
// one that is too large, so that the message fits the cause.
fnd::Error checkDimensions(long long width, long long height, const char* formatName) {
    if (dimensionsOK(width, height)) return fnd::Error();
    if (width <= 0 || height <= 0) return imageReadError(std::string("The ") + formatName + " image has no pixels.");
    return imageReadError(std::string("The ") + formatName + " image is too large to open (" + std::to_string(width) +
                          " by " + std::to_string(height) + " pixels).");
}

// The new surface starts out fully transparent. Code that writes its pixels directly must call
// cairo_surface_mark_dirty() afterwards, as fromBitmap() does.
fnd::Result<SurfacePtr> newBitmapSurface(int width, int height, const char* formatName) {
    if (!dimensionsOK(width, height)) return checkDimensions(width, height, formatName);
    SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // cairo reports a failed allocation through the status of the surface it returns, not through
    // a null pointer.
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS)
        return imageReadError(std::string("There is not enough memory to open the ") + formatName + " image.");
    cairo_surface_flush(s.get());
    return s;
}

// Returns 0 for a resolution that is unusable: zero, negative, infinite or NaN, the last caught by
// the negated comparison. Values within 0.02 of a whole number snap to it, which removes the
// rounding error of metric units.
double tidyDpi(double dpi) {
    if (!(dpi > 0) || !std::isfinite(dpi)) return 0;
    const double whole = std::round(dpi);
    return std::fabs(dpi - whole) < 0.02 ? whole : dpi;
}

// For example 2835 pixels per metre is 72.009 dpi, which becomes 72, and 11811 is 299.9994, which
// becomes 300.
double dpiFromPixelsPerMetre(double ppm) { return ppm > 0 ? tidyDpi(ppm * 0.0254) : 0; }

}  // namespace detail

Rgba8 BitmapView::colorAt(int x, int y) const {
    const std::uint32_t p = premultipliedAt(x, y);
    const unsigned a = p >> 24;
    // Clear pixels have no colour to recover, and the division below needs a nonzero alpha.
    if (a == 0) return {};
    // Undoes the premultiplication, rounding to nearest: c = 64 with a = 128 gives (16320 + 64) /
    // 128 = 128. The clamp covers pixels whose colour exceeds their alpha, such as c = 200 with a
    // = 100, which would give 510.
    auto un = [a](unsigned c) { return std::uint8_t(std::min(255u, (c * 255 + a / 2) / a)); };
    return {un((p >> 16) & 0xFF), un((p >> 8) & 0xFF), un(p & 0xFF), std::uint8_t(a)};
}

// ---- construction ----------------------------------------------------------

namespace {

// Takes the surface over from the decoded bitmap. The original data is left null for the caller to
// fill in.
std::unique_ptr<Image::Impl> bitmapImpl(detail::DecodedBitmap&& bitmap, ImageFormat format) {
    auto impl = std::make_unique<Image::Impl>();
    impl->format = format;
    impl->surface = bitmap.surface.release();
    impl->width = cairo_image_surface_get_width(impl->surface);
    impl->height = cairo_image_surface_get_height(impl->surface);
    // A resolution counts only if both axes have one. With 300 by 0, both fall back to 72 so the
    // pixels stay square.
    impl->hasResolution = bitmap.dpiX > 0 && bitmap.dpiY > 0;
    impl->dpiX = impl->hasResolution ? bitmap.dpiX : 72.0;
    impl->dpiY = impl->hasResolution ? bitmap.dpiY : 72.0;
    impl->hasAlpha = bitmap.hasAlpha;
    impl->colorModel = bitmap.colorModel;
    impl->pageCount = bitmap.pageCount;
    impl->pageIndex = bitmap.pageIndex;
    return impl;
}

// Runs when the last reference to the GBytes goes, and gives up that holder's share of the data.
void releaseSharedBytes(gpointer p) { delete static_cast<std::shared_ptr<const fnd::Bytes>*>(p); }

fnd::Result<Image::Ptr> pdfImage(std::shared_ptr<const fnd::Bytes> bytes, int pageIndex) {
    // The GBytes points into the shared buffer without copying it. This heap-allocated shared_ptr
    // keeps the buffer alive until releaseSharedBytes() deletes it.
    auto* keep = new std::shared_ptr<const fnd::Bytes>(bytes);
    GBytes* gbytes = g_bytes_new_with_free_func(bytes->data(), bytes->size(), releaseSharedBytes, keep);
    GError* gerror = nullptr;
    PopplerDocument* doc = poppler_document_new_from_bytes(gbytes, nullptr, &gerror);
    // The document holds its own reference to the GBytes, so ours can go whether or not loading
    // succeeded.
    g_bytes_unref(gbytes);
    if (!doc) {
        const bool locked = gerror && gerror->domain == POPPLER_ERROR && gerror->code == POPPLER_ERROR_ENCRYPTED;
        // The message is copied because g_error_free() below releases the string it points to.
        std::string detail = gerror && gerror->message ? gerror->message : "";
        if (gerror) g_error_free(gerror);
        if (locked) return imageReadError("The PDF document is protected by a password.");
        return imageReadError("The PDF data is damaged" + (detail.empty() ? std::string() : " (" + detail + ")") + ".");
    }
    auto impl = std::make_unique<Image::Impl>();
    // Handing the document to impl at once means the early returns below release it through
    // ~Impl().
    impl->document = doc;
    impl->format = ImageFormat::PDF;
    impl->original = std::move(bytes);
    impl->pageCount = poppler_document_get_n_pages(doc);
    if (impl->pageCount <= 0) return imageReadError("The PDF document has no pages.");
    // Page indexes count from 0 but the message counts from 1: index 3 in a three-page document
    // reports "no page 4".
    if (pageIndex < 0 || pageIndex >= impl->pageCount)
        return imageReadError("The PDF document has no page " + std::to_string(pageIndex + 1) + ".");
    impl->pageIndex = pageIndex;
    impl->page = poppler_document_get_page(doc, pageIndex);
    if (!impl->page) return imageReadError("The PDF page could not be read.");
    poppler_page_get_size(impl->page, &impl->pageWidth, &impl->pageHeight);
    // Written as negated comparisons so that NaN is rejected as well as zero and negative sizes.
    if (!(impl->pageWidth > 0) || !(impl->pageHeight > 0) || !std::isfinite(impl->pageWidth) ||
        !std::isfinite(impl->pageHeight))
        return imageReadError("The PDF page has no size.");
    impl->documentMutex = std::make_shared<std::mutex>();
    // A page of 595.28 by 841.89 points reports 596 by 842 pixels, so no part of it falls outside.
    impl->width = int(std::ceil(impl->pageWidth));
    impl->height = int(std::ceil(impl->pageHeight));
    impl->hasAlpha = true;
    return ImageFactory::make(std::move(impl));
}

// Turns a format name or file name into an upper-case name for error messages: "photo.tif" matches
// nothing as a whole, then "tif" gives "TIFF". Returns an empty string if nothing matches.
std::string formatNameOfHint(const std::string& hint) {
    ImageFormat f = imageFormatFromName(hint);
    if (f == ImageFormat::Unknown) {
        // A file name: take its extension.
        auto dot = hint.rfind('.');
        if (dot != std::string::npos) f = imageFormatFromName(hint.substr(dot + 1));
    }
    if (f == ImageFormat::Unknown) return {};
    std::string n(imageFormatExtension(f));
    for (char& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
    return n;
}

}  // namespace

// The format comes from the data itself. The type hint only words the error when no known
// signature is found.
fnd::Result<Image::Ptr> Image::fromData(const std::uint8_t* data, std::size_t size, const ImageReadOptions& options) {
    if (!data || size == 0) return imageReadError("The image data is empty.");
    const ImageFormat format = imageFormatOfData(data, size);
    std::shared_ptr<const fnd::Bytes> original;
    // A PDF needs its own copy even if the caller did not ask for one, because the document goes
    // on reading from the buffer after this call.
    if (options.keepOriginalData || format == ImageFormat::PDF)
        original = std::make_shared<const fnd::Bytes>(data, data + size);

    if (format == ImageFormat::PDF) {
        auto r = pdfImage(original, options.pageIndex);
        return r;
    }

    // A placeholder: the cases below either replace it or return.
    fnd::Result<detail::DecodedBitmap> decoded = imageReadError("");
    try {
        switch (format) {
        case ImageFormat::PNG:
            // Formats read as a single page accept only index 0. TIFF and GIF pass the index on to
            // their decoders.
            decoded = options.pageIndex == 0 ? detail::decodePNG(data, size) : imageReadError("The PNG image has only one page.");
            break;
        case ImageFormat::JPEG:
            decoded = options.pageIndex == 0 ? detail::decodeJPEG(data, size) : imageReadError("The JPEG image has only one page.");
            break;
        case ImageFormat::TIFF: decoded = detail::decodeTIFF(data, size, options.pageIndex); break;
        case ImageFormat::GIF: decoded = detail::decodeGIF(data, size, options.pageIndex); break;
        case ImageFormat::BMP:
            decoded = options.pageIndex == 0 ? detail::decodeBMP(data, size) : imageReadError("The BMP image has only one page.");
            break;
        case ImageFormat::PDF:
        // PDF data has already returned above, so in practice only Unknown arrives here.
        case ImageFormat::Unknown: {
            const std::string named = formatNameOfHint(options.typeHint);
            if (!named.empty()) return imageReadError("The data is not a valid " + named + " image.");
            return imageReadError("The data is not in an image format that can be read.");
        }
        }
    } catch (const std::bad_alloc&) {
        // Turns an allocation failure inside a decoder into an ordinary error result. Other
        // exceptions pass through to the caller.
        return imageReadError("There is not enough memory to open the image.");
    }
    if (!decoded) return decoded.error();
    auto impl = bitmapImpl(std::move(*decoded), format);
    impl->original = std::move(original);
    return ImageFactory::make(std::move(impl));
}

fnd::Result<Image::Ptr> Image::fromData(const fnd::Bytes& data, const ImageReadOptions& options) {
    return fromData(data.data(), data.size(), options);
}

fnd::Result<Image::Ptr> Image::fromFile(const std::string& path, const ImageReadOptions& options) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fnd::Error::posix(errno ? errno : ENOENT, path);
    fnd::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fnd::Error::posix(errno ? errno : EIO, path);
    ImageReadOptions o = options;
    // Without a hint the path serves as one, so unrecognisable data in "scan.tif" is reported as
    // an invalid TIFF image.
    if (o.typeHint.empty()) o.typeHint = path;
    return fromData(bytes, o);
}

// Copies the pixels, so the caller's buffer may go away afterwards. They must already be in
// cairo's ARGB32 layout: premultiplied 32-bit words in native byte order.
fnd::Result<Image::Ptr> Image::fromBitmap(int width, int height, int stride, const std::uint8_t* argb, double dpiX,
                                          double dpiY, bool hasAlpha) {
    if (!argb || stride < width * 4) return imageReadError("The bitmap has no pixels.");
    auto surface = detail::newBitmapSurface(width, height, "bitmap");
    if (!surface) return surface.error();
    cairo_surface_t* s = surface->get();
    unsigned char* dst = cairo_image_surface_get_data(s);
    const int dstStride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(dst + std::size_t(y) * dstStride);
        // Copies row by row because the two strides can differ, and takes only the pixels, not the
        // padding.
        std::memcpy(out, argb + std::size_t(y) * stride, std::size_t(width) * 4);
        // The alpha byte is meaningless in an opaque bitmap but cairo would still use it, so it is
        // forced to full: 0x00336699 becomes 0xFF336699.
        if (!hasAlpha)
            for (int x = 0; x < width; ++x) out[x] |= 0xFF000000u;
    }
    // cairo has to be told about pixels written behind its back, or it may use stale cached
    // content.
    cairo_surface_mark_dirty(s);
    detail::DecodedBitmap bitmap;
    bitmap.surface = std::move(*surface);
    bitmap.hasAlpha = hasAlpha;
    auto impl = bitmapImpl(std::move(bitmap), ImageFormat::Unknown);
    // Set after bitmapImpl(), which found no resolution in the bitmap passed to it. Here each axis
    // falls back to 72 on its own.
    impl->dpiX = dpiX > 0 ? dpiX : 72.0;
    impl->dpiY = dpiY > 0 ? dpiY : 72.0;
    impl->hasResolution = true;
    return ImageFactory::make(std::move(impl));
}

fnd::Result<Image::Ptr> Image::fromBitmap(const BitmapView& p) {
    return fromBitmap(p.width, p.height, p.stride, p.data, p.dpiX, p.dpiY, p.hasAlpha);
}

// An ARGB32 surface is shared by reference, so later drawing into it shows in the image. An RGB24
// surface is copied, and other formats are refused.
fnd::Result<Image::Ptr> Image::fromCairoSurface(cairo_surface_t* surface, double dpiX, double dpiY) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return imageReadError("The surface is not an image surface.");
    // Makes cairo finish pending drawing before the pixel memory is read.
    cairo_surface_flush(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format == CAIRO_FORMAT_ARGB32) {
        detail::DecodedBitmap bitmap;
        bitmap.surface.reset(cairo_surface_reference(surface));
        bitmap.hasAlpha = true;
        auto impl = bitmapImpl(std::move(bitmap), ImageFormat::Unknown);
        impl->dpiX = dpiX > 0 ? dpiX : 72.0;
        impl->dpiY = dpiY > 0 ? dpiY : 72.0;
        impl->hasResolution = true;
        return ImageFactory::make(std::move(impl));
    }
    // The top byte of an RGB24 pixel is undefined, so the pixels go through fromBitmap() with
    // hasAlpha false, which fills it in.
    if (format == CAIRO_FORMAT_RGB24)
        return fromBitmap(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface),
                          cairo_image_surface_get_stride(surface), cairo_image_surface_get_data(surface), dpiX, dpiY,
                          false);
    return imageReadError("The surface's pixel format is not supported.");
}

// ---- queries ---------------------------------------------------------------

ImageFormat Image::sourceFormat() const { return impl_->format; }
ImageColorModel Image::colorModel() const { return impl_->colorModel; }
int Image::sourcePageCount() const { return impl_->pageCount; }
int Image::sourcePageIndex() const { return impl_->pageIndex; }
std::shared_ptr<const fnd::Bytes> Image::originalData() const { return impl_->original; }
bool Image::isVector() const { return impl_->isVector(); }

// The size in points: 300 pixels at 150 dpi give 144.
Size Image::size() const {
    Size s;
    if (impl_->isVector()) {
        s.width = impl_->pageWidth;
        s.height = impl_->pageHeight;
    } else {
        s.width = impl_->width * 72.0 / impl_->dpiX;
        s.height = impl_->height * 72.0 / impl_->dpiY;
    }
    return s;
}

int Image::pixelWidth() const { return impl_->width; }
int Image::pixelHeight() const { return impl_->height; }
double Image::dpiX() const { return impl_->dpiX; }
double Image::dpiY() const { return impl_->dpiY; }
bool Image::hasResolution() const { return impl_->hasResolution; }
bool Image::hasAlpha() const { return impl_->hasAlpha; }

// The view borrows the surface's memory and is valid only while that surface lives. A PDF page has
// no pixels and gives a default view.
BitmapView Image::bitmap() const {
    BitmapView v;
    if (impl_->isVector()) return v;
    v.width = impl_->width;
    v.height = impl_->height;
    v.stride = cairo_image_surface_get_stride(impl_->surface);
    v.data = cairo_image_surface_get_data(impl_->surface);
    v.dpiX = impl_->dpiX;
    v.dpiY = impl_->dpiY;
    v.hasAlpha = impl_->hasAlpha;
    return v;
}

// PDF pages and coordinates outside the image give a default Rgba8.
Rgba8 Image::colorAt(int x, int y) const {
    if (impl_->isVector() || x < 0 || y < 0 || x >= impl_->width || y >= impl_->height) return {};
    return bitmap().colorAt(x, y);
}

// The returned surface still belongs to the image, so a caller who keeps it longer must take a
// reference. A PDF page is recorded as drawing commands, in points, on the first call and reused
// after that.
cairo_surface_t* Image::cairoSurface() const {
    if (!impl_->isVector()) return impl_->surface;
    // Concurrent first callers wait here until one of them has made the recording, then they all
    // get the same surface.
    std::call_once(impl_->recordingOnce, [this] {
        cairo_rectangle_t extents{0, 0, impl_->pageWidth, impl_->pageHeight};
        cairo_surface_t* rec = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
        cairo_t* cr = cairo_create(rec);
        impl_->renderPage(cr);
        cairo_destroy(cr);
        impl_->recording = rec;
    });
    return impl_->recording;
}

// ---- drawing ---------------------------------------------------------------

namespace {

// Default gives the same filter as Medium.
cairo_filter_t filterFor(InterpolationQuality q) {
    switch (q) {
    case InterpolationQuality::None: return CAIRO_FILTER_NEAREST;
    case InterpolationQuality::Low: return CAIRO_FILTER_BILINEAR;
    case InterpolationQuality::Medium: return CAIRO_FILTER_GOOD;
    case InterpolationQuality::High: return CAIRO_FILTER_BEST;
    case InterpolationQuality::Default: break;
    }
    return CAIRO_FILTER_GOOD;
}

}  // namespace

// Maps a source rectangle, in image points, onto dest by building up cr's transformation, then
// paints the page or the bitmap through it. A null or failed context, an empty dest or an alpha
// that is not positive draws nothing.
void Image::draw(cairo_t* cr, const Rect& dest, const DrawOptions& options) const {
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return;
    double dw = rectW(dest), dh = rectH(dest);
    if (!(dw > 0) || !(dh > 0) || !(options.alpha > 0)) return;
    const Size full = size();
    double dx = rectX(dest), dy = rectY(dest);
    double sx = 0, sy = 0, sw = full.width, sh = full.height;
    if (options.sourceRect) {
        // Draw only the part of the source inside the image, at the scale
        // the caller's source-to-destination mapping gives it.
        const Rect& r = *options.sourceRect;
        if (!(rectW(r) > 0) || !(rectH(r) > 0)) return;
        // Clipping the source shrinks the destination in proportion. If the source starts at -50
        // and is 100 wide, the image is 100 wide and dest is 200 wide at 0, then kx = 2, the
        // visible source is 0 to 50, and dx and dw both become 100.
        const double kx = dw / rectW(r), ky = dh / rectH(r);
        const double x0 = std::max(0.0, rectX(r)), y0 = std::max(0.0, rectY(r));
        const double x1 = std::min(full.width, rectX(r) + rectW(r));
        const double y1 = std::min(full.height, rectY(r) + rectH(r));
        if (!(x1 > x0) || !(y1 > y0)) return;
        dx += (x0 - rectX(r)) * kx;
        dy += (y0 - rectY(r)) * ky;
        dw = (x1 - x0) * kx;
        dh = (y1 - y0) * ky;
        sx = x0;
        sy = y0;
        sw = x1 - x0;
        sh = y1 - y0;
    }
    // From here on, the source rectangle lies within the image.
    if (!options.flipped) sy = full.height - (sy + sh);  // measure from the top

    // Paired with the restore at the end. There must be no return in between, or the caller's
    // context would keep the clip and the transformation.
    cairo_save(cr);
    cairo_translate(cr, dx, dy);
    // Moves the origin to the top edge and mirrors y, so the painting code below handles one
    // orientation only. The source offset was converted to match: in an image 100 high, sy = 10
    // with sh = 20 became 70.
    if (!options.flipped) {
        cairo_translate(cr, 0, dh);
        cairo_scale(cr, 1, -1);
    }
    // Now (0, 0, dw, dh) is the destination with y down.
    cairo_rectangle(cr, 0, 0, dw, dh);
    // Painting below covers the whole clip, so this is what keeps padded edges and the rest of the
    // page out of the area around dest.
    cairo_clip(cr);
    // cairo applies the transformation added last first, so a point is shifted by the source
    // origin and then scaled. With sx = 10, sw = 50 and dw = 100, image x 10 lands on 0 and x 60
    // on 100.
    cairo_scale(cr, dw / sw, dh / sh);
    cairo_translate(cr, -sx, -sy);
    // Now user space is the image's points, y down.
    const bool grouped = options.alpha < 1.0 && impl_->isVector();
    if (impl_->isVector()) {
        // poppler's rendering call takes no alpha, so the page is collected in a group and faded
        // as one picture. Overlapping objects therefore do not show through each other.
        if (grouped) cairo_push_group(cr);
        impl_->renderPage(cr);
        if (grouped) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, options.alpha);
        }
    } else {
        // The surface is measured in pixels: at 144 dpi each one covers half a point. This has to
        // precede cairo_set_source(), which fixes the pattern to the transformation in force at
        // that moment.
        cairo_scale(cr, 72.0 / impl_->dpiX, 72.0 / impl_->dpiY);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(impl_->surface);
        cairo_pattern_set_filter(pattern, filterFor(options.interpolation));
        // Edge pixels extend outward so scaled edges stay sharp, not faded.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, pattern);
        if (options.alpha < 1.0)
            cairo_paint_with_alpha(cr, options.alpha);
        else
            cairo_paint(cr);
        // Gives up our reference only. The context keeps its own for as long as the pattern is its
        // source.
        cairo_pattern_destroy(pattern);
    }
    cairo_restore(cr);
}

// ---- rasterizing -----------------------------------------------------------

fnd::Result<Image::Ptr> Image::rasterize(double scale) const {
    if (!(scale > 0) || !std::isfinite(scale)) return imageReadError("The image cannot be drawn at that scale.");
    const Size s = size();
    // Rounds to whole pixels but never below one, so a tiny image still gives a bitmap.
    const long long w = std::max<long long>(1, std::llround(s.width * scale));
    const long long h = std::max<long long>(1, std::llround(s.height * scale));
    // Checked while still in long long, before the sizes are narrowed to int below.
    if (!detail::dimensionsOK(w, h)) return detail::checkDimensions(w, h, impl_->isVector() ? "PDF" : "bitmap");
    const double dpi = 72.0 * scale;

    // A 300-pixel image at 150 dpi measures 144 points, so a scale of 150/72 asks for 300 pixels
    // again and no resampling is needed. The new Impl keeps the default single page and carries no
    // original data.
    if (!impl_->isVector() && w == impl_->width && h == impl_->height) {
        // The same pixels at the asked resolution: share them.
        auto impl = std::make_unique<Impl>();
        impl->format = impl_->format;
        impl->colorModel = impl_->colorModel;
        // The extra reference balances the destroy in the new Impl's destructor.
        impl->surface = cairo_surface_reference(impl_->surface);
        impl->width = impl_->width;
        impl->height = impl_->height;
        impl->dpiX = impl->dpiY = dpi;
        impl->hasResolution = true;
        impl->hasAlpha = impl_->hasAlpha;
        return ImageFactory::make(std::move(impl));
    }

    auto surface = detail::newBitmapSurface(int(w), int(h), "bitmap");
    if (!surface) return surface.error();
    cairo_surface_t* target = surface->get();
    cairo_t* cr = cairo_create(target);
    Rect dest;
    // The whole image is stretched over whole pixels: 10.4 points at scale 1 fill exactly 10,
    // leaving no partly covered edge column.
    dest.size.width = double(w);
    dest.size.height = double(h);
    DrawOptions o;
    // Affects bitmaps only, since draw() does not use the filter for PDF pages.
    o.interpolation = InterpolationQuality::High;
    draw(cr, dest, o);
    cairo_destroy(cr);
    cairo_surface_flush(target);

    detail::DecodedBitmap bitmap;
    bitmap.surface = std::move(*surface);
    bitmap.hasAlpha = impl_->hasAlpha;
    bitmap.colorModel = impl_->colorModel;
    // The source format is carried over, so a rasterized page still reports PDF, although
    // isVector() is now false because no page is set.
    auto impl = bitmapImpl(std::move(bitmap), impl_->format);
    // bitmapImpl() was given no resolution, so it is set here. The scale applies to both axes,
    // which makes the pixels square even if the source's were not.
    impl->dpiX = impl->dpiY = dpi;
    impl->hasResolution = true;
    return ImageFactory::make(std::move(impl));
}

}  // namespace draw
