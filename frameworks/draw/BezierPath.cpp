/*
 * Builds, measures, hit-tests and reshapes vector paths kept as a list of move, line, curve and
 * close elements. Construction runs through moveTo, lineTo, curveTo and closePath, which maintain
 * the list together with the start index and open flag of the current subpath. Queries first turn
 * the elements into segments that carry both their ends, or into polylines for the inside test,
 * and curves are measured by flattening them into chords. Positions along a path are fractions of
 * its total length, resolved to a segment and curve parameter through a length table. Derived
 * paths and the hand-over to cairo come last.
 */
#include "draw/BezierPath.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <limits>
#include <numbers>

#include "draw/BezierPathPrivate.h"

namespace draw {

using pathdetail::Polyline;
using pathdetail::Segment;

namespace pathdetail {

namespace {
Point lerp(Point a, Point b, double t) { return a + (b - a) * t; }
}  // namespace

// Lines are interpolated directly and ignore p1 and p2, so t is then also the fraction of the
// length covered. For curves it is not, which is why locate has to search.
Point Segment::at(double t) const {
    if (line) return lerp(p0, p3, t);
    const double u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

// The result is not normalised, and it is zero where a control point coincides with its end point;
// tangentAtPosition handles that case.
Point Segment::derivative(double t) const {
    if (line) return p3 - p0;
    const double u = 1 - t;
    return (p1 - p0) * (3 * u * u) + (p2 - p1) * (6 * u * t) + (p3 - p2) * (3 * t * t);
}

void Segment::split(double t, Segment& left, Segment& right) const {
    // Copying first gives both parts the element index, the line flag and the outer end point that
    // each of them keeps.
    left = right = *this;
    if (line) {
        const Point m = lerp(p0, p3, t);
        left.p3 = m;
        right.p0 = m;
        left.p1 = left.p0;
        left.p2 = left.p3;
        right.p1 = right.p0;
        right.p2 = right.p3;
        return;
    }
    const Point a = lerp(p0, p1, t), b = lerp(p1, p2, t), c = lerp(p2, p3, t);
    const Point d = lerp(a, b, t), e = lerp(b, c, t);
    // De Casteljau's construction: m lies on the curve and becomes the end of one part and the
    // start of the other, so no gap can open between them.
    const Point m = lerp(d, e, t);
    left.p1 = a;
    left.p2 = d;
    left.p3 = m;
    right.p0 = m;
    right.p1 = e;
    right.p2 = c;
}

// Calls f with each segment of the path, in order, made in place; stops
// and answers true as soon as f does.
template <class F>
bool forEachSegment(const std::vector<PathElement>& els, F&& f) {
    Point cur, start;
    // Stays false until some element has supplied a point. A path that begins with a line or curve
    // yields no segment for that element, which then merely sets the current point.
    bool have = false;
    for (std::size_t i = 0; i < els.size(); ++i) {
        const PathElement& e = els[i];
        switch (e.type) {
        case PathElementType::MoveTo:
            cur = start = e.points[0];
            have = true;
            break;
        case PathElementType::LineTo:
            if (have && f(Segment{i, true, cur, cur, e.points[0], e.points[0]})) return true;
            cur = e.points[0];
            have = true;
            break;
        case PathElementType::CurveTo:
            if (have && f(Segment{i, false, cur, e.points[0], e.points[1], e.points[2]})) return true;
            cur = e.points[2];
            have = true;
            break;
        case PathElementType::ClosePath:
            // The closing line is reported even when the path is already back at its start, so
            // callers have to cope with segments of zero length.
            if (have && f(Segment{i, true, cur, cur, start, start})) return true;
            cur = start;
            break;
        }
    }
    return false;
}

std::vector<Segment> segmentsOf(const BezierPath& path) {
    std::vector<Segment> out;
    forEachSegment(path.elements(), [&](const Segment& s) {
        out.push_back(s);
        return false;
    });
    return out;
}

namespace {

// The cross product is the area spanned by the chord and the point, and dividing by the base
// leaves the height. For a (0,0), b (4,0) and p (1,3) that is 12 / 4 = 3. With a and b equal there
// is no direction, and the plain distance is used.
double distanceToLine(Point p, Point a, Point b) {
    const Point d = b - a;
    const double len = std::hypot(d.x, d.y);
    if (len == 0) return distance(p, a);
    return std::fabs((p.x - a.x) * d.y - (p.y - a.y) * d.x) / len;
}

// Appends the end of each flat piece, never its start, so the caller must already hold s.p0.
// Recursing left before right keeps the points in order.
void flattenRec(const Segment& s, double tol, int depth, std::vector<Point>& out) {
    const double d1 = distanceToLine(s.p1, s.p0, s.p3), d2 = distanceToLine(s.p2, s.p0, s.p3);
    // Control points beyond the ends of the chord also need splitting, so
    // compare with the distance to the end points when the chord is short.
    const double chord = distance(s.p0, s.p3);
    const bool flat = std::max(d1, d2) <= tol &&
                      (chord > tol || std::max(distance(s.p1, s.p0), distance(s.p2, s.p0)) <= tol);
    // The depth limit bounds the output at 2^18 chords when the tolerance cannot be met.
    if (flat || depth >= 18) {
        out.push_back(s.p3);
        return;
    }
    Segment l, r;
    s.split(0.5, l, r);
    flattenRec(l, tol, depth + 1, out);
    flattenRec(r, tol, depth + 1, out);
}

}  // namespace

void flattenCubic(const Segment& s, double tolerance, std::vector<Point>& out) {
    if (s.line) {
        out.push_back(s.p3);
        return;
    }
    // The floor keeps a zero or negative tolerance from driving every curve down to the depth
    // limit.
    flattenRec(s, std::max(tolerance, 1e-6), 0, out);
}

// Each subpath becomes one point list. Closing sets a flag and does not repeat the first point, so
// users of the list wrap round to it themselves.
std::vector<Polyline> polylinesOf(const BezierPath& path, double tolerance) {
    std::vector<Polyline> out;
    Point cur, start;
    bool inRun = false;    // the last polyline takes further points
    bool haveStart = false;
    auto beginRun = [&](Point p) {
        out.push_back({{p}, false});
        inRun = true;
    };
    for (const PathElement& e : path.elements()) {
        switch (e.type) {
        case PathElementType::MoveTo:
            beginRun(e.points[0]);
            cur = start = e.points[0];
            haveStart = true;
            break;
        case PathElementType::LineTo:
            // Drawing on after a ClosePath starts a new list at the closed subpath's start. If no
            // MoveTo has come before, the element's own end serves as the start.
            if (!inRun) beginRun(haveStart ? start : e.points[0]);
            out.back().points.push_back(e.points[0]);
            cur = e.points[0];
            break;
        case PathElementType::CurveTo:
            if (!inRun) {
                beginRun(haveStart ? start : e.points[2]);
                // The curve about to be flattened must begin at the point the new list begins
                // with.
                cur = out.back().points.front();
            }
            flattenCubic({0, false, cur, e.points[0], e.points[1], e.points[2]}, tolerance,
                         out.back().points);
            cur = e.points[2];
            break;
        case PathElementType::ClosePath:
            if (inRun) out.back().closed = true;
            inRun = false;
            cur = start;
            break;
        }
    }
    return out;
}

// Shoelace formula, with the modulo supplying the closing edge. The square (0,0), (2,0), (2,2),
// (0,2) sums to 8 and gives 4; in the opposite order it gives -4. An empty list gives 0.
double signedArea(const std::vector<Point>& poly) {
    double a = 0;
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point& p = poly[i];
        const Point& q = poly[(i + 1) % n];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

}  // namespace pathdetail

// ---- construction -----------------------------------------------------------

namespace {

constexpr double Kappa = 0.5522847498307936;  // 4/3 (sqrt 2 - 1): cubic quarter circle

}  // namespace

BezierPath BezierPath::rect(const Rect& r) {
    BezierPath p;
    p.appendRect(r);
    return p;
}

BezierPath BezierPath::roundedRect(const Rect& r, double rx, double ry) {
    BezierPath p;
    p.appendRoundedRect(r, rx, ry);
    return p;
}

BezierPath BezierPath::oval(const Rect& r) {
    BezierPath p;
    p.appendOval(r);
    return p;
}

BezierPath BezierPath::line(Point from, Point to) {
    BezierPath p;
    p.moveTo(from);
    p.lineTo(to);
    return p;
}

// A single point leaves a MoveTo, followed by a ClosePath if closed is set. No points give an
// empty path whatever closed says.
BezierPath BezierPath::polygon(const std::vector<Point>& points, bool closed) {
    BezierPath p;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0) p.moveTo(points[i]);
        else p.lineTo(points[i]);
    }
    if (closed && !points.empty()) p.closePath();
    return p;
}

void BezierPath::moveTo(Point pt) {
    PathElement e;
    e.type = PathElementType::MoveTo;
    e.points[0] = pt;
    // Taken before the push, so it is the index of the MoveTo being added. closePath and
    // ensureCurrentPoint read the subpath's first point through it.
    subpathStart_ = elements_.size();
    elements_.push_back(e);
    open_ = true;
}

// Keeps the rule that drawing elements follow a MoveTo in their subpath. An empty path starts at p
// itself, so a first lineTo yields a line of zero length; after closePath the new subpath starts
// where the closed one did.
void BezierPath::ensureCurrentPoint(Point p) {
    if (elements_.empty()) moveTo(p);
    else if (!open_) moveTo(elements_[subpathStart_].points[0]);
}

void BezierPath::lineTo(Point pt) {
    ensureCurrentPoint(pt);
    PathElement e;
    e.type = PathElementType::LineTo;
    e.points[0] = pt;
    elements_.push_back(e);
}

void BezierPath::curveTo(Point end, Point c1, Point c2) {
    ensureCurrentPoint(end);
    PathElement e;
    e.type = PathElementType::CurveTo;
    // The end point comes first in the parameters but last in the element; the control points fill
    // slots 0 and 1.
    e.points = {c1, c2, end};
    elements_.push_back(e);
}

void BezierPath::quadTo(Point end, Point control) {
    // Must run before currentPoint is read, as it may add the MoveTo that defines p0.
    ensureCurrentPoint(end);
    const Point p0 = currentPoint();
    // Raises the quadratic to an identical cubic by going two thirds of the way to the control
    // point from either end. From (0,0) to (6,0) with control (3,3), the cubic's control points
    // are (2,2) and (4,2).
    curveTo(end, p0 + (control - p0) * (2.0 / 3.0), end + (control - end) * (2.0 / 3.0));
}

void BezierPath::closePath() {
    // Closing twice, or closing an empty path, adds nothing.
    if (elements_.empty() || !open_) return;
    PathElement e;
    e.type = PathElementType::ClosePath;
    // The element carries a copy of the subpath's start. setPointsOfElement and append have to
    // refresh that copy whenever the start changes.
    e.points[0] = elements_[subpathStart_].points[0];
    elements_.push_back(e);
    open_ = false;
}

// On an empty path the current point is (0,0), so the offset acts as an absolute position.
void BezierPath::relativeMoveTo(Point d) { moveTo(currentPoint() + d); }
void BezierPath::relativeLineTo(Point d) { lineTo(currentPoint() + d); }
void BezierPath::relativeCurveTo(Point end, Point c1, Point c2) {
    // Read once, because all three offsets are relative to the point where the curve begins.
    const Point o = currentPoint();
    curveTo(o + end, o + c1, o + c2);
}

void BezierPath::appendRect(const Rect& rr) {
    const Rect r = rr.standardized();
    moveTo({r.minX(), r.minY()});
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    closePath();
}

void BezierPath::appendRoundedRect(const Rect& rr, double rx, double ry) {
    const Rect r = rr.standardized();
    // Limiting each radius to half the side keeps opposite corners from overlapping: width 10 with
    // rx 8 uses 5, and the straight top edge disappears.
    rx = std::min(rx, r.width() / 2);
    ry = std::min(ry, r.height() / 2);
    // Written as a negation so that a NaN radius also ends up as a plain rectangle.
    if (!(rx > 0) || !(ry > 0)) {
        appendRect(r);
        return;
    }
    const double kx = rx * Kappa, ky = ry * Kappa;
    const double x0 = r.minX(), x1 = r.maxX(), y0 = r.minY(), y1 = r.maxY();
    // Leaves out edges that the corners have used up, so the path gains no zero-length lines.
    auto lineIfLong = [this](Point p) {
        if (!nearlyEqual(currentPoint(), p, 1e-12)) lineTo(p);
    };
    moveTo({x0 + rx, y0});
    lineIfLong({x1 - rx, y0});
    // Both control points lie on the sides of the box, Kappa times the radius from the ends of the
    // arc towards the corner. The other three corners mirror this.
    curveTo({x1, y0 + ry}, {x1 - rx + kx, y0}, {x1, y0 + ry - ky});
    lineIfLong({x1, y1 - ry});
    curveTo({x1 - rx, y1}, {x1, y1 - ry + ky}, {x1 - rx + kx, y1});
    lineIfLong({x0 + rx, y1});
    curveTo({x0, y1 - ry}, {x0 + rx - kx, y1}, {x0, y1 - ry + ky});
    lineIfLong({x0, y0 + ry});
    curveTo({x0 + rx, y0}, {x0, y0 + ry - ky}, {x0 + rx - kx, y0});
    closePath();
}

void BezierPath::appendOval(const Rect& rr) {
    const Rect r = rr.standardized();
    const double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    const double kx = rx * Kappa, ky = ry * Kappa;
    // Starts at the middle of the right side and heads for the largest y first, one curve for each
    // quarter.
    moveTo({cx + rx, cy});
    curveTo({cx, cy + ry}, {cx + rx, cy + ky}, {cx + kx, cy + ry});
    curveTo({cx - rx, cy}, {cx - kx, cy + ry}, {cx - rx, cy + ky});
    curveTo({cx, cy - ry}, {cx - rx, cy - ky}, {cx - kx, cy - ry});
    curveTo({cx + rx, cy}, {cx + kx, cy - ry}, {cx + rx, cy - ky});
    closePath();
}

namespace {

// Cubic pieces of at most a quarter turn for the arc from angle a0 by sweep
// (radians, positive counter-clockwise).
template <class F>
void arcPieces(Point c, double r, double a0, double sweep, F&& curve) {
    // The small subtraction stops rounding from adding a piece: 90 degrees stays one curve, while
    // 100 degrees becomes two of 50. At least one piece is made, which also keeps the division
    // below valid.
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const double step = sweep / n;
    // Control arm length relative to the radius; a quarter turn gives 0.5523, the same as Kappa. A
    // negative sweep makes k negative, which turns the arms round for clockwise arcs.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < n; ++i) {
        const double t0 = a0 + step * i, t1 = t0 + step;
        const Point p0{c.x + r * std::cos(t0), c.y + r * std::sin(t0)};
        const Point p3{c.x + r * std::cos(t1), c.y + r * std::sin(t1)};
        const Point c1{p0.x - k * r * std::sin(t0), p0.y + k * r * std::cos(t0)};
        const Point c2{p3.x + k * r * std::sin(t1), p3.y - k * r * std::cos(t1)};
        curve(p3, c1, c2);
    }
}

}  // namespace

void BezierPath::appendArc(Point center, double radius, double startAngle, double endAngle,
                           bool clockwise) {
    // Values that are not finite leave the path untouched.
    if (!std::isfinite(radius) || !std::isfinite(startAngle) || !std::isfinite(endAngle)) return;
    radius = std::fabs(radius);
    // Counter-clockwise from 350 to 10 gives -340, which the wrap below turns into 20. Clockwise
    // from 90 to 0 gives 90 at once. Sweeps beyond 360 are cut to a single turn.
    double sweep = clockwise ? startAngle - endAngle : endAngle - startAngle;  // degrees, >= 0 wanted
    if (sweep < 0) {
        sweep = std::fmod(sweep, 360.0);
        if (sweep < 0) sweep += 360.0;
    }
    if (sweep > 360) sweep = 360;
    const double a0 = degreesToRadians(startAngle);
    const Point start{center.x + radius * std::cos(a0), center.y + radius * std::sin(a0)};
    // An arc continues the open subpath with a straight line to its start, omitted if the path is
    // already there. After closePath the line is added in any case, and lineTo then opens a new
    // subpath.
    if (elements_.empty()) moveTo(start);
    else if (!nearlyEqual(currentPoint(), start, 1e-12) || !open_) lineTo(start);
    // With nothing to sweep, the path still has been brought to the arc's start.
    if (sweep == 0 || radius == 0) return;
    const double s = degreesToRadians(clockwise ? -sweep : sweep);
    arcPieces(center, radius, a0, s, [this](Point e, Point c1, Point c2) { curveTo(e, c1, c2); });
}

// Rounds the corner at p1. p2 gives the direction of the second side; the path ends at the tangent
// point on that side, not at p2 itself.
void BezierPath::appendArcFromPointToPoint(Point p1, Point p2, double radius) {
    if (!hasCurrentPoint()) {
        moveTo(p1);
        return;
    }
    const Point p0 = currentPoint();
    const Point u0 = p0 - p1, v0 = p2 - p1;
    const double lu = std::hypot(u0.x, u0.y), lv = std::hypot(v0.x, v0.y);
    // Without a usable radius or with a side of no length there is no corner to round, so the path
    // just runs to p1.
    if (!(radius > 0) || lu == 0 || lv == 0) {
        lineTo(p1);
        return;
    }
    const Point u = u0 / lu, v = v0 / lv;
    const double cross = u.x * v.y - u.y * v.x;
    const double dot = std::clamp(u.x * v.x + u.y * v.y, -1.0, 1.0);
    const double theta = std::acos(dot);  // angle at p1 between the two lines
    // Sides on one line, whether running straight on or doubling back, have no circle touching
    // both at a finite corner, and the formulas below would break down.
    if (std::fabs(cross) < 1e-12 || theta < 1e-9) {
        lineTo(p1);
        return;
    }
    // Distance from the corner to both tangent points. For a right angle and radius 2 it is 2 /
    // tan 45° = 2, and the centre lies 2 / sin 45° = 2.83 along the bisector.
    const double d = radius / std::tan(theta / 2);
    const Point t1 = p1 + u * d, t2 = p1 + v * d;
    Point bis = u + v;
    bis = bis / std::hypot(bis.x, bis.y);
    const Point c = p1 + bis * (radius / std::sin(theta / 2));
    lineTo(t1);
    const double a1 = std::atan2(t1.y - c.y, t1.x - c.x);
    double a2 = std::atan2(t2.y - c.y, t2.x - c.x);
    // Travelling p0 -> p1 -> p2 turns left when the cross product of the
    // directions (-u, v) is positive: then the arc runs counter-clockwise.
    const bool ccw = (-u.x) * v.y - (-u.y) * v.x > 0;
    // atan2 jumps at half a turn, so the plain difference can have the wrong sign. From 170 to
    // -170 degrees it is -340; a counter-clockwise arc adds a full turn and gets 20.
    double sweep = a2 - a1;
    if (ccw) {
        while (sweep < 0) sweep += 2 * std::numbers::pi;
    } else {
        while (sweep > 0) sweep -= 2 * std::numbers::pi;
    }
    arcPieces(c, radius, a1, sweep, [this](Point e, Point c1, Point c2) { curveTo(e, c1, c2); });
}

// Takes over the elements alone; line width, dash and the other attributes of this path stay as
// they are.
void BezierPath::append(const BezierPath& other) {
    if (other.elements_.empty()) return;
    const std::size_t base = elements_.size();
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
    if (other.elements_.front().type != PathElementType::MoveTo) {
        PathElement m;
        m.type = PathElementType::MoveTo;
        // A list that starts with a drawing element gets a MoveTo in front, placed at that
        // element's own end, so the appended part does not connect to the existing subpath.
        m.points[0] = other.elements_.front().endPoint();
        elements_.insert(elements_.begin() + static_cast<std::ptrdiff_t>(base), m);
    }
    // Recompute the subpath state from the appended elements.
    for (std::size_t i = base; i < elements_.size(); ++i) {
        // The other path's start index counts within its own list, so the state is replayed here
        // over the combined one.
        if (elements_[i].type == PathElementType::MoveTo) {
            subpathStart_ = i;
            open_ = true;
        } else if (elements_[i].type == PathElementType::ClosePath) {
            // Must come after subpathStart_ has been updated for this subpath, or the element
            // would receive the start of an earlier one.
            elements_[i].points[0] = elements_[subpathStart_].points[0];
            open_ = false;
        }
    }
}

// Attributes survive; only the geometry and its subpath state are reset.
void BezierPath::removeAllPoints() {
    elements_.clear();
    subpathStart_ = 0;
    open_ = false;
}

bool BezierPath::setPointsOfElement(std::size_t index, const std::array<Point, 3>& points) {
    if (index >= elements_.size()) return false;
    PathElement& e = elements_[index];
    // The point of a ClosePath belongs to its MoveTo and cannot be set by itself.
    if (e.type == PathElementType::ClosePath) return false;
    switch (e.type) {
    case PathElementType::MoveTo:
    case PathElementType::LineTo:
        // The unused slots are cleared because isGeometryEqual compares all three points of an
        // element.
        e.points = {points[0], Point{}, Point{}};
        break;
    case PathElementType::CurveTo:
        e.points = points;
        break;
    case PathElementType::ClosePath:
        break;
    }
    if (e.type == PathElementType::MoveTo) {
        // Moving the start of a subpath also moves the copy held in its ClosePath. The search ends
        // at the next MoveTo, since a later ClosePath belongs to another subpath.
        for (std::size_t i = index + 1; i < elements_.size(); ++i) {
            if (elements_[i].type == PathElementType::MoveTo) break;
            if (elements_[i].type == PathElementType::ClosePath) {
                elements_[i].points[0] = points[0];
                break;
            }
        }
    }
    return true;
}

bool BezierPath::hasCurrentPoint() const { return !elements_.empty(); }

Point BezierPath::currentPoint() const {
    if (elements_.empty()) return {};
    return elements_.back().endPoint();
}

// Lone MoveTo elements count too, even when nothing is drawn from them.
std::size_t BezierPath::subpathCount() const {
    return static_cast<std::size_t>(std::count_if(elements_.begin(), elements_.end(), [](const PathElement& e) {
        return e.type == PathElementType::MoveTo;
    }));
}

// Any pattern is accepted here; applyStrokeAttributes decides whether it can be used.
void BezierPath::setLineDash(std::vector<double> pattern, double phase) {
    dash_ = std::move(pattern);
    dashPhase_ = phase;
}

// Used by the derived paths to keep the look of their source. A new attribute has to be added here
// and in operator==.
void BezierPath::copyAttributesFrom(const BezierPath& o) {
    lineWidth_ = o.lineWidth_;
    lineCap_ = o.lineCap_;
    lineJoin_ = o.lineJoin_;
    miterLimit_ = o.miterLimit_;
    windingRule_ = o.windingRule_;
    flatness_ = o.flatness_;
    dash_ = o.dash_;
    dashPhase_ = o.dashPhase_;
}

// ---- geometry -----------------------------------------------------------------

namespace {

// Starting from inverted infinities lets the first point set all four limits. If none was added,
// x0 is still greater than x1, and an empty Rect comes back in place of an infinite one.
struct BoundsAcc {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -std::numeric_limits<double>::infinity(), y1 = x1;
    void add(Point p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    Rect rect() const { return x0 > x1 ? Rect{} : Rect{x0, y0, x1 - x0, y1 - y0}; }
};

// Parameters in (0, 1) where one coordinate of the cubic has an extremum.
void cubicExtrema(double p0, double p1, double p2, double p3, double out[2], int& n) {
    // Derivative / 3: a t^2 + b t + c
    const double a = -p0 + 3 * p1 - 3 * p2 + p3;
    const double b = 2 * (p0 - 2 * p1 + p2);
    const double c = p1 - p0;
    n = 0;
    auto push = [&](double t) {
        // The ends are left out because bounds adds them anyway. At most two values are pushed,
        // which is what out has room for.
        if (t > 0 && t < 1) out[n++] = t;
    };
    // Without the quadratic term the derivative is a straight line, and the formula below would
    // divide by zero. Coordinates 0, 4, 4, 0 give a = 0, b = -8 and c = 4, hence t = 0.5, where
    // the value is 3.
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(b) > 1e-12) push(-c / b);
        return;
    }
    const double disc = b * b - 4 * a * c;
    // No real root means the coordinate runs one way throughout, so its ends are its extremes.
    if (disc < 0) return;
    const double sq = std::sqrt(disc);
    push((-b + sq) / (2 * a));
    push((-b - sq) / (2 * a));
}

}  // namespace

// The tight box: end points first, then the places where a curve turns back in x or y. Control
// points themselves do not count, unlike in controlPointBounds.
Rect BezierPath::bounds() const {
    BoundsAcc acc;
    bool curves = false;
    for (const PathElement& e : elements_) {
        acc.add(e.endPoint());
        curves |= e.type == PathElementType::CurveTo;
    }
    // Straight segments reach no farther than their ends.
    if (!curves) return acc.rect();
    for (const Segment& s : pathdetail::segmentsOf(*this)) {
        if (s.line) continue;
        double ts[2];
        int n;
        cubicExtrema(s.p0.x, s.p1.x, s.p2.x, s.p3.x, ts, n);
        // The added point lies on the curve, so its other coordinate cannot make the box too
        // large.
        for (int i = 0; i < n; ++i) acc.add(s.at(ts[i]));
        cubicExtrema(s.p0.y, s.p1.y, s.p2.y, s.p3.y, ts, n);
        for (int i = 0; i < n; ++i) acc.add(s.at(ts[i]));
    }
    return acc.rect();
}

// A cubic stays within the hull of its control points, so this box may be too large but never too
// small. isStrokeHitByPoint relies on that for its quick rejection.
Rect BezierPath::controlPointBounds() const {
    BoundsAcc acc;
    for (const PathElement& e : elements_) {
        acc.add(e.points[0]);
        if (e.type == PathElementType::CurveTo) {
            acc.add(e.points[1]);
            acc.add(e.points[2]);
        }
    }
    return acc.rect();
}

namespace {

double distanceToSegment(Point p, Point a, Point b, double* tOut = nullptr) {
    const Point d = b - a;
    const double len2 = d.x * d.x + d.y * d.y;
    double t = 0;
    // Projects p on the line and holds the foot between the ends. For a (0,0), b (4,0) and p
    // (7,4), 28 / 16 is cut to 1 and the distance is 5, measured to b. Without length, t stays 0.
    if (len2 > 0) t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2, 0.0, 1.0);
    if (tOut) *tOut = t;
    return distance(p, a + d * t);
}

struct Nearest {
    double t = 0;
    double dist = std::numeric_limits<double>::infinity();
};

Nearest nearestOnSegment(const Segment& s, Point p) {
    Nearest best;
    if (s.line) {
        best.dist = distanceToSegment(p, s.p0, s.p3, &best.t);
        return best;
    }
    // Sample, then refine every sampled local minimum by golden-section
    // search in its neighbourhood.
    constexpr int N = 32;
    double d[N + 1];
    for (int i = 0; i <= N; ++i) d[i] = distance(s.at(double(i) / N), p);
    for (int i = 0; i <= N; ++i) {
        // Comparing with <= keeps plateaus of equal samples, and the first and last sample need to
        // beat just one neighbour.
        const bool localMin = (i == 0 || d[i] <= d[i - 1]) && (i == N || d[i] <= d[i + 1]);
        if (!localMin) continue;
        // The bracket reaches one sample to either side, cut off at the ends of the curve.
        double lo = std::max(0.0, double(i - 1) / N), hi = std::min(1.0, double(i + 1) / N);
        const double g = (std::sqrt(5.0) - 1) / 2;
        double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
        double f1 = distance(s.at(x1), p), f2 = distance(s.at(x2), p);
        // Each round shrinks the bracket to 0.618 of its width and reuses one of the two
        // distances. From 2/32 it takes about 52 rounds to reach 1e-12, so the limit of 60 is a
        // backstop.
        for (int k = 0; k < 60 && hi - lo > 1e-12; ++k) {
            if (f1 < f2) {
                hi = x2;
                x2 = x1;
                f2 = f1;
                x1 = hi - g * (hi - lo);
                f1 = distance(s.at(x1), p);
            } else {
                lo = x1;
                x1 = x2;
                f1 = f2;
                x2 = lo + g * (hi - lo);
                f2 = distance(s.at(x2), p);
            }
        }
        const double t = (lo + hi) / 2;
        const double dt = distance(s.at(t), p);
        if (dt < best.dist) best = {t, dt};
        // The sample itself can beat the midpoint of the narrowed bracket, notably when the
        // nearest point is exactly at t 0 or 1.
        if (d[i] < best.dist) best = {double(i) / N, d[i]};
    }
    return best;
}

// Sums the chords of the flattened curve, so the result can fall slightly short of the true
// length; a smaller tolerance brings it closer.
double segmentLength(const Segment& s, double tol) {
    if (s.line) return distance(s.p0, s.p3);
    std::vector<Point> pts;
    pathdetail::flattenCubic(s, tol, pts);
    double len = 0;
    Point prev = s.p0;
    for (const Point& q : pts) {
        len += distance(prev, q);
        prev = q;
    }
    return len;
}

// Length of the first part [0, t] of a segment.
double partialLength(const Segment& s, double t, double tol) {
    if (t <= 0) return 0;
    if (t >= 1) return segmentLength(s, tol);
    Segment l, r;
    // Splitting turns the first part into a curve of its own, which is measured like a whole one.
    s.split(t, l, r);
    return segmentLength(l, tol);
}

// Shared by nearestPosition and the length table, so a position found by one means the same place
// to the other.
constexpr double kMeasureTolerance = 0.001;

}  // namespace

bool BezierPath::containsPoint(Point p) const {
    // Holds the flattening between 0.0001 and 0.05, so a coarse drawing flatness does not blur the
    // inside test.
    const double tol = std::min(std::max(flatness_, 1e-4), 0.05);
    int winding = 0, crossings = 0;
    for (const Polyline& pl : pathdetail::polylinesOf(*this, tol)) {
        const auto& v = pl.points;
        const std::size_t n = v.size();
        if (n < 2) continue;
        for (std::size_t i = 0; i < n; ++i) {
            // The last point is joined to the first for open subpaths as well, as a fill would do.
            const Point a = v[i], b = v[(i + 1) % n];
            if (distanceToSegment(p, a, b) <= 1e-9) return true;  // on the boundary
            // Treating one end as included and the other as not counts a vertex shared by two
            // edges once. It also skips horizontal edges, so the division below never has a zero
            // divisor.
            if ((a.y <= p.y) != (b.y <= p.y)) {
                const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
                if (x > p.x) {
                    ++crossings;
                    // Looks to the right of p: rising edges add 1, falling ones take 1 away.
                    // Inside two nested squares of the same direction the winding is 2 and the
                    // crossings are 2, so the point is inside by winding but outside by even-odd.
                    winding += b.y > a.y ? 1 : -1;
                }
            }
        }
    }
    return windingRule_ == WindingRule::EvenOdd ? (crossings % 2) == 1 : winding != 0;
}

std::optional<BezierPath::NearestPoint> BezierPath::nearestPosition(Point p) const {
    const auto segs = pathdetail::segmentsOf(*this);
    if (segs.empty()) return std::nullopt;
    std::size_t bestIdx = 0;
    Nearest best;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const Nearest n = nearestOnSegment(segs[i], p);
        // The strict comparison lets the earlier segment win a tie, for instance at the joint of
        // two segments.
        if (n.dist < best.dist) {
            best = n;
            bestIdx = i;
        }
    }
    double before = 0, total = 0;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const double l = segmentLength(segs[i], kMeasureTolerance);
        if (i < bestIdx) before += l;
        total += l;
    }
    const double along = before + partialLength(segs[bestIdx], best.t, kMeasureTolerance);
    NearestPoint r;
    // A path with segments but no length would divide by zero; its position is reported as 0.
    r.position = total > 0 ? std::clamp(along / total, 0.0, 1.0) : 0;
    r.distance = best.dist;
    r.point = segs[bestIdx].at(best.t);
    // This is the index in the element list, which differs from bestIdx because a MoveTo makes no
    // segment.
    r.segment = segs[bestIdx].element;
    r.segmentPosition = best.t;
    return r;
}

// An empty path answers infinity.
double BezierPath::distanceToPoint(Point p) const {
    double best = std::numeric_limits<double>::infinity();
    for (const Segment& s : pathdetail::segmentsOf(*this)) best = std::min(best, nearestOnSegment(s, p).dist);
    if (!std::isfinite(best)) {
        // A path of lone points: the distance to the nearest of them.
        for (const PathElement& e : elements_) best = std::min(best, distance(p, e.endPoint()));
    }
    return best;
}

namespace {

// Whether p lies within reach of the straight segment a-b: the answer of
// distanceToSegment(p, a, b) <= reach, without its square root where the
// squared distance is clearly on one side (the margin is far wider than
// any rounding).
bool segmentWithinReach(Point p, Point a, Point b, double reach) {
    const Point d = b - a;
    const double len2 = d.x * d.x + d.y * d.y;
    double t = 0;
    if (len2 > 0) t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2, 0.0, 1.0);
    const Point q = a + d * t;
    const double dx = p.x - q.x, dy = p.y - q.y;
    const double d2 = dx * dx + dy * dy, r2 = reach * reach;
    if (d2 > r2 * (1 + 1e-9)) return false;
    if (d2 < r2 * (1 - 1e-9)) return true;
    return distance(p, q) <= reach;
}

}  // namespace

bool BezierPath::isStrokeHitByPoint(Point p, double padding) const {
    // Width 4 with padding 3 reaches 5 from the centre line. Negative padding narrows the zone,
    // down to the line itself.
    const double reach = std::max(0.0, lineWidth_ / 2 + padding);
    const Rect cb = insetRect(controlPointBounds(), -reach, -reach);
    // Rejects far points cheaply before any curve is searched. What follows measures distance to
    // the centre line, so cap, join and dash settings have no influence on the answer.
    if (isEmpty() || p.x < cb.minX() || p.x > cb.maxX() || p.y < cb.minY() || p.y > cb.maxY()) return false;
    // The segments as segmentsOf makes them, walked in place.
    return pathdetail::forEachSegment(elements_, [&](const Segment& s) {
        return s.line ? segmentWithinReach(p, s.p0, s.p3, reach) : nearestOnSegment(s, p).dist <= reach;
    });
}

std::optional<Point> BezierPath::closestPoint(Point p, double within) const {
    auto n = nearestPosition(p);
    if (!n || n->distance > within) return std::nullopt;
    return n->point;
}

// Of all segments within reach the nearest wins, and the earlier one on a tie. With none in reach,
// hit is returned as it was constructed.
BezierPath::SegmentHit BezierPath::segmentHitByPoint(Point p, double padding) const {
    const double reach = std::max(0.0, lineWidth_ / 2 + padding);
    SegmentHit hit;
    double best = std::numeric_limits<double>::infinity();
    for (const Segment& s : pathdetail::segmentsOf(*this)) {
        const Nearest n = nearestOnSegment(s, p);
        if (n.dist <= reach && n.dist < best) {
            best = n.dist;
            hit.segment = s.element;
            hit.position = n.t;
        }
    }
    return hit;
}

double BezierPath::length(double tolerance) const {
    double len = 0;
    for (const Segment& s : pathdetail::segmentsOf(*this)) len += segmentLength(s, tolerance);
    return len;
}

namespace {

// lengths[i] belongs to segs[i], and total is the sum of all lengths; locate depends on both.
struct LengthTable {
    std::vector<Segment> segs;
    std::vector<double> lengths;
    double total = 0;
};

LengthTable lengthTable(const BezierPath& path) {
    LengthTable t;
    t.segs = pathdetail::segmentsOf(path);
    for (const Segment& s : t.segs) {
        t.lengths.push_back(segmentLength(s, kMeasureTolerance));
        t.total += t.lengths.back();
    }
    return t;
}

// The segment and its curve parameter at a distance along the path.
bool locate(const LengthTable& table, double dist, std::size_t& segIndex, double& t) {
    if (table.segs.empty()) return false;
    dist = std::clamp(dist, 0.0, table.total);
    double acc = 0;
    for (std::size_t i = 0; i < table.segs.size(); ++i) {
        const double l = table.lengths[i];
        // The last segment is accepted whatever the sum says, so rounding cannot carry the search
        // off the end. With line lengths 3 and 5, distance 4 falls in the second with want 1 and t
        // 0.2.
        if (dist <= acc + l || i + 1 == table.segs.size()) {
            segIndex = i;
            const Segment& s = table.segs[i];
            const double want = dist - acc;
            if (l <= 0) {
                t = 0;
                return true;
            }
            if (s.line) {
                t = std::clamp(want / l, 0.0, 1.0);
                return true;
            }
            // Bisection on the partial length.
            double lo = 0, hi = 1;
            // Length grows with t but not evenly, so t is found by halving; 40 rounds narrow it to
            // about 1e-12.
            for (int k = 0; k < 40; ++k) {
                const double mid = (lo + hi) / 2;
                if (partialLength(s, mid, kMeasureTolerance) < want) lo = mid;
                else hi = mid;
            }
            t = (lo + hi) / 2;
            return true;
        }
        acc += l;
    }
    return false;
}

}  // namespace

// Distances below zero give the start and those past the end give the end. When there are no
// segments, i and t stay unset, and the first element's point is returned, or (0,0) for an empty
// path.
Point BezierPath::pointAtLength(double dist) const {
    const LengthTable table = lengthTable(*this);
    std::size_t i;
    double t;
    if (!locate(table, dist, i, t)) return elements_.empty() ? Point{} : elements_.front().endPoint();
    return table.segs[i].at(t);
}

Point BezierPath::pointAtPosition(double position) const {
    const LengthTable table = lengthTable(*this);
    std::size_t i;
    double t;
    if (!locate(table, std::clamp(position, 0.0, 1.0) * table.total, i, t))
        return elements_.empty() ? Point{} : elements_.front().endPoint();
    return table.segs[i].at(t);
}

Point BezierPath::tangentAtPosition(double position) const {
    const LengthTable table = lengthTable(*this);
    // Without length there is no direction, and the zero vector stands for that.
    if (table.total <= 0) return {};
    std::size_t i;
    double t;
    if (!locate(table, std::clamp(position, 0.0, 1.0) * table.total, i, t)) return {};
    // Skip zero-length segments at this position.
    while (table.lengths[i] <= 0 && i + 1 < table.segs.size()) {
        // A segment without length has no direction of its own, so the next one supplies it from
        // its beginning.
        ++i;
        t = 0;
    }
    const Segment& s = table.segs[i];
    Point d = s.derivative(t);
    double len = std::hypot(d.x, d.y);
    if (len < 1e-12) {
        // Coincident control points: look a little along the curve.
        const double t2 = t < 0.5 ? t + 1e-4 : t - 1e-4;
        // Both differences run towards growing t, so the direction of travel is kept at either end
        // of the curve.
        d = t < 0.5 ? s.at(t2) - s.at(t) : s.at(t) - s.at(t2);
        len = std::hypot(d.x, d.y);
        if (len == 0) return {};
    }
    return d / len;
}

// ---- derived paths --------------------------------------------------------------

BezierPath BezierPath::flattened() const { return flattened(flatness_); }

BezierPath BezierPath::flattened(double tolerance) const {
    BezierPath out;
    out.copyAttributesFrom(*this);
    Point cur;
    for (const PathElement& e : elements_) {
        switch (e.type) {
        case PathElementType::MoveTo: out.moveTo(e.points[0]); break;
        case PathElementType::LineTo: out.lineTo(e.points[0]); break;
        case PathElementType::CurveTo: {
            std::vector<Point> pts;
            pathdetail::flattenCubic({0, false, cur, e.points[0], e.points[1], e.points[2]},
                                     std::max(tolerance, 1e-4), pts);
            // The points exclude the curve's start, which is already the current point of out.
            for (const Point& q : pts) out.lineTo(q);
            break;
        }
        case PathElementType::ClosePath: out.closePath(); break;
        }
        // Must follow every element, since the next curve is flattened from this point.
        cur = e.endPoint();
    }
    return out;
}

// Turns each subpath round by itself; the subpaths keep their order and the attributes are copied.
BezierPath BezierPath::reversed() const {
    BezierPath out;
    out.copyAttributesFrom(*this);
    std::size_t i = 0;
    const std::size_t n = elements_.size();
    while (i < n) {
        // One subpath: a MoveTo and the drawing elements up to the next
        // MoveTo, possibly ending in a ClosePath.
        std::size_t j = i + 1;
        while (j < n && elements_[j].type != PathElementType::MoveTo && elements_[j - 1].type != PathElementType::ClosePath) ++j;
        std::vector<PathElement> sub(elements_.begin() + static_cast<std::ptrdiff_t>(i),
                                     elements_.begin() + static_cast<std::ptrdiff_t>(j));
        i = j;
        if (sub.empty()) continue;
        const bool closed = sub.back().type == PathElementType::ClosePath;
        if (closed) sub.pop_back();
        // q[k] is where element k ends; element k runs from q[k-1] to q[k].
        std::vector<Point> q;
        for (const PathElement& e : sub) q.push_back(e.endPoint());
        const std::size_t m = sub.size();  // sub[0] is the MoveTo
        auto emitReversed = [&](std::size_t k) {
            const PathElement& e = sub[k];
            // Backwards, the curve meets its second control point first, so the two change places.
            if (e.type == PathElementType::CurveTo) out.curveTo(q[k - 1], e.points[1], e.points[0]);
            else out.lineTo(q[k - 1]);
        };
        if (!closed) {
            out.moveTo(q[m - 1]);
            for (std::size_t k = m - 1; k >= 1; --k) emitReversed(k);
            continue;
        }
        // A closed subpath keeps its start. The triangle A, B, C becomes A, C, B, and its first
        // line, now B to A, is left to the closing.
        out.moveTo(q[0]);
        if (m == 1) {
            out.closePath();
            continue;
        }
        if (q[m - 1] != q[0]) out.lineTo(q[m - 1]);  // the closing line, backwards
        for (std::size_t k = m - 1; k >= 2; --k) emitReversed(k);
        if (sub[1].type == PathElementType::CurveTo) emitReversed(1);
        out.closePath();  // a line element 1 back to the start becomes the closing line
    }
    return out;
}

void BezierPath::transform(const AffineTransform& t) {
    for (PathElement& e : elements_) {
        // Unused slots stay untouched, since a translation would fill them with values that
        // equality tests then see. The point of a ClosePath is mapped along with its MoveTo.
        const int count = e.type == PathElementType::CurveTo ? 3 : 1;
        for (int k = 0; k < count; ++k) e.points[k] = t.transformPoint(e.points[k]);
    }
}

BezierPath BezierPath::transformed(const AffineTransform& t) const {
    BezierPath p = *this;
    p.transform(t);
    return p;
}

// Adds to whatever path the context already has, in its current user space; a caller wanting this
// path alone must call cairo_new_path first, as filterBackdrop does.
void BezierPath::appendToCairo(cairo_t* cr) const {
    for (const PathElement& e : elements_) {
        switch (e.type) {
        case PathElementType::MoveTo: cairo_move_to(cr, e.points[0].x, e.points[0].y); break;
        case PathElementType::LineTo: cairo_line_to(cr, e.points[0].x, e.points[0].y); break;
        case PathElementType::CurveTo:
            cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                           e.points[2].y);
            break;
        case PathElementType::ClosePath: cairo_close_path(cr); break;
        }
    }
}

// Sets the fill rule as well as the line settings, and changes the context lastingly unless the
// caller saves and restores it.
void BezierPath::applyStrokeAttributes(cairo_t* cr) const {
    cairo_set_line_width(cr, lineWidth_);
    cairo_set_line_cap(cr, lineCap_ == LineCapStyle::Round    ? CAIRO_LINE_CAP_ROUND
                           : lineCap_ == LineCapStyle::Square ? CAIRO_LINE_CAP_SQUARE
                                                              : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, lineJoin_ == LineJoinStyle::Round   ? CAIRO_LINE_JOIN_ROUND
                            : lineJoin_ == LineJoinStyle::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, miterLimit_);
    cairo_set_fill_rule(cr, windingRule_ == WindingRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                 : CAIRO_FILL_RULE_WINDING);
    double sum = 0;
    bool valid = true;
    for (double d : dash_) {
        if (d < 0 || !std::isfinite(d)) valid = false;
        sum += d;
    }
    // Cairo puts the context into an error state for negative dashes or a pattern that sums to
    // zero, which would stop further drawing. Such patterns are drawn as a solid line.
    if (!dash_.empty() && valid && sum > 0)
        cairo_set_dash(cr, dash_.data(), static_cast<int>(dash_.size()), dashPhase_);
    else
        cairo_set_dash(cr, nullptr, 0, 0);
}

// Coordinates must match exactly. The subpath start and open flag are left out because they follow
// from the elements.
bool BezierPath::operator==(const BezierPath& o) const {
    return elements_ == o.elements_ && lineWidth_ == o.lineWidth_ && lineCap_ == o.lineCap_ &&
           lineJoin_ == o.lineJoin_ && miterLimit_ == o.miterLimit_ && windingRule_ == o.windingRule_ &&
           flatness_ == o.flatness_ && dash_ == o.dash_ && dashPhase_ == o.dashPhase_;
}

// Ignores attributes and allows small differences in coordinates, but the elements must agree in
// number, order and type; the same outline built differently does not count as equal.
bool BezierPath::isGeometryEqual(const BezierPath& o, double tol) const {
    if (elements_.size() != o.elements_.size()) return false;
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        const PathElement &a = elements_[i], &b = o.elements_[i];
        if (a.type != b.type) return false;
        for (int k = 0; k < 3; ++k)
            if (!nearlyEqual(a.points[k], b.points[k], tol)) return false;
    }
    return true;
}

}  // namespace draw
