#include "ZorvAppKit/ZATrackingLoop.h"

#include <cmath>

#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/View.h"

bool ZATrackingLoop::trackMouse(kit::View& view, const kit::Event& down, double hysteresis, const DragCallback& drag) {
    kit::Application& app = kit::Application::shared();
    bool moved = false;
    for (;;) {
        auto e = app.nextEventMatchingMask(kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp, std::nullopt,
                                           fnd::EventTrackingRunLoopMode, true);
        if (!e) break;
        if (!moved) {
            double dx = e->locationInWindow.x - down.locationInWindow.x, dy = e->locationInWindow.y - down.locationInWindow.y;
            if (std::hypot(dx, dy) > hysteresis) moved = true;
        }
        if (moved && drag) drag(*e, view.convertPointFromView(e->locationInWindow, nullptr));
        if (e->type == kit::EventType::LeftMouseUp) break;
    }
    return moved;
}
