#pragma once
// Drawing targets: the surfaces a draw::Context draws into.
//
//   BitmapTarget     premultiplied ARGB32 pixels (screen images, thumbnails,
//                    bitmap exports)
//   PDFTarget        a multi-page PDF document with document information,
//                    outline entries, links and named destinations
//   PostScriptTarget PostScript pages or one EPS picture
//   SVGTarget        one SVG picture
//   RecordingTarget  records drawing as vectors to replay into any context
//
// Every target's context has its default user space in points with the
// origin at the bottom-left and y growing upward, unless the target is made
// `flipped` (origin top-left, y down). A target that failed to be made (a
// size too large, an unwritable file) answers an error from its factory.
// Vector targets write their output when finished (finish() or, failing
// that, destruction); output written to memory is answered by data().

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Geometry.h"
#include "draw/Image.h"
#include "foundation/Result.h"
#include "foundation/Value.h"

typedef struct _cairo_surface cairo_surface_t;

namespace draw {

// ---- bitmap -----------------------------------------------------------------

struct BitmapOptions {
    // Device pixels per point (2 for a double-density image).
    double scale = 1.0;
    // Resolution recorded with the pixels; 0 means 72 * scale.
    double dpi = 0;
    // Origin at the top-left with y down instead of bottom-left with y up.
    bool flipped = false;
    // Fill painted first; unset leaves the pixels transparent.
    std::optional<Color> background;
    // The kind of drawing (an exported bitmap is not drawing to screen).
    bool drawingToScreen = false;
    // A flipped bitmap that is a band of a taller picture: its first row is
    // the picture's device row firstRow. Everything is drawn in the whole
    // picture's device space (only the band's rows held, drawing clipped to
    // them), so the band's pixels are those rows of the whole picture's
    // (pixels() and pixelAt() count the band's own rows).
    int firstRow = 0;
};

class BitmapTarget {
public:
    // A bitmap of `pointSize` points at options.scale: its pixel size is
    // floor(points * scale) in each direction, at least 1.
    static fnd::Result<std::unique_ptr<BitmapTarget>> create(Size pointSize, const BitmapOptions& options = {});
    // A bitmap of an exact pixel size; its point size is pixels / scale.
    static fnd::Result<std::unique_ptr<BitmapTarget>> createWithPixels(int pixelWidth, int pixelHeight,
                                                                       const BitmapOptions& options = {});
    ~BitmapTarget();
    BitmapTarget(const BitmapTarget&) = delete;
    BitmapTarget& operator=(const BitmapTarget&) = delete;

    Context& context();
    // A flipped bitmap made again as the band of its picture that starts at
    // device row firstRow (BitmapOptions::firstRow): its pixels cleared, a
    // new context (the one before is gone). Drawing a picture band by band
    // into one bitmap spares a bitmap a band.
    void startBand(int firstRow);

    int pixelWidth() const;
    int pixelHeight() const;
    Size size() const;  // points
    double scale() const;
    double dpi() const;
    bool isFlipped() const;

    // The pixels (flushed); rows top first, whatever the user space.
    BitmapView pixels() const;
    // The straight-alpha colour of pixel (x, y) counted from the top-left
    // pixel of the image; transparent black outside.
    Rgba8 pixelAt(int x, int y) const;
    // The straight-alpha colour of the pixel covering a point of the default
    // user space (bottom-left origin unless flipped); transparent black
    // outside.
    Rgba8 colorAtPoint(Point point) const;

    // A copy of the pixels as an image of the target's point size and dpi.
    fnd::Result<Image::Ptr> makeImage() const;

    cairo_surface_t* cairoSurface() const;

private:
    struct Impl;
    explicit BitmapTarget(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// ---- vector output common to PDF, PostScript and SVG -------------------------

// Where a vector target writes: a file path, or memory when empty.
struct OutputDestination {
    std::string path;  // empty: in memory, see data()

    static OutputDestination memory() { return {}; }
    static OutputDestination file(std::string p) { return {std::move(p)}; }
};

// ---- PDF --------------------------------------------------------------------

struct PDFDocumentInfo {
    std::string title;
    std::string author;
    std::string subject;
    std::string keywords;
    std::string creator;
    std::optional<std::chrono::system_clock::time_point> creationDate;
    std::optional<std::chrono::system_clock::time_point> modificationDate;
};

class PDFTarget {
public:
    // The id of the outline's root, the parent of top-level entries.
    static constexpr int OutlineRoot = 0;

    static fnd::Result<std::unique_ptr<PDFTarget>> create(const OutputDestination& destination,
                                                          const PDFDocumentInfo& info = {},
                                                          bool flipped = false);
    ~PDFTarget();
    PDFTarget(const PDFTarget&) = delete;
    PDFTarget& operator=(const PDFTarget&) = delete;

    // Starts a page of the given size in points (a page in progress is
    // ended first) and answers its context, valid until endPage(). The
    // context supports links and destinations. Sizes below one point are
    // raised to one point.
    Context& beginPage(Size pageSize);
    // The context of the page in progress; null between pages.
    Context* currentContext();
    void endPage();
    // Pages begun so far.
    int pageCount() const;

    // Adds an outline entry under `parent` (OutlineRoot or an id this
    // answered) and answers its id. The entry goes to a named destination
    // (see Context::addDestination) or to a point of a page (0-based page
    // index, point in that page's default user space). `open` shows its
    // children expanded.
    int addOutlineEntry(int parent, const std::string& title, const std::string& destinationName,
                        bool open = true);
    int addOutlineEntry(int parent, const std::string& title, int pageIndex, Point point,
                        bool open = true);

    // Ends the page in progress and writes the rest of the document.
    // Answers the first error met while writing.
    fnd::Status finish();
    // The document when written to memory (empty until finish()).
    const fnd::Bytes& data() const;

private:
    struct Impl;
    explicit PDFTarget(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The name under which a named destination is stored in the PDF: the name
// itself, with parentheses, backslashes, percent signs and control bytes
// percent-encoded (cairo would write them unescaped into the file). Code
// that reads the PDF back looks destinations up by this. Link URLs are
// likewise stored with those characters, spaces and non-ASCII bytes
// percent-encoded.
std::string pdfDestinationKey(const std::string& name);

// ---- PostScript and EPS -------------------------------------------------------

class PostScriptTarget {
public:
    // PostScript (level 3) with pages of their own sizes, or with eps one
    // Encapsulated PostScript picture whose bounding box is the page size.
    static fnd::Result<std::unique_ptr<PostScriptTarget>> create(const OutputDestination& destination,
                                                                 bool eps, bool flipped = false);
    ~PostScriptTarget();
    PostScriptTarget(const PostScriptTarget&) = delete;
    PostScriptTarget& operator=(const PostScriptTarget&) = delete;

    bool isEPS() const;
    // As PDFTarget::beginPage. An EPS has one page: endPage() leaves it open
    // until finish(), and a second beginPage() answers the same context.
    Context& beginPage(Size pageSize);
    Context* currentContext();
    void endPage();
    int pageCount() const;

    fnd::Status finish();
    const fnd::Bytes& data() const;

private:
    struct Impl;
    explicit PostScriptTarget(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// ---- SVG --------------------------------------------------------------------

class SVGTarget {
public:
    // One picture of the given size; its width and height are in points.
    static fnd::Result<std::unique_ptr<SVGTarget>> create(const OutputDestination& destination, Size size,
                                                          bool flipped = false);
    ~SVGTarget();
    SVGTarget(const SVGTarget&) = delete;
    SVGTarget& operator=(const SVGTarget&) = delete;

    Context& context();
    Size size() const;

    fnd::Status finish();
    const fnd::Bytes& data() const;

private:
    struct Impl;
    explicit SVGTarget(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// ---- recording --------------------------------------------------------------

class RecordingTarget {
public:
    // Records without limits, or only inside `extents` (default user space
    // points) when given. `flipped` as for the other targets; without
    // extents the unflipped space has its y axis reversed around y = 0.
    explicit RecordingTarget(std::optional<Rect> extents = std::nullopt, bool flipped = false);
    ~RecordingTarget();
    RecordingTarget(const RecordingTarget&) = delete;
    RecordingTarget& operator=(const RecordingTarget&) = delete;

    Context& context();
    bool isFlipped() const;

    // The area that recorded drawing covers, in the recording's default
    // user space; the zero rectangle when nothing was drawn.
    Rect inkBounds() const;

    // Draws the recording into `context` as vectors: a point p of the
    // recording's default user space lands at transform(p) in the context's
    // current user space, with the context's clip, alpha, shadow and
    // compositing operation.
    void replay(Context& context, const AffineTransform& transform = {}) const;

    cairo_surface_t* cairoSurface() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace draw
