#pragma once

// What a view's owner may ask about it between passes: how often it was
// marked for display, and where a clip view would put its origin for a
// document of another frame.

#include "draw/Geometry.h"

namespace kit {

class View;

// From the first call for a view on, each call of setNeedsDisplayInRect or
// setNeedsDisplayInRects for it (setNeedsDisplay too) is counted, whatever
// it adds; the count goes with the view. Something that draws the view's
// pixels ahead asks whether anything was marked since.
unsigned long timesMarkedForDisplay(const View& view);

// The origin a clip view of size clipSize scrolls to when asked for p while
// its document view has documentFrame (ClipView::constrainBoundsOrigin, for
// the document's own frame).
draw::Point constrainedClipOrigin(draw::Point p, const draw::Rect& documentFrame, draw::Size clipSize);

}  // namespace kit
