#pragma once
// kit::warpPointer: moves the mouse pointer to a point of the screen (screen
// coordinates, origin at the bottom left of the main screen). Only the X11
// platform moves the real pointer; every request is recorded, so tests can
// read where the pointer was sent.

#include <vector>

#include "draw/Geometry.h"

namespace kit {

void warpPointer(draw::Point screenPoint);
// The points asked for since the last clear (tests).
const std::vector<draw::Point>& warpedPointerLocations();
void clearWarpedPointerLocations();

}  // namespace kit
