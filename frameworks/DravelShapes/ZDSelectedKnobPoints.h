#pragma once
// The points of a graphic's selected knobs (its own handles: line points,
// Bezier points, adjust handles), read and moved one at a time. Resize
// knobs have no point of their own to move.

#include <optional>
#include <vector>

#include "DravelShapes/ZDSelection.h"
#include "draw/Geometry.h"

class Graphic;
namespace fnd {
class UndoManager;
}

// Whether every one of the knobs (at least one) is a handle of the graphic
// that can be moved to a point: not while the graphic is locked.
bool canMoveSelectedKnobs(const Graphic& graphic, const std::vector<ZDKnobRef>& knobs);
// The points of the knobs, in their order, when they can be moved
// (canMoveSelectedKnobs); none otherwise. The handles are listed once.
std::optional<std::vector<draw::Point>> movableSelectedKnobPoints(const Graphic& graphic,
                                                                  const std::vector<ZDKnobRef>& knobs);
// The canvas point of a handle; none for a knob the graphic does not have.
std::optional<draw::Point> pointForSelectedKnob(const Graphic& graphic, const ZDKnobRef& knob);
// The same for each of the knobs, in their order, the graphic's handles
// listed once for all of them.
std::vector<std::optional<draw::Point>> pointsForSelectedKnobs(const Graphic& graphic, const std::vector<ZDKnobRef>& knobs);
// Moves the handle to the canvas point (undoable); false when there is no
// such handle.
bool setPointForSelectedKnob(Graphic& graphic, draw::Point point, const ZDKnobRef& knob, fnd::UndoManager* undoManager);
