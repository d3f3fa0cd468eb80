#pragma once
// clipRoundedRect intersects a context's clip with a rectangle whose four
// corners are rounded by the radius (the caller saves and restores the
// graphics state).

#include "draw/Geometry.h"

namespace draw {
class Context;
}

void clipRoundedRect(draw::Context& context, const draw::Rect& rect, double cornerRadius);
