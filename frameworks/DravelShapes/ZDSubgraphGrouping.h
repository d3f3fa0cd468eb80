#pragma once
// Graphics gathered into a subgraph over a new background shape, and an
// artboard put under graphics.

#include <memory>
#include <vector>

class Graphic;
class Subgraph;
class ZDModel;
namespace fnd {
class UndoManager;
}

// The graphics (all with one owner) as the members of a new subgraph in the
// place of the frontmost of them, over a rectangle fitted around them; none
// when they have different owners or there are none. Undoable.
std::shared_ptr<Subgraph> groupGraphicsAsSubgraph(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                  fnd::UndoManager* undoManager);
// A rectangle over the graphics' drawn extent at the back of the canvas's
// artboard layer (its active one when visible and unlocked, else the first
// such, else a new one at the front); none without graphics. Undoable.
std::shared_ptr<Graphic> makeArtboardUnderGraphics(ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                   fnd::UndoManager* undoManager);
