#pragma once
// Positions along a line's path in two parametrisations: the model's own
// (0 at the start, 1 at the end, by length along the path) and the segment
// one of older files, in which each of the n - 1 segments of a path of n
// elements takes an equal share 1 / (n - 1). A path without segments, or
// of no length, answers the position it is given.

#include "draw/BezierPath.h"

namespace linepositions {

double segmentPositionForPosition(const draw::BezierPath& path, double position);
double positionForSegmentPosition(const draw::BezierPath& path, double segmentPosition);
// The number of segments of the path (its elements after the first, close
// elements included).
int segmentCount(const draw::BezierPath& path);
// The middle of the segment a label at the model position lies in, as a
// model position: a position at the very end goes to the last segment.
double middleOfSegmentAt(const draw::BezierPath& path, double position);

}  // namespace linepositions
