#pragma once
// Pictures of canvases for the rest of the program: the image of a canvas
// fitted into a size, the canvas sidebar's icon, and the canvas of a style
// document.

#include <memory>
#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "draw/Image.h"
#include "foundation/Result.h"
#include "foundation/Value.h"

class Graphic;
class ZDModel;

// The canvas's graphics (with its background when asked) fitted into size:
// the bounds are the background's when its stroke draws, else the graphics'
// drawing bounds grown by 8 points; with capScale never enlarged.
fnd::Result<draw::Image::Ptr> ZDModelGenerateImage(ZDModel& model, draw::Size size, bool capScale, bool background);
// The given graphics of the canvas's finite rectangle, fitted into size at
// most at scale 1, background drawn, in a one-pixel frame; a shared layer's
// own canvas also shows its grid.
fnd::Result<draw::Image::Ptr> ZDModelCanvasSidebarIcon(ZDModel& model, draw::Size size,
                                                       const std::vector<std::shared_ptr<Graphic>>& graphics);
// The graphics a canvas icon of size draws, as a dictionary whose
// "GraphicsList" holds their property lists in drawing order: the graphics of
// its visible layers (shared ones too) worth drawing at that scale, none when
// the canvas would be under 5 points wide or high.
fnd::Value ZDModelGraphicsDictionaryForIconDrawing(ZDModel& model, draw::Size size);
// New graphics for the canvas from such a dictionary, in its order, with new
// unique identifiers.
std::vector<std::shared_ptr<Graphic>> ZDModelRestoreGraphicsFromDictionary(ZDModel& model, const fnd::Value& dictionary);
// The first canvas of the document at path, detached from its document.
fnd::Result<std::shared_ptr<ZDModel>> ZDModelStyleModelForURL(const std::string& path);
