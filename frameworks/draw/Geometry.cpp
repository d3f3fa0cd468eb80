/*
 * Computes rectangle operations, rounding, pixel snapping and affine transforms from its arguments
 * alone, with no shared state. Overlap and containment tests work on min and max edges, not on
 * origin and size. The pixel alignment functions multiply by the scale, round in whole pixels and
 * divide back, whereas the stroke functions take and answer pixels directly. Translating, scaling,
 * rotating, prepending and appending a transform all end in concat, whose argument order decides
 * which operation reaches a point first.
 */
#include "draw/Geometry.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "foundation/PropertyList.h"

namespace draw {

Rect Rect::fromPoints(Point a, Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(a.x - b.x), std::fabs(a.y - b.y)};
}

// The size shrinks by twice the inset because both opposite edges move. Insetting a width of 10 by
// 6 gives a width of -2, which isEmpty reports as empty.
Rect insetRect(const Rect& r, double dx, double dy) {
    return {r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy};
}

Rect offsetRect(const Rect& r, double dx, double dy) {
    return {r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height};
}

Rect unionRect(const Rect& a, const Rect& b) {
    // Emptiness is settled before any edge is compared, otherwise a zero rectangle would stretch
    // the union to the coordinate origin.
    const bool ea = a.isEmpty(), eb = b.isEmpty();
    if (ea && eb) return {};
    if (ea) return b;
    if (eb) return a;
    const double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    const double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect intersectionRect(const Rect& a, const Rect& b) {
    if (a.maxX() <= b.minX() || b.maxX() <= a.minX() || a.maxY() <= b.minY() || b.maxY() <= a.minY())
        return {};
    const double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

bool intersectsRect(const Rect& a, const Rect& b) {
    // The edge comparisons alone would accept a zero-width rectangle lying inside the other, so
    // empty ones are turned away first.
    if (a.isEmpty() || b.isEmpty()) return false;
    return !(a.maxX() <= b.minX() || b.maxX() <= a.minX() || a.maxY() <= b.minY() ||
             b.maxY() <= a.minY());
}

bool containsRect(const Rect& outer, const Rect& inner) {
    return !inner.isEmpty() && outer.minX() <= inner.minX() && outer.minY() <= inner.minY() &&
           inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

Rect integralRect(const Rect& r) {
    if (r.isEmpty()) return {};
    // The width comes from the rounded edges, not from rounding the width: x 0.6 with width 1
    // spans 0.6 to 1.6 and becomes 0 to 2, a width of 2.
    const double x0 = std::floor(r.minX()), y0 = std::floor(r.minY());
    const double x1 = std::ceil(r.maxX()), y1 = std::ceil(r.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

RectDivision divideRect(const Rect& rect, double amount, RectEdge edge) {
    if (rect.isEmpty()) return {};
    const Rect r = rect.standardized();
    const bool horizontal = edge == RectEdge::MinX || edge == RectEdge::MaxX;
    const double extent = horizontal ? r.width() : r.height();
    // clamp would pass a NaN through, so NaN counts as 0. On a width of 10, an amount of 30
    // becomes 10 and leaves a remainder of zero width.
    const double a = std::clamp(std::isnan(amount) ? 0.0 : amount, 0.0, extent);
    switch (edge) {
    case RectEdge::MinX:
        return {{r.x(), r.y(), a, r.height()}, {r.x() + a, r.y(), extent - a, r.height()}};
    // Slices at a max edge are measured back from it: 3 off a rectangle from 0 to 10 gives a slice
    // from 7 to 10 and a remainder from 0 to 7.
    case RectEdge::MaxX:
        return {{r.maxX() - a, r.y(), a, r.height()}, {r.x(), r.y(), extent - a, r.height()}};
    case RectEdge::MinY:
        return {{r.x(), r.y(), r.width(), a}, {r.x(), r.y() + a, r.width(), extent - a}};
    case RectEdge::MaxY:
        return {{r.x(), r.maxY() - a, r.width(), a}, {r.x(), r.y(), r.width(), extent - a}};
    }
    // Reached only by an edge value outside the four enumerators.
    return {};
}

bool pointInRect(Point p, const Rect& r) { return mouseInRect(p, r, true); }

bool mouseInRect(Point p, const Rect& r, bool flipped) {
    // Written as a negated conjunction so that a NaN x fails the test and counts as outside.
    if (!(p.x >= r.minX() && p.x < r.maxX())) return false;
    if (flipped) return p.y >= r.minY() && p.y < r.maxY();
    return p.y > r.minY() && p.y <= r.maxY();
}

// The other overloads reduce to this one. A difference equal to the tolerance passes, and a NaN on
// either side makes the comparison false.
bool nearlyEqual(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }
bool nearlyEqual(Point a, Point b, double tolerance) {
    return nearlyEqual(a.x, b.x, tolerance) && nearlyEqual(a.y, b.y, tolerance);
}
bool nearlyEqual(Size a, Size b, double tolerance) {
    return nearlyEqual(a.width, b.width, tolerance) && nearlyEqual(a.height, b.height, tolerance);
}
bool nearlyEqual(const Rect& a, const Rect& b, double tolerance) {
    return nearlyEqual(a.origin, b.origin, tolerance) && nearlyEqual(a.size, b.size, tolerance);
}

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

fnd::PointValue toValue(Point p) { return {p.x, p.y}; }
fnd::SizeValue toValue(Size s) { return {s.width, s.height}; }
fnd::RectValue toValue(const Rect& r) { return {toValue(r.origin), toValue(r.size)}; }
Point pointFromValue(const fnd::PointValue& v) { return {v.x, v.y}; }
Size sizeFromValue(const fnd::SizeValue& v) { return {v.width, v.height}; }
Rect rectFromValue(const fnd::RectValue& v) { return {pointFromValue(v.origin), sizeFromValue(v.size)}; }

// ---- rounding ---------------------------------------------------------------

double roundHalfToEven(double v) {
    // Infinities and NaN are answered as they are, since subtracting the floor of an infinity
    // would give NaN.
    if (!std::isfinite(v)) return v;
    const double fl = std::floor(v);
    const double diff = v - fl;
    if (diff < 0.5) return fl;
    if (diff > 0.5) return fl + 1;
    // An exact tie picks whichever neighbour is even. For -2.5 the floor is -3, fmod gives -1, and
    // the answer is -2; comparing with 0 keeps the test right for negative floors.
    return std::fmod(fl, 2.0) == 0 ? fl : fl + 1;
}

double roundHalfAwayFromZero(double v) { return std::round(v); }

double roundHalfAwayFromZeroToPlaces(double v, int places) {
    if (!std::isfinite(v)) return v;
    places = std::clamp(places, 0, 15);
    // Round the shortest decimal text that reads back as v, digit by digit,
    // so that 1.005 rounds to 1.01 as written (its binary value is
    // 1.00499999...).
    char buf[400];
    // The sign is left out here and put back at the end, which makes ties go away from zero. Fixed
    // notation keeps exponents out of the digit handling, and the buffer has room for the longest
    // text of a double.
    auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::fixed);
    if (res.ec != std::errc()) return std::round(v * std::pow(10.0, places)) / std::pow(10.0, places);
    std::string text(buf, res.ptr);
    std::size_t dot = text.find('.');
    if (dot == std::string::npos) return v;
    // With no more decimals than asked for, v is already rounded and is answered bit for bit.
    if (text.size() - dot - 1 <= static_cast<std::size_t>(places)) return v;
    // The first dropped digit alone decides. For 1.005 to 2 places it is the last 5, the kept
    // digits are 100, and adding one gives 101, read back as 1.01.
    const bool up = text[dot + 1 + places] >= '5';
    std::string digits = text.substr(0, dot) + text.substr(dot + 1, places);
    if (up) {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        // The carry has stopped at a digit below 9, or has run off the front and needs a new
        // leading digit: 9.995 to 2 places goes from 999 to 000 to 1000.
        if (i >= 0) ++digits[i];
        else digits.insert(digits.begin(), '1');
    }
    // Counted from the end, because a carry may have lengthened the whole part: 1000 with 2 places
    // splits into 10 and 00.
    const std::size_t intLen = digits.size() - places;
    std::string out = digits.substr(0, intLen) + "." + digits.substr(intLen);
    const double r = std::strtod(out.c_str(), nullptr);
    return v < 0 ? -r : r;
}

double ieeeRemainder(double v, double d) {
    if (d == 0 || !std::isfinite(d) || !std::isfinite(v)) return v;
    return std::remainder(v, d);
}

// ---- pixel alignment --------------------------------------------------------

double alignToPixel(double v, double scale) {
    // Negated so that a NaN scale falls back to 1 along with zero and negative ones. At scale 2, a
    // v of 1.3 becomes 2.6 pixels, rounds to 3 and answers 1.5.
    if (!(scale > 0)) scale = 1;
    return roundHalfToEven(v * scale) / scale;
}

Point alignToPixel(Point p, double scale) { return {alignToPixel(p.x, scale), alignToPixel(p.y, scale)}; }

double strokeEdgeOnPixels(double v, bool oddWidth) {
    constexpr double kShort = 1e-6;
    return oddWidth ? std::floor(v + kShort) + 0.5 : std::floor(v + 0.5 + kShort);
}

double strokeNearEdgeOnPixels(double v, double widthInPixels) {
    constexpr double kShort = 1e-6;
    const double half = widthInPixels / 2;
    // Rounds the near edge, then steps back to the centre line. With v 10 and width 1.5 the edge
    // at 9.25 goes to 9 and the centre to 9.75, so the stroke covers 9 to 10.5.
    return std::floor(v - half + 0.5 + kShort) + half;
}

StrokeOnPixels PixelGrid::strokeOnPixels(double lineWidth) const {
    StrokeOnPixels snap;
    snap.widthInPixels = lineWidth * pixelScale;
    // A stroke thinner than a pixel is treated as one pixel wide, hence odd, and is centred on a
    // pixel.
    const double whole = std::fmax(1.0, std::round(snap.widthInPixels));
    snap.oddWidth = static_cast<long>(whole) % 2 == 1;
    // On a screen of a scale between whole numbers a width between whole
    // pixels keeps its near edge on a pixel's edge, as the screen's own
    // pixels placed it.
    snap.betweenPixels = std::fabs(pixelScale - deviceScale) > 1e-9 && snap.widthInPixels > 1 &&
                         std::fabs(snap.widthInPixels - whole) > 1e-6;
    return snap;
}

double pixelCenter(double v, double scale) {
    if (!(scale > 0)) scale = 1;
    return (std::floor(v * scale) + 0.5) / scale;
}

Rect alignRectOutward(const Rect& r, double scale) {
    if (!(scale > 0)) scale = 1;
    const Rect s = r.standardized();
    // An empty rectangle is not turned into the zero one as in integralRect: zero width at 0.3
    // with scale 2 becomes 0 to 0.5.
    const double x0 = std::floor(s.minX() * scale) / scale, y0 = std::floor(s.minY() * scale) / scale;
    const double x1 = std::ceil(s.maxX() * scale) / scale, y1 = std::ceil(s.maxY() * scale) / scale;
    return {x0, y0, x1 - x0, y1 - y0};
}

// ---- affine transforms ------------------------------------------------------

double degreesToRadians(double degrees) { return degrees * std::numbers::pi / 180.0; }
double radiansToDegrees(double radians) { return radians * 180.0 / std::numbers::pi; }

AffineTransform AffineTransform::translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
AffineTransform AffineTransform::scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

AffineTransform AffineTransform::rotationRadians(double radians) {
    double s = std::sin(radians), c = std::cos(radians);
    // Exact values for quarter turns keep rotated rectangles integral.
    auto snap = [](double& v) {
        // The sine and cosine of a rounded quarter turn miss 0 by around 1e-16, which would leave
        // a slight skew in the matrix.
        if (std::fabs(v) < 1e-15) v = 0;
        else if (std::fabs(v - 1) < 1e-15) v = 1;
        else if (std::fabs(v + 1) < 1e-15) v = -1;
    };
    snap(s);
    snap(c);
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::rotationDegrees(double degrees) {
    // fmod keeps the sign of the angle, so each quarter turn is tested in both forms: 450 gives
    // 90, and -270 takes the same branch. These matrices are exact, with no sine or cosine
    // involved.
    const double m = std::fmod(degrees, 360.0);
    if (m == 0) return {};
    if (m == 90 || m == -270) return {0, 1, -1, 0, 0, 0};
    if (m == 180 || m == -180) return {-1, 0, 0, -1, 0, 0};
    if (m == 270 || m == -90) return {0, -1, 1, 0, 0, 0};
    return rotationRadians(degreesToRadians(degrees));
}

bool AffineTransform::isIdentity() const { return *this == AffineTransform{}; }

AffineTransform concat(const AffineTransform& f, const AffineTransform& s) {
    // Points go through f, then s.
    return {f.a * s.a + f.b * s.c,
            f.a * s.b + f.b * s.d,
            f.c * s.a + f.d * s.c,
            f.c * s.b + f.d * s.d,
            f.tx * s.a + f.ty * s.c + s.tx,
            f.tx * s.b + f.ty * s.d + s.ty};
}

// The new operation's translation passes through the existing matrix: translate(10, 0) on a
// scaling by 2 gives a tx of 20.
AffineTransform& AffineTransform::prepend(const AffineTransform& other) {
    *this = concat(other, *this);
    return *this;
}

AffineTransform& AffineTransform::append(const AffineTransform& other) {
    *this = concat(*this, other);
    return *this;
}

AffineTransform& AffineTransform::translate(double dx, double dy) { return prepend(translation(dx, dy)); }
AffineTransform& AffineTransform::scale(double sx, double sy) { return prepend(scaling(sx, sy)); }
AffineTransform& AffineTransform::rotateRadians(double r) { return prepend(rotationRadians(r)); }
AffineTransform& AffineTransform::rotateDegrees(double deg) { return prepend(rotationDegrees(deg)); }

std::optional<AffineTransform> AffineTransform::inverted() const {
    const double det = determinant();
    // Testing the determinant is not enough: a very small one can still overflow the divisions, so
    // the finished entries are checked too.
    if (det == 0 || !std::isfinite(det)) return std::nullopt;
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The translation is the negated original offset taken through the inverse linear part: scale
    // 2 with tx 10 inverts to scale 0.5 with tx -5.
    AffineTransform r{ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
    if (!std::isfinite(r.a) || !std::isfinite(r.b) || !std::isfinite(r.c) || !std::isfinite(r.d) ||
        !std::isfinite(r.tx) || !std::isfinite(r.ty))
        return std::nullopt;
    return r;
}

bool AffineTransform::invert() {
    auto r = inverted();
    if (!r) return false;
    *this = *r;
    return true;
}

Point AffineTransform::transformPoint(Point p) const {
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
}

// Components can come out negative: a quarter turn takes 2 by 1 to -1 by 2.
Size AffineTransform::transformSize(Size s) const {
    return {a * s.width + c * s.height, b * s.width + d * s.height};
}

Rect AffineTransform::transformRect(const Rect& r) const {
    // All four corners are needed because rotation or skew can make any of them an extreme. A
    // quarter turn of (0, 0, 2, 1) gives (-1, 0, 1, 2), with a size that is not negative.
    const Point pts[4] = {transformPoint({r.minX(), r.minY()}), transformPoint({r.maxX(), r.minY()}),
                          transformPoint({r.maxX(), r.maxY()}), transformPoint({r.minX(), r.maxY()})};
    double x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (const Point& p : pts) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// One absolute tolerance serves both the linear entries and the translation, whatever their
// magnitudes.
bool nearlyEqual(const AffineTransform& x, const AffineTransform& y, double tol) {
    return nearlyEqual(x.a, y.a, tol) && nearlyEqual(x.b, y.b, tol) && nearlyEqual(x.c, y.c, tol) &&
           nearlyEqual(x.d, y.d, tol) && nearlyEqual(x.tx, y.tx, tol) && nearlyEqual(x.ty, y.ty, tol);
}

}  // namespace draw
