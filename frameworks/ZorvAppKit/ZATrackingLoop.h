#pragma once
// ZATrackingLoop: follows a press in a nested loop over the application's
// event queue until the release, with hysteresis: drags closer than
// hysteresis points to the press (in window coordinates) are not reported,
// so a click that trembles a little stays a click. Once the pointer moved
// further, every drag and the release go to the drag callback with the
// location in the view's coordinates.

#include <functional>

#include "draw/Geometry.h"
#include "kit/Event.h"

namespace kit {
class View;
}

class ZATrackingLoop {
public:
    using DragCallback = std::function<void(const kit::Event& event, draw::Point pointInView)>;
    // Answers whether the pointer moved beyond the hysteresis before the release.
    static bool trackMouse(kit::View& view, const kit::Event& mouseDown, double hysteresis, const DragCallback& drag);
};
