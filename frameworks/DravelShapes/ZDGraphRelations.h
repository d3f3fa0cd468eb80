#pragma once
// Queries over the diagram a canvas's lines make: the graphics like the
// given ones, and those reached by following lines. Ancestors follow lines
// from head to tail (a line ending on a graphic leads to the graphic at its
// tail), descendants from tail to head, related graphics both ways (the
// connected component). Each answer holds the given graphics and the lines
// crossed, each graphic once, in the order found.

#include <memory>
#include <vector>

class Graphic;
class ZDModel;

using ZDGraphicList = std::vector<std::shared_ptr<Graphic>>;

// The top-level graphics of the canvas's visible, unlocked layers that
// look like one of the given ones (class and styles), the given ones first.
ZDGraphicList similarGraphics(const ZDModel& model, const ZDGraphicList& graphics);
ZDGraphicList relatedGraphics(const ZDGraphicList& graphics);
ZDGraphicList ancestorGraphics(const ZDGraphicList& graphics);
ZDGraphicList descendentGraphics(const ZDGraphicList& graphics);
