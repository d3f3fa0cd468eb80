/*
 * Clips to a plain rectangle when the radius is 0 or below, such as -2, else to a rounded path.
 */
#include "inspectors.subproj/controls/ZDRoundedClip.h"

#include <algorithm>

#include "draw/BezierPath.h"
#include "draw/Context.h"

void clipRoundedRect(draw::Context& context, const draw::Rect& rect, double cornerRadius) {
    const double r = std::max(0.0, cornerRadius);
    if (r == 0) context.clipToRect(rect);
    else context.clip(draw::BezierPath::roundedRect(rect, r, r));
}
