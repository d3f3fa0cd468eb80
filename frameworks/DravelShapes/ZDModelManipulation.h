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

// Records one undoable change of many graphics made without undo: begin
// remembers their geometry, end records, for each graphic that changed, the
// step back to it with the graphic's own undo manager (one undo group per
// undo manager).
class UndoableModelManipulationController {
public:
    // Change types: 0 geometry (the only one so far).
    static void beginChangeType(int type, const std::vector<std::shared_ptr<Graphic>>& on);
    static void endChangeWithAppropriateUndoManager(const std::vector<std::shared_ptr<Graphic>>& on);
};

// The graphics an efficient move changes: the base graphics and every
// graphic attached to them (lines, labels), each once. Move the base
// graphics with no undo manager, bracketed by the controller above, then
// finish: the attached graphics are placed once more (recorded with the
// undo manager when one is given).
std::vector<std::shared_ptr<Graphic>> prepareToEfficientlyMoveBaseGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
void finishEfficientMoveOfModifiableGraphics(const std::vector<std::shared_ptr<Graphic>>& prepared,
                                             fnd::UndoManager* undoManager);

// The geometry of every graphic of the canvas by unique identifier (bounds,
// rotation, line points), with the layout settings when asked.
fnd::Value snapshotForUndoIncludeLayoutInfo(ZDModel& model, bool includeLayoutInfo);
// Puts a snapshot back; undo applies the snapshot taken just before.
void applySnapshotPropertyList(ZDModel& model, const fnd::Value& plist, fnd::UndoManager* undoManager);
