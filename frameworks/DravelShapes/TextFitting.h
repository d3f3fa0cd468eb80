#pragma once
// The size a solid graphic's bounds take to hold a text of a given size:
// its paddings and text scale, in proportion where the text rectangle is a
// part of the bounds (shapes), and never below the graphic's minimum size.
// The graphic must have a text position style.

#include "draw/Geometry.h"

class SolidGraphic;

draw::Size boundsSizeHoldingText(const SolidGraphic& graphic, draw::Size textSize);
