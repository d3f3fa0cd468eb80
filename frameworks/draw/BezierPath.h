// A Bézier path: subpaths of straight lines and cubic curves, with the
// attributes used to stroke and fill it, its geometry (bounds, length,
// points along it, hit tests) and the operations that derive new paths
// (flattening, reversing, transforming, the outline of its stroke).
// Booleans of paths are in draw/PathBoolean.h.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "draw/Geometry.h"

typedef struct _cairo cairo_t;

namespace draw {

enum class PathElementType { MoveTo, LineTo, CurveTo, ClosePath };

enum class WindingRule { NonZero, EvenOdd };
enum class LineCapStyle { Butt, Round, Square };
enum class LineJoinStyle { Miter, Round, Bevel };

// One element and its points:
//   MoveTo, LineTo : points[0] is the point
//   CurveTo        : points[0] and points[1] are the control points,
//                    points[2] the end point
//   ClosePath      : points[0] is the start of the subpath it closes
// Unused points are zero.
struct PathElement {
    PathElementType type = PathElementType::MoveTo;
    std::array<Point, 3> points{};

    // The point where the element ends (for ClosePath the subpath start).
    Point endPoint() const { return type == PathElementType::CurveTo ? points[2] : points[0]; }
    bool operator==(const PathElement&) const = default;
};

class BezierPath {
public:
    static constexpr double DefaultLineWidth = 1.0;
    static constexpr double DefaultFlatness = 0.6;
    static constexpr double DefaultMiterLimit = 10.0;

    BezierPath() = default;

    // ---- factories --------------------------------------------------------
    // A closed rectangle: (minX, minY), (maxX, minY), (maxX, maxY),
    // (minX, maxY), counter-clockwise in unflipped coordinates.
    static BezierPath rect(const Rect& r);
    // A rectangle with elliptical corners of radii rx, ry (each clamped to
    // half the width or height); a plain rectangle when either is <= 0.
    static BezierPath roundedRect(const Rect& r, double rx, double ry);
    // The ellipse inscribed in r: four cubic curves starting at (maxX, midY),
    // counter-clockwise in unflipped coordinates.
    static BezierPath oval(const Rect& r);
    // A single straight segment.
    static BezierPath line(Point from, Point to);
    // A polyline through the points, closed when asked.
    static BezierPath polygon(const std::vector<Point>& points, bool closed);

    // ---- construction -----------------------------------------------------
    void moveTo(Point p);
    // After closePath, lineTo and curveTo begin a new subpath at the start
    // of the closed one. On an empty path they begin a subpath at their own
    // target point (lineTo then adds nothing visible).
    void lineTo(Point p);
    void curveTo(Point end, Point control1, Point control2);
    // A quadratic curve, stored as the equivalent cubic.
    void quadTo(Point end, Point control);
    void closePath();
    // Relative forms: offsets from the current point (from the origin when
    // there is none).
    void relativeMoveTo(Point d);
    void relativeLineTo(Point d);
    void relativeCurveTo(Point end, Point control1, Point control2);

    void appendRect(const Rect& r);
    void appendRoundedRect(const Rect& r, double rx, double ry);
    void appendOval(const Rect& r);
    // A circular arc from startAngle to endAngle (degrees, 0 along +x,
    // increasing counter-clockwise in unflipped coordinates). Counter-
    // clockwise arcs go the increasing way, clockwise ones the decreasing
    // way, at most one full turn. The arc is joined to the current point by a
    // line, or begins a subpath when there is none.
    void appendArc(Point center, double radius, double startAngle, double endAngle,
                   bool clockwise = false);
    // The arc of the given radius tangent to the line from the current point
    // to p1 and to the line from p1 to p2, preceded by a line to its first
    // tangent point. With no current point it moves to p1; when the three
    // points are collinear or the radius is zero it draws a line to p1.
    void appendArcFromPointToPoint(Point p1, Point p2, double radius);
    // Appends every element of `other` (its attributes are not taken).
    void append(const BezierPath& other);
    void removeAllPoints();
    // Room for count elements in all (the elements are unchanged).
    void reserve(std::size_t count) { elements_.reserve(count); }

    // ---- elements ---------------------------------------------------------
    bool isEmpty() const { return elements_.empty(); }
    std::size_t elementCount() const { return elements_.size(); }
    const PathElement& elementAt(std::size_t index) const { return elements_.at(index); }
    const std::vector<PathElement>& elements() const { return elements_; }
    // Replaces the points of an element (the type stays). A ClosePath's point
    // is derived and cannot be set. Answers false for a bad index.
    bool setPointsOfElement(std::size_t index, const std::array<Point, 3>& points);
    bool hasCurrentPoint() const;
    // The end of the last element; the origin when the path is empty.
    Point currentPoint() const;
    // Number of subpaths (runs beginning with a MoveTo).
    std::size_t subpathCount() const;

    // ---- attributes -------------------------------------------------------
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double w) { lineWidth_ = w; }
    LineCapStyle lineCapStyle() const { return lineCap_; }
    void setLineCapStyle(LineCapStyle s) { lineCap_ = s; }
    LineJoinStyle lineJoinStyle() const { return lineJoin_; }
    void setLineJoinStyle(LineJoinStyle s) { lineJoin_ = s; }
    double miterLimit() const { return miterLimit_; }
    void setMiterLimit(double m) { miterLimit_ = m; }
    WindingRule windingRule() const { return windingRule_; }
    void setWindingRule(WindingRule r) { windingRule_ = r; }
    // The largest distance allowed between a curve and the lines that stand
    // for it when flattening (in the path's units).
    double flatness() const { return flatness_; }
    void setFlatness(double f) { flatness_ = f; }
    // Lengths of alternating dashes and gaps; empty for a solid line.
    const std::vector<double>& lineDash() const { return dash_; }
    double lineDashPhase() const { return dashPhase_; }
    void setLineDash(std::vector<double> pattern, double phase = 0);
    // Copies every attribute (not the elements) of `other`.
    void copyAttributesFrom(const BezierPath& other);

    // ---- geometry ---------------------------------------------------------
    // The smallest rectangle containing the path's curves (curve extrema
    // included, control points that lie off the curve excluded). Zero rect
    // for an empty path.
    Rect bounds() const;
    // The rectangle containing every point of every element.
    Rect controlPointBounds() const;

    // Whether p lies inside the area the path fills under its winding rule
    // (open subpaths closed implicitly). Points on the boundary count as
    // inside.
    bool containsPoint(Point p) const;

    // The distance from p to the nearest point of the path's lines and
    // curves (not its area); infinity for an empty path.
    double distanceToPoint(Point p) const;
    // True when p lies within lineWidth / 2 + padding of the path's lines
    // and curves (including the closing lines of closed subpaths).
    bool isStrokeHitByPoint(Point p, double padding = 0) const;
    // The nearest point of the path when it lies within `distance` of p.
    std::optional<Point> closestPoint(Point p, double distance) const;

    // The total length of the lines and curves, curves measured by
    // flattening them to within `tolerance`.
    double length(double tolerance = 0.01) const;
    // The point at a distance along the path (clamped to the ends).
    Point pointAtLength(double distance) const;
    // Positions run from 0 at the start to 1 at the end, by length.
    Point pointAtPosition(double position) const;
    // The unit direction of travel at a position (zero vector for a path
    // without length).
    Point tangentAtPosition(double position) const;

    struct NearestPoint {
        double position = 0;       // 0..1 by length along the whole path
        double distance = 0;       // from the asked point
        Point point;               // the nearest point of the path
        std::size_t segment = 0;   // element index of the segment (see segmentHitByPoint)
        double segmentPosition = 0;// curve parameter t within that segment
    };
    // The point of the path nearest to p; nothing for a path without
    // segments.
    std::optional<NearestPoint> nearestPosition(Point p) const;

    struct SegmentHit {
        std::size_t segment = 0;  // 1-based segment index, 0 when none was hit
        double position = 0;      // 0..1 curve parameter within the segment
    };
    // The segment nearest to p when it lies within lineWidth / 2 + padding.
    // A segment is numbered by the index of the element that draws it
    // (LineTo, CurveTo or a ClosePath's closing line); since element 0 is
    // always a MoveTo, numbers start at 1 and 0 means no segment was hit.
    // Ties go to the lower number.
    SegmentHit segmentHitByPoint(Point p, double padding = 0) const;

    // ---- derived paths ----------------------------------------------------
    // Curves replaced by lines within flatness() (or the given tolerance).
    BezierPath flattened() const;
    BezierPath flattened(double tolerance) const;
    // Every subpath traversed backwards, in the same subpath order; closed
    // subpaths stay closed. Attributes are kept.
    BezierPath reversed() const;
    void transform(const AffineTransform& t);
    BezierPath transformed(const AffineTransform& t) const;
    // The area the stroke covers (with the path's width, caps, joins,
    // miter limit and dashes) as a polygonal path to be filled with the
    // non-zero rule. Curves are flattened within flatness().
    BezierPath strokeOutline() const;
    // A join the stroke mitres: its corner and, in half widths of the
    // stroke, the way from the corner to the mitre's tip and to the ends of
    // the stroke's two outer sides there. The join paints the kite of the
    // corner, the two sides' ends and the tip; a right angle's tip lies the
    // square root of two half widths out. Everything else the stroke paints
    // lies within half the width of the path (square caps aside).
    struct MiterCorner {
        Point corner, toTip, toSide1, toSide2;
        // Whether p lies within padding of the kite at that half width.
        bool isHitByPoint(Point p, double halfWidth, double padding) const;
    };
    // The mitred joins of the stroke, with the path's joins and miter limit
    // (dashes ignored; none unless the joins are mitred). The width does not
    // matter: the corners scale with it.
    std::vector<MiterCorner> miterCorners() const;
    // Those of them whose corner near says may matter (asked before the
    // join is measured): the same corners, to the bit, as miterCorners finds
    // there.
    std::vector<MiterCorner> miterCorners(const std::function<bool(Point)>& near) const;
    // The join of two pieces meeting at corner (in and out their unit
    // tangents there) as the stroke mitres it within the limit; none when
    // they go straight on, turn back or are bevelled.
    static std::optional<MiterCorner> miterJoin(Point corner, Point in, Point out, double miterLimit);

    // Adds the elements to cairo's current path (geometry only; the caller
    // sets width, caps and the rule, see applyStrokeAttributes).
    void appendToCairo(cairo_t* cr) const;
    // Sets cairo's line width, caps, joins, miter limit, dashes and fill rule
    // from the path's attributes.
    void applyStrokeAttributes(cairo_t* cr) const;

    // Same elements (point by point) and attributes.
    bool operator==(const BezierPath& other) const;
    // Same elements within a tolerance, attributes ignored.
    bool isGeometryEqual(const BezierPath& other, double tolerance = 1e-9) const;

private:
    void ensureCurrentPoint(Point p);
    std::vector<PathElement> elements_;
    std::size_t subpathStart_ = 0;  // element index of the current subpath's MoveTo
    bool open_ = false;             // a subpath is in progress (not closed)
    double lineWidth_ = DefaultLineWidth;
    LineCapStyle lineCap_ = LineCapStyle::Butt;
    LineJoinStyle lineJoin_ = LineJoinStyle::Miter;
    double miterLimit_ = DefaultMiterLimit;
    WindingRule windingRule_ = WindingRule::NonZero;
    double flatness_ = DefaultFlatness;
    std::vector<double> dash_;
    double dashPhase_ = 0;
};

}  // namespace draw
