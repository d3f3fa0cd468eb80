// Points, sizes, rectangles and affine transforms in doubles, with the
// rectangle operations the desktop's geometry uses (inset, union,
// intersection, integral, divide, both point-in-rectangle rules) and the
// rounding modes used across the program in one place.
//
// Coordinates are unflipped unless a function says otherwise: y grows
// upwards, a rectangle's origin is its bottom-left (min) corner.
#pragma once

#include <cmath>
#include <optional>

namespace fnd {
struct PointValue;
struct SizeValue;
struct RectValue;
}  // namespace fnd

namespace draw {

struct Point {
    double x = 0;
    double y = 0;

    constexpr Point() = default;
    constexpr Point(double x_, double y_) : x(x_), y(y_) {}

    constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    constexpr Point operator-() const { return {-x, -y}; }
    constexpr Point operator*(double s) const { return {x * s, y * s}; }
    constexpr Point operator/(double s) const { return {x / s, y / s}; }
    Point& operator+=(Point o) { x += o.x; y += o.y; return *this; }
    Point& operator-=(Point o) { x -= o.x; y -= o.y; return *this; }
    constexpr bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;

    constexpr Size() = default;
    constexpr Size(double w, double h) : width(w), height(h) {}

    constexpr Size operator*(double s) const { return {width * s, height * s}; }
    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin(x, y), size(w, h) {}

    // The smallest rectangle with both points as corners (any order).
    static Rect fromPoints(Point a, Point b);

    constexpr double x() const { return origin.x; }
    constexpr double y() const { return origin.y; }
    constexpr double width() const { return size.width; }
    constexpr double height() const { return size.height; }

    // Min and max take a negative width or height into account, as the
    // platform's accessors do: minX is the smaller of origin.x and
    // origin.x + width.
    double minX() const { return size.width < 0 ? origin.x + size.width : origin.x; }
    double maxX() const { return size.width < 0 ? origin.x : origin.x + size.width; }
    double midX() const { return origin.x + size.width * 0.5; }
    double minY() const { return size.height < 0 ? origin.y + size.height : origin.y; }
    double maxY() const { return size.height < 0 ? origin.y : origin.y + size.height; }
    double midY() const { return origin.y + size.height * 0.5; }
    Point center() const { return {midX(), midY()}; }

    // Empty when the width or the height is zero or negative (or NaN).
    bool isEmpty() const { return !(size.width > 0) || !(size.height > 0); }

    // The same area with a non-negative width and height.
    Rect standardized() const { return {minX(), minY(), std::fabs(size.width), std::fabs(size.height)}; }

    constexpr bool operator==(const Rect&) const = default;
};

// ---- rectangle operations ---------------------------------------------------

// Moves every edge inwards by dx (left and right) and dy (bottom and top);
// negative amounts grow the rectangle. The result may be empty; it is not
// clamped.
Rect insetRect(const Rect& r, double dx, double dy);
Rect offsetRect(const Rect& r, double dx, double dy);

// The smallest rectangle containing both. An empty rectangle takes no part:
// union with an empty rectangle is the other one; both empty give the zero
// rectangle.
Rect unionRect(const Rect& a, const Rect& b);

// The common part; the zero rectangle when they do not overlap (touching
// edges do not overlap).
Rect intersectionRect(const Rect& a, const Rect& b);

// True when the rectangles share an area: false for touching edges and for
// an empty rectangle.
bool intersectsRect(const Rect& a, const Rect& b);

// True when `inner` is not empty and lies entirely within `outer` (shared
// edges allowed).
bool containsRect(const Rect& outer, const Rect& inner);

// The smallest rectangle with whole-number edges that contains r (origin
// floored, max edges ceiled). An empty rectangle gives the zero rectangle.
Rect integralRect(const Rect& r);

enum class RectEdge { MinX, MinY, MaxX, MaxY };

struct RectDivision {
    Rect slice;
    Rect remainder;
};

// Cuts a slice `amount` wide (or high) off the given edge of r; the
// remainder is the rest. The amount is clamped to 0 .. the rectangle's
// extent. An empty rectangle gives two zero rectangles.
RectDivision divideRect(const Rect& r, double amount, RectEdge edge);

// Point-in-rectangle with half-open edges: minX <= x < maxX and
// minY <= y < maxY. This is the rule for flipped coordinates (y grows down)
// and the general-purpose containment test.
bool pointInRect(Point p, const Rect& r);

// The mouse-in-rectangle rule, which depends on the view's flipping so that
// a point on the edge shared by two adjacent rectangles belongs to exactly
// one of them, and the one "towards the top of the screen":
//   flipped   : minX <= x < maxX and minY <= y < maxY
//   unflipped : minX <= x < maxX and minY <  y <= maxY
bool mouseInRect(Point p, const Rect& r, bool flipped);

// Component-wise comparison within an absolute tolerance.
bool nearlyEqual(double a, double b, double tolerance = 1e-9);
bool nearlyEqual(Point a, Point b, double tolerance = 1e-9);
bool nearlyEqual(Size a, Size b, double tolerance = 1e-9);
bool nearlyEqual(const Rect& a, const Rect& b, double tolerance = 1e-9);

double distance(Point a, Point b);

// Conversions to the property-list geometry values of the foundation layer.
fnd::PointValue toValue(Point p);
fnd::SizeValue toValue(Size s);
fnd::RectValue toValue(const Rect& r);
Point pointFromValue(const fnd::PointValue& v);
Size sizeFromValue(const fnd::SizeValue& v);
Rect rectFromValue(const fnd::RectValue& v);

// ---- rounding ---------------------------------------------------------------

// Nearest integer; ties go to the even neighbour (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2). Independent of the floating-point environment.
double roundHalfToEven(double v);

// Nearest integer; ties go away from zero (2.5 -> 3, -2.5 -> -3).
double roundHalfAwayFromZero(double v);

// v rounded to `places` decimal places with ties away from zero, computed
// on the decimal text of v so that 1.005 rounds to 1.01 as written.
double roundHalfAwayFromZeroToPlaces(double v, int places);

// The IEEE remainder: v - n*d with n the integer nearest v/d (ties to
// even), so the result lies in [-d/2, d/2]. v - ieeeRemainder(v, d) is the
// multiple of d nearest v. Answers v unchanged when d is zero or not finite.
double ieeeRemainder(double v, double d);

// ---- pixel alignment --------------------------------------------------------
// `scale` is device pixels per unit (1 at 100%, 2 on a double-density
// screen or at 200% zoom).

// The nearest pixel boundary (ties to even, so a value exactly between two
// pixels always goes the same way).
double alignToPixel(double v, double scale = 1);
Point alignToPixel(Point p, double scale = 1);

// The centre of the pixel containing v: where a one-pixel line is drawn
// to cover whole pixels.
double pixelCenter(double v, double scale = 1);

// The smallest rectangle on pixel boundaries that contains r.
Rect alignRectOutward(const Rect& r, double scale = 1);

// Where a straight edge of a stroke of whole pixels goes so that it covers
// whole pixels (v in pixels): the centre of v's pixel for an odd width,
// the nearest boundary (a half going up) for an even one. A millionth of a
// pixel below a boundary counts as on it: a place that rounding left an ulp
// short lands where the place itself does.
double strokeEdgeOnPixels(double v, bool oddWidth);

// Where a straight stroke whose width in pixels falls between whole numbers
// (a point on a screen of scale 1.5) puts its centre line: its near edge on a
// pixel's edge, so that wherever it lies it covers whole pixels and then one
// part pixel, not two part pixels. Within a millionth of a pixel of an edge
// counts as on it.
double strokeNearEdgeOnPixels(double v, double widthInPixels);

// Where the corners of a straight outline go, in pixels of its target, for
// its stroke to cover whole pixels: by strokeEdgeOnPixels for a width of
// whole pixels, by strokeNearEdgeOnPixels for one between whole pixels on a
// target whose pixels are not the screen's own (a scale of 1.5). Made by
// Context::strokeOnPixels for a stroke's width there.
struct StrokeOnPixels {
    double widthInPixels = 1;
    bool oddWidth = true;
    bool betweenPixels = false;
    double operator()(double v) const {
        return betweenPixels ? strokeNearEdgeOnPixels(v, widthInPixels) : strokeEdgeOnPixels(v, oddWidth);
    }
};

// ---- affine transforms ------------------------------------------------------

double degreesToRadians(double degrees);
double radiansToDegrees(double radians);

// A 2-D affine transform. A point maps as
//     x' = a*x + c*y + tx
//     y' = b*x + d*y + ty
// Composition follows the platform's and cairo's user-space model: the
// in-place operations translate/scale/rotate/prepend put the new operation
// *before* the existing transform (it acts on points first, as when a view
// translates its coordinate system), while append puts it after.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    constexpr AffineTransform() = default;
    constexpr AffineTransform(double a_, double b_, double c_, double d_, double tx_, double ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}

    static constexpr AffineTransform identity() { return {}; }
    static AffineTransform translation(double tx, double ty);
    static AffineTransform scaling(double sx, double sy);
    static AffineTransform rotationRadians(double radians);
    // Counter-clockwise in unflipped coordinates for positive angles.
    static AffineTransform rotationDegrees(double degrees);

    bool isIdentity() const;

    // In-place: the given operation is applied to points before this one.
    AffineTransform& translate(double dx, double dy);
    AffineTransform& scale(double sx, double sy);
    AffineTransform& scale(double s) { return scale(s, s); }
    AffineTransform& rotateRadians(double radians);
    AffineTransform& rotateDegrees(double degrees);
    // this = other then this (other acts on points first).
    AffineTransform& prepend(const AffineTransform& other);
    // this = this then other (other acts on the results of this).
    AffineTransform& append(const AffineTransform& other);

    // Answers false and leaves the transform unchanged when it is singular
    // (determinant zero or not finite).
    bool invert();
    std::optional<AffineTransform> inverted() const;
    double determinant() const { return a * d - b * c; }

    Point transformPoint(Point p) const;
    // A size (a vector): the linear part only, without translation.
    Size transformSize(Size s) const;
    // The bounding box of the four transformed corners.
    Rect transformRect(const Rect& r) const;

    constexpr bool operator==(const AffineTransform&) const = default;
};

// How a user space lies on the pixels of a drawing's target: what a snap of
// straight outlines to whole pixels reads of a context (Context::pixelGrid),
// kept so that an outline can be made for that target away from it.
struct PixelGrid {
    AffineTransform toPixels;  // the user space to the target's pixels
    double pixelScale = 1;     // pixels per user unit, the mean of both axes
    double deviceScale = 1;    // device units per user unit (the device scale apart)
    // Context::strokeOnPixels on this grid.
    StrokeOnPixels strokeOnPixels(double lineWidth) const;
    constexpr bool operator==(const PixelGrid&) const = default;
};

// first then second: concat(f, s).transformPoint(p) == s.transformPoint(f.transformPoint(p)).
AffineTransform concat(const AffineTransform& first, const AffineTransform& second);

bool nearlyEqual(const AffineTransform& x, const AffineTransform& y, double tolerance = 1e-9);

}  // namespace draw
