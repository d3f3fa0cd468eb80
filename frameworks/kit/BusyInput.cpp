/*
 * Sorts one input event from a busy turn by its type: a press on the enabled stop button clicks
 * it, a cancel key calls cancel, and what follows a click or key press is used up silently.
 */
#include "kit/BusyInput.h"

#include "draw/Geometry.h"
#include "kit/Button.h"
#include "kit/Event.h"

namespace kit {

bool handleStopInputWhileBusy(const Event& e, Button* stop, const std::function<void()>& cancel) {
    switch (e.type) {
        case EventType::LeftMouseDown: {
            // Answering false here leaves the press unused, as a press outside the button does.
            if (!stop || !stop->isEnabled()) return false;
            const draw::Point p = stop->convertPointFromView(e.locationInWindow, nullptr);
            if (!draw::pointInRect(p, stop->bounds())) return false;
            stop->performClick(stop);
            return true;
        }
        case EventType::KeyDown: {
            const bool escape = e.charactersIgnoringModifiers == "\x1b";
            const bool commandPeriod =
                e.charactersIgnoringModifiers == "." && (e.modifierFlags & EventModifierFlags::Command);
            // Other keys stay unused, though their KeyUp is still used up below.
            if (!escape && !commandPeriod) return false;
            cancel();
            return true;
        }
        case EventType::LeftMouseUp:
        case EventType::LeftMouseDragged:
        case EventType::MouseMoved:
        case EventType::KeyUp:
            return true;
        default: return false;
    }
}

}  // namespace kit
