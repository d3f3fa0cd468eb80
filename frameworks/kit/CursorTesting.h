#pragma once
// Internal, for tests: what kit hands to Qt for an image cursor.

#include "kit/Cursor.h"

namespace kit::cursors::testing {

// The Qt cursor of a cursor at a device scale: the pixmap's size in pixels,
// its device pixel ratio and the hot spot Qt is given, in pixels.
struct QtCursorInfo {
    bool isBitmap = false;  // a picture cursor (else one of Qt's shapes)
    int pixelWidth = 0, pixelHeight = 0;
    double devicePixelRatio = 1;
    int hotX = 0, hotY = 0;
};
QtCursorInfo qtCursorInfo(const Cursor& cursor, double scale);

}  // namespace kit::cursors::testing
