#pragma once
// Geometry the import filters share: comparing outlines read from foreign
// files with the library's shapes, and small constructions they need.

#include <map>
#include <string>

#include "draw/BezierPath.h"
#include "draw/Geometry.h"

// The drawn segments of a path (lines, curves and the closing lines of closed
// subpaths), each encoded independently of its direction, with how often it
// occurs. Coordinates are rounded to 1e-4, so two outlines that differ only
// by rounding, by their start point or by their direction have equal sets.
using ZDEncodedSegmentSet = std::map<std::string, int>;
ZDEncodedSegmentSet countedSetOfEncodedStrokeSegments(const draw::BezierPath& path);

// Whether the two paths have the same elements in the same order, each point
// within `tolerance` in both coordinates.
bool pathsAreEqualWithinTolerance(const draw::BezierPath& a, const draw::BezierPath& b, double tolerance);

// The centre of the circle through three points; both coordinates NaN when
// the points are collinear (or two coincide).
draw::Point ZDCenterOfCircleFromThreePoints(draw::Point a, draw::Point b, draw::Point c);

// The point at parameter t (0 to 1) of element `index` of the path: along a
// line or curve from the previous element's end point; the element's end
// point for other elements or a bad index.
draw::Point pointOfPathElementAtParameter(const draw::BezierPath& path, std::size_t index, double t);
