#pragma once
// Shape booleans on a canvas: the outlines of several shapes combined into
// one shape. The result is the back-most operand, keeping its style, text,
// lines and place in the stacking order, with the combined outline as its
// Bézier outline; the other operands leave the canvas, their lines going to
// the result. The result keeps the operands (in the file too), so that it
// can be uncombined.

#include <memory>

#include "draw/Geometry.h"
#include <string>
#include <vector>

namespace draw {
class BezierPath;
}
class Graphic;
class ShapedGraphic;
namespace fnd {
class UndoManager;
}

enum class ZDCombineType { Union = 1, Intersection = 2, Subtraction = 3 };

// shapes: the operands (at least two shapes on one layer of one canvas;
// others in the list are left out). Subtraction takes the others from the
// back-most. None, and nothing changed, when fewer than two operands remain
// or the result has no area.
std::shared_ptr<ShapedGraphic> combineShapes(const std::vector<std::shared_ptr<Graphic>>& shapes, ZDCombineType type,
                                             fnd::UndoManager* undoManager);

// The kept operands in the combined shape's place (stacking order kept),
// the combined shape removed and its lines left unattached; none, and
// nothing changed, for a shape that is not combined. Undoable.
std::vector<std::shared_ptr<Graphic>> uncombineShape(ShapedGraphic& shape, fnd::UndoManager* undoManager);

// Rebuilds a combined shape's outline from its kept operands with the
// boolean that made it, keeping the graphic (style, text, lines, place).
// False, and nothing changed, for a shape that is locked or not combined,
// whose boolean is not known (files from before it was kept) or whose
// rebuilt outline has no area. Undoable.
bool recombineShape(ShapedGraphic& shape, fnd::UndoManager* undoManager);

// The name of a custom shape of this outline (unit square) in the shape
// library: a library shape of the same outline, else a new one registered
// as "Custom Shape N". Empty for an outline with no area.
std::string customShapeNameForOutline(const draw::BezierPath& unitPath);
// The name of a custom shape for a graphic's fill and stroke outlines, in
// canvas points of its unturned, unflipped box `bounds`: the fill outline
// mapped into the unit square of the box names it; a fill outline with no
// area gives way to the stroke's. Empty when neither has an area.
std::string customShapeNameForPaths(const draw::BezierPath& fillPath, const draw::BezierPath& strokePath,
                                    const draw::Rect& bounds);

class LineGraphic;
// A shape filled with the line's colour over the area its stroke covers, in
// the line's place (the line removed); none for a line that draws nothing.
// Undoable.
std::shared_ptr<ShapedGraphic> convertLineToShape(LineGraphic& line, fnd::UndoManager* undoManager);
