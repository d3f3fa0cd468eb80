#pragma once
// Choosing a shaped graphic's shape: the fitting rules the shape key and the
// shape picker share.

#include <memory>

class Shape;
class ShapedGraphic;

// An adjustable arrow's head is as long as the box is high, at most this
// share of its width (a single-precision third).
inline constexpr double ZDShapeArrowHeadFactor = double(0.3333f);

// The shape as the graphic takes it: an arrow's head sized to the graphic's
// box, a wedge onto a wedge (a star onto a star) keeping the graphic's own
// parameters; any other shape as it is.
std::shared_ptr<const Shape> shapeFittedToGraphic(const std::shared_ptr<const Shape>& shape, const ShapedGraphic& graphic);
