/*
 * Runs a nested event loop from a press to its release and tells a click from a drag by distance.
 * Both loops take events from the application's queue in the event tracking mode and return
 * whether the threshold was passed; the second adds a release handler and timed repeats.
 */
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
            // Once set, moved stays set, so dragging back to the press still counts as a drag.
            // With a hysteresis of 3, an offset of (2, 2) is about 2.83 and stays a click, while
            // (3, 1) is about 3.16 and starts a drag.
            if (std::hypot(dx, dy) > hysteresis) moved = true;
        }
        if (moved && drag) drag(*e, view.convertPointFromView(e->locationInWindow, nullptr));
        if (e->type == kit::EventType::LeftMouseUp) break;
    }
    return moved;
}

bool ZATrackingLoop::trackMouse(kit::View& view, const kit::Event& down, double hysteresis, const DragCallback& dragged,
                                const UpCallback& up, double periodicInterval) {
    kit::Application& app = kit::Application::shared();
    struct Periodic {
        bool on = false;
        // Runs on each return and also if a callback throws.
        ~Periodic() {
            if (on) kit::Application::shared().stopPeriodicEvents();
        }
    } periodic;
    kit::EventMask mask = kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp;
    if (periodicInterval > 0) {
        app.stopPeriodicEvents();
        app.startPeriodicEvents(periodicInterval, periodicInterval);
        periodic.on = true;
        mask |= kit::EventMasks::Periodic;
    }
    bool moved = false;
    draw::Point last = down.locationInWindow;
    for (;;) {
        auto e = app.nextEventMatchingMask(mask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!e) return moved;
        // A periodic event does not update the position, so it repeats the last one from a mouse
        // event.
        if (e->type != kit::EventType::Periodic) last = e->locationInWindow;
        if (!moved && std::hypot(last.x - down.locationInWindow.x, last.y - down.locationInWindow.y) > hysteresis) moved = true;
        const draw::Point inView = view.convertPointFromView(last, nullptr);
        // The release was already measured above, so it can set moved with no drag reported before
        // it.
        if (e->type == kit::EventType::LeftMouseUp) {
            if (up) up(*e, inView, moved);
            return moved;
        }
        if (moved && dragged) dragged(*e, inView);
    }
}
