// Internal helpers shared by the path sources: segment lists, curve
// evaluation and flattening, and the union of a path's own subpaths.
#pragma once

#include <vector>

#include "draw/BezierPath.h"

namespace draw::pathdetail {

// One drawn piece of a path: a line (p0 -> p3) or a cubic curve.
struct Segment {
    std::size_t element = 0;  // index of the element that draws it
    bool line = true;
    Point p0, p1, p2, p3;

    Point at(double t) const;
    Point derivative(double t) const;
    // Splits at t into [0, t] and [t, 1].
    void split(double t, Segment& left, Segment& right) const;
};

std::vector<Segment> segmentsOf(const BezierPath& path);

// Flattened subpaths: each a list of points, with whether it is closed.
struct Polyline {
    std::vector<Point> points;
    bool closed = false;
};
std::vector<Polyline> polylinesOf(const BezierPath& path, double tolerance);

// Appends the points of a flattened cubic (p0 excluded) to out.
void flattenCubic(const Segment& s, double tolerance, std::vector<Point>& out);

// The area inside a single closed polygon, positive when counter-clockwise.
double signedArea(const std::vector<Point>& polygon);

// Every subpath of `pieces` (each a simple closed counter-clockwise
// polygon) merged into one area; the pieces themselves when merging fails.
BezierPath unionOfPieces(const BezierPath& pieces);

}  // namespace draw::pathdetail
