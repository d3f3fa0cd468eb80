#pragma once
// Drawing a stroke by its kind: single, double (a gap line along the
// middle), free-hand, plastic (lit), and, for closed outlines, inside or
// outside the outline.

#include "draw/BezierPath.h"

class StrokeStyleElement;

namespace draw {
class Context;
}

// path carries the line attributes (width, caps, joins, dashes) to stroke
// with. closedOutline: the path is a shape's outline (inside and outside
// strokes apply; other paths are stroked on the path).
void drawStyledStroke(draw::Context& context, const draw::BezierPath& path, const StrokeStyleElement& stroke,
                      bool closedOutline);

// The path as a free-hand line: its points moved across it by a small,
// repeatable waver (the same path always gives the same line).
draw::BezierPath freeHandPath(const draw::BezierPath& path, double lineWidth);
