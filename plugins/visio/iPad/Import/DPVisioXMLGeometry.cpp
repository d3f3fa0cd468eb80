// The geometry sections of a Visio shape (Geom rows) as stroke and fill paths.

#include <cmath>
#include <limits>

#include "DPVisioXMLShape.h"
#include "DravelShapes/ZDImportGeometry.h"
#include "VisioCells.h"
#include "ZorvFoundation/ZFXMLParser.h"

using namespace visio;
using draw::BezierPath;
using draw::Point;

namespace {

// Stands for "no current point". It is recognised by exact comparison, so it must be handed on
// unchanged and not enter into any calculation.
const Point invalidPoint{-111111, -222222};

bool isValid(Point p) { return !(p == invalidPoint); }

// Radians to degrees from 0 up to 360. fmod keeps the sign, hence the added turn and the second
// fmod: -90 becomes 270.
double deg(double t) { return std::fmod(std::fmod(t * 360 / (2 * M_PI), 360) + 360, 360); }

// A row drawing from the current point into a path that has none starts its
// subpath at the previous point, else at the row's own end.
void ensureCurrentPoint(BezierPath* path, Point previous, Point end) {
    if (path && !path->hasCurrentPoint()) path->moveTo(isValid(previous) ? previous : end);
}

// A null path means that stroke or fill is switched off for the section, so callers can pass both
// without testing.
void lineTo(BezierPath* path, Point previous, Point p) {
    if (!path) return;
    ensureCurrentPoint(path, previous, p);
    path->lineTo(p);
}

// The end comes first, then the control points. Path elements store the end last, which is why
// callers pass points[2], points[0], points[1].
void curveTo(BezierPath* path, Point previous, Point end, Point c1, Point c2) {
    if (!path) return;
    ensureCurrentPoint(path, previous, end);
    path->curveTo(end, c1, c2);
}

// "NURBS(1,3,0,0)" gives the parts 1, 3, 0 and 0. There is at least one part, an empty one for
// empty text, so callers have to check the count. Blanks after commas stay in the parts; singleOf
// skips them.
std::vector<std::string> splitFormula(std::string text, const char* prefix) {
    const std::string p(prefix);
    if (text.rfind(p, 0) == 0) text = text.substr(p.size());
    if (!text.empty() && text.back() == ')') text.pop_back();
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

float singleOf(const std::string& s) {
    std::string t = s;
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    return static_cast<float>(leadingDouble(t.substr(i)));
}

// The state of one Geom while its rows are read. last is the current point, invalid when a row
// left none; first is the first valid one, against which the end is compared for closing.
// firstPoint stays true until a row has given a valid point.
struct Section {
    BezierPath stroke, fill;
    Point last = invalidPoint, first = invalidPoint;
    bool firstPoint = true;
    int moveCount = 0;
    bool noFill = false, noLine = false, inSpline = false;
};

}  // namespace

std::optional<BezierPath> DPVisioXMLShape::strokePath() const {
    // Applies when sections were read but none added to the stroke, for instance because all have
    // NoLine.
    if (strokePath_ && strokePath_->isEmpty() && fillPath_) {
        // The outline of the fill: its subpaths, closed.
        BezierPath outline;
        for (const draw::PathElement& e : fillPath_->elements()) {
            switch (e.type) {
                case draw::PathElementType::MoveTo:
                    // Each subpath is closed when the next one begins, and the last one after the
                    // loop. The ClosePath elements of the fill are passed over, so none is closed
                    // twice.
                    if (!outline.isEmpty()) outline.closePath();
                    outline.moveTo(e.points[0]);
                    break;
                case draw::PathElementType::LineTo: outline.lineTo(e.points[0]); break;
                case draw::PathElementType::CurveTo: outline.curveTo(e.points[2], e.points[0], e.points[1]); break;
                case draw::PathElementType::ClosePath: break;
            }
        }
        if (!outline.isEmpty()) outline.closePath();
        return outline;
    }
    return strokePath_;
}

// Each Geom is read row by row into a stroke and a fill, which are then appended to the shape's
// paths. width, height and drawingScale are used on the way and must be set before the call.
void DPVisioXMLShape::importGeometry(const VisioXMLElement& shapeElement, DPVisioXMLShapeContext& ctx) {
    const auto geoms = shapeElement.childElementsNamed("Geom");
    // Without a Geom, the paths and geometryCount keep what they had.
    if (geoms.empty()) return;
    geometryCount = 0;
    // A section counts only if it has at least one of these rows; one with nothing but flags is
    // skipped entirely.
    static constexpr std::string_view drawnRows[] = {"ArcTo",      "Ellipse", "EllipticalArcTo", "InfiniteLine", "LineTo",
                                            "MoveTo",     "NURBSTo", "PolylineTo",      "SplineKnot",   "SplineStart"};
    const double s = drawingScale;
    auto point = [s](const VisioXMLElement* row, std::string_view xName, std::string_view yName) {
        return Point{lengthCell(row, xName, s), lengthCell(row, yName, s)};
    };

    for (const VisioXMLElement* geom : geoms) {
        bool drawn = false;
        for (const VisioXMLElement* row : geom->childElements()) {
            for (std::string_view n : drawnRows)
                if (row->name() == n) {
                    drawn = true;
                    break;
                }
            if (drawn) break;
        }
        if (!drawn) continue;
        ++geometryCount;
        Section sec;
        // Built in the context's paths, which keep their room section after
        // section; the shape's paths take the elements at their size.
        ctx.sectionStroke.removeAllPoints();
        ctx.sectionFill.removeAllPoints();
        sec.stroke = std::move(ctx.sectionStroke);
        sec.fill = std::move(ctx.sectionFill);

        // Draws the collected spline from the previous point and returns its end, or returns the
        // previous point when nothing can be drawn, so the caller can store the result as the
        // current point either way.
        auto drawSpline = [&](BezierPath* st, BezierPath* fi, Point previous) -> Point {
            if (!ctx.splineControlPoints) return previous;
            const auto& cp = *ctx.splineControlPoints;
            const std::int64_t n = static_cast<std::int64_t>(cp.size());
            const std::int64_t degree = ctx.splineDegree;
            // A curve of degree 3 needs four points, the starting one included. A spline without a
            // degree cell has the largest integer as its degree and also ends here.
            if (n <= degree || n == 0) return previous;
            const Point e = cp.back();
            for (BezierPath* p : {st, fi}) {
                if (!p) continue;
                // With four points these are the two control points and the end of a single cubic.
                if (degree == 3) {
                    curveTo(p, previous, e, cp[n - 3], cp[n - 2]);
                } else if (degree == 2) {
                    const Point q = cp[n - 2];
                    // Degree 2 raised to a cubic, each control point two thirds of the way from
                    // its end towards q.
                    curveTo(p, previous, e, {previous.x / 3 + 2 * q.x / 3, previous.y / 3 + 2 * q.y / 3},
                            {e.x / 3 + 2 * q.x / 3, e.y / 3 + 2 * q.y / 3});
                } else if (degree == 1) {
                    lineTo(p, previous, e);
                } else if (degree >= 4) {
                    // Higher degrees are approximated by straight lines through the last control
                    // points. As n exceeds the degree, the point stored before the spline is not
                    // among them.
                    for (std::int64_t i = n - degree; i < n; ++i) lineTo(p, previous, cp[i]);
                } else {
                    return previous;
                }
            }
            return e;
        };

        for (const VisioXMLElement* row : geom->childElements()) {
            // Rows marked as deleted are passed over, as is RelQuadBezTo; both leave the current
            // point and an open spline as they are.
            const std::string* del = row->attributeNamed("Del");
            if ((del && *del == "1") || row->name() == std::string_view("RelQuadBezTo")) continue;
            // Chosen anew for each row, since a NoFill or NoLine row takes effect for the rows
            // after it.
            BezierPath* st = sec.noLine ? nullptr : &sec.stroke;
            BezierPath* fi = sec.noFill ? nullptr : &sec.fill;
            const std::string_view name = row->name();
            // A spline has no closing row: the first row that is not a knot ends it. It must be
            // drawn before that row is read, because the row starts from the spline's end.
            if (sec.inSpline && name != "SplineKnot") {
                sec.last = drawSpline(st, fi, sec.last);
                sec.inSpline = false;
            }
            Point last = sec.last;
            // prev stays at the point where the row began; last moves on and becomes the current
            // point for the next row.
            const Point prev = sec.last;
            if (name == "NoFill" || name == "NoLine" || name == "NoShow") {
                const bool on = leadingInteger(VisioCharacterData(row)) == 1;
                if (on && name == "NoFill") sec.noFill = true;
                if (on && name == "NoLine") {
                    sec.noLine = true;
                    cannotBeRepresentedAsLine = true;
                }
                if (on && name == "NoShow") {
                    // A hidden section draws neither stroke nor fill from here on and is taken out
                    // of the count made above.
                    sec.noFill = sec.noLine = true;
                    if (geometryCount > 0) --geometryCount;
                }
                last = invalidPoint;
            } else if (name == "MoveTo") {
                if (!sec.firstPoint) cannotBeRepresentedAsLine = true;
                ++sec.moveCount;
                const Point p = point(row, "X", "Y");
                if (st) st->moveTo(p);
                if (fi) {
                    // A later MoveTo breaks the stroke but only draws a line in the fill, so an
                    // outline whose edges were moved to one by one still encloses a single area.
                    if (sec.firstPoint || !fi->hasCurrentPoint()) fi->moveTo(p);
                    else fi->lineTo(p);
                }
                last = p;
            } else if (name == "LineTo") {
                const Point p = point(row, "X", "Y");
                for (BezierPath* path : {st, fi}) {
                    if (!path) continue;
                    // With no earlier point there is nothing to draw from, so a LineTo at the
                    // start only sets the first point.
                    if (sec.firstPoint) path->moveTo(p);
                    else lineTo(path, prev, p);
                }
                last = p;
            } else if (name == "ArcTo") {
                lineIsCurvy = true;
                const Point p1 = point(row, "X", "Y");
                const double a = lengthCell(row, "A", s);
                // A bow this small, or one without a starting point, is drawn as a straight line;
                // it also keeps the division by A below away from zero.
                if (std::fabs(a) < 0.01 || !isValid(prev)) {
                    lineTo(st, prev, p1);
                    lineTo(fi, prev, p1);
                } else {
                    const double dx = p1.x - prev.x, dy = p1.y - prev.y;
                    const double c2 = dx * dx + dy * dy, c = std::sqrt(c2);
                    // Radius from the chord c and the bow height A. A chord of 8 with a bow of 2
                    // gives 1 + 64 / 16 = 5.
                    const double r = std::fabs(a) * 0.5 + c2 / (8 * std::fabs(a));
                    // alpha is the angle between the chord and the line to the centre. For a half
                    // circle the quotient is 1, and rounding may push it above, where acos gives
                    // NaN; that is then taken as 0.
                    double phi = std::atan2(dy, dx), alpha = std::acos(0.5 * c / r);
                    if (std::isnan(phi)) phi = 0;
                    if (std::isnan(alpha)) alpha = 0;
                    const double sigma = a < 0 ? -1 : 1;
                    const double a1 = phi + sigma * alpha;
                    // The sign of A decides on which side of the chord the centre lies. In the
                    // example, from (0, 0) to (8, 0) with A = 2, the centre is (4, 3) and the arc
                    // passes through (4, -2).
                    const Point centre{prev.x + r * std::cos(a1), prev.y + r * std::sin(a1)};
                    const double a2 = phi + M_PI - sigma * alpha;
                    BezierPath arc;
                    arc.moveTo(prev);
                    // a1 and a2 point from the ends to the centre; half a turn more makes them
                    // point from the centre to the ends, as the arc needs.
                    arc.appendArc(centre, r, deg(a1 + M_PI), deg(a2 + M_PI), a < 0);
                    for (std::size_t i = 1; i < arc.elementCount(); ++i) {
                        const draw::PathElement& e = arc.elementAt(i);
                        // Only the curves are copied, so the arc carries on the existing subpath
                        // instead of starting a new one.
                        if (e.type != draw::PathElementType::CurveTo) continue;
                        curveTo(st, prev, e.points[2], e.points[0], e.points[1]);
                        curveTo(fi, prev, e.points[2], e.points[0], e.points[1]);
                    }
                }
                last = p1;
            } else if (name == "EllipticalArcTo") {
                lineIsCurvy = true;
                const Point p1 = point(row, "X", "Y"), q = point(row, "A", "B");
                // The angle of the long axis and the ratio of the axes; without these cells the
                // arc is a circular one.
                const double c = numberCell(row, "C", 0), d = numberCell(row, "D", 1);
                // Rotates by -C first, then scales x by 1/D (each later call acts on points first).
                draw::AffineTransform t = draw::AffineTransform::scaling(d != 0 ? 1 / d : 0, 1);
                t.rotateRadians(-c);
                const double det = t.determinant();
                // When the mapping cannot be inverted, or no starting point is known, nothing is
                // drawn, but the current point still moves to the row's end.
                if (det == 0 || std::fabs(det) < 1e-7 || !isValid(prev)) {
                    last = p1;
                } else {
                    // In the mapped plane the ellipse is a circle, so its centre follows from
                    // three points: start, end and the one given by A and B.
                    const Point t0 = t.transformPoint(prev), t1 = t.transformPoint(p1), tq = t.transformPoint(q);
                    const Point k = ZDCenterOfCircleFromThreePoints(t0, t1, tq);
                    // Three points in a line have no circle, or one with its centre immensely far
                    // away; a straight line is drawn instead.
                    if (!std::isfinite(k.x) || !std::isfinite(k.y) || std::fabs(k.x) >= 1e10 || std::fabs(k.y) >= 1e10) {
                        lineTo(st, prev, p1);
                        lineTo(fi, prev, p1);
                    } else {
                        const double r = std::hypot(t1.x - k.x, t1.y - k.y);
                        const double th0 = std::atan2(t0.y - k.y, t0.x - k.x);
                        const double th1 = std::atan2(t1.y - k.y, t1.x - k.x);
                        const double thq = std::atan2(tq.y - k.y, tq.x - k.x);
                        // Clockwise when the point on the arc lies less than half a turn clockwise
                        // from the start. With the start at 170 degrees and the point at -170, the
                        // test is -170 > -10, which fails: the arc runs counterclockwise across
                        // 180.
                        const bool clockwise = thq > th0 ? thq > th0 + M_PI : thq > th0 - M_PI;
                        const draw::AffineTransform inverse = t.inverted().value_or(draw::AffineTransform());
                        BezierPath arc;
                        arc.moveTo(t0);
                        arc.appendArc(k, r, deg(th0), deg(th1), clockwise);
                        // Takes the circular arc back to the ellipse before its elements are
                        // copied.
                        arc.transform(inverse);
                        for (std::size_t i = 1; i < arc.elementCount(); ++i) {
                            const draw::PathElement& e = arc.elementAt(i);
                            if (e.type == draw::PathElementType::CurveTo) {
                                curveTo(st, prev, e.points[2], e.points[0], e.points[1]);
                                curveTo(fi, prev, e.points[2], e.points[0], e.points[1]);
                            } else if (e.type == draw::PathElementType::LineTo) {
                                lineTo(st, prev, e.points[0]);
                                lineTo(fi, prev, e.points[0]);
                            }
                        }
                    }
                    last = p1;
                }
            } else if (name == "Ellipse") {
                lineIsCurvy = true;
                const Point centre = point(row, "X", "Y"), pa = point(row, "A", "B"), pc = point(row, "C", "D");
                // Radii are the distances from the centre to the two axis points: centre (2, 8)
                // with (3, 8) and (2, 8.5) gives 1 and 0.5. The current point stays where it was.
                const double rx = std::hypot(pa.x - centre.x, pa.y - centre.y);
                const double ry = std::hypot(pc.x - centre.x, pc.y - centre.y);
                const draw::Rect oval{centre.x - rx, centre.y - ry, 2 * rx, 2 * ry};
                if (st) st->appendOval(oval);
                if (fi) fi->appendOval(oval);
            } else if (name == "InfiniteLine") {
                lineIsCurvy = true;
                for (BezierPath* path : {st, fi}) {
                    if (!path) continue;
                    path->moveTo(point(row, "X", "Y"));
                    path->lineTo(point(row, "A", "B"));
                    // Returns to the point before the line, so that the next row continues from
                    // there.
                    if (isValid(prev)) path->moveTo(prev);
                }
            } else if (name == "PolylineTo") {
                const std::string formula = cellText(row, "A");
                if (!formula.empty()) {
                    auto parts = splitFormula(formula, "POLYLINE(");
                    if (parts.size() >= 3) {
                        const std::int64_t xType = leadingInteger(parts[0]), yType = leadingInteger(parts[1]);
                        // Pairs of x and y after the two type numbers; an odd value at the end is
                        // ignored. Type 0 means fractions of the shape's width or height, other
                        // types are taken as they stand.
                        for (std::size_t i = 2; i + 1 < parts.size(); i += 2) {
                            float x = singleOf(parts[i]), y = singleOf(parts[i + 1]);
                            if (xType == 0) x = static_cast<float>(x * width);
                            if (yType == 0) y = static_cast<float>(y * height);
                            const Point p{x, y};
                            lineTo(st, last, p);
                            lineTo(fi, last, p);
                            last = p;
                        }
                    }
                }
            } else if (name == "NURBSTo") {
                lineIsCurvy = true;
                const Point p1 = point(row, "X", "Y");
                const Point p0 = isValid(prev) ? prev : p1;
                const std::string formula = cellText(row, "E");
                auto parts = splitFormula(formula, "NURBS(");
                // Without a usable formula the control points fall on the two ends, which draws a
                // straight line.
                if (parts.size() < 4 || formula.empty()) {
                    curveTo(st, prev, p1, p0, p1);
                    curveTo(fi, prev, p1, p0, p1);
                } else {
                    const std::int64_t xType = leadingInteger(parts[2]), yType = leadingInteger(parts[3]);
                    std::vector<Point> cps;
                    // Four values per control point: x, y, knot and weight. Knot and weight are
                    // not used; an incomplete group at the end is dropped.
                    for (std::size_t i = 4; i + 3 < parts.size(); i += 4) {
                        float x = singleOf(parts[i]), y = singleOf(parts[i + 1]);
                        if (xType == 0) x = static_cast<float>(x * width);
                        if (yType == 0) y = static_cast<float>(y * height);
                        cps.push_back({x, y});
                    }
                    auto mid = [](Point u, Point v) { return Point{(u.x + v.x) / 2, (u.y + v.y) / 2}; };
                    auto third = [](Point u, Point v) { return Point{(2 * u.x + v.x) / 3, (2 * u.y + v.y) / 3}; };
                    const std::size_t m = cps.size();
                    for (BezierPath* path : {st, fi}) {
                        if (!path || m == 0) continue;
                        if (m == 1) {
                            const Point c0 = cps[0];
                            // One control point makes a quadratic curve, raised to a cubic here.
                            curveTo(path, prev, p1, {p0.x / 3 + 2 * c0.x / 3, p0.y / 3 + 2 * c0.y / 3},
                                    {p1.x / 3 + 2 * c0.x / 3, p1.y / 3 + 2 * c0.y / 3});
                        } else if (m == 2) {
                            // Two control points are taken as those of a plain cubic, the form the
                            // helper's painter writes.
                            curveTo(path, prev, p1, cps[0], cps[1]);
                        } else {
                            // Three or more are read as a cubic B-spline with evenly spaced knots,
                            // clamped at both ends, and split into m - 1 cubics. k is the first
                            // control point of the next piece; each joint lies midway between the
                            // control points on either side of it, which keeps the curve smooth.
                            Point k = m == 3 ? mid(cps[1], cps[2]) : third(cps[1], cps[2]);
                            curveTo(path, prev, mid(mid(cps[0], cps[1]), k), cps[0], mid(cps[0], cps[1]));
                            // The inner pieces, m - 3 of them, so none for three control points.
                            for (std::size_t j = 0; j + 4 <= m; ++j) {
                                const Point r = third(cps[j + 2], cps[j + 1]);
                                // The piece before the last uses a midpoint instead of a third,
                                // because the knots end there.
                                const Point k2 = j == m - 4 ? mid(cps[m - 2], cps[m - 1]) : third(cps[j + 2], cps[j + 3]);
                                curveTo(path, prev, mid(r, k2), k, r);
                                k = k2;
                            }
                            curveTo(path, prev, p1, k, cps[m - 1]);
                        }
                    }
                }
                last = p1;
            } else if (name == "SplineStart") {
                lineIsCurvy = true;
                const std::string d = cellText(row, "D");
                // A missing degree becomes the largest integer, which makes drawSpline draw
                // nothing.
                ctx.splineDegree = d.empty() ? std::numeric_limits<std::int64_t>::max() : leadingInteger(d);
                ctx.splineControlPoints = std::vector<Point>{prev, point(row, "X", "Y")};
                // last is left at the point before the spline, from which drawSpline later starts.
                sec.inSpline = true;
            } else if (name == "SplineKnot") {
                lineIsCurvy = true;
                // A bounded list: a spline never needs more points than its file has rows.
                if (ctx.splineControlPoints) ctx.splineControlPoints->push_back(point(row, "X", "Y"));
                sec.inSpline = true;
            } else {
                // An unknown row leaves no current point.
                last = invalidPoint;
            }
            sec.last = last;
            if (sec.firstPoint && isValid(last)) {
                sec.firstPoint = false;
                sec.first = last;
            }
        }
        // A spline that runs to the end of the section has no following row to trigger it, so it
        // is drawn here.
        if (sec.inSpline) {
            BezierPath* st = sec.noLine ? nullptr : &sec.stroke;
            BezierPath* fi = sec.noFill ? nullptr : &sec.fill;
            sec.last = drawSpline(st, fi, sec.last);
        }
        // Closed only when the section has a single MoveTo and ends exactly on its first point;
        // there is no tolerance.
        if (sec.moveCount == 1 && sec.last == sec.first) {
            if (!sec.noLine && !sec.stroke.isEmpty()) sec.stroke.closePath();
            if (!sec.noFill && !sec.fill.isEmpty()) sec.fill.closePath();
        }
        // Created for each drawn section even if nothing is added, since strokePath() tells an
        // empty stroke from a missing one.
        if (!strokePath_) strokePath_.emplace();
        if (!fillPath_) fillPath_.emplace();
        strokePath_->append(sec.stroke);
        fillPath_->append(sec.fill);
        // Hands the storage back to the context for the next section; it was moved out above.
        ctx.sectionStroke = std::move(sec.stroke);
        ctx.sectionFill = std::move(sec.fill);
    }
}
