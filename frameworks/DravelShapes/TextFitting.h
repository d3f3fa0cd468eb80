#pragma once
// The size a solid graphic's bounds take to hold a text of a given size:
// its paddings and text scale, in proportion where the text rectangle is a
// part of the bounds (shapes), and never below the graphic's minimum size.
// The graphic must have a text position style.

#include "draw/Geometry.h"

class SolidGraphic;
namespace fnd {
class UndoManager;
}

draw::Size boundsSizeHoldingText(const SolidGraphic& graphic, draw::Size textSize);

// Resizes the graphic's bounds to its text laid out on its own lines only:
// first the width of its longest line, then the height at that width
// (keeping the top-left; undoable). For labels, whose words the small width
// they are made at would otherwise break. An empty text keeps the bounds.
void sizeToFitTextUnwrapped(SolidGraphic& graphic, fnd::UndoManager* undoManager);
