#pragma once
// Text set along a path: each character of a one-line layout placed on the
// path at its distance along it, turned with the path's direction there,
// its middle on the path.

#include "draw/BezierPath.h"

namespace draw {
class Context;
class TextLayout;
}

// centerDistance: where along the path the middle of the text goes
// (points from the path's start); scale multiplies the text's size.
// Characters that would fall beyond the path's ends are left out.
void drawTextAlongPath(draw::Context& context, const draw::TextLayout& layout, const draw::BezierPath& path,
                       double centerDistance, double scale);
