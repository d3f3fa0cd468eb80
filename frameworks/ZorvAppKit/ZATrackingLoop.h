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
    using UpCallback = std::function<void(const kit::Event& event, draw::Point pointInView, bool moved)>;
    // Answers whether the pointer moved beyond the hysteresis before the release.
    static bool trackMouse(kit::View& view, const kit::Event& mouseDown, double hysteresis, const DragCallback& drag);
    // The same with a handler for the release (always called, with whether
    // the pointer moved; not called when the press ends without a release).
    // With a period, periodic events keep calling the drag handler at the
    // pointer's last position while it rests (autoscroll); they are stopped
    // on every way out.
    static bool trackMouse(kit::View& view, const kit::Event& mouseDown, double hysteresis, const DragCallback& dragged,
                           const UpCallback& up, double periodicInterval = 0);
};
