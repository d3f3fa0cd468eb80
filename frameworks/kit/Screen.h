#pragma once
// kit::Screen: the primary screen's frame and its visible frame (without
// panels and docks) in screen coordinates: origin at the bottom left, y up.

#include "draw/Geometry.h"

namespace kit {

class Screen {
public:
    static draw::Rect mainScreenFrame();
    static draw::Rect mainScreenVisibleFrame();
    // False where the desktop places every window itself and ignores the
    // position a program asks for (Wayland): only window sizes can be set.
    static bool canPositionWindows();
};

}  // namespace kit
