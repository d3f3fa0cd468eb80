#include "kit/InProgramDrag.h"

#include <cmath>

#include "kit/Application.h"
#include "kit/Window.h"

namespace kit {

namespace {
bool active = false;
constexpr EventMask DragMask = EventMasks::LeftMouseDragged | EventMasks::LeftMouseUp;
}  // namespace

bool InProgramDragSession::isActive() { return active; }

draw::Point InProgramDragSession::screenLocation(const Event& e) {
    return e.window ? e.window->convertPointToScreen(e.locationInWindow) : e.locationInWindow;
}

Window* InProgramDragSession::windowAtScreenPoint(draw::Point p) {
    Window* best = nullptr;
    // Higher levels are in front; within a level, the later window.
    for (Window* w : Application::shared().windows()) {
        if (!w->isVisible() || !draw::pointInRect(p, w->frame())) continue;
        if (!best || w->level() >= best->level()) best = w;
    }
    return best;
}

bool InProgramDragSession::waitForDrag(const Event& mouseDown, double threshold) {
    Application& app = Application::shared();
    const draw::Point start = screenLocation(mouseDown);
    for (;;) {
        std::optional<Event> e = app.nextEventMatchingMask(DragMask, std::nullopt, fnd::EventTrackingRunLoopMode, false);
        if (!e || e->type == EventType::LeftMouseUp) return false;
        const draw::Point p = screenLocation(*e);
        if (std::hypot(p.x - start.x, p.y - start.y) >= threshold) return true;
        // A small move: taken off the queue, the wait goes on.
        app.nextEventMatchingMask(DragMask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
    }
}

InProgramDragOutcome InProgramDragSession::track(InProgramDragDestination& destination, draw::Point* screenPoint) {
    Application& app = Application::shared();
    active = true;
    InProgramDragOutcome outcome = InProgramDragOutcome::Cancelled;
    for (;;) {
        std::optional<Event> e = app.nextEventMatchingMask(DragMask | EventMasks::KeyDown, std::nullopt);
        if (!e) break;  // the queue can give nothing more: as Escape
        if (e->type == EventType::KeyDown) {
            if (e->charactersIgnoringModifiers == "\x1b") break;
            continue;
        }
        const draw::Point p = screenLocation(*e);
        if (screenPoint) *screenPoint = p;
        Window* w = windowAtScreenPoint(p);
        const draw::Point local = w ? w->convertPointFromScreen(p) : draw::Point{};
        if (e->type == EventType::LeftMouseDragged) {
            destination.dragMoved(w, local);
            continue;
        }
        if (!w) outcome = InProgramDragOutcome::ReleasedOverNoWindow;
        else outcome = destination.dropAt(*w, local) ? InProgramDragOutcome::Dropped : InProgramDragOutcome::Refused;
        break;
    }
    active = false;
    return outcome;
}

}  // namespace kit
