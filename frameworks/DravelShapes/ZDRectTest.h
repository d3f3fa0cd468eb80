#pragma once
// The test of one graphic's frame by ZDModel::addGraphicsInRect (options 1,
// met, or 33, enclosed). A frame of no width or no height (a straight
// horizontal or vertical line's) counts as the segment it is, where the
// plain rectangle tests of draw take an empty rectangle for nothing.

#include "draw/Geometry.h"

bool ZDRectTakesFrame(const draw::Rect& rect, const draw::Rect& frame, int options);
