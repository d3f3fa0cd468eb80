#pragma once
// The two Bézier handles of the one selected point of a Bézier line: where
// they are, hitting and drawing them, and dragging one (the other turns and
// scales with it unless Option makes the point a corner).

#include <optional>
#include <vector>

#include "draw/Geometry.h"

class GraphicView;
class LineGraphic;
class ZDSelection;
struct ZDDrawingViewProperties;

namespace draw {
class Context;
}

namespace canvasinteraction {

struct LinePointHandle {
    std::size_t controlIndex = 0;   // in the line's relative control points
    long alternateIndex = -1;       // the point's other handle, -1 for none
    std::size_t pointIndex = 0;     // the point the handle belongs to
    draw::Point position;           // canvas coordinates
};

// The handles of the selected point when exactly one point of a Bézier line
// is selected (an end point has one); none otherwise.
std::vector<LinePointHandle> selectedPointHandles(const LineGraphic& line, const ZDSelection& selection);
// The handle within half a knob (knobScale canvas points a screen pixel) of p.
std::optional<LinePointHandle> selectedPointHandleAtPoint(const LineGraphic& line, const ZDSelection& selection,
                                                          draw::Point p, double knobScale);
void drawSelectedPointHandles(draw::Context& context, const LineGraphic& line, const ZDSelection& selection,
                              const ZDDrawingViewProperties& properties);
// Drags the handle from the press until the release, as one
// "Move Handle" step; a click without a drag changes nothing.
void trackLinePointHandle(GraphicView& view, LineGraphic& line, const LinePointHandle& handle);

}  // namespace canvasinteraction
