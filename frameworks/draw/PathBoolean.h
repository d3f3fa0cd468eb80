// Boolean operations on the areas of Bézier paths (through lib2geom).
// Each operand's area follows its own winding rule. The result is a path of
// closed subpaths, filled with the even-odd rule, carrying the first
// operand's stroke attributes.
#pragma once

#include "draw/BezierPath.h"

namespace draw {

enum class PathOperation { Union, Intersection, Difference, ExclusiveOr };

// a ∪ b, a ∩ b, a − b, and the parts in exactly one of them.
BezierPath pathUnion(const BezierPath& a, const BezierPath& b);
BezierPath pathIntersection(const BezierPath& a, const BezierPath& b);
BezierPath pathDifference(const BezierPath& a, const BezierPath& b);
BezierPath pathExclusiveOr(const BezierPath& a, const BezierPath& b);
BezierPath combinePaths(const BezierPath& a, const BezierPath& b, PathOperation op);

// The area of a path (non-negative, under its winding rule), measured on its
// flattening within `tolerance`.
double pathArea(const BezierPath& path, double tolerance = 0.01);

}  // namespace draw
