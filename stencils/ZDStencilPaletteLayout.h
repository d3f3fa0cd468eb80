#pragma once
// ZDStencilPaletteLayout: the geometry of the palette mode, where a stencil
// canvas is drawn whole: the content rectangle (the canvas's drawing
// rectangle), the row height for a width (shrunk to the width, never
// enlarged), the area shown in a frame (the canvas at full size centred when
// it fits, else scaled down), and hit testing limited to the graphics that
// match the search (the others are drawn faded and cannot be hit).

#include <memory>
#include <vector>

#include "draw/Geometry.h"

class Graphic;
class ZDModel;

namespace ZDStencilPaletteLayout {

draw::Rect contentRect(const ZDModel& model);
// max(content height, minHeight), scaled by width / content width when the
// content is wider, rounded up to a whole point.
double heightForWidth(const ZDModel& model, double width, double minHeight);
double heightForContent(draw::Rect content, double width, double minHeight);
// The canvas area shown in a frame of the size.
draw::Rect boundsForFrame(draw::Rect content, draw::Size frame);
// Canvas points per frame point.
double scaleForFrame(draw::Rect content, draw::Size frame);
// The frontmost graphic under a canvas point among the hittable ones (null: none).
std::shared_ptr<Graphic> graphicUnderPoint(const ZDModel& model, draw::Point canvasPoint,
                                           const std::vector<std::shared_ptr<Graphic>>& hittable, double padding);
// The locked graphic with an action under the point (link hover), or null.
std::shared_ptr<Graphic> linkGraphicUnderPoint(const ZDModel& model, draw::Point canvasPoint, double padding);

}  // namespace ZDStencilPaletteLayout
