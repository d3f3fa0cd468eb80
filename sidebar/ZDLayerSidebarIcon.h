#pragma once
// What a layer row's picture is made from: a snapshot of the layer's
// graphics worth drawing at the icon's size, as a property list; separate
// graphics rebuilt from such a snapshot; and the icon image of given
// graphics in the layer's look (its background and frame).

#include <memory>
#include <vector>

#include "draw/Color.h"
#include "draw/Geometry.h"
#include "draw/Image.h"
#include "foundation/Value.h"

class Graphic;
class ZDLayer;

// The scale a layer's canvas is drawn at in an icon of this size: the
// smaller of icon width / canvas width and icon height / canvas height,
// never above 1. canvas is the finite canvas rectangle (zero for a layer
// without a canvas, which keeps the scale at 1).
double ZDLayerIconScale(draw::Size canvas, draw::Size icon);
// Whether a canvas drawn at that scale would be under 5 points wide or
// high: then no graphic is worth drawing.
bool ZDLayerIconCanvasTooSmall(draw::Size canvas, draw::Size icon);

// The layer's graphics worth drawing in an icon of this size, in drawing
// order (back first): those that meet the canvas, however small; none when
// the canvas is too small to show.
std::vector<std::shared_ptr<Graphic>> ZDLayerIconGraphics(const ZDLayer& layer, draw::Size icon);

// {"GraphicsList": [the property lists of the graphics worth drawing, in
// drawing order]}; the document's notifications are held meanwhile.
fnd::Value ZDLayerGraphicsDictionaryForIconDrawing(const ZDLayer& layer, draw::Size icon);
// New graphics (new identifiers, on no canvas) from such a snapshot; the
// layer's own graphics are not touched.
std::vector<std::shared_ptr<Graphic>> ZDLayerRestoreGraphicsFromDictionary(const ZDLayer& layer,
                                                                           const fnd::Value& dictionary);
// The icon of the graphics at that size, for a screen of the device pixel
// ratio: the layer's background (a shared layer's or an artboard layer's
// colour, else white, at alpha 0.3) and frame (solid; dashed for an
// artboard; a stack for a shared layer), the graphics at the icon scale with
// hairlines 0.4 points wide, hidden layers drawn too.
draw::Image::Ptr ZDLayerDrawCanvasSidebarIcon(const ZDLayer& layer, draw::Size icon,
                                              const std::vector<std::shared_ptr<Graphic>>& graphics,
                                              double devicePixelRatio);
// The background colour and frame style (1 to 4) of the layer's icon.
draw::Color ZDLayerIconBackground(const ZDLayer& layer);
int ZDLayerIconBorderType(const ZDLayer& layer);
