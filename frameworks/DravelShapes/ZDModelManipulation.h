#pragma once
// Manipulations of many graphics of a canvas at once, each one undo step:
// a block applied to several graphics, an efficient move (changes made
// without undo during a drag, one undo step recorded at its end, the lines
// that follow included), and geometry snapshots of a whole canvas (what an
// automatic layout changes) that can be applied back undoably.

#include <functional>
#include <memory>
#include <vector>

#include "draw/Geometry.h"
#include "foundation/Value.h"

class Graphic;
class ZDModel;
namespace fnd {
class UndoManager;
}

// Runs the block on each graphic inside one undo group.
void performMultiGraphicManipulationOnBaseGraphics(const std::vector<Graphic*>& graphics,
                                                   const std::function<void(Graphic&, fnd::UndoManager*)>& block,
                                                   fnd::UndoManager* undoManager);

// Remembers the geometry of graphics (and of the lines attached to them)
// before a manipulation made without undo, and records one undo step for
// all of them when it finishes.
class UndoableModelManipulationController {
public:
    explicit UndoableModelManipulationController(std::vector<std::shared_ptr<Graphic>> graphics);
    const std::vector<std::shared_ptr<Graphic>>& graphics() const { return graphics_; }
    // Records the undo of every changed graphic in one group; later calls do nothing.
    void finishWithUndoManager(fnd::UndoManager* undoManager);

private:
    std::vector<std::shared_ptr<Graphic>> graphics_;
    bool finished_ = false;
};

// Starts an efficient move of the graphics: move them with no undo manager
// while dragging, then finish.
std::unique_ptr<UndoableModelManipulationController> prepareToEfficientlyMoveBaseGraphics(
    const std::vector<std::shared_ptr<Graphic>>& graphics);
void finishEfficientMoveOfModifiableGraphics(UndoableModelManipulationController& controller,
                                             fnd::UndoManager* undoManager);

// The geometry of every graphic of the canvas by unique identifier (bounds,
// rotation, line points), with the layout settings when asked.
fnd::Value snapshotForUndoIncludeLayoutInfo(ZDModel& model, bool includeLayoutInfo);
// Puts a snapshot back; undo applies the snapshot taken just before.
void applySnapshotPropertyList(ZDModel& model, const fnd::Value& plist, fnd::UndoManager* undoManager);
