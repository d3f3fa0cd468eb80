#pragma once
// Where a new manual guide goes, and points snapped to manual guides.

#include "draw/Geometry.h"

class ZDModel;

// The points a new guide is snapped onto within this distance (canvas units).
inline constexpr double ZDGuideSnapDistance = 4.0;
// A candidate place is taken when no guide of its direction lies within this.
inline constexpr double ZDGuideOccupiedDistance = 1.0;

// The first free place along [start, start + extent]: the middle, then the
// quarters, the eighths and so on, left to right; once the step is under
// ZDGuideOccupiedDistance the middle is taken (a crowded view ends there).
double freeGuidePosition(const ZDModel& model, bool vertical, double start, double extent);
// The point with each coordinate moved onto the nearest guide at most
// ZDGuideSnapDistance away (vertical guides for x, horizontal for y); the
// point itself while the document hides its guides.
draw::Point guidedPoint(const ZDModel& model, draw::Point p);
