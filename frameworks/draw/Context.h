#pragma once
// draw::Context: the drawing context every part of the program draws through
// (views on screen, thumbnails, drag images, printing and every export). It
// wraps a cairo context and keeps the platform's graphics-state model on top
// of it: a stack of saved states, a current transform, a clip, fill and
// stroke colours, line attributes, global alpha, a compositing operation, a
// shadow, transparency layers and, on PDF targets, links and destinations.
//
// Coordinates. The context's *default user space* is the space it had when
// it was made: for the targets in Targets.h that is points with the origin
// at the bottom-left and y growing upward (unflipped), unless the target was
// asked for a flipped (top-left origin, y down) space. getTransform() and
// setTransform() are relative to that default space, so a transform of
// identity is always "the target's own points". The device space is cairo's
// (pixels for bitmaps, PDF/PS points for vector targets, y down).
//
// Shadows and the shadow offset are in the default user space and are not
// affected by the current transform (a rotated shape casts its shadow in the
// same direction); the blur radius is in default-space points too.
//
// Lifetime: a Context holds a reference to its cairo context; the object it
// draws into (surface) must outlive it. A Context is not thread-safe; use
// one per thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Geometry.h"
#include "draw/Image.h"

typedef struct _cairo cairo_t;

namespace draw {

class Gradient;
class TextLayout;

// How the pixels of a drawing operation combine with what is already drawn.
// The values are the platform's compositing-operation numbers, so values
// stored in documents map directly.
enum class CompositingOperation : int {
    Clear = 0,
    Copy = 1,
    SourceOver = 2,
    SourceIn = 3,
    SourceOut = 4,
    SourceAtop = 5,
    DestinationOver = 6,
    DestinationIn = 7,
    DestinationOut = 8,
    DestinationAtop = 9,
    XOR = 10,
    PlusDarker = 11,   // approximated by Darken (cairo has no exact equivalent)
    Highlight = 12,    // obsolete; the same as SourceOver
    PlusLighter = 13,  // additive
    Multiply = 14,
    Screen = 15,
    Overlay = 16,
    Darken = 17,
    Lighten = 18,
    ColorDodge = 19,
    ColorBurn = 20,
    SoftLight = 21,
    HardLight = 22,
    Difference = 23,
    Exclusion = 24,
    Hue = 25,
    Saturation = 26,
    Color = 27,
    Luminosity = 28,
};

// Where stroke() takes the line width, caps, joins, miter limit and dashes from.
enum class LineStyleSource {
    Path,     // the path's own attributes (the platform's path-stroking model)
    Context,  // the values set on the context with setLineWidth() etc.
};

// The kind of device a context draws for; targets set it, views set Screen.
struct ContextInfo {
    bool drawingToScreen = true;  // a window, a screen image (not an export or print)
    bool printing = false;        // printing or print-to-file
    // Whether link and destination calls have an effect (PDF targets).
    bool supportsLinks = false;
    // Whether the device is a vector device (PDF, PostScript, SVG, recording).
    // Shadows are then drawn as bitmaps at rasterScale device pixels per
    // device unit.
    bool vectorDevice = false;
    double rasterScale = 2.0;
};

// A shadow cast by everything drawn while it is set.
struct Shadow {
    Size offset;            // default user space (y up in an unflipped space)
    double blurRadius = 0;  // default user space points; 0 = a hard shadow
    // The shadow's colour; its alpha is the shadow's opacity. A pattern
    // colour casts a black shadow.
    Color color = Color::blackColor().withAlpha(1.0 / 3.0);
};

// Options for drawing an image.
struct ImageDrawing {
    // The part of the image to draw, in the image's points (origin at the
    // image's bottom-left in an unflipped space, top-left in a flipped one);
    // the whole image when unset.
    std::optional<Rect> sourceRect;
    // Opacity 0..1, multiplied with the context's alpha.
    double fraction = 1.0;
    // The compositing operation for this image; the context's when unset.
    std::optional<CompositingOperation> operation;
    // The interpolation for this image; the context's when unset.
    std::optional<InterpolationQuality> interpolation;
    // Draw the image upright even in a flipped space (the platform's
    // respectFlipped). When false the image follows the current y axis.
    bool respectFlipped = true;
};

class Context {
public:
    // Wraps a cairo context (a reference is taken). Its current matrix and
    // clip become the default user space and the outermost clip.
    explicit Context(cairo_t* cr, const ContextInfo& info = {});
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    Context(Context&&) noexcept;
    Context& operator=(Context&&) noexcept;

    // The wrapped cairo context, for code that draws with cairo or pango
    // directly (text layouts). Such drawing takes the current transform and
    // clip but not the context's alpha, shadow or compositing operation;
    // use the drawing operations below (or drawTextLayout) for those.
    cairo_t* cairo() const;
    // Runs draw with the context drawing into cr in place of its own cairo
    // context: the same states, layers and default user space, so cr is to
    // map that space onto its target as the context's own does (a scratch
    // image standing for part of the target, larger than it). draw leaves
    // the states as it found them.
    void drawInto(cairo_t* cr, const std::function<void()>& draw);

    const ContextInfo& info() const;
    bool isDrawingToScreen() const;
    bool isPrinting() const;
    void setDrawingToScreen(bool flag);
    void setPrinting(bool flag);
    // True when the cairo context is in an error state (a failed surface,
    // an unbalanced tag); drawing then does nothing.
    bool hasError() const;

    // ---- drawing in bands of rows ---------------------------------------
    // Runs work over the device rows [top, bottom) split into bands (as many
    // as it finds worth it for a drawing of items path elements), each
    // band's work possibly on a thread of its own; all are done before it
    // returns.
    using RowBandRunner = std::function<void(int top, int bottom, std::size_t items,
                                             const std::function<void(int y0, int y1)>& work)>;
    // While run is set, a fill or stroke of a path of at least fewestElements
    // elements in a plain colour, drawn straight into an image's pixels (no
    // transparency layer between) under a clip of one rectangle of whole
    // device pixels, is drawn by run in bands of the image's rows, each band
    // under the clip cut to its rows: the same pixels as the path drawn once. The path and the
    // colour are read on the bands' threads while the call waits. An empty
    // run draws every path at once again.
    void setPathsInRowBands(RowBandRunner run, std::size_t fewestElements);
    // Fills and strokes drawn in bands by every context so far (for tests).
    static std::size_t pathsDrawnInRowBands();

    // ---- graphics state ---------------------------------------------------
    // Saves everything below (transform, clip, colours, line attributes,
    // alpha, compositing operation, shadow, anti-aliasing, interpolation).
    // Unbalanced restores are ignored.
    void saveGState();
    void restoreGState();
    int gStateDepth() const;

    // ---- transform --------------------------------------------------------
    // The transform from the current user space to the default user space.
    AffineTransform getTransform() const;
    void setTransform(const AffineTransform& transform);
    // The transform acts on points before the current one (as a view
    // translating its coordinate system for a subview).
    void concat(const AffineTransform& transform);
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void rotate(double radians);
    void rotateDegrees(double degrees);

    // The full transform from the current user space to device space.
    AffineTransform userToDeviceTransform() const;
    Point convertPointToDevice(Point p) const;
    Point convertPointFromDevice(Point p) const;
    Size convertSizeToDevice(Size s) const;
    Size convertSizeFromDevice(Size s) const;
    Rect convertRectToDevice(const Rect& r) const;    // bounding box
    Rect convertRectFromDevice(const Rect& r) const;  // bounding box
    // Device pixels per default-space point (2 for a 2x bitmap, 1 for PDF);
    // the factor for pixel alignment together with the current transform.
    double deviceScale() const;
    // Device units per current user-space unit, the mean of both axes:
    // deviceScale times the zoom of the current transform.
    double userToDeviceScale() const;
    // The current user space to the pixels of the target being drawn into:
    // the device transform followed by the target's own device scale (2 for
    // a window's backing store on a 2x screen, which cairo applies beyond
    // the device transform). Drawing snapped to whole pixels snaps here.
    AffineTransform userToPixelTransform() const;
    // Pixels per current user-space unit, the mean of both axes.
    double userToPixelScale() const;
    // How the corners of a straight outline stroked lineWidth wide (user
    // space) are put on the target's pixels (see StrokeOnPixels).
    StrokeOnPixels strokeOnPixels(double lineWidth) const;
    // The current user space on the target's pixels, as the two above read it.
    PixelGrid pixelGrid() const;
    // True when the current user space has y growing downward on the device.
    bool isFlipped() const;

    // ---- clipping ---------------------------------------------------------
    // Each call intersects the clip; restoreGState() widens it again.
    void clipToRect(const Rect& rect);
    void clipToRects(const std::vector<Rect>& rects);  // the union of the rects
    // Uses the path's own winding rule.
    void clip(const BezierPath& path);
    void clip(const BezierPath& path, WindingRule rule);
    // The bounding box of the clip in the current user space.
    Rect clipBoundingBox() const;

    // ---- colours ----------------------------------------------------------
    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    // Both fill and stroke.
    void setColor(const Color& color);
    const Color& fillColor() const;
    const Color& strokeColor() const;

    // ---- line attributes (for LineStyleSource::Context and the rect and
    // line helpers) -----------------------------------------------------------
    void setLineWidth(double width);
    double lineWidth() const;
    void setLineCap(LineCapStyle cap);
    void setLineJoin(LineJoinStyle join);
    void setMiterLimit(double limit);
    // An empty pattern means solid; negative or all-zero lengths are
    // treated as solid.
    void setLineDash(const std::vector<double>& pattern, double phase = 0);

    // ---- alpha, compositing, anti-aliasing, interpolation -----------------
    // Opacity multiplied into everything drawn (0..1, clamped).
    void setAlpha(double alpha);
    double alpha() const;
    void setCompositingOperation(CompositingOperation op);
    CompositingOperation compositingOperation() const;
    void setShouldAntialias(bool flag);
    bool shouldAntialias() const;
    void setImageInterpolation(InterpolationQuality quality);
    InterpolationQuality imageInterpolation() const;

    // ---- shadow -----------------------------------------------------------
    void setShadow(const Shadow& shadow);
    void clearShadow();
    std::optional<Shadow> shadow() const;

    // ---- drawing ----------------------------------------------------------
    // Fill with the fill colour (plain or pattern), by the path's winding
    // rule or the given one.
    void fill(const BezierPath& path);
    void fill(const BezierPath& path, WindingRule rule);
    void fill(const BezierPath& path, const Color& color);
    // Stroke with the stroke colour.
    void stroke(const BezierPath& path, LineStyleSource source = LineStyleSource::Path);
    void stroke(const BezierPath& path, const Color& color, LineStyleSource source = LineStyleSource::Path);
    void fillRect(const Rect& rect);
    void fillRect(const Rect& rect, const Color& color);
    // Strokes the rectangle's outline with the context's line attributes.
    void strokeRect(const Rect& rect);
    void strokeLine(Point from, Point to);
    // Fills the rectangle with the given compositing operation (the clear
    // colour with Copy clears it).
    void fillRect(const Rect& rect, const Color& color, CompositingOperation op);

    // Gradients paint the whole current clip (restrict it first, or use the
    // path forms). Linear: from the start point (colour at 0) to the end
    // point (colour at 1). Radial: between two circles. `extend` continues
    // the end colours beyond both ends; without it nothing is painted there.
    void drawLinearGradient(const Gradient& gradient, Point start, Point end, bool extend = true);
    void drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius,
                            Point endCenter, double endRadius, bool extend = true);
    // Fills the path with a gradient (the path's winding rule).
    void fillWithLinearGradient(const BezierPath& path, const Gradient& gradient, Point start, Point end);
    void fillWithRadialGradient(const BezierPath& path, const Gradient& gradient, Point startCenter,
                                double startRadius, Point endCenter, double endRadius);

    // Draws an image scaled into the rectangle (current user space).
    void drawImage(const Image& image, const Rect& destRect, const ImageDrawing& options = {});
    // Draws a text layout with its top-left at origin, with the context's
    // alpha, shadow and compositing operation.
    void drawTextLayout(const TextLayout& layout, Point origin);

    // Runs arbitrary cairo drawing as one operation of this context: with
    // the shadow, alpha and compositing operation applied to its result.
    // The function draws with the cairo context it is given (the current
    // transform and clip set), using OVER.
    void drawWithCairo(const std::function<void(cairo_t*)>& draw);

    // ---- transparency layers ----------------------------------------------
    // Everything drawn until the matching end is composed into one layer
    // which is then drawn with the alpha, shadow and compositing operation
    // in effect at begin (the layer itself starts with alpha 1, no shadow
    // and SourceOver). Begin saves the graphics state; end restores it.
    // bounds (current user space), when given, limits the layer's size.
    void beginTransparencyLayer(std::optional<Rect> bounds = std::nullopt);
    void endTransparencyLayer();
    int transparencyLayerDepth() const;

    // ---- links and destinations (PDF targets; ignored elsewhere) ----------
    // A clickable area (current user space; its bounding box on the page)
    // opening a URL. The URL is written with parentheses, backslashes,
    // spaces, control and non-ASCII bytes percent-encoded.
    void addLinkToURL(const Rect& rect, const std::string& url);
    // A clickable area jumping to a named destination of the document
    // (defined before or after, on any page).
    void addLinkToDestination(const Rect& rect, const std::string& name);
    // A named destination at a point of the current page (current user
    // space). Names are stored as pdfDestinationKey (Targets.h) gives them.
    void addDestination(const std::string& name, Point point);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace draw
