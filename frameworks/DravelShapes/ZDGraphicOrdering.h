#pragma once
// Orderings of graphics by place, for the commands that align and space
// them: by the frame's top, bottom, left or right edge (trueFrame). Ties go
// by the other axis (left before right, top before bottom), then by
// stacking order (front first), then by the order given.

#include <memory>
#include <vector>

class Graphic;

using ZDGraphicList = std::vector<std::shared_ptr<Graphic>>;

// Top edges ascending (y grows downward).
ZDGraphicList orderGraphicsTopToBottom(const ZDGraphicList& graphics);
// Bottom edges descending.
ZDGraphicList orderGraphicsBottomToTop(const ZDGraphicList& graphics);
// Left edges ascending.
ZDGraphicList orderGraphicsLeftToRight(const ZDGraphicList& graphics);
// Right edges descending.
ZDGraphicList orderGraphicsRightToLeft(const ZDGraphicList& graphics);

// The graphics of a selection that cannot be grouped with the others: line
// labels (they ride on their line) and the canvas background graphic.
ZDGraphicList filterUngroupables(const ZDGraphicList& graphics);
