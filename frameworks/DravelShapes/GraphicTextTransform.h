#pragma once
// Where a graphic's text lies: the graphic's rotation about its centre
// without its flips. A flip mirrors the outline and the image of a graphic,
// never the reading direction of its text, which is laid out and drawn as
// in the unflipped graphic.

#include "draw/Geometry.h"

class Graphic;

// Unrotated space of the graphic -> canvas, for its text.
draw::AffineTransform textTransformOfGraphic(const Graphic& graphic);
// Unrotated space of the text -> unrotated space of the outline: the
// graphic's flips about its centre (the identity without flips).
draw::AffineTransform flipTransformOfGraphic(const Graphic& graphic);
