#pragma once
// Fitting graphics to a canvas's grid (its minor spacing, from the canvas
// origin), whether or not the canvas snaps to it.

#include <memory>
#include <vector>

#include "draw/Geometry.h"

class Graphic;
class ZDModel;
namespace fnd {
class UndoManager;
}

// The grid point nearest p (p itself on a grid without spacing).
draw::Point forceGridPoint(const ZDModel& model, draw::Point p);
// position: each unlocked graphic's top-left corner goes to the nearest
// grid point; size: its width and height to the nearest whole grid steps
// (at least one). One undoable manipulation; answers whether anything changed.
bool adjustGraphicsToGrid(ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& graphics, bool position,
                          bool size, fnd::UndoManager* undoManager);
// Each unlocked graphic's centre to the nearest grid point; answers whether anything moved.
bool centerGraphicsOnGrid(ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& graphics,
                          fnd::UndoManager* undoManager);
