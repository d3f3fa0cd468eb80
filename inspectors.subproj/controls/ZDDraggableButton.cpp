#include "inspectors.subproj/controls/ZDDraggableButton.h"

#include <optional>

#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

void ZDDraggableButton::mouseDown(const kit::Event& event) {
    kit::Window* w = window();
    if (!w || !isEnabled() || !mouseDownCanMoveWindow()) {
        kit::Button::mouseDown(event);
        return;
    }
    // What follows the press decides: it stays in the queue for the
    // button's own tracking when it is the release.
    auto& app = kit::Application::shared();
    const auto next = app.nextEventMatchingMask(kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp,
                                                std::nullopt, fnd::EventTrackingRunLoopMode, false);
    if (next && next->type == kit::EventType::LeftMouseDragged) {
        w->performWindowDragWithEvent(event);
        return;
    }
    kit::Button::mouseDown(event);
}
