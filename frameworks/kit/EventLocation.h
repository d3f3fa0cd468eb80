#pragma once
// The whole-point place of an event in its window, as the canvas's tracking
// loops, its context menu and double click, the zoom tool and the
// inspectors' small canvases read it: each coordinate rounded to the
// nearest whole number, halves to the even one, so the same press gives the
// same point wherever it is read.
#include <cmath>

#include "draw/Geometry.h"
#include "kit/Event.h"

namespace kit {

inline draw::Point integralLocationInWindow(const Event& e) {
    return {std::nearbyint(e.locationInWindow.x), std::nearbyint(e.locationInWindow.y)};
}

}  // namespace kit
