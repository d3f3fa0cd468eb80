#pragma once
// A new line joining two graphics of a canvas, styled like the lines the
// tail graphic already sends (its last one), else like a prototype, else
// plain.

#include <memory>

class Graphic;
class LineGraphic;
namespace fnd {
class UndoManager;
}

// Added to the tail's layer (the head's without a tail layer), running from
// the tail's centre to the head's, attached at both ends. None without both
// graphics on a canvas. Undoable.
std::shared_ptr<LineGraphic> addNewLineFromTail(Graphic* tail, Graphic* head, const LineGraphic* fallbackPrototype,
                                                fnd::UndoManager* undoManager);
