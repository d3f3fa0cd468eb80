// A line or connected shape that waits for its next click gives way to a
// click meant for something else: one in another window, or beside the
// canvas in its own window (a ruler, a scroll bar, the sidebar, the
// inspector).

#include "canvas/GraphicView.h"
#include "canvas/GraphicViewInteraction.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace canvasinteraction {

bool pressBesideCanvas(const GraphicView& view, const kit::Event& press) {
    if (press.type != kit::EventType::LeftMouseDown) return false;
    if (!press.window || press.window != view.window()) return true;
    return !draw::pointInRect(view.convertPointFromView(press.locationInWindow, nullptr), view.visibleRect());
}

bool activationForPressBesideCanvas(const GraphicView& view) {
    const kit::Window* window = view.window();
    if (!window || window->isKeyWindow()) return false;
    // The press comes moments after the activation: it is left in the queue.
    const double until = fnd::RunLoop::main().now() + ActivatingPressWait;
    const std::optional<kit::Event> press = kit::Application::shared().nextEventMatchingMask(
        kit::EventMasks::LeftMouseDown, until, fnd::EventTrackingRunLoopMode, false);
    return press && pressBesideCanvas(view, *press);
}

}  // namespace canvasinteraction
